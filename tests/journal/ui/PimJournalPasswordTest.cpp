#include "window/PimJournalPassword.h"
#include "day/PimDayView.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "DateEntryList.h"
#include "EncipheredJournal.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "KeychainItem.h"
#include "MKEncryption.h"
#include "MKPasswordManager.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "alerts/MKPasswordSheets.h"
#include "list/PimScrollView.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <map>

namespace {

class JournalPassword : public JournalApp {
protected:
    void TearDown() override {
        KeychainItem::remove(AppInfo::bundleIdentifier(),
                             QString::fromLatin1(kJournalPasswordAccount));
        JournalApp::TearDown();
    }
    static PimJournalPassword& flows() {
        return PimAppController::sharedInstance().journalPassword();
    }
    template <typename Sheet> static Sheet* waitForSheet() {
        ProcessEventsUntil([] { return dynamic_cast<Sheet*>(flows().sheet()) != nullptr; });
        return dynamic_cast<Sheet*>(flows().sheet());
    }
    // The bytes of an enciphered journal whose text is `bytes`, under the
    // password "open sesame"; empty when they cannot be made.
    static QByteArray encipheredBytes(const QByteArray& bytes) {
        const std::optional<QString> hash =
            EncryptPassword(QStringLiteral("open sesame"), JournalCryptSetting());
        if (!hash)
            return {};
        return ComposeJournalContainer(*hash, QString(), bytes).value_or(QByteArray());
    }
    static QByteArray encipheredJournal(const QString& text) {
        return encipheredBytes(text.toUtf8());
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // The password sheet of a start answered with "open sesame" and OK.
    static void answerPassword() {
        auto* verify = waitForSheet<MKPasswordVerifyDialog>();
        ASSERT_NE(verify, nullptr);
        type(verify->passwordField(), QStringLiteral("open sesame"));
        QTest::mouseClick(verify->okButton(), Qt::LeftButton);
    }
    // The menu item of an action, validated as the menu would before showing.
    static QAction* validatedItem(const QString& action) {
        for (QAction* menu : controller().window()->menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                if (ActionRouter::actionOf(item) == action) {
                    ActionRouter::validateMenu(menu->menu());
                    return item;
                }
            }
        }
        return nullptr;
    }
    std::map<QString, QByteArray> folderBytes() const {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : QDir(journalFolder()).entryList(QDir::Files | QDir::Hidden))
            bytes[name] = ReadFileBytes(journalFolder() + u'/' + name);
        return bytes;
    }
    // The files of the folder but the lock a running start holds.
    std::map<QString, QByteArray> journalFiles() const {
        std::map<QString, QByteArray> files = folderBytes();
        files.erase(QStringLiteral(".Duderud.lock"));
        return files;
    }
    // Dates the plain journal some days back, older than the enciphered one.
    void agePlainJournal(int days) const {
        QFile older(journalPath());
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-days),
                                      QFileDevice::FileModificationTime));
    }
    static std::optional<QString> keychainPassword() {
        const std::optional<QByteArray> stored = KeychainItem::password(
            AppInfo::bundleIdentifier(), QString::fromLatin1(kJournalPasswordAccount));
        return stored ? std::optional<QString>(QString::fromUtf8(*stored)) : std::nullopt;
    }
    // Changes the password through the command's sheet, typing the old
    // password into its empty field as a person does.
    void changePasswordTo(const QString& password, const QString& old) {
        flows().changePassword();
        auto* sheet = waitForSheet<MKPasswordChangeDialog>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->oldPasswordField()->text().isEmpty());
        type(sheet->oldPasswordField(), old);
        type(sheet->password1Field(), password);
        type(sheet->password2Field(), password);
        sheet->keychainBox()->setChecked(true);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    }
    // Sets a password through the command's sheet.
    void setPassword(const QString& password, const QString& hint, bool keychain) {
        ASSERT_EQ(validatedItem(QStringLiteral("changePassword:"))->text(),
                  QStringLiteral("Password Protect Duderud…"));
        flows().changePassword();
        auto* sheet = waitForSheet<MKPasswordSetDialog>();
        ASSERT_NE(sheet, nullptr);
        type(sheet->password1Field(), password);
        type(sheet->password2Field(), password);
        type(sheet->hintField(), hint);
        sheet->keychainBox()->setChecked(keychain);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    }
};

