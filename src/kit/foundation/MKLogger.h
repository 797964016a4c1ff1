// The program's log file and its problem reports. Every LogString message
// becomes one stamped line of "<bundle id>.log" in the Logs folder, from any
// thread; the file is kept under 4 MB by dropping its older half. A problem
// report joins crash records, system-log lines naming the program and the log.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QFile;
class QFileDevice;

namespace detail {
// Appends `line` at the end of `file` with one write. When the write fails
// or falls short the file is cut back to its former size, so the line is
// either whole or absent and the next line starts on a line of its own.
bool AppendWholeLine(QFileDevice& file, const QByteArray& line);
// Cuts an open file of `size` bytes to its newer half, starting just after
// the first line feed within 16 KB past the middle, else at the middle.
bool ShortenFile(QFileDevice& file, qint64 size);
} // namespace detail

class MKLogger {
public:
    static constexpr qint64 kSizeLimit = 0x400000;

    static MKLogger& sharedInstance();
    MKLogger(const MKLogger&) = delete;
    MKLogger& operator=(const MKLogger&) = delete;

    // Makes the logger the sink of LogString. The program calls it once at
    // start-up and shutDown() at the very end of its termination, after the
    // last lines it may log; calling it after shutDown() lets lines reach the
    // file again.
    static void install();
    // UserFolders::logs()/<bundle identifier>.log
    static QString logFilePath();
    // "===== ===== ===== ===== =====\n", between the parts of a report.
    static QString delimiter();
    // The name a report looks for when none is given: the executable's file name.
    static QString defaultAppName();

    // Writes "<date> <time> <bundle id> <message>\n" and flushes it. Safe from
    // any thread: lines are written one after another, never dropped. After
    // shutDown() the line goes to the standard error stream instead.
    void logString(const QString& message);
    // Closes the log file; no line is written to it until install() again.
    void shutDown();

    // The problem report for `name` (default: the process name) and
    // `bundleId` (default: this program's): crash records, then system-log
    // lines naming either, then the program's own log. Nothing found: nullopt.
    std::optional<QString> allLogsForApp(const QString& name = QString(),
                                         const QString& bundleId = QString());
    // Crash records: files naming `name` in /var/crash, then the
    // coredump records of the system, each numbered after a delimiter.
    QString logsForApp(const QString& name);
    // System-log lines naming the program with their continuation lines,
    // then every non-empty line of the program's own log.
    QString messagesForApp(const QString& name, const QString& bundleId);
    // Appends the reports in `folder` (and in a "Retired" folder inside it)
    // whose file names contain the name of the report being built: the
    // first 64 KB of each, with a note saying so after a longer one.
    void appendLogs(QString& reports, const QString& folder);
    // Appends the wanted `lines`: with `filterByName`, lines naming the
    // program plus the indented lines that follow them; a literal "\n" in a
    // taken line becomes a line break.
    void extractLogLines(const QStringList& lines, QString& messages, bool filterByName) const;

    // Puts the logger back to its start-up state: file closed, not the
    // LogString sink, not shut down.
    void resetState();

private:
    MKLogger();
    bool openLogFile();
    void appendNumberedReport(QString& reports, const QString& text);
    // The first 64 KB of an open crash file, followed by a note when there is more.
    static QString crashFileText(QFile& file);

    std::mutex m_mutex;
    std::unique_ptr<QFile> m_file;
    bool m_shutDown = false;

    QString m_appName;
    QString m_bundleID;
    uint64_t m_logIndex = 1;
};
