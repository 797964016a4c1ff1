// The journal's dialogs from the keyboard: every button has its own
// underlined letter, Alt with it presses the button, and Alt with a letter
// no button takes never types into the field that has the keyboard. The
// Fields menu's three ways of choosing fields are radio items, and the
// picture, preferences, password, update and news windows have their Help
// button. The save question at Quit has a letter for each answer.
#include "DialogFixture.h"
#include "EncipheredJournal.h"
#include "HelpState.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "PimPrefController.h"
#include "alerts/MKAlert.h"
#include "alerts/MKPasswordSheets.h"
#include "day/PimImageDialog.h"
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "dialogs/PimGotoDialog.h"
#include "dialogs/PimPrefWindow.h"
#include "print/PimPageSetupDialog.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "window/PimAppController.h"
#include "window/PimJournalPassword.h"
#include "window/PimWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

namespace {

using DialogKeys = DialogApp;

// The letter Alt presses for `text` ("&Find" gives F), or none.
QString mnemonicOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString(QKeySequence::PortableText);
}

TEST_F(DialogKeys, EveryButtonHasALetterOfItsOwn) {
    PimAcronymDialog acronyms;
    PimEditFieldsDialog configurations(0);
    PimFieldNameDialog names;
    PimFindDialog find;
    PimFindReplaceDialog replace(controller());
    PimGotoDialog gotoDate;
    PimPageSetupDialog pageSetup(QPageLayout(), 1,
                                 PimPageSetupDialog::papersForPrinter(QPrinter()));
    const struct {
        const char* name;
        QWidget* window;
    } cases[] = {
        {"acronyms", &acronyms},
        {"configurations", &configurations},
        {"names", &names},
        {"find", &find},
        {"find and replace", &replace},
        {"go to", &gotoDate},
        {"page setup", &pageSetup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, QString> taken;
        for (QAbstractButton* button : c.window->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty() || !qobject_cast<QPushButton*>(button))
                continue;
            const QString letter = mnemonicOf(button->text());
            EXPECT_FALSE(letter.isEmpty()) << button->text().toStdString();
            if (letter.isEmpty())
                continue;
            EXPECT_TRUE(taken.emplace(letter, button->text()).second)
                << button->text().toStdString() << " and " << taken[letter].toStdString();
        }
    }
}

// In Find and Replace, Alt+F presses Find; Alt with a letter nothing takes
// leaves the field as it was.
// The question at Quit: Save, Cancel and Don't Save each with its letter,
// and Alt with that letter answers it.
TEST_F(DialogKeys, TheSaveQuestionAtQuitHasALetterForEachButton) {
    m_alerts.enabled = false;
    g_dirty = true;
    QStringList titles;
    WhenModal<MKAlertController>([&titles](MKAlertController& alert) {
        std::map<QString, QString> taken;
        for (int tag = 0; tag < 3; ++tag) {
            const QString title = alert.button(tag)->text();
            titles << title;
            const QString letter = mnemonicOf(title);
            EXPECT_FALSE(letter.isEmpty()) << title.toStdString();
            EXPECT_TRUE(letter.isEmpty() || taken.emplace(letter, title).second)
                << title.toStdString() << " and " << taken[letter].toStdString();
        }
        alert.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
        // Cancel, by its letter.
        QTest::keyClick(&alert, QKeySequence::mnemonic(alert.button(1)->text())[0].key(),
                        Qt::AltModifier);
        ProcessEventsUntil([&alert] { return !alert.isVisible(); });
    });
    EXPECT_FALSE(controller().windowShouldClose());
    g_dirty = false;
    EXPECT_EQ(titles.size(), 3);
}

