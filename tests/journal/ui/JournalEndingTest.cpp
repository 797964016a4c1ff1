// The program's unattended endings when they meet: a signal's and the
// display's, one begun inside the other at an X request or inside the
// relayout after a save, or a signal that came but was not yet read when
// the display went away. Each ending ends its process, as the program's
// does, so each case runs in a child, whose log lines go to its stderr.
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimNotifications.h"
#include "fields/MKCompletionFieldEditor.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QDir>
#include <QTest>
#include <QTextCursor>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const QByteArray kJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><date>20230704</date>"
                          "<view>3</view><entries><entry date=\"20230704\"><lunch>Soup</lunch>"
                          "</entry></entries></journal>\n");

// Where the second ending begins.
enum class Second {
    // None: the first ending runs alone.
    None,
    // At the relayout the save posts once its file is written.
    InsideTheRelayout,
    // At the X request after the save's line in the log (the window's
    // edited mark).
    AfterTheSavesLine,
};

struct Meeting {
    const char* name;
    // A SIGHUP that came and was not read when the first ending begins.
    bool unreadSignal;
    // The first ending is a SIGHUP's, else the display's.
    bool signalFirst;
    // Where the display's ending begins inside the first.
    Second second;
    // The one line of the log on the save, and the ending's last line.
    const char* savedLine;
    const char* quitLine;
};

class EndingsMeet : public JournalApp, public testing::WithParamInterface<Meeting> {};

TEST_P(EndingsMeet, SaveOnceAndSayEachCauseOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Meeting& meeting = GetParam();
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    ASSERT_TRUE(WriteFileBytes(journalPath(), kJournal));
    ASSERT_TRUE(start() && QTest::qWaitForWindowActive(controller().window()));
    // Words left in the field's editor.
    MKCompletionFieldEditor* editor = clickField(20230704, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and bread"));

    const auto end = [&] {
        PimAppController& app = PimAppController::sharedInstance();
        // What the ending leaves on disk, said last on stderr, then its
        // status as the exit status.
        const auto endWith = [this](int status) {
            const QByteArray saved = ReadFileBytes(journalPath());
            std::fprintf(stderr, "journal: %s\nbackup: %s\n",
                         saved.contains("Soup and bread") ? "the words" : "no words",
                         ReadFileBytes(journalFolder() + QStringLiteral("/Duderud~.xml")) ==
                                 kJournal
                             ? "the journal before"
                             : "another");
            std::fflush(stderr);
            std::_Exit(status);
        };
        // The display's ending, begun once where the case says.
        bool begun = false;
        const auto displayGoes = [&] {
            if (meeting.second == Second::None || std::exchange(begun, true))
                return;
            endWith(app.endOnLostDisplay());
        };
        SetLogSink([&](const QString& line) {
            std::fprintf(stderr, "log: %s\n", qPrintable(line));
            if (meeting.second == Second::AfterTheSavesLine &&
                line.endsWith(QLatin1String(": saved the journal")))
                displayGoes();
        });
        QObject view;
        NotificationCenter::defaultCenter().addObserver(
            &view, QString::fromLatin1(kRelayoutNotification), [&](const Notification&) {
                if (meeting.second == Second::InsideTheRelayout)
                    displayGoes();
            });
        app.watchTerminationSignals();
        if (meeting.unreadSignal)
            std::raise(SIGHUP);
        if (!meeting.signalFirst)
            endWith(app.endOnLostDisplay());
        app.terminateOnSignal(SIGHUP);
        endWith(EXIT_SUCCESS);
    };
    const auto once = [](const std::string& text, const std::string& part) {
        const size_t at = text.find(part);
        return at != std::string::npos && text.find(part, at + 1) == std::string::npos;
    };
    const std::string savedLine = std::string("log: ") + meeting.savedLine + "\n";
    const std::string quitLine = std::string("log: ") + meeting.quitLine + "\n";
    EXPECT_EXIT(end(), testing::ExitedWithCode(EXIT_SUCCESS),
                testing::AllOf(testing::Truly([=](const std::string& said) {
                                   return once(said, ": saved the journal") &&
                                          once(said, savedLine) && once(said, "log: Quitting");
                               }),
                               testing::HasSubstr(quitLine),
                               testing::Not(testing::HasSubstr("no unsaved changes")),
                               testing::HasSubstr("journal: the words\n"),
                               testing::HasSubstr("backup: the journal before\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingsMeet,
    testing::Values(
        Meeting{"DisplayAlone", false, false, Second::None,
                "the display went away: saved the journal", "Quitting: the display went away"},
        Meeting{"DisplayInsideItsRelayout", false, false, Second::InsideTheRelayout,
                "the display went away: saved the journal", "Quitting: the display went away"},
        Meeting{"DisplayAfterItsSavesLine", false, false, Second::AfterTheSavesLine,
                "the display went away: saved the journal", "Quitting: the display went away"},
        Meeting{"DisplayWithASignalUnread", true, false, Second::None,
                "SIGHUP, then the display went away: saved the journal",
                "Quitting: SIGHUP, then the display went away"},
        Meeting{"DisplayInsideTheSignalsRelayout", false, true, Second::InsideTheRelayout,
                "SIGHUP, then the display went away: saved the journal",
                "Quitting: SIGHUP, then the display went away"},
        Meeting{"DisplayAfterTheSignalsSavesLine", false, true, Second::AfterTheSavesLine,
                "SIGHUP: saved the journal", "Quitting: SIGHUP, then the display went away"}),
    [](const testing::TestParamInfo<Meeting>& info) { return std::string(info.param.name); });

} // namespace