TEST_F(JournalPassword, ProtectedJournalRoundTrip) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    dateEntries().findDay(20230704)->setValue(QStringLiteral("Soup"), kFieldLunch);
    controller().saveDocument();
    controller().addEntryForDay(20230705);
    ASSERT_TRUE(MKUndoManager::sharedInstance().isUndoAvailable());

    setPassword(QStringLiteral("open sesame"), QStringLiteral("one, two"), false);
    // Setting a password is a change of its own, and nothing to undo.
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_EQ(validatedItem(QStringLiteral("changePassword:"))->text(),
              QStringLiteral("Change Duderud Password…"));
    controller().saveDocument();
    EXPECT_FALSE(g_dirty);
    for (const auto& [name, bytes] : folderBytes())
        EXPECT_FALSE(bytes.contains("<journal")) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journalPath()));

    // Not in the keychain: the start asks, showing the hint.
    ASSERT_TRUE(restart());
    EXPECT_TRUE(dateEntries().isEmpty());
    auto* verify = waitForSheet<MKPasswordVerifyDialog>();
    ASSERT_NE(verify, nullptr);
    EXPECT_TRUE(verify->hintLabel()->text().contains(QStringLiteral("one, two")));
    // Nothing may change or save the empty journal shown meanwhile.
    g_dirty = true;
    QAction item;
    for (const char* action : {"saveDocument:", "addRelativeEntry:", "deleteEntry:", "setView:",
                               MKUndoManager::kUndoAction}) {
        EXPECT_FALSE(controller().validateAction(QString::fromLatin1(action), &item)) << action;
    }
    EXPECT_FALSE(PimAppController::sharedInstance().validateAction(
        QStringLiteral("changePassword:"), &item));
    g_dirty = false;
    EXPECT_FALSE(controller().window()->scrollView()->isEnabled());

    const std::map<QString, QByteArray> before = folderBytes();
    type(verify->passwordField(), QStringLiteral("wrong one"));
    QTest::mouseClick(verify->okButton(), Qt::LeftButton);
    EXPECT_EQ(verify->errorField()->text(), QStringLiteral("Password is incorrect"));
    EXPECT_EQ(folderBytes(), before);

    verify->passwordField()->clear();
    type(verify->passwordField(), QStringLiteral("open sesame"));
    verify->keychainBox()->setChecked(true);
    QTest::mouseClick(verify->okButton(), Qt::LeftButton);
    EXPECT_FALSE(g_passwordPending);
    EXPECT_FALSE(flows().quitRequested());
    ASSERT_NE(dateEntries().findDay(20230704), nullptr);
    EXPECT_EQ(dateEntries().findDay(20230704)->storedValue(kFieldLunch), QStringLiteral("Soup"));
    EXPECT_TRUE(controller().window()->scrollView()->isEnabled());
    EXPECT_FALSE(g_dirty);
    // The list lost the keyboard while it was disabled; the current day has it again.
    ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    ASSERT_NE(controller().currentDayView(), nullptr);
    EXPECT_EQ(controller().window()->focusWidget(), controller().currentDayView());

    // Kept in the keychain: the next start asks nothing.
    ASSERT_TRUE(restart());
    EXPECT_FALSE(g_passwordPending);
    EXPECT_EQ(dateEntries().findDay(20230704)->storedValue(kFieldLunch), QStringLiteral("Soup"));
    QTest::qWait(20);
    EXPECT_EQ(flows().sheet(), nullptr);
}

