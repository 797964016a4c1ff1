// Positional file access over a descriptor: MKFileReader reads by offset in
// 4096-byte blocks; MKFileReaderWriter also writes at offsets, syncs and
// truncates, serialising those calls so that several threads can share one
// (the application log does). Failures are kept as the library's error codes.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The library's file error codes.
enum MKFileError : int32_t {
    kFileNoError = 0,
    kFileTooLarge = 1,      // EFBIG
    kFileBusy = 2,          // EINTR, EBUSY, EAGAIN
    kFileNoSpace = 3,       // ENOSPC, or ENOENT while writing
    kFileNotFound = 4,      // ENOENT while opening, EEXIST
    kFileNoMemory = 8,      // the object or its block buffer could not be made
    kFileOpenFailed = 9,    // any other open failure; status unreadable after opening
    kFileBadPath = 10,      // no path; ENOTDIR, EISDIR, ELOOP, ENAMETOOLONG, EMULTIHOP
    kFileNoPermission = 11, // EPERM, EACCES, EROFS, ENOLINK
    kFileOutOfRange = 12,   // ERANGE; a write without an offset
    kFileReadFailed = 13,   // any other read failure
    kFileWriteFailed = 16,  // any other write failure
};

enum class FileOperation { None = 0, Open = 1, Read = 2, Write = 3 };

// The library code for a system error number met during `operation`.
int32_t ConvertUnixErrorCore(int systemError, FileOperation operation);

class MKFileReader {
public:
    // Opens an existing file read-only; null with `error` set on failure.
    static std::unique_ptr<MKFileReader> createWithFile(const QString& path,
                                                        int32_t* error = nullptr);
    virtual ~MKFileReader();
    MKFileReader(const MKFileReader&) = delete;
    MKFileReader& operator=(const MKFileReader&) = delete;

    static constexpr uint64_t blockSize() { return 4096; }

    const QString& filePath() const { return m_filePath; }
    // The size at opening, kept up to date by writes and actualFileSize().
    uint64_t fileSize() const { return m_fileSize.load(); }
    // The code of the last failure.
    int32_t error() const { return m_error.load(); }

    // Reads the size from the file system; the size last known when that fails.
    virtual uint64_t actualFileSize();
    // Reads exactly `length` bytes at `offset`; false (no code) when that
    // range goes past the known size, false with a read code when the read fails.
    bool readDataTo(void* buffer, uint64_t length, uint64_t offset);
    // Reads up to one block at `offset` into the reader's block buffer, which
    // the next call overwrites. Answers the buffer and the count (0 at the
    // end of the file); null with count 0 past the end or on a failed read.
    const uint8_t* readDataFrom(uint64_t offset, uint64_t* length);
    // readDataFrom at block number × 4096.
    const uint8_t* readBlock(uint64_t block, uint64_t* length);

protected:
    MKFileReader() = default;
    // Opens `path` with `flags`, reads the size and makes the block buffer;
    // answers the code.
    int32_t open(const QString& path, int flags);
    uint64_t actualFileSize(const char* failureMessage);

    int m_fileNumber = -1;
    std::atomic<uint64_t> m_fileSize = 0;
    std::atomic<int32_t> m_error = kFileNoError;

private:
    QString m_filePath;
    uint8_t* m_readBuffer = nullptr;
};

class MKFileReaderWriter : public MKFileReader {
public:
    // Opens an existing file read-write; the file is never created.
    static std::unique_ptr<MKFileReaderWriter> createWithFile(const QString& path,
                                                              int32_t* error = nullptr);

    uint64_t actualFileSize() override;
    // Writes all `length` bytes at `offset`; the known size grows to cover them.
    bool writeData(const void* buffer, uint64_t length, uint64_t offset);
    // Writing needs an offset: always false with kFileOutOfRange.
    bool writeData(const void* buffer, uint64_t length);
    // Flushes the file to the disk.
    bool sync();
    bool truncateToLength(uint64_t length);

private:
    MKFileReaderWriter() = default;
    std::mutex m_lock;
};
