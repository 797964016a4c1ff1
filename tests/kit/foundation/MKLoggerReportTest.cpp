/*
 * Tests how the logger builds a report for a program. allLogsForApp joins three parts: numbered
 * crash records from a coredumpctl tool, matching journalctl lines, and the logger's own log file.
 * It answers nullopt when there is nothing to report. The fixture points PATH at a temporary
 * folder of shell scripts that record their arguments and print canned output, and points
 * XDG_STATE_HOME at the same temporary directory so the own log is written there. The lower-level
 * steps are called directly too: logsForApp before appendLogs for crash folders, and
 * messagesForApp before extractLogLines, so that each second call knows which names to match.
 */
#include "MKLogger.h"

#include "MKMemory.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The tools folder has to exist before addTool writes scripts into it, because an empty
        // PATH folder is also what NothingToReportAnswersNothing relies on.
        ASSERT_TRUE(QDir().mkpath(m_tools));
        // Resetting before install starts every test from the logger's reset state, not from
        // whatever an earlier test left behind.
        MKLogger::sharedInstance().resetState();
        MKLogger::install();
    }
    // The ScopedEnv members restore PATH and XDG_STATE_HOME only when the fixture is destroyed,
    // after this reset has run.
    void TearDown() override { MKLogger::sharedInstance().resetState(); }

    // A stand-in for a system tool: records its arguments, prints `output`
    // and exits with `status`.
    void addTool(const QString& name, const QByteArray& output, int status = 0) {
        const QString path = m_tools + QLatin1Char('/') + name;
        // The printf writes each argument on its own line into "<name>.args". The quoted 'END'
        // heredoc prints `output` literally, with no shell expansion, so `output` must end in a
        // line feed for END to stand on its own line. For example, addTool("x", "hi\n", 1) prints
        // "hi" and exits with status 1.
        const QByteArray script =
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (path + QStringLiteral(".args")).toUtf8() +
            "'\n/bin/cat <<'END'\n" + output + "END\nexit " + QByteArray::number(status) + "\n";
        ASSERT_TRUE(WriteFileBytes(path, script));
        // The execute bit is needed for the PATH lookup to run the script.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList toolArguments(const QString& name) const {
        // SkipEmptyParts drops the trailing empty entry after the last line feed, and with it any
        // empty argument.
        return QString::fromUtf8(
                   ReadFileBytes(m_tools + QLatin1Char('/') + name + QStringLiteral(".args")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    // m_tools and both environment values are built from m_dir, which works only because m_dir is
    // declared first and so is constructed first.
    const QString m_tools = m_dir.path() + QStringLiteral("/bin");
    ScopedEnv m_stateEnv{"XDG_STATE_HOME", (m_dir.path() + QStringLiteral("/state")).toUtf8()};
    // PATH holds nothing but the tools folder, which is why the scripts call /bin/cat by its full
    // path.
    ScopedEnv m_pathEnv{"PATH", m_tools.toUtf8()};
};

// This line separates the sections of a report: it follows "N. " for each crash record and stands
// alone before the journal lines.
const QString kDelimiter = QStringLiteral("===== ===== ===== ===== =====\n");

} // namespace

TEST_F(ReportTest, NothingToReportAnswersNothing) {
    // PATH holds only an empty folder and nothing has been logged, so there is no part to report.
    EXPECT_EQ(MKLogger::sharedInstance().allLogsForApp(QStringLiteral("duderud")), std::nullopt);
}

TEST_F(ReportTest, ReportJoinsCrashRecordsJournalLinesAndOwnLog) {
    // The two records are separated by a blank line, and each becomes its own numbered section.
    addTool(QStringLiteral("coredumpctl"), "           PID: 10 (duderud)\n"
                                           "       Message: crashed once\n"
                                           "\n"
                                           "           PID: 20 (duderud)\n"
                                           "       Message: crashed twice\n");
    // Of these lines, only the one naming the program and the one with the bundle identifier are
    // taken. The indented line after the taken line goes with it, while the indented line after
    // the unrelated "gnome" line is dropped. The literal backslash-n in the last line becomes a
    // real line break.
    addTool(QStringLiteral("journalctl"), "2026-12-01T10:00:00+0000 host kernel: other\n"
                                          "2026-12-01T10:00:01+0000 host duderud[10]: segfault\n"
                                          "    continued detail\n"
                                          "2026-12-01T10:00:02+0000 host gnome: unrelated\n"
                                          "    not ours\n"
                                          "2026-12-01T10:00:03+0000 host x: com.tesslywren.duderud "
                                          "said a\\nb\n");
    // This writes to the own log so the report has its third part.
    LogString(QStringLiteral("own line"));
    const std::optional<QString> report =
        MKLogger::sharedInstance().allLogsForApp(QStringLiteral("duderud"));
    ASSERT_TRUE(report.has_value());
    // The own log is read back because its lines carry a timestamp that the test cannot predict.
    const QString ownLine = QString::fromUtf8(ReadFileBytes(MKLogger::logFilePath()));
    // Each crash record is followed by two extra line feeds. The journal section gets a delimiter
    // without a number, and the own log follows it unchanged.
    const QString expected = QStringLiteral("1. ") + kDelimiter +
                             "           PID: 10 (duderud)\n       Message: crashed once\n\n\n" +
                             QStringLiteral("2. ") + kDelimiter +
                             "           PID: 20 (duderud)\n       Message: crashed twice\n\n\n" +
                             kDelimiter +
                             "2026-12-01T10:00:01+0000 host duderud[10]: segfault\n"
                             "    continued detail\n"
                             "2026-12-01T10:00:03+0000 host x: com.tesslywren.duderud said a\nb\n" +
                             ownLine;
    EXPECT_EQ(report->toStdString(), expected.toStdString());
    // The crash tool must be asked for info on the program name, with paging turned off.
    EXPECT_EQ(toolArguments(QStringLiteral("coredumpctl")),
              (QStringList{"--no-pager", "info", "duderud"}));
}

// Both tools exit with status 1. Their output is ignored even when it names the program, so the
// report is only the own log.
TEST_F(ReportTest, FailingToolsAddNothing) {
    addTool(QStringLiteral("coredumpctl"), "No coredumps found.\n", 1);
    addTool(QStringLiteral("journalctl"), "duderud: half an answer\n", 1);
    LogString(QStringLiteral("only line"));
    const std::optional<QString> report =
        MKLogger::sharedInstance().allLogsForApp(QStringLiteral("duderud"));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, QString::fromUtf8(ReadFileBytes(MKLogger::logFilePath())));
}

