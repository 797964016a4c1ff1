/*
 * Writes log lines to one file in the user's log folder and gathers crash reports and log messages
 * for an application into one text. install routes every LogString through logString, which
 * appends whole lines under a mutex and halves the file with ShortenFile once it reaches
 * kSizeLimit. A thread-local flag sends lines logged during a write to the standard error stream
 * instead. For reports, logsForApp numbers crash files and coredumpctl records, messagesForApp
 * takes journal lines and the program's own log, and allLogsForApp joins both. Both gatherers
 * store the name and identifier they match in the logger's fields.
 */
#include "MKLogger.h"

#include "AppInfo.h"
#include "MKMemory.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

// The copy unit for ShortenFile; a file smaller than two blocks is never shortened.
constexpr qint64 kBlockSize = 4096;
// How far past the middle a line feed is looked for when the log is cut.
constexpr qint64 kLineSearchSpan = 4 * kBlockSize;
// Apport's crash files; named after the executable's path.
const char* const kCrashFolder = "/var/crash";
// How much of each crash file a report takes: apport files end in a core
// dump tens of megabytes long, while what helps comes first.
constexpr qint64 kCrashFileLimit = 64 * 1024;
// The system tools are asked briefly; a slow or hung tool adds nothing.
constexpr int kToolTimeoutMs = 5000;
// journalctl is asked for the newest lines only; the report wants recent trouble.
constexpr int kJournalLines = 10000;

// Set while this thread writes a line, so a line logged from inside the
// writer goes to the standard error stream instead of waiting for itself.
thread_local bool t_writing = false;

// Flushed at once so each line shows up even when the stream buffers.
void writeToStandardError(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Output of `program` run with `arguments` (never through a shell); nullopt
// when the tool is missing, fails or does not finish in time.
std::optional<QString> runTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // A tool that reads its input gets end of file at once instead of waiting for the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // On a timeout the process is killed and waited for again before giving up.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(kToolTimeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList splitLines(const QString& text) {
    // Splits on LF, CR and the Unicode line and paragraph separators; a CRLF pair yields an empty
    // line between, which extractLogLines skips.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

// coredumpctl prints one block per crash, each opening with its "PID:" line.
QStringList splitCoredumpRecords(const QString& text) {
    QStringList records;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Non-blank text before the first "PID:" line becomes a record of its own. For example,
        // "header\nPID: 1\n…" gives ["header\n", "PID: 1\n…"].
        if (line.trimmed().startsWith(QLatin1String("PID:")) && !current.trimmed().isEmpty()) {
            records << current;
            current.clear();
        }
        current += line + QLatin1Char('\n');
    }
    if (!current.trimmed().isEmpty())
        records << current;
    return records;
}

} // namespace

// Seeks to the end instead of relying on append mode. A short write or a failed flush cuts the
// file back to its old end, so no partial line stays behind.
bool detail::AppendWholeLine(QFileDevice& file, const QByteArray& line) {
    const qint64 end = file.size();
    if (!file.seek(end))
        return false;
    if (file.write(line) == line.size() && file.flush())
        return true;
    file.resize(end);
    return false;
}

// Keeps about the newer half: the cut starts at the middle and moves just past the first line feed
// within 16 KB. For a size of 10,000 with a line feed at 5,030, the cut is 5,031 and 4,969 bytes
// are kept.
bool detail::ShortenFile(QFileDevice& file, qint64 size) {
    if (size < 2 * kBlockSize)
        return false;
    qint64 cut = size / 2;
    QByteArray block(kLineSearchSpan, Qt::Uninitialized);
    if (!file.seek(cut))
        return false;
    const qint64 searched = file.read(block.data(), std::min(kLineSearchSpan, size - cut));
    if (searched < 0)
        return false;
    const qsizetype lineFeed = QByteArrayView(block.constData(), searched).indexOf('\n');
    // Without a line feed in the span, the cut stays at the middle and the kept text begins
    // mid-line.
    if (lineFeed >= 0)
        cut += lineFeed + 1;
    // The copy runs forward and `to` always stays behind `from`, so each block is read before
    // anything is written over it.
    for (qint64 from = cut, to = 0; from < size;) {
        if (!file.seek(from))
            return false;
        const qint64 got = file.read(block.data(), std::min(kBlockSize, size - from));
        if (got <= 0 || !file.seek(to) || file.write(block.constData(), got) != got)
            return false;
        from += got;
        to += got;
    }
    return file.resize(size - cut);
}

