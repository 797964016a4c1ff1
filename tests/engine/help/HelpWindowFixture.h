// The ground the help window tests stand on: a guide written once for a
// test suite and made the built-in guide before each test, and no help
// window left open after one.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

class MKKorvelHelpWC;

class HelpWindowFixture : public ::testing::Test {
protected:
    // For a suite's SetUpTestSuite: registers the document vocabulary and
    // writes the suite's guide with `write`, which is given a new temporary
    // folder and answers the guide's path (empty on failure).
    static void writeSuiteGuide(const std::function<QString(const QString& folder)>& write);
    // The guide the program ships, made from its source into `folder`; its
    // path, or empty when the source does not read.
    static QString writeShippedGuide(const QString& folder);
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Closes every help window and lets the closed ones go.
    static void closeAll();
    // Shows the topic in the built-in help window, brought to the front and
    // waited for until it is active (or only exposed); null when none shows.
    static MKKorvelHelpWC* showTopic(int topic, bool waitActive);
    // The cp where `phrase` begins in the topic `help` shows.
    static int32_t cpOf(MKKorvelHelpWC* help, const QString& phrase);

    static std::unique_ptr<QTemporaryDir> s_folder;
    static QString s_guide;
};
