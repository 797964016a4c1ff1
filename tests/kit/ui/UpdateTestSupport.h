// What the tests of the update and news checks share: private settings,
// log, home and Downloads folders, a stand-in file manager on the session
// bus, a catcher for anything the program would open, and a way to drive a
// modal dialog.
#pragma once

#include "DesktopStandIns.h"
#include "LoopbackServer.h"
#include "MKLogger.h"
#include "MKMnemonics.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class UpdateTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        MKLogger::install();
        m_opened.catchScheme(QStringLiteral("file"));
        m_opened.catchScheme(QStringLiteral("https"));
        m_busServed = m_fileManager.serve();
    }
    void TearDown() override {
        m_opened.releaseScheme(QStringLiteral("file"));
        m_opened.releaseScheme(QStringLiteral("https"));
        MKLogger::sharedInstance().resetState();
    }

    QString downloads() const { return m_home.path() + QStringLiteral("/Downloads"); }
    QByteArray log() const { return ReadFileBytes(MKLogger::logFilePath()); }

    // Runs `steps` once `dialog`'s modal loop runs (started by `show`), and
    // closes the dialog afterwards should the steps stop early.
    static void whileModal(QDialog* dialog, const std::function<void()>& steps,
                           const std::function<void()>& show) {
        QTimer::singleShot(0, dialog, [dialog, steps] {
            steps();
            if (dialog->isVisible())
                dialog->done(0);
        });
        show();
    }
    // Clicks the button of `pane` whose title reads `title`.
    static void click(QWidget* pane, const QString& title) {
        for (QPushButton* button : pane->findChildren<QPushButton*>()) {
            if (TextWithoutMnemonic(button->text()) == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    QTemporaryDir m_home;
    ScopedEnv m_homeEnv{"HOME", m_home.path().toUtf8()};
    ScopedEnv m_stateEnv{"XDG_STATE_HOME", (m_home.path() + QStringLiteral("/state")).toUtf8()};
    ScopedSettingsFolder m_settings;
    LoopbackServer m_server;
    FakeFileManager m_fileManager;
    UrlCatcher m_opened;
    bool m_busServed = false;
};