MKLogger::MKLogger() = default;

MKLogger& MKLogger::sharedInstance() {
    static MKLogger instance;
    return instance;
}

// Clears the shut-down flag so logging resumes after shutDown, then points the log sink at
// logString.
void MKLogger::install() {
    MKLogger& logger = sharedInstance();
    {
        std::lock_guard lock(logger.m_mutex);
        logger.m_shutDown = false;
    }
    SetLogSink([](const QString& message) { MKLogger::sharedInstance().logString(message); });
}

// The sink is detached before the lock is taken, so no new line reaches the file while it closes.
void MKLogger::resetState() {
    SetLogSink(nullptr);
    std::lock_guard lock(m_mutex);
    m_file.reset();
    m_shutDown = false;
    m_appName.clear();
    m_bundleID.clear();
    m_logIndex = 1;
}

QString MKLogger::logFilePath() {
    return UserFolders::logs() + QLatin1Char('/') + AppInfo::bundleIdentifier() +
           QStringLiteral(".log");
}

QString MKLogger::delimiter() {
    return QStringLiteral("===== ===== ===== ===== =====\n");
}

QString MKLogger::defaultAppName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// ReadWrite lets ShortenFile read back what it keeps and leaves earlier contents in place;
// Unbuffered sends each write straight to the file.
bool MKLogger::openLogFile() {
    if (!QDir().mkpath(UserFolders::logs()))
        return false;
    auto file = std::make_unique<QFile>(logFilePath());
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    m_file = std::move(file);
    return true;
}

void MKLogger::logString(const QString& message) {
    // One buffer per line, so a failed write cannot leave half a line behind.
    const QByteArray line = (LogLinePrefix() + message + QLatin1Char('\n')).toUtf8();
    if (t_writing) {
        writeToStandardError(line);
        return;
    }
    t_writing = true;
    bool written = false;
    {
        std::lock_guard lock(m_mutex);
        // The file opens lazily and the open is retried on every line while it fails; after
        // shutDown nothing is written until install runs again.
        if (!m_shutDown && (m_file || openLogFile())) {
            const qint64 size = m_file->size();
            // A file at the limit is shortened first; if that fails, the line goes to the standard
            // error stream.
            written = (size < kSizeLimit || detail::ShortenFile(*m_file, size)) &&
                      detail::AppendWholeLine(*m_file, line);
        }
    }
    t_writing = false;
    if (!written)
        writeToStandardError(line);
}

void MKLogger::shutDown() {
    std::lock_guard lock(m_mutex);
    m_file.reset();
    m_shutDown = true;
}

// An empty name or identifier takes the running program's own. The result is nullopt when both
// parts are empty; otherwise the crash reports come first, then the delimiter and the messages.
std::optional<QString> MKLogger::allLogsForApp(const QString& name, const QString& bundleId) {
    const QString app = name.isEmpty() ? defaultAppName() : name;
    const QString identifier = bundleId.isEmpty() ? AppInfo::bundleIdentifier() : bundleId;
    QString reports = logsForApp(app);
    const QString messages = messagesForApp(app, identifier);
    if (reports.isEmpty())
        return messages.isEmpty() ? std::nullopt : std::optional<QString>(messages);
    if (!messages.isEmpty())
        reports += delimiter() + messages;
    return reports;
}

void MKLogger::appendNumberedReport(QString& reports, const QString& text) {
    reports += QStringLiteral("%1. %2").arg(m_logIndex).arg(delimiter());
    ++m_logIndex;
    reports += text + QLatin1Char('\n');
}

