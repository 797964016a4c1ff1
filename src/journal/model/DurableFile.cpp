#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// The result of a system call: empty on success, else the reason.
std::optional<QString> check(bool succeeded) {
    if (succeeded)
        return std::nullopt;
    return errorText(errno);
}

std::optional<QString> writeAll(int fd, const char* data, size_t size,
                                const DescriptorWriter& writer) {
    while (size > 0) {
        const int64_t written = writer ? writer(fd, data, size) : ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errorText(errno) : QStringLiteral("Nothing was written");
        data += written;
        size -= size_t(written);
    }
    return std::nullopt;
}

// Creates `path` (which must not exist) with `mode`, writes the text the
// producer makes and flushes it to the disk. A file that could not be
// finished is removed.
std::optional<QString> writeNewFile(const QByteArray& path, const TextProducer& produce,
                                    mode_t mode, const DescriptorWriter& writer) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errorText(errno);
    std::optional<QString> failure;
    produce([&](const char* data, size_t size) {
        if (!failure)
            failure = writeAll(fd, data, size, writer);
        return !failure;
    });
    if (!failure)
        failure = check(::fsync(fd) == 0);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (!failure && closeError != 0)
        failure = errorText(closeError);
    if (failure)
        ::unlink(path.constData());
    return failure;
}

TextProducer wholeText(const char* data, size_t size) {
    return [data, size](const PieceWriter& write) { write(data, size); };
}

// Flushes a folder's names to the disk; the reason when that fails.
std::optional<QString> syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorText(errno);
    std::optional<QString> failure = check(::fsync(fd) == 0);
    ::close(fd);
    return failure;
}

// Whether two paths name one file: compared by device and inode, since the
// same file can be written with different paths.
bool sameFile(const QByteArray& one, const QByteArray& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(one.constData(), &first) == 0 && ::stat(other.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Removes a file; a missing file is no failure.
std::optional<QString> removeFile(const QByteArray& path) {
    return check(::unlink(path.constData()) == 0 || errno == ENOENT);
}

} // namespace

void RemoveReplacementLeftovers(const QString& path, const QString& backupPath) {
    for (const QString& leftover :
         {ReplacementTemporaryPath(LinkTargetPath(path)), ReplacementTemporaryPath(backupPath)}) {
        const QByteArray name = QFile::encodeName(leftover);
        struct stat status {};
        if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(name.constData());
    }
}

std::optional<QString> FlushToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errorText(errno);
    std::optional<QString> failure = check(::fsync(fd) == 0);
    ::close(fd);
    return failure;
}

QString ReplacementTemporaryPath(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving");
}

std::optional<QString> CopyFileDurably(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    struct stat status {};
    const mode_t mode = ::stat(QFile::encodeName(from).constData(), &status) == 0
                            ? status.st_mode & 07777
                            : mode_t(0600);
    return writeNewFile(QFile::encodeName(to), wholeText(bytes.constData(), size_t(bytes.size())),
                        mode, {});
}

std::optional<ReplaceFileFailure> ReplaceFile(const QString& oldPath, const QString& newPath,
                                              const QString& backupPath, const QByteArray& bytes,
                                              const DescriptorWriter& writer) {
    return ReplaceFile(oldPath, newPath, backupPath,
                       wholeText(bytes.constData(), size_t(bytes.size())), writer);
}

std::optional<ReplaceFileFailure> ReplaceFile(const QString& oldPath, const QString& newPath,
                                              const QString& backupPath,
                                              const TextProducer& produce,
                                              const DescriptorWriter& writer) {
    using Stage = ReplaceFileFailure::Stage;
    const QByteArray oldName = QFile::encodeName(oldPath);
    const QString targetPath = LinkTargetPath(newPath);
    const QByteArray targetName = QFile::encodeName(targetPath);
    const QByteArray backupName = QFile::encodeName(backupPath);
    const QByteArray temporary = QFile::encodeName(ReplacementTemporaryPath(targetPath));
    const QByteArray folder = QFile::encodeName(QFileInfo(targetPath).absolutePath());

    // A file whose details cannot be read may still be there: replacing it
    // without its backup could lose it.
    struct stat status {};
    const bool haveOld = ::stat(oldName.constData(), &status) == 0;
    if (!haveOld && errno != ENOENT)
        return ReplaceFileFailure{Stage::Backup, errorText(errno)};
    const mode_t mode = haveOld ? status.st_mode & 07777 : mode_t(0600);
    // The same file may be named by paths written differently ("a//b", a
    // link): it is the file replaced then, never one to remove afterwards.
    const bool replacesOld = haveOld && sameFile(oldName, targetName);

    // The new text is written and flushed first: a write that fails (a full
    // disk, say) leaves the file and its backup as they were.
    if (const auto failure = removeFile(temporary))
        return ReplaceFileFailure{Stage::Write, *failure};
    if (const auto failure = writeNewFile(temporary, produce, mode, writer))
        return ReplaceFileFailure{Stage::Write, *failure};

    // The previous file is then kept under the backup's temporary name; the
    // earlier backup stays in place until the new file is, so that a failure
    // of any step leaves both as they were and a whole backup exists at
    // every moment.
    const bool keepBackup = haveOld && !backupPath.isEmpty();
    const QString backupTemporaryPath = ReplacementTemporaryPath(backupPath);
    const QByteArray backupTemporary = QFile::encodeName(backupTemporaryPath);
    if (keepBackup) {
        const auto keepPrevious = [&]() -> std::optional<QString> {
            if (const auto failure = removeFile(backupTemporary))
                return failure;
            if (::linkat(AT_FDCWD, oldName.constData(), AT_FDCWD, backupTemporary.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                return std::nullopt;
            return CopyFileDurably(oldPath, backupTemporaryPath);
        };
        if (const auto failure = keepPrevious()) {
            ::unlink(temporary.constData());
            return ReplaceFileFailure{Stage::Backup, *failure};
        }
    }

    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const QString reason = errorText(errno);
        ::unlink(temporary.constData());
        if (keepBackup)
            ::unlink(backupTemporary.constData());
        return ReplaceFileFailure{Stage::Write, reason};
    }
    if (keepBackup && ::rename(backupTemporary.constData(), backupName.constData()) != 0) {
        // The backup cannot be replaced: the previous file goes back in
        // place, so that the journal and its backup are as they were.
        const QString reason = errorText(errno);
        const bool undone = replacesOld
                                ? ::rename(backupTemporary.constData(), targetName.constData()) == 0
                                : ::unlink(targetName.constData()) == 0 &&
                                      ::unlink(backupTemporary.constData()) == 0;
        if (!undone)
            return ReplaceFileFailure{Stage::Backup,
                                      reason + QStringLiteral("; the previous file is kept as ") +
                                          backupTemporaryPath};
        return ReplaceFileFailure{Stage::Backup, reason};
    }
    if (const auto failure = syncFolder(folder))
        return ReplaceFileFailure{Stage::Flush, *failure};
    if (haveOld && !replacesOld)
        ::unlink(oldName.constData());
    return std::nullopt;
}

QString LinkTargetPath(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* const resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return path;
    const QString target = QFile::decodeName(resolved);
    ::free(resolved);
    return target;
}

std::optional<FileStamp> StampOfFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size),
                     int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}