TEST_F(JournalPassword, CancelAtThePromptQuitsWithoutChanges) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    setPassword(QStringLiteral("open sesame"), QString(), false);
    controller().saveDocument();
    ASSERT_TRUE(restart());
    auto* verify = waitForSheet<MKPasswordVerifyDialog>();
    ASSERT_NE(verify, nullptr);
    const std::map<QString, QByteArray> before = folderBytes();
    QTest::mouseClick(verify->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(flows().quitRequested());
    EXPECT_FALSE(g_dirty);
    EXPECT_TRUE(PimAppController::sharedInstance().applicationShouldTerminate());
    EXPECT_EQ(folderBytes(), before);
}

// An enciphered part that does not decipher fails the start after the
// right password, and the alert says why; the file stays as it was.
TEST_F(JournalPassword, UndecipherableJournalAfterTheRightPasswordFailsTheStartSayingWhy) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    QByteArray container = encipheredJournal(QStringLiteral("<journal version=\"1\"/>"));
    ASSERT_FALSE(container.isEmpty());
    container = container.left(container.lastIndexOf(',') + 1) + "not Base64!";
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", container));
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(answerPassword());
    EXPECT_EQ(m_alerts.messages, QStringList{"Startup failed."});
    EXPECT_TRUE(m_alerts.explanations.value(0).contains(
        QStringLiteral("The journal in the file can't be deciphered")))
        << m_alerts.explanations.value(0).toStdString();
    EXPECT_TRUE(flows().quitRequested());
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud.xml_pp"), container);
}

// The text an enciphered journal deciphers to is read, after the right
// password, as the plain journal's: a Latin-1 byte in UTF-8 is read as the
// letter it is and told by its day, and the start goes on.
TEST_F(JournalPassword, ALatin1ByteInTheDecipheredTextIsToldAfterThePassword) {
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const QByteArray container = encipheredBytes(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"><entries>"
        "<entry date=\"20200107\"><lunch>Caf\xe9</lunch></entry></entries></journal>\n");
    ASSERT_FALSE(container.isEmpty());
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", container));
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(answerPassword());
    EXPECT_EQ(m_alerts.messages, QStringList{"Some of the journal file was not UTF-8 text."});
    EXPECT_TRUE(m_alerts.explanations.value(0).contains(
        QStringLiteral("It was in: ") + PimDateEntry(20200107).shortDate()))
        << m_alerts.explanations.value(0).toStdString();
    EXPECT_FALSE(flows().quitRequested());
    EXPECT_FALSE(g_passwordPending);
    ASSERT_NE(dateEntries().findDay(20200107), nullptr);
    EXPECT_EQ(dateEntries().findDay(20200107)->storedValue(kFieldLunch), QStringLiteral("Caf\u00e9"));
    EXPECT_TRUE(controller().window()->scrollView()->isEnabled());
}

TEST_F(JournalPassword, RemovingThePasswordWritesThePlainJournal) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    setPassword(QStringLiteral("open sesame"), QString(), true);
    controller().saveDocument();
    const QByteArray enciphered = ReadFileBytes(journalFolder() + "/Duderud.xml_pp");

    flows().changePassword();
    auto* change = waitForSheet<MKPasswordChangeDialog>();
    ASSERT_NE(change, nullptr);
    // Though the keychain holds the password, the person types the old one.
    EXPECT_TRUE(change->oldPasswordField()->text().isEmpty());
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return change->focusWidget() == change->oldPasswordField(); }));
    QTest::mouseClick(change->okButton(), Qt::LeftButton);
    ASSERT_EQ(flows().sheet(), change);
    EXPECT_EQ(change->errorField()->text(), QStringLiteral("Password is incorrect"));
    EXPECT_TRUE(g_passwordHash.has_value());
    type(change->oldPasswordField(), QStringLiteral("open sesame"));
    QTest::mouseClick(change->okButton(), Qt::LeftButton);
    EXPECT_EQ(g_passwordHash, std::nullopt);
    // The keychain follows the file, which is still enciphered.
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));
    controller().saveDocument();
    EXPECT_EQ(keychainPassword(), std::nullopt);
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("<journal"));
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud~.xml_pp"), enciphered);
    EXPECT_FALSE(QFileInfo::exists(journalFolder() + "/Duderud.xml_pp"));
}