// Numbering restarts at 1 on each call; the crash folder's files come first and the coredump
// records continue the count.
QString MKLogger::logsForApp(const QString& name) {
    m_appName = name;
    m_logIndex = 1;
    QString reports;
    appendLogs(reports, QString::fromLatin1(kCrashFolder));
    if (const auto records = runTool(QStringLiteral("coredumpctl"),
                                     {QStringLiteral("--no-pager"), QStringLiteral("info"), name}))
        for (const QString& record : splitCoredumpRecords(*records))
            appendNumberedReport(reports, record);
    return reports;
}

// Reads at most 64 KB. The decoder holds back a UTF-8 sequence left incomplete at the end. A 5 MB
// file gets the note "[Only the first 64 KB of … (5242880 bytes) …]"; the note also appears when
// the reported size is smaller but reading stopped before the end.
QString MKLogger::crashFileText(QFile& file) {
    const QByteArray bytes = file.read(kCrashFileLimit);
    // A character cut at the end is left out rather than garbled.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    const qint64 size = std::max(file.size(), qint64(bytes.size()));
    if (size > bytes.size() || !file.atEnd())
        text += QStringLiteral("\n[Only the first %1 KB of %2 (%3 bytes) are in this report.]")
                    .arg(kCrashFileLimit / 1024)
                    .arg(QDir::toNativeSeparators(file.fileName()))
                    .arg(size);
    return text;
}

// Entries are taken in name order. A name matches when it contains the app name anywhere, so "foo"
// matches "_usr_bin_foobar.crash". A matching folder is skipped, and only a non-matching folder
// named "Retired" in any case is searched.
void MKLogger::appendLogs(QString& reports, const QString& folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().contains(m_appName)) {
            QFile file(entry.filePath());
            if (entry.isFile() && file.open(QIODevice::ReadOnly))
                appendNumberedReport(reports, crashFileText(file));
        } else if (entry.isDir() &&
                   entry.fileName().compare(QLatin1String("Retired"), Qt::CaseInsensitive) == 0) {
            appendLogs(reports, entry.filePath());
        }
    }
}

QString MKLogger::messagesForApp(const QString& name, const QString& bundleId) {
    m_appName = name;
    m_bundleID = bundleId;
    QString messages;
    if (const auto journal = runTool(QStringLiteral("journalctl"),
                                     {QStringLiteral("--no-pager"), QStringLiteral("--quiet"),
                                      QStringLiteral("--output=short-iso"),
                                      QStringLiteral("--lines=%1").arg(kJournalLines)}))
        extractLogLines(splitLines(*journal), messages, true);
    // The own log is read under the mutex, so a concurrent write or shortening cannot change it
    // mid-read; its lines are not filtered by name.
    QByteArray ownLog;
    {
        std::lock_guard lock(m_mutex);
        QFile file(logFilePath());
        if (file.open(QIODevice::ReadOnly))
            ownLog = file.readAll();
    }
    extractLogLines(splitLines(QString::fromUtf8(ownLog)), messages, false);
    return messages;
}

// Indented lines continue the line before them and are kept only after a kept line; blank lines
// are skipped without ending a continuation. Written "\n" escapes become real line breaks.
void MKLogger::extractLogLines(const QStringList& lines, QString& messages,
                               bool filterByName) const {
    const auto names = [this](const QString& line) {
        return (!m_appName.isEmpty() && line.contains(m_appName)) ||
               (!m_bundleID.isEmpty() && line.contains(m_bundleID));
    };
    bool continuing = false;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const bool indented = line.front().isSpace();
        if (indented && !continuing)
            continue;
        if (filterByName && !indented && !names(line)) {
            continuing = false;
            continue;
        }
        messages +=
            QString(line).replace(QLatin1String("\\n"), QLatin1String("\n")) + QLatin1Char('\n');
        continuing = true;
    }
}
