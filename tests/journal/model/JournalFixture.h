// A journal folder in a temporary directory with the journal's paths set to
// it, the user-interface hooks and the log recorded, and helpers to compare
// whole journals.
#pragma once

#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

struct EntrySnapshot {
    int32_t day = 0;
    std::array<std::optional<QString>, kJournalFieldCount> values;
    std::optional<QString> imagePath;
    uint64_t weatherMask = 0;
    uint32_t fieldMask = 0;
    bool operator==(const EntrySnapshot&) const = default;
};

// Everything the journal file holds, taken from the process-wide state.
struct JournalSnapshot {
    std::vector<EntrySnapshot> entries;
    QMap<int32_t, QString> anniversaries;
    QMap<QString, QString> acronyms;
    QList<std::pair<uint32_t, QString>> configurations;
    QStringList fieldNames;
    int32_t dayIndex = 0;
    int32_t viewMode = 0;
    bool operator==(const JournalSnapshot&) const = default;

    static JournalSnapshot take(bool withFieldMasks = true);
};

void PrintTo(const JournalSnapshot& snapshot, std::ostream* out);

// Entries of days of their own (1900 to 1974, a Lunch each), enough of them
// between two entries of a day that the reading cuts the text into parts at
// once and the two fall in different parts.
QByteArray DaysFillingParts();

class JournalFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the journal folder.
    QString path(const QString& name) const { return m_folder + u'/' + name; }
    // Writes the journal file.
    void writeJournal(const QByteArray& xml) const;
    // Starts again from the start-up state with the same folder, then reads the file.
    bool readAgain();
    // Starts afresh with an empty journal folder, no alerts and no log, the
    // journal file holding `xml`, and reads it.
    bool readAfresh(const QByteArray& xml);
    bool logged(const QString& part) const;
    // Saves the journal read and reads it again as a new start does, twice:
    // `check` is given each file written (and, after the second, the one
    // before it, which it must equal); no reading alerts.
    void savesTwiceAlike(const std::function<void(const QByteArray& written)>& check);
    // Reads `file` as the journal in a folder emptied of files; its one alert.
    QString alertReading(const QByteArray& file);
    // The short date of the day read; empty when the day was not read.
    static QString shortDate(int32_t day);
    // A field of the day read; none when the day was not read.
    static std::optional<QString> fieldOf(int32_t day, int field);
    // Records one undoable change.
    void recordUndo();

    QTemporaryDir m_dir;
    QString m_folder;
    QStringList m_alerts;
    QStringList m_log;
    std::unique_ptr<MKUndoDelegate> m_undoDelegate;
};

// A tiny file system of its own (64 KB), easily filled: mounting it needs
// root (a test is skipped otherwise).
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : m_folder(QFile::encodeName(folder)) {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Makes a file or folder immutable (as `chattr +i` does) for as long as this lives;
// only root may, on a file system that knows the flag.
class Immutable {
public:
    explicit Immutable(const QString& path) : m_path(QFile::encodeName(path)) {
        m_set = setFlag(true);
    }
    ~Immutable() {
        if (m_set)
            setFlag(false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return m_set; }

private:
    bool setFlag(bool on) const {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_set = false;
};