TEST_F(JournalPassword, TheKeychainTakesAChangedPasswordWhenTheJournalIsSaved) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    dateEntries().findDay(20230704)->setValue(QStringLiteral("Soup"), kFieldLunch);
    setPassword(QStringLiteral("open sesame"), QString(), true);
    // Nothing is enciphered with it yet.
    EXPECT_EQ(keychainPassword(), std::nullopt);
    controller().saveDocument();
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));

    // Changed twice, then quit with Don't Save: the file keeps the old
    // password, and so does the keychain.
    changePasswordTo(QStringLiteral("new words"), QStringLiteral("open sesame"));
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));
    changePasswordTo(QStringLiteral("newer words"), QStringLiteral("new words"));
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));
    m_alerts.answers = {2};
    EXPECT_TRUE(PimAppController::sharedInstance().applicationShouldTerminate());
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));

    // The next start opens the journal with the keychain's password, asking nothing.
    ASSERT_TRUE(restart());
    EXPECT_FALSE(g_passwordPending);
    ASSERT_NE(dateEntries().findDay(20230704), nullptr);
    EXPECT_EQ(dateEntries().findDay(20230704)->storedValue(kFieldLunch), QStringLiteral("Soup"));
    QTest::qWait(20);
    EXPECT_EQ(flows().sheet(), nullptr);
    EXPECT_EQ(keychainPassword(), QStringLiteral("open sesame"));

    // Changed and saved: the keychain follows, and the next start asks nothing.
    changePasswordTo(QStringLiteral("new words"), QStringLiteral("open sesame"));
    controller().saveDocument();
    EXPECT_EQ(keychainPassword(), QStringLiteral("new words"));
    ASSERT_TRUE(restart());
    EXPECT_FALSE(g_passwordPending);
    EXPECT_EQ(dateEntries().findDay(20230704)->storedValue(kFieldLunch), QStringLiteral("Soup"));
    QTest::qWait(20);
    EXPECT_EQ(flows().sheet(), nullptr);
}

// A start through the password prompt lights the View segment of the view
// the journal was left in, once the journal is read.
// A keychain that refuses the password (its keyring locked, or no collection
// to put it in) does not leave "Remember this password" failing unseen: the
// save says so, and the journal is protected all the same. Runs in a session
// whose keyring is locked (the journal_ui_locked_keychain test).
class LockedKeychain : public JournalPassword {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("DUDERUD_KEYCHAIN_LOCKED"))
            GTEST_SKIP() << "needs a session whose keyring is locked";
        JournalPassword::SetUp();
    }
};

TEST_F(LockedKeychain, APasswordTheKeychainRefusesIsToldWhenTheJournalIsSaved) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    dateEntries().findDay(20230704)->setValue(QStringLiteral("Soup"), kFieldLunch);
    setPassword(QStringLiteral("open sesame"), QString(), true);
    ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    m_alerts.messages.clear();
    controller().saveDocument();
    EXPECT_EQ(m_alerts.messages, QStringList{QStringLiteral("The password was not remembered.")});
    EXPECT_TRUE(m_alerts.explanations.value(0).contains(QStringLiteral("at the next start")))
        << m_alerts.explanations.value(0).toStdString();
    EXPECT_EQ(keychainPassword(), std::nullopt);
    EXPECT_FALSE(g_dirty);
}

TEST_F(JournalPassword, TheViewSegmentsShowTheViewReadAfterThePassword) {
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    controller().setView(kViewYear);
    setPassword(QStringLiteral("open sesame"), QString(), false);
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);

    ASSERT_TRUE(restart());
    ASSERT_NO_FATAL_FAILURE(answerPassword());
    ASSERT_FALSE(g_passwordPending);
    EXPECT_EQ(g_viewMode, kViewYear);
    MKToolbarSegments* segments = nullptr;
    for (const ToolbarTool& tool : controller().window()->toolbar()->tools()) {
        if (auto* found = qobject_cast<MKToolbarSegments*>(tool.view.data()))
            segments = found;
    }
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->selectedTabIndex(), ViewSegmentForMode(kViewYear));
}