TEST_F(DialogKeys, AltWithALetterPressesItsButtonAndNeverTypes) {
    PimFindReplaceDialog dialog(controller());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (QLineEdit* field : {dialog.findField(), dialog.replaceField()}) {
        field->setFocus();
        field->setText(QStringLiteral("tea"));
        field->setCursorPosition(3);
        for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_4})
            QTest::keyClick(field, key, Qt::AltModifier);
        EXPECT_EQ(field->text(), "tea");
    }
    dialog.findField()->setFocus();
    dialog.findField()->setText(QStringLiteral("nothing like it"));
    QTest::keyClick(dialog.findField(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(dialog.findField()->text(), "nothing like it");
    // Find ran (the button shows itself pressed first): it says that nothing was found.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.whereFound().isEmpty(); }));
    dialog.close();
}

TEST_F(DialogKeys, TheFieldsMenusThreeChoicesAreRadioItems) {
    QActionGroup* group = JournalApp::menuItem("showAllFields:")->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    for (const char* action : {"showFirstLine:", "showNonEmpty:"})
        EXPECT_EQ(JournalApp::menuItem(action)->actionGroup(), group) << action;
    controller().setFieldMask(0);
    JournalApp::menuItem("showNonEmpty:")->trigger();
    EXPECT_TRUE(JournalApp::menuItem("showNonEmpty:")->isChecked());
    EXPECT_FALSE(JournalApp::menuItem("showAllFields:")->isChecked());
    EXPECT_FALSE(JournalApp::menuItem("showFirstLine:")->isChecked());
}

// Opens Password Protect (no stored hash) or Change Password; its Help button.
QAbstractButton* passwordSheetHelp(const std::optional<QString>& hash) {
    g_passwordHash = hash;
    PimJournalPassword& password = PimAppController::sharedInstance().journalPassword();
    password.changePassword();
    ProcessEventsUntil([&password] { return password.sheet() != nullptr; });
    MKPasswordSheet* sheet = password.sheet();
    g_passwordHash.reset();
    if (!sheet)
        return nullptr;
    const bool change = dynamic_cast<MKPasswordChangeDialog*>(sheet) != nullptr;
    EXPECT_EQ(change, hash.has_value());
    return sheet->helpButton();
}

// The picture sheet, the preferences window, the password sheets and the
// update and news windows open their chapter of the guide.
TEST_F(DialogKeys, PicturePreferencesAndPasswordWindowsHaveHelp) {
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    const struct {
        const char* name;
        std::function<QAbstractButton*()> open;
        int topic;
    } cases[] = {
        {"picture",
         [] {
             PimImageDialog* sheet = PimImageDialog::editImage(*controller().currentDayView());
             auto* box = sheet ? sheet->findChild<QDialogButtonBox*>() : nullptr;
             return box ? box->button(QDialogButtonBox::Help) : nullptr;
         },
         7},
        {"preferences",
         [] {
             PimPrefWindow::showPreferences();
             PimPrefWindow* window = PimPrefWindow::existingWindow();
             return window ? static_cast<QAbstractButton*>(window->helpButton()) : nullptr;
         },
         23},
        {"password protect", [] { return passwordSheetHelp(std::nullopt); }, 15},
        {"check for updates",
         [] {
             MKPaneWindow* window = MKAppUpdater::sharedInstance().window();
             window->show();
             return static_cast<QAbstractButton*>(window->helpButton(window->currentPane()));
         },
         38},
        {"check for news",
         [] {
             MKPaneWindow* window = MKNewsUpdater::sharedInstance().window();
             window->show();
             return static_cast<QAbstractButton*>(window->helpButton(window->currentPane()));
         },
         38},
        {"change password", [] { return passwordSheetHelp(QStringLiteral("stored hash")); }, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractButton* help = c.open();
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(mnemonicOf(help->text()).isEmpty());
        // Over a modal window the help window runs modally until it closes.
        int shown = -1;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&poll, &shown] {
            MKKorvelHelpWC* window = MKKorvelHelpWC::builtInHelpWindow();
            if (!window || !window->isVisible())
                return;
            poll.stop();
            shown = window->currentTopic();
            window->close();
        });
        poll.start();
        help->click();
        ProcessEventsUntil([&shown] { return shown >= 0; });
        poll.stop();
        EXPECT_EQ(shown, c.topic);
        help->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
