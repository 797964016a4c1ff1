/*
 * Tests saving and reading the journal in its enciphered container form, in which a
 * comma-separated first part, a hint and an enciphered third part stand in a file ending in `_pp`.
 * Each test sets the global password hash and hint and calls SaveJournal, then checks which plain
 * or `_pp` files stand in the folder and that no file holds plain text. Reading goes through
 * ReadEncipheredFile, which either stops with g_passwordPending set or, with a password from the
 * keychain, reads the entries at once; in the pending case a later ReadCurrentFile fills the
 * entries. Containers are split by SplitJournalContainer, and their third part is deciphered by
 * UnencryptString after SetEncryptionPassword.
 */
#include "EncipheredJournal.h"
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "KeychainItem.h"
#include "MKEncryption.h"
#include "MKPasswordManager.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimPrefSettings.h"

#include "TestSupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QUuid>

namespace {

// A container made by an independent implementation of the format (a script
// with the openssl tool and libxcrypt's crypt) for the password "open
// sesame", the hint "it opens, says me" and one entry.
const QByteArray kForeignContainer =
    "BY50ru8I9NkQcmm8AojF3/M=,it opens, says me,"
    "Ahhj0xl5A4r4iNqisfBFlpVlUuh36qkUzjD2a4GUa02wybMX6eWl7HFWHUMGhAGBfmkVMjz71JUD\n"
    "P0GaX8kY+jlCDxpRDr8YmfMU1/+LLhI9z9HPTX+u7LGPSOzV39vQ9TR26NcRuA74SM/VqDjT3nTk\n"
    "b4gfUoBQbFdIpfTqmWWTdi/D+S+swIf89fCWcCtVi0d26wldKsR7";

// Journal files in a folder of their own, and a keychain service of their own.
class EncipheredJournal : public JournalFolder {
protected:
    // The password manager is reset and then pointed at this fixture's own service, so any
    // keychain password a test stores lands under a name no other run uses.
    void SetUp() override {
        JournalFolder::SetUp();
        ResetPasswordManager();
        MKPasswordManager::sharedInstance().setService(m_service);
    }
    // Steps run in reverse of SetUp: queued notifications are flushed and the stored keychain item
    // is removed while the service is still known, and only then are the manager and the folder
    // torn down.
    void TearDown() override {
        NotificationQueue::defaultQueue().flush();
        KeychainItem::remove(m_service, QString::fromLatin1(kJournalPasswordAccount));
        ResetPasswordManager();
        JournalFolder::TearDown();
    }
    // Lists regular files only, sorted by name, so "Duderud.xml" comes before "Duderud~.xml"
    // because '.' sorts before '~'. Unlike anyFileHolds, this leaves hidden files out.
    QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }
    void addEntry(int32_t day, const QString& lunch) {
        // setValue is applied to what insert hands back, which is the entry now held by the list.
        dateEntries().insert(std::make_unique<PimDateEntry>(day)).setValue(lunch, kFieldLunch);
    }
    // Starts again from the start-up state and reads the enciphered file,
    // which waits for its password.
    std::optional<QString> readAgainWaiting() {
        // ResetJournalState is followed by restoring these paths, so the read starts from the
        // start-up state yet still reads the same files.
        const QString databasePath = g_databasePath;
        const QString pictures = g_picturesPath;
        ResetJournalState();
        g_databasePath = databasePath;
        g_picturesPath = pictures;
        // Gives nullopt unless the read succeeded and stopped to wait for a password; a read
        // opened with a keychain password does not count.
        if (!ReadEncipheredFile() || !g_passwordPending)
            return std::nullopt;
        // The third part is handed back so that a test can try passwords on it with
        // PasswordOpensJournal.
        const std::optional<JournalContainer> container =
            SplitJournalContainer(QString::fromUtf8(ReadFileBytes(g_databasePath)));
        return container ? std::optional<QString>(container->thirdPart) : std::nullopt;
    }

