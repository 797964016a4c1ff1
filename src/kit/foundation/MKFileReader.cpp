/*
 * Wraps a POSIX descriptor for reads and writes at explicit offsets, mapping system error numbers
 * onto the library's codes. MKFileReader opens the file, records its size and allocates one block
 * buffer. readDataTo checks a range against that recorded size and then reads it in pieces through
 * moveAll, while readDataFrom and readBlock read single blocks into the shared buffer.
 * MKFileReaderWriter adds writes, sync and truncation under a mutex and keeps the recorded size in
 * step with them.
 */
#include "MKFileReader.h"

#include "MKMemory.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Positional calls take at most this much at once, as the kernel does.
constexpr uint64_t kLargestTransfer = 0x7FFFF000;

// Repeats `step(done, chunk)`, a positional read or write of `chunk` bytes
// `done` bytes into the range, until all `length` bytes have moved. Answers
// 0 then, else the system error, or -1 when a call moved nothing without one.
template <typename Step> int moveAll(uint64_t length, Step step) {
    // A call interrupted by a signal is retried with the same chunk, while any other error or a
    // zero-byte move ends the loop at once. A short transfer continues from where it stopped.
    uint64_t done = 0;
    while (done < length) {
        const ssize_t moved = step(done, std::min(length - done, kLargestTransfer));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return errno;
        if (moved == 0)
            return -1;
        done += static_cast<uint64_t>(moved);
    }
    return 0;
}

} // namespace

int32_t ConvertUnixErrorCore(int systemError, FileOperation operation) {
    // Some errors depend on the operation: ENOENT means the file was not found when opening but
    // means no space when writing. Errors not listed here fall through to the second switch.
    switch (systemError) {
    case 0:
        return kFileNoError;
    case EPERM:
    case EACCES:
    case EROFS:
    case ENOLINK:
        return kFileNoPermission;
    case ENOENT:
        switch (operation) {
        case FileOperation::Open:
            return kFileNotFound;
        case FileOperation::Read:
            return kFileReadFailed;
        case FileOperation::Write:
            return kFileNoSpace;
        case FileOperation::None:
            return kFileBadPath;
        }
        // Reached only for an operation value outside the enumeration.
        return kFileBadPath;
    case EINTR:
    case EBUSY:
    case EAGAIN:
        return kFileBusy;
    case EEXIST:
        return kFileNotFound;
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case EMULTIHOP:
        return kFileBadPath;
    case EFBIG:
        return kFileTooLarge;
    case ENOSPC:
        return kFileNoSpace;
    case ERANGE:
        return kFileOutOfRange;
    default:
        break;
    }
    switch (operation) {
    case FileOperation::Read:
        return kFileReadFailed;
    case FileOperation::Write:
        return kFileWriteFailed;
    case FileOperation::None:
    case FileOperation::Open:
        break;
    }
    // Opening, and errors met with no operation, end here as kFileOpenFailed.
    return kFileOpenFailed;
}

std::unique_ptr<MKFileReader> MKFileReader::createWithFile(const QString& path, int32_t* error) {
    // The code is passed back even on success. A reader that fails to open is dropped here, and
    // its destructor closes any descriptor it had already opened.
    std::unique_ptr<MKFileReader> reader(new MKFileReader);
    const int32_t code = reader->open(path, O_RDONLY);
    if (error)
        *error = code;
    return code == kFileNoError ? std::move(reader) : nullptr;
}

MKFileReader::~MKFileReader() {
    if (m_fileNumber >= 0)
        ::close(m_fileNumber);
    std::free(m_readBuffer);
}

int32_t MKFileReader::open(const QString& path, int flags) {
    const QByteArray systemPath = QFile::encodeName(path);
    // An empty encoded path is refused before any system call is made.
    if (systemPath.isEmpty())
        return kFileBadPath;
    m_fileNumber = ::open(systemPath.constData(), flags | O_CLOEXEC);
    if (m_fileNumber < 0)
        return ConvertUnixErrorCore(errno, FileOperation::Open);
    // When fstat fails, the descriptor stays open in m_fileNumber until the destructor closes it.
    struct stat status {};
    if (::fstat(m_fileNumber, &status) != 0)
        return kFileOpenFailed;
    m_fileSize = static_cast<uint64_t>(status.st_size);
    m_readBuffer = static_cast<uint8_t*>(AllocateMemory(blockSize()));
    if (!m_readBuffer)
        return kFileNoMemory;
    m_filePath = path;
    return kFileNoError;
}

uint64_t MKFileReader::actualFileSize() {
    return actualFileSize("actualFileSize: Can't get size of file %s: %d");
}

