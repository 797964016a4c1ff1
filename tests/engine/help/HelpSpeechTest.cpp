// Reading the guide aloud from the help window: started and stopped from
// the keyboard, ended with the window, and a missing sound server told.
#include "MKKorvelHelpWC.h"

#include "HelpGuides.h"
#include "HelpWindowFixture.h"
#include "MKKorvelHelpView.h"
#include "MKSpeechManager.h"
#include "SystemBeep.h"
#include "TestSupport.h"
#include "alerts/MKAlert.h"
#include "select/Selection.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs in the headless session, whose sound server plays into a null sink.
class HelpSpeechTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() {
        writeSuiteGuide(
            [](const QString& folder) { return WriteTestGuide(folder, StandardChapters()); });
    }
    void TearDown() override {
        MKSpeechManager::sharedInstance().stopSpeaking();
        HelpWindowFixture::TearDown();
    }

    // Opens topic 5 (longer than a window) with its whole text selected.
    MKKorvelHelpWC* openSelected() {
        MKKorvelHelpWC* help = showTopic(5, true);
        if (help) {
            SelectCpsCore(help->doc(), int32_t(help->topicStart(5)),
                          int32_t(help->topicLimit(5)) - 1, false, false);
            help->helpView()->setFocus();
        }
        return help;
    }
    // Edit › Speech › the item with `letter`, by keys alone.
    static void chooseSpeechItem(MKKorvelHelpWC* help, Qt::Key letter) {
        QTest::keyClick(help->helpView(), Qt::Key_E, Qt::AltModifier);
        QWidget* edit = QApplication::activePopupWidget();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_P);
        QWidget* speech = QApplication::activePopupWidget();
        ASSERT_NE(speech, nullptr);
        ASSERT_EQ(speech->objectName(), QStringLiteral("Speech"));
        QTest::keyClick(speech, letter);
        ProcessEventsUntil([] { return QApplication::activePopupWidget() == nullptr; }, 1000);
    }
    static bool enabled(MKKorvelHelpWC* help, const char* action) {
        return help->validateMenuItem(QString::fromLatin1(action), nullptr);
    }

    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpSpeechTest, StartAndStopSpeakingByKeysAndEscapeStopsIt) {
    MKKorvelHelpWC* help = openSelected();
    ASSERT_NE(help, nullptr);
    QAction* stop = help->editAction(QStringLiteral("stopSpeaking:"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(enabled(help, "stopSpeaking:"));
    EXPECT_FALSE(stop->isEnabled()); // Escape is the view's while nothing speaks

    chooseSpeechItem(help, Qt::Key_S);
    EXPECT_TRUE(help->isSpeaking());
    // Start Speaking stays offered (it starts the selection anew), and Stop
    // Speaking with its key is offered now.
    EXPECT_TRUE(enabled(help, "startSpeaking:"));
    EXPECT_TRUE(enabled(help, "stopSpeaking:"));
    EXPECT_TRUE(stop->isEnabled());
    chooseSpeechItem(help, Qt::Key_T);
    EXPECT_FALSE(help->isSpeaking());
    EXPECT_FALSE(MKSpeechManager::sharedInstance().isSpeaking());
    EXPECT_FALSE(stop->isEnabled());

    // Escape while speaking stops the speech and nothing else.
    chooseSpeechItem(help, Qt::Key_S);
    ASSERT_TRUE(help->isSpeaking());
    const uint64_t beeps = SystemBeepCount();
    QTest::keyClick(help->helpView(), Qt::Key_Escape);
    EXPECT_FALSE(MKSpeechManager::sharedInstance().isSpeaking());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(SystemBeepCount(), beeps);
}

TEST_F(HelpSpeechTest, SpeechEndsWithItsWindow) {
    MKKorvelHelpWC* help = openSelected();
    ASSERT_NE(help, nullptr);
    help->startSpeaking();
    ASSERT_TRUE(MKSpeechManager::sharedInstance().isSpeaking());
    QTest::keyClick(help->helpView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(MKSpeechManager::sharedInstance().isSpeaking());
}

TEST_F(HelpSpeechTest, WithoutASoundServerTheReaderIsTold) {
    MKKorvelHelpWC* help = openSelected();
    ASSERT_NE(help, nullptr);
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/duderud-no-sound-server");
    help->startSpeaking();
    MKAlertController* alert = nullptr;
    const bool told = ProcessEventsUntil(
        [&] {
            alert = help->findChild<MKAlertController*>();
            return alert && alert->isVisible();
        },
        10000);
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    ASSERT_TRUE(told);
    EXPECT_TRUE(alert->infoField()->text().contains(QStringLiteral("sound server")));
    EXPECT_FALSE(help->isSpeaking());
    alert->closeAlert(0);
}

} // namespace
