#include "MKSpeechManager.h"
#include "TestSupport.h"

#include <QList>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Some four seconds of speech.
const QString kLongText =
    QStringLiteral("A long sentence that takes a good while to say aloud, and then some more.");

// Runs where the flite engine can speak (the headless session's null sink).
class MKSpeechManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager().setKeepSpeaker(false);
        manager().setEngine(QStringLiteral("flite"));
    }
    void TearDown() override {
        manager().stopSpeaking();
        manager().setKeepSpeaker(false);
        manager().ditchSpeaker();
        manager().setEngine({});
        // A synthesiser goes once its engine has come to rest; none may
        // outlive the test.
        EXPECT_TRUE(ProcessEventsUntil(
            [this] {
                return std::all_of(m_seen.begin(), m_seen.end(),
                                   [](const QPointer<SpeechSynthesizer>& s) { return s.isNull(); });
            },
            5000));
    }
    // Remembers the current synthesiser so that TearDown can wait for it.
    SpeechSynthesizer* seen() {
        m_seen.append(manager().speaker());
        return manager().speaker();
    }
    QList<QPointer<SpeechSynthesizer>> m_seen;
    static MKSpeechManager& manager() { return MKSpeechManager::sharedInstance(); }
    // Qt 6.4's flite plugin can tear down its audio sink on its own thread
    // while a stopped text is still being synthesised, and crash. Until the
    // speech engine is replaced, the tests that stop speech in the middle
    // run only when asked for.
    static bool stopTestsWanted() { return qEnvironmentVariableIsSet("DUDERUD_SPEECH_STOP_TESTS"); }
    bool engineSpeaks() {
        seen();
        const bool speaks = ProcessEventsUntil(
            [] { return manager().speaker() && manager().speaker()->isSpeaking(); }, 5000);
        // The engine cannot be stopped safely while it is still turning the
        // text into sound, only once it is playing that.
        ProcessEventsUntil([] { return false; }, 1500);
        return speaks;
    }
};

TEST_F(MKSpeechManagerTest, SpeechThatEndsByItselfLetsTheSynthesizerGo) {
    manager().speakString(QStringLiteral("Hi."));
    ASSERT_NE(seen(), nullptr);
    EXPECT_TRUE(manager().isSpeaking());
    QPointer<SpeechSynthesizer> synthesizer = seen();
    ASSERT_TRUE(ProcessEventsUntil([] { return !manager().isSpeaking(); }, 20000));
    EXPECT_EQ(manager().speaker(), nullptr);
    // It goes after the event in which it reported the end.
    EXPECT_TRUE(ProcessEventsUntil([&] { return synthesizer.isNull(); }));
}

TEST_F(MKSpeechManagerTest, EmptyStringStopsTheSpeechAndSaysNothing) {
    if (!stopTestsWanted())
        GTEST_SKIP() << "set DUDERUD_SPEECH_STOP_TESTS to run: the flite plugin may crash";
    manager().speakString(kLongText);
    ASSERT_TRUE(engineSpeaks());
    QPointer<SpeechSynthesizer> synthesizer = manager().speaker();
    manager().speakString(QString());
    EXPECT_EQ(manager().speaker(), nullptr);
    EXPECT_FALSE(manager().isSpeaking());
    ProcessEventsUntil([&] { return synthesizer.isNull(); });
    EXPECT_TRUE(synthesizer.isNull());
}

TEST_F(MKSpeechManagerTest, NewTextInterruptsTheTextInProgress) {
    if (!stopTestsWanted())
        GTEST_SKIP() << "set DUDERUD_SPEECH_STOP_TESTS to run: the flite plugin may crash";
    manager().speakString(kLongText);
    ASSERT_TRUE(engineSpeaks());
    QPointer<SpeechSynthesizer> first = manager().speaker();
    manager().speakString(QStringLiteral("Hi."));
    ASSERT_NE(seen(), nullptr);
    EXPECT_NE(manager().speaker(), first.data());
    EXPECT_TRUE(manager().isSpeaking());
    // The short text ends long before the long one could have.
    EXPECT_TRUE(ProcessEventsUntil([] { return !manager().isSpeaking(); }, 2000));
    EXPECT_TRUE(first.isNull());
}

TEST_F(MKSpeechManagerTest, WithoutAUsableEngineNothingSpeaks) {
    manager().setEngine(QStringLiteral("no-such-engine"));
    manager().speakString(QStringLiteral("Hello"));
    EXPECT_EQ(manager().speaker(), nullptr);
    EXPECT_FALSE(manager().isSpeaking());
}

} // namespace