uint64_t MKFileReader::actualFileSize(const char* failureMessage) {
    struct stat status {};
    if (::fstat(m_fileNumber, &status) != 0) {
        LogString(failureMessage, qPrintable(m_filePath), errno);
        return m_fileSize;
    }
    m_fileSize = static_cast<uint64_t>(status.st_size);
    return m_fileSize;
}

bool MKFileReader::readDataTo(void* buffer, uint64_t length, uint64_t offset) {
    const uint64_t size = m_fileSize;
    // Written as a subtraction so that a large offset plus length cannot wrap around. With a
    // 4096-byte file, offset 4000 and length 200 fail because 200 > 96. The size is loaded once so
    // both checks use the same value.
    if (offset > size || length > size - offset)
        return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int failure = moveAll(length, [&](uint64_t done, uint64_t chunk) {
        return ::pread(m_fileNumber, bytes + done, chunk, static_cast<off_t>(offset + done));
    });
    if (failure != 0) {
        // A read that ends early without a system error is still a failure.
        m_error =
            failure < 0 ? kFileReadFailed : ConvertUnixErrorCore(failure, FileOperation::Read);
        return false;
    }
    return true;
}

const uint8_t* MKFileReader::readDataFrom(uint64_t offset, uint64_t* length) {
    *length = 0;
    const uint64_t size = m_fileSize;
    if (offset > size)
        return nullptr;
    // Reads one block at most, and less near the end: a 10000-byte file read at offset 8192 gives
    // 1808 bytes. At an offset equal to the size, the count is 0 and the zero-length read
    // succeeds.
    const uint64_t count = std::min(size - offset, blockSize());
    if (!readDataTo(m_readBuffer, count, offset))
        return nullptr;
    *length = count;
    return m_readBuffer;
}

const uint8_t* MKFileReader::readBlock(uint64_t block, uint64_t* length) {
    // Refuses block numbers whose offset would pass UINT64_MAX, so the multiplication below cannot
    // wrap.
    if (block > UINT64_MAX / blockSize()) {
        *length = 0;
        return nullptr;
    }
    return readDataFrom(block * blockSize(), length);
}

std::unique_ptr<MKFileReaderWriter> MKFileReaderWriter::createWithFile(const QString& path,
                                                                       int32_t* error) {
    std::unique_ptr<MKFileReaderWriter> writer(new MKFileReaderWriter);
    // Opens with O_RDWR and no O_CREAT, so a missing file fails with kFileNotFound.
    const int32_t code = writer->open(path, O_RDWR);
    if (error)
        *error = code;
    return code == kFileNoError ? std::move(writer) : nullptr;
}

uint64_t MKFileReaderWriter::actualFileSize() {
    const std::lock_guard lock(m_lock);
    return MKFileReader::actualFileSize(
        "[MKFileReaderWriter actualFileSize]: Can't get size of file %s: %d");
}

bool MKFileReaderWriter::writeData(const void* buffer, uint64_t length, uint64_t offset) {
    const std::lock_guard lock(m_lock);
    // Refuses a range whose end would wrap past UINT64_MAX, before anything is written.
    if (length > UINT64_MAX - offset) {
        m_error = kFileTooLarge;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int failure = moveAll(length, [&](uint64_t done, uint64_t chunk) {
        return ::pwrite(m_fileNumber, bytes + done, chunk, static_cast<off_t>(offset + done));
    });
    if (failure != 0) {
        // A write that moves nothing and reports no error is taken to mean a full disk.
        m_error = failure < 0 ? kFileNoSpace : ConvertUnixErrorCore(failure, FileOperation::Write);
        return false;
    }
    // This only grows the known size; writes inside the file leave it unchanged.
    if (offset + length > m_fileSize)
        m_fileSize = offset + length;
    return true;
}

bool MKFileReaderWriter::writeData(const void*, uint64_t) {
    m_error = kFileOutOfRange;
    return false;
}

bool MKFileReaderWriter::sync() {
    const std::lock_guard lock(m_lock);
    if (::fsync(m_fileNumber) != 0) {
        m_error = ConvertUnixErrorCore(errno, FileOperation::Write);
        return false;
    }
    return true;
}

bool MKFileReaderWriter::truncateToLength(uint64_t length) {
    const std::lock_guard lock(m_lock);
    if (::ftruncate(m_fileNumber, static_cast<off_t>(length)) != 0) {
        m_error = ConvertUnixErrorCore(errno, FileOperation::Write);
        return false;
    }
    // The known size follows the new length, whether the file shrinks or grows.
    m_fileSize = length;
    return true;
}
