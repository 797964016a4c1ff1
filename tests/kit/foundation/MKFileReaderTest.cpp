/*
 * Exercises the block reader and the reader-writer on a temporary file: reads by block and by
 * offset, reads at and past the end, writes that grow the file, truncation, concurrent writes, and
 * the codes that opening failures and system errors turn into. Each fixture test gets a fresh
 * folder whose data.bin holds patternBytes(), so a slice of that array is the exact file content
 * at the same offset. The error tests need no fixture and build their own paths, devices or error
 * numbers.
 */
#include "MKFileReader.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// 4096 + 100 bytes where byte i holds i modulo 251, so every offset is recognisable.
QByteArray patternBytes(int size = 4196) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before the body runs, so no test ever works on a
        // missing folder or file.
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath(QStringLiteral("data.bin"));
        ASSERT_TRUE(WriteFileBytes(m_path, patternBytes()));
    }
    QTemporaryDir m_folder;
    QString m_path;
};

} // namespace

TEST_F(FileReaderTest, ReadsBlocksByOffset) {
    int32_t error = -1;
    const auto reader = MKFileReader::createWithFile(m_path, &error);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(error, kFileNoError);
    EXPECT_EQ(reader->filePath(), m_path);
    EXPECT_EQ(reader->fileSize(), 4196u);

    const QByteArray expected = patternBytes();
    uint64_t length = 0;
    // With 4196 bytes the file splits into a full 4096-byte block 0 and a block 1 holding only the
    // last 100 bytes, as the length checks expect.
    const uint8_t* block = reader->readBlock(0, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 4096u);
    EXPECT_EQ(std::memcmp(block, expected.constData(), 4096), 0);

    block = reader->readBlock(1, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(std::memcmp(block, expected.constData() + 4096, 100), 0);

    // Reading from exactly the end (4196) is expected to give a non-null pointer with length 0,
    // while 5000 lies past the end and gives null; the test relies on that difference.
    block = reader->readDataFrom(4196, &length);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(length, 0u);

    EXPECT_EQ(reader->readDataFrom(5000, &length), nullptr);
    EXPECT_EQ(length, 0u);
    // UINT64_MAX as a block index is expected to be rejected rather than wrap when scaled by the
    // block size.
    EXPECT_EQ(reader->readBlock(UINT64_MAX, &length), nullptr);

    char middle[10] = {};
    EXPECT_TRUE(reader->readDataTo(middle, 10, 1000));
    EXPECT_EQ(std::memcmp(middle, expected.constData() + 1000, 10), 0);
    // 4190 + 10 = 4200 runs 4 bytes past the end, so the whole copy fails instead of copying a
    // short tail; UINT64_MAX - 5 + 10 would wrap to 4 in 64 bits, and that read must fail too.
    EXPECT_FALSE(reader->readDataTo(middle, 10, 4190));
    EXPECT_FALSE(reader->readDataTo(middle, 10, UINT64_MAX - 5));
    // None of the rejected range reads above changes the stored error.
    EXPECT_EQ(reader->error(), kFileNoError);
}

TEST_F(FileReaderTest, AFileShortenedBehindTheReadersBackFailsTheRead) {
    const auto reader = MKFileReader::createWithFile(m_path);
    ASSERT_NE(reader, nullptr);
    // The file is cut to 10 bytes through the system after the reader opened it, so block 0 asks
    // for bytes that no longer exist.
    ASSERT_EQ(::truncate(QFile::encodeName(m_path).constData(), 10), 0);
    // 99 is a sentinel: the failed read must reset length to 0, record kFileReadFailed and bring
    // fileSize() in line with the 10 bytes actualFileSize() reports.
    uint64_t length = 99;
    EXPECT_EQ(reader->readBlock(0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(reader->error(), kFileReadFailed);
    EXPECT_EQ(reader->actualFileSize(), 10u);
    EXPECT_EQ(reader->fileSize(), 10u);
}

TEST_F(FileReaderTest, WritesAtOffsetsTruncatesAndSyncs) {
    const auto writer = MKFileReaderWriter::createWithFile(m_path);
    ASSERT_NE(writer, nullptr);
    // Offset 2 lies inside the file, so the size stays 4196; offset 5000 extends it to 5004 and
    // the 804 bytes from 4196 to 4999 read back as zeros, which is how expected is built below.
    EXPECT_TRUE(writer->writeData("ABCD", 4, 2));
    EXPECT_EQ(writer->fileSize(), 4196u);
    EXPECT_TRUE(writer->writeData("tail", 4, 5000));
    EXPECT_EQ(writer->fileSize(), 5004u);
    EXPECT_TRUE(writer->sync());

    QByteArray expected = patternBytes();
    expected.replace(2, 4, "ABCD");
    expected.append(QByteArray(5000 - 4196, '\0'));
    expected.append("tail");
    EXPECT_EQ(ReadFileBytes(m_path), expected);

    char back[4] = {};
    EXPECT_TRUE(writer->readDataTo(back, 4, 5000));
    EXPECT_EQ(std::memcmp(back, "tail", 4), 0);

    // With only data and length given, this writer is expected to refuse the write and record
    // kFileOutOfRange.
    EXPECT_FALSE(writer->writeData("x", 1));
    EXPECT_EQ(writer->error(), kFileOutOfRange);

    // Truncating to 0 must update both the writer's own size and the size on disk.
    EXPECT_TRUE(writer->truncateToLength(0));
    EXPECT_EQ(writer->fileSize(), 0u);
    EXPECT_EQ(writer->actualFileSize(), 0u);
    EXPECT_TRUE(ReadFileBytes(m_path).isEmpty());
}

TEST_F(FileReaderTest, WritesFromSeveralThreadsAllLand) {
    // The pattern file is emptied first so the final size is exactly what the threads wrote.
    ASSERT_TRUE(WriteFileBytes(m_path, QByteArray()));
    const auto writer = MKFileReaderWriter::createWithFile(m_path);
    ASSERT_NE(writer, nullptr);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Thread t writes only bytes t*1600 up to (t+1)*1600, 8 per line, so no two writes overlap
        // and any lost write shows up in the counts below.
        threads.emplace_back([&, t] {
            for (int line = 0; line < kLines; ++line) {
                const char text[8] = {char('a' + t), '0', '1', '2', '3', '4', '5', '\n'};
                EXPECT_TRUE(writer->writeData(text, 8, uint64_t(t * kLines + line) * 8));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 200 * 8 = 6400 bytes; each letter a to d appears only as the first byte of its thread's
    // lines, so a count of 200 per letter shows that every line landed.
    EXPECT_EQ(writer->fileSize(), uint64_t(kThreads * kLines * 8));
    const QByteArray written = ReadFileBytes(m_path);
    ASSERT_EQ(written.size(), kThreads * kLines * 8);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(written.count(char('a' + t)), kLines);
}

TEST(FileReaderErrors, OpeningFailuresGiveTheLibraryCodes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each row gives a path, whether to open it for writing, the code expected and a label for the
    // failure message.
    const struct {
        QString path;
        bool writer;
        int32_t code;
        const char* what;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing")), false, kFileNotFound, "missing file"},
        {folder.filePath(QStringLiteral("missing")), true, kFileNotFound, "missing file, writer"},
        {folder.path(), true, kFileBadPath, "folder opened for writing"},
        {QString(), false, kFileBadPath, "no path"},
        {folder.filePath(QStringLiteral("missing/deeper")), false, kFileNotFound, "missing folder"},
        {QStringLiteral("/proc/version/x"), false, kFileBadPath, "a file taken for a folder"},
    };
    for (const auto& c : cases) {
        // error starts at -1 so a call that never sets it fails the comparison.
        int32_t error = -1;
        const bool made = c.writer ? MKFileReaderWriter::createWithFile(c.path, &error) != nullptr
                                   : MKFileReader::createWithFile(c.path, &error) != nullptr;
        EXPECT_FALSE(made) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
    }
    // Opening a missing file for writing must fail without creating it.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing"))));
}

TEST(FileReaderErrors, AFolderWithoutPermissionRefusesTheOpen) {
    // Root ignores file permissions, so the open would succeed and the test would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which ignores file permissions";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString inner = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(inner));
    ASSERT_TRUE(WriteFileBytes(inner + QStringLiteral("/f"), QByteArray("x")));
    // Mode 0 on the folder blocks the lookup of f inside it, so the open fails for lack of
    // permission even though f itself is readable; the chmod back to 0700 afterwards lets
    // QTemporaryDir delete the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(inner).constData(), 0), 0);
    int32_t error = -1;
    EXPECT_EQ(MKFileReader::createWithFile(inner + QStringLiteral("/f"), &error), nullptr);
    EXPECT_EQ(error, kFileNoPermission);
    ::chmod(QFile::encodeName(inner).constData(), 0700);
}

TEST(FileReaderErrors, AFullDiskGivesTheNoSpaceCode) {
    // /dev/full opens normally, but every write to it fails with ENOSPC, which the writer must
    // report as kFileNoSpace.
    const auto writer = MKFileReaderWriter::createWithFile(QStringLiteral("/dev/full"));
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(writer->writeData("x", 1, 0));
    EXPECT_EQ(writer->error(), kFileNoSpace);
}

TEST(FileReaderErrors, SystemErrorsConvertByOperation) {
    // The same errno maps differently by operation: ENOENT becomes kFileNotFound on Open,
    // kFileReadFailed on Read, kFileNoSpace on Write and kFileBadPath with no operation, while EIO
    // becomes the generic failure code of each operation.
    const struct {
        int systemError;
        FileOperation operation;
        int32_t code;
    } cases[] = {
        {0, FileOperation::Read, kFileNoError},
        {EACCES, FileOperation::Open, kFileNoPermission},
        {EROFS, FileOperation::Write, kFileNoPermission},
        {ENOENT, FileOperation::Open, kFileNotFound},
        {ENOENT, FileOperation::Read, kFileReadFailed},
        {ENOENT, FileOperation::Write, kFileNoSpace},
        {ENOENT, FileOperation::None, kFileBadPath},
        {EAGAIN, FileOperation::Read, kFileBusy},
        {EEXIST, FileOperation::Open, kFileNotFound},
        {EISDIR, FileOperation::Open, kFileBadPath},
        {EFBIG, FileOperation::Write, kFileTooLarge},
        {ENOSPC, FileOperation::Write, kFileNoSpace},
        {ERANGE, FileOperation::Read, kFileOutOfRange},
        {EIO, FileOperation::Open, kFileOpenFailed},
        {EIO, FileOperation::Read, kFileReadFailed},
        {EIO, FileOperation::Write, kFileWriteFailed},
    };
    // The failure message names the errno through strerror and the operation as a number.
    for (const auto& c : cases)
        EXPECT_EQ(ConvertUnixErrorCore(c.systemError, c.operation), c.code)
            << std::strerror(c.systemError) << " op " << int(c.operation);
}