// The files taken are those in the folder and in its retired subfolder whose name holds the
// program name with the same case, so other.crash and zz_Duderud.crash are left out. A folder
// named after the program is not taken either. Each file's text is followed by a line feed.
TEST_F(ReportTest, CrashFolderGivesFilesNamingTheProgramAndItsRetiredFolder) {
    const QString folder = m_dir.path() + QStringLiteral("/crash");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/retired")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/duderud-folder")));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/_usr_bin_duderud.crash"), "first"));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/retired/duderud.old.crash"), "second"));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/retired/other.crash"), "not ours"));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/zz_Duderud.crash"), "wrong case"));
    MKLogger& logger = MKLogger::sharedInstance();
    // The return value is ignored; the call is there to set the program name that appendLogs
    // matches.
    logger.logsForApp(QStringLiteral("duderud"));
    QString reports;
    logger.appendLogs(reports, folder);
    EXPECT_EQ(reports, QStringLiteral("1. ") + kDelimiter + "first\n" + QStringLiteral("2. ") +
                           kDelimiter + "second\n");
}

TEST_F(ReportTest, CrashFilesGiveAtMostTheirFirst64KilobytesAndSaySo) {
    // An apport file ends in its core dump; a report takes only the head.
    struct Case {
        qint64 size;
        bool cut;
    };
    // The four cases are 10 bytes, exactly 65536 bytes (both whole), one byte over the limit, and
    // 3 MiB (both cut).
    const Case cases[] = {{10, false}, {65536, false}, {65537, true}, {3 * 1024 * 1024, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.path() + QStringLiteral("/_usr_bin_duderud.1000.crash");
        QByteArray bytes(test.size, 'x');
        if (test.size > 65536) {
            // A two-byte character across the limit is left out whole.
            bytes[65535] = char(0xC3);
            bytes[65536] = char(0xBC);
            // If a final 'Z' shows up in the report, the tail was not cut off.
            bytes.back() = 'Z';
        }
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        MKLogger& logger = MKLogger::sharedInstance();
        logger.logsForApp(QStringLiteral("duderud"));
        QString reports;
        logger.appendLogs(reports, folder.path());
        QString expected = QStringLiteral("1. ") + kDelimiter;
        // A cut file is followed by a note that gives its path and its full size in bytes.
        if (test.cut)
            expected += QString(65535, u'x') +
                        QStringLiteral("\n[Only the first 64 KB of %1 (%2 bytes) are in this "
                                       "report.]")
                            .arg(path)
                            .arg(test.size);
        else
            expected += QString::fromLatin1(bytes);
        expected += u'\n';
        // Comparing sizes first gives a readable failure, and the message shows only the last 120
        // characters instead of megabytes of text.
        EXPECT_EQ(reports.size(), expected.size());
        EXPECT_TRUE(reports == expected) << reports.right(120).toStdString();
    }
}

// With filterByName on, lines holding the program name or the bundle identifier are taken,
// together with the indented lines that follow them. Empty lines inside a run are skipped but do
// not end it. A literal backslash-n splits a taken line in two. With filterByName off, every line
// is kept except indented lines before the first unindented one.
TEST_F(ReportTest, LineFilterTakesNamedLinesWithTheirContinuations) {
    struct Case {
        const char* name;
        QStringList lines;
        bool filterByName;
        QString expected;
    };
    const Case cases[] = {
        {"named line and its indented followers",
         {"duderud: start", "\tdetail", "  more", "other: x", "  not taken"},
         true,
         "duderud: start\n\tdetail\n  more\n"},
        {"bundle identifier counts as the name",
         {"x com.tesslywren.duderud y"},
         true,
         "x com.tesslywren.duderud y\n"},
        {"empty lines keep the run going", {"duderud a", "", " b"}, true, "duderud a\n b\n"},
        {"indented line without a run is passed over",
         {"  duderud early", "duderud late"},
         true,
         "duderud late\n"},
        {"backslash n splits a taken line", {"duderud one\\ntwo"}, true, "duderud one\ntwo\n"},
        {"own log keeps every line", {"a", "  b", "c"}, false, "a\n  b\nc\n"},
        {"own log drops a leading continuation", {"  cut trace", "a"}, false, "a\n"},
    };
    MKLogger& logger = MKLogger::sharedInstance();
    // The names are set once, since every case matches the same program and identifier.
    logger.messagesForApp(QStringLiteral("duderud"), QStringLiteral("com.tesslywren.duderud"));
    for (const Case& c : cases) {
        // A fresh string is used for each case, because extractLogLines appends to `messages`.
        QString messages;
        logger.extractLogLines(c.lines, messages, c.filterByName);
        EXPECT_EQ(messages, c.expected) << c.name;
    }
}