// Both forms of the journal there, the enciphered one chosen: Escape at its
// password changes nothing on disk, so the next start asks again; once its
// password is given and it is read, the plain one is kept aside.
TEST_F(JournalPassword, EscapeAtThePasswordOfOneOfBothFormsChangesNothingOnDisk) {
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Pictures"));
    const QByteArray enciphered = encipheredJournal(
        QStringLiteral("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                       "date=\"20230704\"><lunch>Enciphered soup</lunch></entry></entries>"
                       "</journal>\n"));
    ASSERT_FALSE(enciphered.isEmpty());
    const QByteArray plain("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                           "date=\"20230705\"><lunch>Plain salad</lunch></entry></entries>"
                           "</journal>\n");
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", enciphered));
    ASSERT_TRUE(WriteFileBytes(journalPath(), plain));
    agePlainJournal(1);
    const std::map<QString, QByteArray> before = journalFiles();

    m_alerts.answers = {0};
    ASSERT_TRUE(start());
    ASSERT_EQ(m_alerts.messages,
              QStringList{QStringLiteral("Both forms of the journal are there.")});
    auto* verify = waitForSheet<MKPasswordVerifyDialog>();
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(journalFiles(), before) << "nothing is set aside before the journal is read";
    QTest::keyClick(verify->passwordField(), Qt::Key_Escape);
    EXPECT_TRUE(flows().quitRequested());
    EXPECT_EQ(journalFiles(), before);

    m_alerts.messages.clear();
    m_alerts.answers = {0};
    ASSERT_TRUE(restart());
    ASSERT_EQ(m_alerts.messages,
              QStringList{QStringLiteral("Both forms of the journal are there.")})
        << "the plain journal is offered again";
    verify = waitForSheet<MKPasswordVerifyDialog>();
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(journalFiles(), before);
    type(verify->passwordField(), QStringLiteral("open sesame"));
    QTest::mouseClick(verify->okButton(), Qt::LeftButton);
    ASSERT_FALSE(g_passwordPending);
    ASSERT_NE(dateEntries().findDay(20230704), nullptr);
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
    const QStringList kept = QDir(journalFolder()).entryList({"Duderud (kept *).xml"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadFileBytes(journalFolder() + u'/' + kept.front()), plain);
    EXPECT_EQ(ReadFileBytes(journalFolder() + "/Duderud.xml_pp"), enciphered);
}

// An enciphered journal with its backup, and an older plain copy put back
// beside them: Escape at the start's question of which to open ends the
// start as Escape at the password does. Every file stays as it was, under
// its name, and the next start asks again.
TEST_F(JournalPassword, EscapeAtTheQuestionOfBothFormsChangesNothingOnDisk) {
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Pictures"));
    const auto journal = [](const char* day, const char* lunch) {
        return QStringLiteral("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                              "date=\"%1\"><lunch>%2</lunch></entry></entries></journal>\n")
            .arg(QLatin1String(day), QLatin1String(lunch));
    };
    const QByteArray enciphered = encipheredJournal(journal("20230706", "Newer soup"));
    const QByteArray encipheredBackup = encipheredJournal(journal("20230705", "Older soup"));
    ASSERT_FALSE(enciphered.isEmpty());
    ASSERT_FALSE(encipheredBackup.isEmpty());
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", enciphered));
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud~.xml_pp", encipheredBackup));
    ASSERT_TRUE(WriteFileBytes(journalPath(), journal("20230701", "Plain salad").toUtf8()));
    agePlainJournal(3);
    const std::map<QString, QByteArray> before = journalFiles();
    ASSERT_EQ(before.size(), 3u);

    m_alerts.pressEscape = true;
    EXPECT_FALSE(start()) << "the start ends";
    m_alerts.pressEscape = false;
    EXPECT_EQ(m_alerts.messages,
              QStringList{QStringLiteral("Both forms of the journal are there.")});
    EXPECT_TRUE(m_alerts.explanations.value(0).contains(
        QStringLiteral("Quit leaves both as they are, and the next start asks again.")))
        << m_alerts.explanations.value(0).toStdString();
    EXPECT_EQ(dateEntries().findDay(20230701), nullptr) << "the older journal is not opened";
    EXPECT_EQ(journalFiles(), before);

    ASSERT_TRUE(startAnswering({0}, true));
    EXPECT_EQ(m_alerts.messages,
              QStringList{QStringLiteral("Both forms of the journal are there.")})
        << "the next start asks again";
    EXPECT_EQ(journalFiles(), before) << "nothing is set aside before the password";
}

// Everything the journal holds reaches the menus after its password as
// after a plain start: the Fields menu shows the journal's field names and
// its configurations, whose keys choose them.
TEST_F(JournalPassword, TheFieldsMenuAfterThePasswordIsTheMenuOfAPlainStart) {
    const auto fieldsMenu = [] {
        QMenu* fields = menu(QStringLiteral("Fields"));
        QStringList items;
        if (!fields)
            return items;
        ActionRouter::validateMenu(fields);
        for (const QAction* item : fields->actions()) {
            if (!item->isSeparator())
                items.append(item->text() + u'\t' + item->shortcut().toString());
        }
        return items;
    };
    ASSERT_TRUE(startWithEmptyJournal());
    controller().addEntryForDay(20230704);
    g_fieldNames[kFieldLunch] = QStringLiteral("Midday");
    g_configurations = {{0, QStringLiteral("All fields")},
                        {(1u << kFieldLunch) | (1u << kFieldDinner), QStringLiteral("Meals")}};
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);
    ASSERT_TRUE(restart());
    ASSERT_FALSE(g_passwordPending);
    const QStringList plain = fieldsMenu();
    ASSERT_TRUE(plain.contains(QStringLiteral("All fields\tCtrl+1")))
        << plain.join(u'|').toStdString();
    ASSERT_TRUE(plain.contains(QStringLiteral("Meals\tCtrl+2"))) << plain.join(u'|').toStdString();
    ASSERT_TRUE(plain.join(u'|').contains(QStringLiteral("Midday")))
        << plain.join(u'|').toStdString();

    setPassword(QStringLiteral("open sesame"), QString(), false);
    ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);
    ASSERT_TRUE(restart());
    ASSERT_NO_FATAL_FAILURE(answerPassword());
    ASSERT_FALSE(g_passwordPending);
    ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    EXPECT_EQ(fieldsMenu(), plain);

    // Ctrl+2 shows the meals alone, Ctrl+1 every field again.
    controller().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    QTest::keyClick(controller().window(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(controller().fieldMask(), (1u << kFieldLunch) | (1u << kFieldDinner));
    QTest::keyClick(controller().window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(controller().fieldMask(), 0u);
}

// A journal the start repairs (the compact layout's one-time repair) is
// changed after its password as after a plain start: the window is marked
// and Save saves the repair.
TEST_F(JournalPassword, ARepairMadeWhileReadingAfterThePasswordIsAChange) {
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "/data/TesslyWren/Duderud Wickmere"));
    ASSERT_TRUE(QDir().mkpath(journalFolder() + "/Pictures"));
    const QByteArray container = encipheredJournal(
        QStringLiteral("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries><entry "
                       "date=\"20230704\"><lunch>Soup</lunch><appt>Dentist</appt></entry>"
                       "</entries></journal>\n"));
    ASSERT_FALSE(container.isEmpty());
    ASSERT_TRUE(WriteFileBytes(journalFolder() + "/Duderud.xml_pp", container));
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(answerPassword());
    ASSERT_FALSE(g_passwordPending);
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    ProcessEventsUntil([] { return flows().sheet() == nullptr; });
    controller().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    EXPECT_TRUE(menuItem("saveDocument:")->isEnabled());
}

} // namespace