    // A fresh UUID per fixture gives each test a keychain service of its own.
    const QString m_service =
        QStringLiteral("test.duderud.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// Searches raw bytes of every file, hidden ones included, so plain journal text left in any
// temporary or hidden file is caught too.
bool anyFileHolds(const QString& folder, const QByteArray& text) {
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (ReadFileBytes(folder + u'/' + name).contains(text))
            return true;
    }
    return false;
}

// Reading stops before any password is given, yet hash and hint already come from the container.
// The hint holds a comma of its own and still comes back whole, so the split does not stop at the
// hint's comma.
TEST_F(EncipheredJournal, ContainerOfAnotherImplementationOpens) {
    g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
    ASSERT_TRUE(WriteFileBytes(g_databasePath, kForeignContainer));
    std::optional<QString> third = readAgainWaiting();
    ASSERT_TRUE(third);
    EXPECT_EQ(g_passwordHash, EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD"));
    EXPECT_EQ(g_passwordHint, QStringLiteral("it opens, says me"));
    // No entries exist until the password is given; ReadCurrentFile then reads the one entry.
    EXPECT_TRUE(dateEntries().isEmpty());
    ASSERT_TRUE(ReadCurrentFile());
    ASSERT_EQ(dateEntries().count(), 1u);
    EXPECT_EQ(dateEntries().findDay(20230704)->storedValue(kFieldLunch),
              QStringLiteral("Soup, warm"));
}

// Two plain saves come first so that a plain backup exists before the password is set.
TEST_F(EncipheredJournal, SavedWithAPasswordNoPlainTextStays) {
    addEntry(20230704, QStringLiteral("Soup"));
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(SaveJournal());
    ASSERT_EQ(files(), (QStringList{"Duderud.xml", "Duderud~.xml"}));
    // Taken before the password so the read-back journal can be compared with the plain one.
    const JournalSnapshot before = JournalSnapshot::take();

    g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD");
    g_passwordHint = QStringLiteral("one, two, three");
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(g_databasePath, path(QStringLiteral("Duderud.xml_pp")));
    // The plain journal does not survive as the backup.
    EXPECT_EQ(files(), (QStringList{"Duderud.xml_pp", "Duderud~.xml_pp"}));
    // Neither the XML root nor the entry text may stand in any file once the journal has a
    // password.
    EXPECT_FALSE(anyFileHolds(m_folder, "<journal"));
    EXPECT_FALSE(anyFileHolds(m_folder, "Soup"));
    const std::optional<JournalContainer> backup =
        SplitJournalContainer(QString::fromUtf8(ReadFileBytes(path("Duderud~.xml_pp"))));
    ASSERT_TRUE(backup);
    // The cipher key is set from the stored hash, not from the password itself.
    SetEncryptionPassword(*g_passwordHash);
    EXPECT_TRUE(UnencryptString(backup->thirdPart).value_or(QString()).contains(u"Soup"));

    // Kept because readAgainWaiting resets the journal state, to show that the hash read back from
    // the container is the one saved.
    const std::optional<QString> hash = g_passwordHash;
    const std::optional<QString> third = readAgainWaiting();
    ASSERT_TRUE(third);
    EXPECT_EQ(g_passwordHint, QStringLiteral("one, two, three"));
    EXPECT_EQ(g_passwordHash, hash);
    ASSERT_TRUE(ReadCurrentFile());
    EXPECT_EQ(JournalSnapshot::take(), before);
}

// A plain backup in another encoding than UTF-8, or holding a byte that is
// not UTF-8, is enciphered byte for byte when the journal takes a password:
// read back, it is read as the plain backup was.
TEST_F(EncipheredJournal, APlainBackupIsEncipheredByteForByte) {
    const QByteArray journal =
        "<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry date=\"20230704\">"
        "<lunch>Soup</lunch></entry></entries></journal>\n";
    // The Latin-1 case puts the byte 0xE9 where UTF-8 would need two bytes; the UTF-16 case is
    // little-endian with the FF FE byte-order mark and a declaration that names UTF-16.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const struct {
        const char* name;
        QByteArray backup;
    } cases[] = {
        {"a Latin-1 byte", QByteArray(journal).replace("Soup", "Caf\xe9")},
        {"UTF-16", "\xff\xfe" + QByteArray(utf16(QString::fromUtf8(journal).replace(
                                    "<?xml version=\"1.0\"?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")))},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from an empty folder with no password, so the save turns a plain
        // journal and a plain backup into containers.
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        ResetJournalPassword();
        g_databasePath = path(QStringLiteral("Duderud.xml"));
        addEntry(20230705, QStringLiteral("Stew"));
        ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml")), test.backup));
        g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD");
        ASSERT_TRUE(SaveJournal());
        ASSERT_EQ(files(), (QStringList{"Duderud.xml_pp", "Duderud~.xml_pp"}));
        // The deciphered backup must equal the written bytes exactly, so the backup is never
        // decoded and re-encoded on the way.
        EXPECT_EQ(DecipheredJournalText(ReadFileBytes(path(QStringLiteral("Duderud~.xml_pp")))),
                  test.backup);
    }
}

// The enciphered backup cannot be written where a folder stands in its
// way: the plain backup is then the only copy of the journal before the
// password, and stays, and the user is told.
TEST_F(EncipheredJournal, APlainBackupThatCannotBeEncipheredStaysAndIsNamed) {
    addEntry(20230704, QStringLiteral("Soup"));
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(SaveJournal());
    const QByteArray plainBackup = ReadFileBytes(path("Duderud~.xml"));
    // A folder holding another folder stands where the enciphered backup would be written, so that
    // write fails.
    ASSERT_TRUE(QDir().mkpath(path("Duderud~.xml_pp/in the way")));
    // Cleared so that only the alert from the save with the password is counted.
    m_alerts.clear();

    g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD");
    ASSERT_TRUE(SaveJournal());
    // The plain backup is left byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(path("Duderud~.xml")), plainBackup);
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_TRUE(m_alerts[0].startsWith(QStringLiteral("The backup could not be enciphered.")));
    EXPECT_TRUE(m_alerts[0].contains(QStringLiteral("\"Duderud~.xml\" is kept as it was")))
        << m_alerts[0].toStdString();
}

TEST_F(EncipheredJournal, NothingIsSavedWhileThePasswordIsPending) {
    g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
    ASSERT_TRUE(WriteFileBytes(g_databasePath, kForeignContainer));
    ASSERT_TRUE(readAgainWaiting());
    g_dirty = true;
    // The save is refused even though the journal is marked changed, since the entries were not
    // read.
    EXPECT_FALSE(SaveJournal());
    EXPECT_EQ(files(), QStringList{"Duderud.xml_pp"});
    // The container stays untouched and no backup is made from it.
    EXPECT_EQ(ReadFileBytes(g_databasePath), kForeignContainer);
}

TEST_F(EncipheredJournal, RemovingThePasswordKeepsTheEncipheredBackupForOneSave) {
    addEntry(20230704, QStringLiteral("Soup"));
    g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD");
    ASSERT_TRUE(SaveJournal());
    const QByteArray enciphered = ReadFileBytes(g_databasePath);
    g_passwordHash.reset();
    // The plain save keeps the last enciphered journal as the backup, not a plain copy.
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(files(), (QStringList{"Duderud.xml", "Duderud~.xml_pp"}));
    EXPECT_EQ(ReadFileBytes(path("Duderud~.xml_pp")), enciphered);
    // A second plain save replaces that backup with the plain journal, and no `_pp` file is left.
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(files(), (QStringList{"Duderud.xml", "Duderud~.xml"}));
}

TEST_F(EncipheredJournal, APasswordGivenBackAtOnceEnciphersTheBackupOverTheOldOne) {
    addEntry(20230704, QStringLiteral("Soup"));
    g_passwordHash = EncryptPassword(QStringLiteral("open sesame"), "_3p/.MVQD");
    ASSERT_TRUE(SaveJournal());
    g_passwordHash.reset();
    ASSERT_TRUE(SaveJournal());
    ASSERT_EQ(files(), (QStringList{"Duderud.xml", "Duderud~.xml_pp"}));

    addEntry(20230705, QStringLiteral("Stew"));
    // The new password differs from the first, so the backup must be enciphered with the new one.
    g_passwordHash = EncryptPassword(QStringLiteral("sesame again"), "_3p/.MVQD");
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(files(), (QStringList{"Duderud.xml_pp", "Duderud~.xml_pp"}));
    EXPECT_FALSE(anyFileHolds(m_folder, "<journal"));
    // The backup is the plain journal of the save before, now enciphered.
    const std::optional<JournalContainer> backup =
        SplitJournalContainer(QString::fromUtf8(ReadFileBytes(path("Duderud~.xml_pp"))));
    ASSERT_TRUE(backup);
    // The key comes from the new hash; a backup enciphered with the first password would not give
    // the text.
    SetEncryptionPassword(*g_passwordHash);
    const QString text = UnencryptString(backup->thirdPart).value_or(QString());
    EXPECT_TRUE(text.contains(u"Soup"));
    // Holds the save before the new password (Soup only), not the journal with the day just added.
    EXPECT_FALSE(text.contains(u"Stew"));
}

TEST_F(EncipheredJournal, KeychainPasswordOpensWithoutAsking) {
    g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
    ASSERT_TRUE(WriteFileBytes(g_databasePath, kForeignContainer));
    MKPasswordManager& manager = MKPasswordManager::sharedInstance();
    manager.setUseKeychain(true);
    // With the keychain on and the password stored under the journal account, the read needs no
    // prompt.
    manager.storePassword(QStringLiteral("open sesame"),
                          QString::fromLatin1(kJournalPasswordAccount));
    ASSERT_TRUE(ReadEncipheredFile());
    EXPECT_FALSE(g_passwordPending);
    // Nothing is queued for the user once the keychain password opens the file.
    EXPECT_EQ(NotificationQueue::defaultQueue().pendingCount(), 0);
    EXPECT_EQ(dateEntries().count(), 1u);
}

TEST_F(EncipheredJournal, UnreadableFirstPartStillOpensWithTheRightPassword) {
    // Sets a key unrelated to the journal, so the first part made at 407 is valid Base64 yet
    // yields no hash.
    SetEncryptionPassword(QStringLiteral("Q7#Km4x"));
    const QByteArray firstPart = kForeignContainer.left(kForeignContainer.indexOf(','));
    QByteArray notBase64 = kForeignContainer;
    // The first four characters are replaced by '!', which Base64 does not use.
    notBase64.replace(0, 4, "!!!!");
    QByteArray noHash = kForeignContainer;
    noHash.replace(0, firstPart.size(), EncryptString(QStringLiteral("no hash"))->toLatin1());
    for (const QByteArray& damaged : {notBase64, noHash}) {
        SCOPED_TRACE(damaged.left(damaged.indexOf(',')).toStdString());
        g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
        ASSERT_TRUE(WriteFileBytes(g_databasePath, damaged));
        MKPasswordManager& manager = MKPasswordManager::sharedInstance();
        manager.setUseKeychain(true);
        manager.storePassword(QStringLiteral("open sesame"),
                              QString::fromLatin1(kJournalPasswordAccount));
        const std::optional<QString> third = readAgainWaiting();
        ASSERT_TRUE(third);
        // With no hash read from either damaged first part, the password cannot be checked in
        // advance.
        EXPECT_EQ(g_passwordHash, std::nullopt);
        // No hash to compare with: the stored password is kept, not deleted.
        EXPECT_EQ(
            manager.passwordForService(m_service, QString::fromLatin1(kJournalPasswordAccount)),
            QStringLiteral("open sesame"));
        // Only deciphering the third part tells the right password from a wrong one here.
        EXPECT_FALSE(PasswordOpensJournal(QStringLiteral("wrong one"), *third));
        EXPECT_TRUE(PasswordOpensJournal(QStringLiteral("open sesame"), *third));
    }
}

// An enciphered journal whose text is not UTF-8, or is damaged, opened with
// the password the keychain keeps: deciphered, the text is read as the
// plain file is, by the same start: its encoding decided as there, bytes
// that are no character told by their days, damage told with its cause and
// the backup offered, the container kept as it was.
TEST_F(EncipheredJournal, TheDecipheredTextIsReadAsAPlainJournalIs) {
    // %1 takes the encoding name; the middle day holds é so that each encoding writes it
    // differently.
    const QString journal = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"%1\"?>\n<journal version=\"1\">\n\t<entries>\n"
        "\t\t<entry date=\"20200106\">\n\t\t\t<lunch>Soup</lunch>\n\t\t</entry>\n"
        "\t\t<entry date=\"20200107\">\n\t\t\t<lunch>Caf\u00e9</lunch>\n\t\t</entry>\n"
        "\t\t<entry date=\"20200108\">\n\t\t\t<lunch>Stew</lunch>\n\t\t</entry>\n"
        "\t</entries>\n</journal>\n");
    const auto encoded = [&](const char* declared, QStringConverter::Encoding encoding) {
        QStringEncoder encode(encoding);
        return QByteArray(encode(journal.arg(QLatin1String(declared))));
    };
    const QByteArray utf8 = encoded("UTF-8", QStringConverter::Utf8);
    struct Case {
        const char* name;
        QByteArray text;
        // The alert's first line and words in it; none for no alert.
        const char* alert;
        QStringList said;
        // The days read.
        QList<int32_t> days;
    };
    // The Latin-1 case names the day of the bad byte by its short date; the open comment hides the
    // last two days; a UTF-8 mark with UTF-16 declared gives no entries.
    const Case cases[] = {
        {"one Latin-1 byte in UTF-8", QByteArray(utf8).replace("Caf\xc3\xa9", "Caf\xe9"),
         "Some of the journal file was not UTF-8 text.",
         {QStringLiteral("It was in: ") + PimDateEntry(20200107).shortDate()},
         {20200106, 20200107, 20200108}},
        {"UTF-16 with its mark", "\xff\xfe" + encoded("UTF-16", QStringConverter::Utf16LE),
         nullptr, {}, {20200106, 20200107, 20200108}},
        {"ISO-8859-1 as declared", encoded("ISO-8859-1", QStringConverter::Latin1), nullptr, {},
         {20200106, 20200107, 20200108}},
        {"a comment left open after the first day",
         QByteArray(utf8).replace("\t\t<entry date=\"20200107\">", "\t\t<!-- \n<entry date=\"20200107\">"),
         "The journal file is damaged.",
         {QStringLiteral("Duderud read 1 entry"), QStringLiteral("Open the backup instead?")},
         {20200106}},
        {"a UTF-8 mark and UTF-16 declared",
         "\xef\xbb\xbf" + encoded("UTF-16", QStringConverter::Utf8), "The journal file is damaged.",
         {QStringLiteral("The file declares the encoding \"UTF-16\" but begins with the "
                         "byte-order mark of UTF-8: Duderud read no entries from it."),
          QStringLiteral("Open the backup instead?")},
         {}},
    };
    const QString password = QStringLiteral("open sesame");
    // Hashed with the journal's own crypt setting so that containers made here match those the
    // program writes.
    const std::optional<QString> hash = EncryptPassword(password, JournalCryptSetting());
    ASSERT_TRUE(hash);
    // The backup holds other days (20191230, 20191231), so its being read instead would show in
    // the days read.
    const QByteArray backup = *ComposeJournalContainer(
        *hash, QStringLiteral("a hint"),
        QByteArray(utf8).replace("20200108", "20191231").replace("20200106", "20191230"));
    // Taken once and set again after each reset, so every case runs with the same hooks as the
    // first.
    const JournalHooks hooks = journalHooks();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(path(name));
        m_alerts.clear();
        ResetJournalState();
        ResetJournalFileState();
        SetJournalHooks(hooks);
        g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
        g_picturesPath = path(QStringLiteral("Pictures"));
        const std::optional<QByteArray> container =
            ComposeJournalContainer(*hash, QStringLiteral("a hint"), test.text);
        ASSERT_TRUE(container);
        ASSERT_TRUE(WriteFileBytes(g_databasePath, *container));
        ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("Duderud~.xml_pp")), backup));
        MKPasswordManager& manager = MKPasswordManager::sharedInstance();
        manager.setUseKeychain(true);
        manager.storePassword(password, QString::fromLatin1(kJournalPasswordAccount));
        QString failure;
        // The failure text is put into the assertion message when the read fails.
        ASSERT_TRUE(ReadEncipheredFile(&failure)) << failure.toStdString();
        EXPECT_FALSE(g_passwordPending);
        QList<int32_t> days;
        for (const auto& entry : dateEntries())
            days << entry->dayIndex();
        EXPECT_EQ(days, test.days);
        // Only where the middle day was read is its é checked to have been decoded correctly.
        if (test.days.contains(20200107)) {
            EXPECT_EQ(dateEntries().findDay(20200107)->storedValue(kFieldLunch),
                      QStringLiteral("Caf\u00e9"));
        }
        if (!test.alert) {
            EXPECT_EQ(m_alerts, QStringList());
            continue;
        }
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_TRUE(m_alerts[0].startsWith(QLatin1String(test.alert))) << m_alerts[0].toStdString();
        for (const QString& said : test.said)
            EXPECT_TRUE(m_alerts[0].contains(said)) << m_alerts[0].toStdString();
        // The file as it was is kept, still enciphered.
        const QStringList kept =
            QDir(m_folder).entryList({QStringLiteral("Duderud (damaged *).xml_pp")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(ReadFileBytes(path(kept.front())), *container);
    }
}

// A container needs at least two commas for its three parts: one or none gives "Illegal encrypted
// file", while text that is not UTF-8 fails earlier with "Encrypted file read failed".
TEST_F(EncipheredJournal, BrokenContainersFailTheRead) {
    const struct {
        const char* what;
        QByteArray bytes;
        const char* log;
    } cases[] = {
        {"one comma", "abc,def", "Illegal encrypted file"},
        {"no comma", "abcdef", "Illegal encrypted file"},
        {"not UTF-8", "a,\xff,b", "Encrypted file read failed"},
    };
    // Set once; each case overwrites the same file before reading it.
    g_databasePath = path(QStringLiteral("Duderud.xml_pp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(g_databasePath, c.bytes));
        EXPECT_FALSE(ReadEncipheredFile());
        EXPECT_TRUE(logged(QString::fromLatin1(c.log)));
    }
}

} // namespace
