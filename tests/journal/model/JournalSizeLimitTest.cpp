// The size the start reads and the size a save writes: a journal just under
// the limit is saved and read back whole, and a save that would pass the
// limit is refused with the journal file and its backup as they were.
#include "DateEntryList.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalFile.h"
#include "JournalFileInternal.h"
#include "JournalFixture.h"
#include "MKEncryption.h"
#include "PimFields.h"
#include "PimPrefSettings.h"

#include "TestSupport.h"

#include <QFileInfo>

namespace {

class JournalSizeLimit : public JournalFolder {};

// Days that take most of the file: one a month from January 2000 on.
constexpr int kLargeDays = 256;

int32_t largeDay(int i) {
    return (2000 + i / 12) * 10000 + (i % 12 + 1) * 100 + 1;
}

// Gives each of the large days Events of `length` letters.
void fillEvents(qsizetype length) {
    const QString text(length, u'x');
    for (int i = 0; i < kLargeDays; ++i) {
        PimDateEntry* entry = dateEntries().findDay(largeDay(i));
        if (!entry)
            entry = &dateEntries().insert(std::make_unique<PimDateEntry>(largeDay(i)));
        entry->setValue(text, kFieldEvents);
    }
    g_dirty = true;
}

qint64 fileSize(const QString& path) {
    return QFileInfo(path).size();
}

} // namespace

// A journal a few hundred bytes under the limit is written and read back
// whole at the next start; a paste of 3,000 letters would take it past the
// limit, so that save is refused, saying why, and nothing on disk changes.
TEST_F(JournalSizeLimit, NoSaveWritesMoreThanTheStartReads) {
    constexpr qint64 kLimit = JournalFileInternal::kLargestJournalBytes;
    // The file grows by one byte a day for each letter more.
    fillEvents(1);
    ASSERT_TRUE(SaveJournal());
    const qint64 small = fileSize(g_databasePath);
    fillEvents(1 + (kLimit - 1000 - small) / kLargeDays);
    ASSERT_TRUE(SaveJournal());
    const qint64 near = fileSize(g_databasePath);
    EXPECT_GT(near, kLimit - 1000 - kLargeDays);
    EXPECT_LE(near, kLimit - 1000);

    ASSERT_TRUE(readAgain()) << "a journal this program wrote is read";
    EXPECT_FALSE(g_journalDamaged);
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join('\n').toStdString();
    ASSERT_EQ(dateEntries().count(), uint64_t(kLargeDays));

    const std::optional<FileStamp> journal = StampOfFile(g_databasePath);
    const std::optional<FileStamp> backup =
        StampOfFile(JournalFileInternal::backupPathOf(g_databasePath));
    dateEntries().findDay(largeDay(0))->setValue(QString(3000, u'y'), kFieldLunch);
    g_dirty = true;
    const SaveResult refused = SaveJournal();
    EXPECT_EQ(refused.failure, SaveResult::Failure::TooLarge);
    EXPECT_TRUE(refused.reason.contains(u"more than 256 MB")) << refused.reason.toStdString();
    EXPECT_TRUE(g_dirty) << "the paste is still to be saved";
    EXPECT_EQ(StampOfFile(g_databasePath), journal);
    EXPECT_EQ(StampOfFile(JournalFileInternal::backupPathOf(g_databasePath)), backup);
    EXPECT_FALSE(QFileInfo::exists(ReplacementTemporaryPath(g_databasePath)));
}

// A plain journal of 195 MB, which enciphering would take past the limit
// (the enciphered file is about a third larger). Setting a password on it
// is refused at the save, naming the password as the cause; nothing on disk
// changes. Shortened, it saves enciphered, but its plain backup of 195 MB
// stays plain, as an enciphered copy of it would be too large to read.
TEST_F(JournalSizeLimit, APasswordThatWouldPassTheLimitIsNamedAndTheLargeBackupStaysPlain) {
    constexpr qint64 kPlain = qint64(195) * 1024 * 1024;
    fillEvents(kPlain / kLargeDays);
    ASSERT_TRUE(SaveJournal());
    const QString plain = g_databasePath;
    ASSERT_GT(fileSize(plain), kPlain);
    ASSERT_LT(fileSize(plain), JournalFileInternal::kLargestJournalBytes);
    const std::optional<FileStamp> journal = StampOfFile(plain);

    g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), JournalCryptSetting());
    ASSERT_TRUE(g_passwordHash);
    g_dirty = true;
    const SaveResult refused = SaveJournal();
    EXPECT_EQ(refused.failure, SaveResult::Failure::TooLarge);
    for (const char* part : {"Enciphered with its password, the journal would take more than "
                             "256 MB",
                             "Without the password the journal would be saved."})
        EXPECT_TRUE(refused.reason.contains(QString::fromUtf8(part)))
            << part << "\n"
            << refused.reason.toStdString();
    EXPECT_TRUE(g_dirty);
    EXPECT_EQ(g_databasePath, plain);
    EXPECT_EQ(StampOfFile(plain), journal);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Duderud.xml_pp"))));

    fillEvents(1);
    m_alerts.clear();
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(g_databasePath, path(QStringLiteral("Duderud.xml_pp")));
    EXPECT_EQ(StampOfFile(path(QStringLiteral("Duderud~.xml"))), journal)
        << "the plain backup stays as it was";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Duderud~.xml_pp"))));
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_TRUE(m_alerts[0].startsWith(QStringLiteral("The backup could not be enciphered.\n")))
        << m_alerts[0].toStdString();
    EXPECT_TRUE(m_alerts[0].contains(QStringLiteral(
        "enciphered, it would take more than 256 MB, the most Duderud reads at its start")))
        << m_alerts[0].toStdString();
}
