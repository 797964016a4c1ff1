// Names a screen reader needs in the journal's dialogs and toolbar: the
// Find dialog's pop-up named by its label, the tables of the field and
// acronym dialogs named, their buttons reached in reading order, the match
// preview of Find and Replace and the Print tool described, the picture
// sheet's "Choose…" with its one ellipsis character.
#include "ActionRouter.h"
#include "DialogFixture.h"
#include "HelpState.h"
#include "UnnamedFocusable.h"
#include "day/PimImageDialog.h"
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using ReaderNames = DialogApp;

TEST_F(ReaderNames, FindsLookInPopUpIsNamedByItsLabelNotItsItem) {
    PimFindDialog dialog;
    QComboBox* lookIn = dialog.lookWhere();
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(lookIn);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role(), QAccessible::ComboBox);
    EXPECT_EQ(popup->text(QAccessible::Name), QStringLiteral("Look in"));
    EXPECT_EQ(popup->text(QAccessible::Value), lookIn->currentText());
    bool buddy = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        buddy = buddy || (label->buddy() == lookIn && label->text() == QStringLiteral("Look in:"));
    EXPECT_TRUE(buddy);
}

// Each table is named, and Tab reaches the buttons below it in the order
// they read, left to right.
TEST_F(ReaderNames, TheFieldAndAcronymTablesAreNamedAndTheirButtonsTabInReadingOrder) {
    PimAcronymDialog acronyms;
    PimEditFieldsDialog configurations(0x40u);
    PimFieldNameDialog names;
    const struct {
        QDialog* dialog;
        const char* table;
        QStringList buttons; // in reading order
    } cases[] = {
        {&acronyms, "Acronyms", {"Add", "Delete"}},
        {&configurations, "Field Configurations", {"Add", "Delete", "Set"}},
        {&names, "Field Names", {"Reset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto* table = c.dialog->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(table)->text(QAccessible::Name),
                  QString::fromLatin1(c.table));
        QList<QPushButton*> row;
        for (const QString& title : c.buttons) {
            for (QPushButton* button : c.dialog->findChildren<QPushButton*>()) {
                if (QString(button->text()).remove(u'&') == title)
                    row << button;
            }
        }
        ASSERT_EQ(row.size(), c.buttons.size());
        for (qsizetype i = 0; i + 1 < row.size(); ++i) {
            // The next widget Tab reaches that can take the focus.
            QWidget* next = row[i]->nextInFocusChain();
            while (next && next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            EXPECT_EQ(next, row[i + 1]) << row[i]->text().toStdString();
        }
    }
}

TEST_F(ReaderNames, TheMatchPreviewAndThePrintToolAreNamed) {
    PimFindReplaceDialog dialog(controller());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.resultView())->text(QAccessible::Name),
              QStringLiteral("Match"));

    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(controller().window()->toolbar());
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* print = nullptr;
    for (int i = 0; i < bar->childCount(); ++i) {
        if (bar->child(i)->text(QAccessible::Name) == QStringLiteral("Print"))
            print = bar->child(i);
    }
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(QAccessible::Description), QStringLiteral("Print the journal"));
}

TEST_F(ReaderNames, ThePictureSheetsChooseHasOneEllipsisCharacter) {
    PimDayView* day = controller().currentDayView();
    ASSERT_NE(day, nullptr);
    PimImageDialog* sheet = PimImageDialog::editImage(*day);
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (const QPushButton* button : sheet->findChildren<QPushButton*>())
        titles << button->text();
    sheet->handleCancel();
    EXPECT_TRUE(titles.contains(QStringLiteral("Choo&se\u2026"))) << titles.join(',').toStdString();
    for (const QString& title : std::as_const(titles))
        EXPECT_FALSE(title.contains(QStringLiteral("..."))) << title.toStdString();
}

// Every window of the program, as the menu command or key opens it: what a
// reader reaches there that takes the keyboard has a name, so that one made
// later without a name is caught.
TEST_F(ReaderNames, EverythingTakingTheKeyboardInEveryWindowIsNamed) {
    QAccessible::setActive(true);
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    const QStringList inWindow =
        UnnamedFocusable(QAccessible::queryAccessibleInterface(controller().window()));
    EXPECT_TRUE(inWindow.isEmpty()) << "the journal window:\n"
                                    << inWindow.join(u'\n').toStdString();
    const char* const commands[] = {
        "showPreferences:", "orderFrontFontPanel:", "checkUpdates:", "checkNewsUpdates:",
        "printPreview:",    "showAbout:",           "showHelp:",     "find:",
        "findInEntry:",     "showAcronyms:",        "gotoDay:",      "editFieldConfigs:",
        "fieldNames:",      "changePassword:",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        QStringList unnamed;
        bool walked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* opened = QApplication::activeModalWidget();
            if (!opened)
                opened = QApplication::activeWindow();
            if (walked || !opened || opened == controller().window() || !opened->isVisible())
                return;
            walked = true;
            // Whatever the window fills in as it opens is there.
            QTest::qWait(100);
            unnamed = UnnamedFocusable(QAccessible::queryAccessibleInterface(opened));
            if (auto* dialog = qobject_cast<QDialog*>(opened))
                dialog->reject();
            else
                opened->close();
        });
        poll.start();
        QTimer::singleShot(0, qApp,
                           [command] { ActionRouter::sendAction(QString::fromLatin1(command)); });
        EXPECT_TRUE(QTest::qWaitFor([&walked] { return walked; }, 10000));
        poll.stop();
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QApplication::activeWindow() == controller().window(); }));
    }
    QAccessible::setActive(false);
}

} // namespace
