// Writing a file so that a crash, a power cut or a full disk at any moment
// leaves either the complete old file or the complete new one under its name,
// never a part of either, and keeping the previous file as a backup.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// Writes up to `size` bytes to the descriptor; answers the count written or
// -1 with errno set, as write(2) does. Tests pass one that fails.
using DescriptorWriter = std::function<int64_t(int fd, const char* data, size_t size)>;

struct ReplaceFileFailure {
    enum class Stage {
        Backup, // the previous file could not be kept; nothing changed
        Write,  // the new text could not be written; nothing changed
        Flush,  // the new file is in place, but the folder could not be flushed to the disk
    };
    Stage stage;
    QString reason;
};

// Puts `bytes` under `newPath` in place of the file at `oldPath` (usually the
// same file): the new text goes to a hidden temporary file in the same
// folder and is flushed to the disk; then the previous file, when there is
// one and `backupPath` is not empty, is kept under the backup's temporary
// name (a hard link, else a copy), the new file renamed into place, and only
// then the kept file renamed over the previous backup, so that a whole backup
// is there at every moment; the folder is flushed last. A failure of any step
// leaves the file and its backup as they were (but for Flush). When `newPath`
// is a symbolic link, the file it names is replaced and the link stays. When
// `newPath` names another file than `oldPath` (compared by device and inode)
// the file at `oldPath` is removed once the new one is in place.
std::optional<ReplaceFileFailure> ReplaceFile(const QString& oldPath, const QString& newPath,
                                              const QString& backupPath, const QByteArray& bytes,
                                              const DescriptorWriter& writer = {});

// Writes one piece of the new text after the pieces before it; false once a
// piece could not be written, and the rest is then not wanted.
using PieceWriter = std::function<bool(const char* data, size_t size)>;
// Makes the new text and hands it to the writer a piece at a time.
using TextProducer = std::function<void(const PieceWriter& write)>;

// The same, with the text written into the temporary file as it is made, so
// that it is never held whole in memory.
std::optional<ReplaceFileFailure> ReplaceFile(const QString& oldPath, const QString& newPath,
                                              const QString& backupPath,
                                              const TextProducer& produce,
                                              const DescriptorWriter& writer = {});

// The file a symbolic link at `path` names, as a path without links; `path`
// itself when it is no link or names nothing.
QString LinkTargetPath(const QString& path);

// Copies a file, flushed to the disk; an empty answer on success, else the reason.
std::optional<QString> CopyFileDurably(const QString& from, const QString& to);

// Flushes a file's bytes, or a folder's names, to the disk; an empty answer
// on success, else the reason.
std::optional<QString> FlushToDisk(const QString& path);

// The temporary file ReplaceFile writes before it renames it to `path`.
QString ReplacementTemporaryPath(const QString& path);

// Removes the temporary files a ReplaceFile of `path` with `backupPath` leaves
// behind when the process ends in the middle of it.
void RemoveReplacementLeftovers(const QString& path, const QString& backupPath);

// What identifies one version of a file: a replaced or rewritten file
// differs in its inode, size or modification time.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; none when there is no file.
std::optional<FileStamp> StampOfFile(const QString& path);
