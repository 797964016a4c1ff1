/*
 * Drives the Field Configurations and Field Names dialogs, either built directly or opened from
 * the Fields menu with WhenModal followed by choose. Cell edits go through each dialog's edit
 * guard via typeAndReturn. Results are read back from the global configuration and name lists, the
 * Fields menu, day views, the Find pop-up, the undo manager and the dirty flag. Each fixture's
 * SetUp seeds the shared state its tests depend on.
 */
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DialogFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "dialogs/PimCellEditGuard.h"
#include "dialogs/PimFindDialog.h"
#include "window/PimAppController.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Types `text` over the open editor's text, then Return.
void typeAndReturn(PimCellEditGuard& guard, const QString& text) {
    // The caller must have started editing a cell, or no editor exists. The old text is selected
    // and erased with Backspace so the typed text replaces it. An empty text leaves the cell blank
    // when Return commits it.
    QLineEdit* editor = guard.openEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Seeds two named configurations and rebuilds the Fields menu from them. It then sets the mask in
// force to 0x40, the mask that Set and Add copy into a configuration.
class FieldConfigurations : public DialogApp {
protected:
    void SetUp() override {
        DialogApp::SetUp();
        g_configurations = {{0x800u, QStringLiteral("Lunch only")},
                            {0x6u, QStringLiteral("Reading")}};
        // The menu is rebuilt after the list changes because menuConfigurations reads the menu,
        // not g_configurations.
        PimAppController::sharedInstance().updateFieldsMenu();
        controller().setFieldMask(0x40u);
    }
    // The titles of the Fields menu's configuration items, in menu order.
    static QStringList menuConfigurations() {
        QStringList titles;
        for (QAction* item : PimAppController::sharedInstance().fieldMenu()->actions()) {
            // Only actions routed to setConfiguration: are counted. Each is written as title=mask
            // in hexadecimal, so the seeded list reads Lunch only=800 and Reading=6.
            if (ActionRouter::actionOf(item) == QLatin1String("setConfiguration:"))
                titles << item->text() + u'=' + QString::number(item->data().toUInt(), 16);
        }
        return titles;
    }
    static void runFromMenu(std::function<void(PimEditFieldsDialog&)> drive) {
        QAction* command = menuItem("Fields", "Field Configurations…");
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // The callback is registered before choose opens the dialog, so it runs once the dialog is
        // modal. Each caller here ends it with handleOK or handleCancel.
        WhenModal<PimEditFieldsDialog>(std::move(drive));
        choose(command);
    }
};

TEST_F(FieldConfigurations, DeleteAndSetFollowTheSelection) {
    // With no row selected, both buttons start disabled. Selecting a row enables them, and
    // clearing the selection disables Set again.
    PimEditFieldsDialog dialog(0x40u);
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    EXPECT_FALSE(dialog.setButton()->isEnabled());
    dialog.configTable()->selectRow(1);
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    EXPECT_TRUE(dialog.setButton()->isEnabled());
    dialog.configTable()->clearSelection();
    EXPECT_FALSE(dialog.setButton()->isEnabled());
}

TEST_F(FieldConfigurations, ARenameThenCancelChangesNothing) {
    const QStringList before = menuConfigurations();
    runFromMenu([](PimEditFieldsDialog& dialog) {
        dialog.editGuard().startEditing(0, 0);
        typeAndReturn(dialog.editGuard(), "Meals");
        // The dialog's own copy already holds the rename, yet Cancel must leave the journal's
        // list, the menu and the undo stack untouched.
        EXPECT_EQ(dialog.configurations()[0].string, "Meals");
        dialog.handleCancel();
    });
    EXPECT_EQ(g_configurations[0].string, "Lunch only");
    EXPECT_EQ(menuConfigurations(), before);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

TEST_F(FieldConfigurations, AnEmptyNameKeepsTheEditAndTheDialogOpen) {
    PimEditFieldsDialog dialog(0x40u);
    dialog.show();
    dialog.editGuard().startEditing(1, 0);
    // An empty name is refused. The editor stays open, and OK with that edit pending neither
    // closes the dialog nor changes row 1.
    typeAndReturn(dialog.editGuard(), "");
    EXPECT_NE(dialog.editGuard().openEditor(), nullptr);
    dialog.handleOK();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.configurations()[1].string, "Reading");
}

TEST_F(FieldConfigurations, AnAddedConfigurationIsListedInOrderWithTheMaskInForce) {
    runFromMenu([](PimEditFieldsDialog& dialog) {
        // Only the second added row, which holds the open editor, is named. The first keeps the
        // placeholder title ? that the menu then lists.
        dialog.addConfig();
        // Several unnamed rows may wait side by side.
        dialog.addConfig();
        typeAndReturn(dialog.editGuard(), "Mornings");
        dialog.handleOK();
    });
    // The menu is in title order, with ? before any letter. Both added rows carry the mask in
    // force, 0x40, shown as 40.
    EXPECT_EQ(menuConfigurations(),
              (QStringList{"?=40", "Lunch only=800", "Mornings=40", "Reading=6"}));
    EXPECT_EQ(undoTitle(), "Undo Field Configurations");
}

TEST_F(FieldConfigurations, SetTakesTheMaskInForceAndUndoBringsBackNamesAndMasks) {
    runFromMenu([](PimEditFieldsDialog& dialog) {
        dialog.configTable()->selectRow(1);
        // Set copies mask 0x40 into row 1 (Reading, which had 6). Row 0 is then renamed Zzz, which
        // moves it after Reading in the sorted menu.
        dialog.setConfig();
        dialog.editGuard().startEditing(0, 0);
        typeAndReturn(dialog.editGuard(), "Zzz");
        dialog.handleOK();
    });
    EXPECT_EQ(menuConfigurations(), (QStringList{"Reading=40", "Zzz=800"}));
    // A single undo restores both names and masks and clears the dirty flag. Redo reapplies the
    // whole dialog session as one step.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(menuConfigurations(), (QStringList{"Lunch only=800", "Reading=6"}));
    EXPECT_FALSE(g_dirty);
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(menuConfigurations(), (QStringList{"Reading=40", "Zzz=800"}));
}

TEST_F(FieldConfigurations, OKWithoutAChangeRecordsNothing) {
    runFromMenu([](PimEditFieldsDialog& dialog) {
        // Renamed to the same name, the journal's list is as it was.
        dialog.editGuard().startEditing(1, 0);
        typeAndReturn(dialog.editGuard(), "Reading");
        dialog.handleOK();
    });
    // No undo entry and no dirty flag show that OK compared the result with the old list before
    // recording anything.
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_FALSE(g_dirty);
}

// Seeds two days whose Lunch holds Soup and shows them in month view, so that dayLabels has a view
// for each day. It then waits 50 ms so pending events are handled.
class FieldNames : public DialogApp {
protected:
    void SetUp() override {
        DialogApp::SetUp();
        for (const int32_t day : {20240301, 20240302}) {
            auto entry = std::make_unique<PimDateEntry>(day);
            entry->setValue(QStringLiteral("Soup"), kFieldLunch);
            dateEntries().insert(std::move(entry));
        }
        g_viewMode = kViewMonth;
        g_dayIndex = 20240301;
        controller().selectDays();
        QTest::qWait(50);
    }
    // Scans the dialog's rows for the one whose field number matches, and returns -1 when none
    // does.
    static int rowOf(const PimFieldNameDialog& dialog, int field) {
        for (int row = 0; row < dialog.fieldNameDicts().size(); ++row) {
            if (dialog.fieldNameDicts()[row].field == field)
                return row;
        }
        return -1;
    }
    // Unlike the configuration fixture, this returns false for an absent or disabled menu item
    // rather than asserting, so callers wrap it in ASSERT_TRUE.
    static bool runFromMenu(std::function<void(PimFieldNameDialog&)> drive) {
        QAction* command = menuItem("Fields", "Field Names…");
        if (!command || !command->isEnabled())
            return false;
        WhenModal<PimFieldNameDialog>(std::move(drive));
        choose(command);
        return true;
    }
    static QStringList dayLabels(int field) {
        QStringList labels;
        // g_dayIndex is set to each shown day in turn so that currentDayView answers for that day.
        // It is left on the last day. A day without a view adds no label, so the list length
        // counts the views that answered.
        for (const int32_t day : controller().dayIndexes()) {
            g_dayIndex = day;
            if (const PimDayView* view = controller().currentDayView())
                labels << view->labelForField(field);
        }
        return labels;
    }
};

TEST_F(FieldNames, ListsTheFieldsByStandardName) {
    PimFieldNameDialog dialog;
    QStringList standard;
    // Rows follow standard names alphabetically, not field numbers.
    for (const auto& row : dialog.fieldNameDicts())
        standard << row.standard;
    QStringList sorted = standard;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(standard, sorted);
    // One row for every journal field.
    EXPECT_EQ(dialog.nameTable()->rowCount(), kJournalFieldCount);
    EXPECT_EQ(dialog.nameTable()->item(0, 0)->text(), "Anniversaries");
    EXPECT_EQ(dialog.nameTable()->item(1, 0)->text(), "Appointments");
    // Field numbers are not the order: Fun (16) comes before Gifts (10).
    EXPECT_LT(rowOf(dialog, kFieldFun), rowOf(dialog, kFieldGifts));
}

TEST_F(FieldNames, ANameForLunchShowsEverywhereAndResetBringsTheStandardBack) {
    ASSERT_EQ(dayLabels(kFieldLunch), (QStringList{"Lunch", "Lunch"}));
    ASSERT_TRUE(runFromMenu([](PimFieldNameDialog& dialog) {
        // The user's name goes in kOverrideColumn; the standard name column is left alone.
        dialog.editGuard().startEditing(rowOf(dialog, kFieldLunch),
                                        PimFieldNameDialog::kOverrideColumn);
        typeAndReturn(dialog.editGuard(), "Midday meal");
        dialog.handleOK();
    }));
    EXPECT_EQ(g_fieldNames[kFieldLunch], "Midday meal");
    EXPECT_EQ(dayLabels(kFieldLunch), (QStringList{"Midday meal", "Midday meal"}));
    EXPECT_EQ(undoTitle(), "Undo Field Names");
    {
        // The Find pop-up orders fields by shown name, so the renamed Lunch now sits between Home
        // and Milestones.
        PimFindDialog find;
        const int item = find.lookWhere()->findData(kFieldLunch);
        EXPECT_EQ(find.lookWhere()->itemText(item), "Midday meal");
        EXPECT_EQ(find.lookWhere()->itemText(item - 1), "Home");
        EXPECT_EQ(find.lookWhere()->itemText(item + 1), "Milestones");
    }

    ASSERT_TRUE(runFromMenu([](PimFieldNameDialog& dialog) {
        // resetNames empties Lunch's override cell. OK then stores an empty name, which day views
        // replace with the standard name.
        dialog.resetNames();
        EXPECT_EQ(dialog.nameTable()->item(rowOf(dialog, kFieldLunch), 1)->text(), "");
        dialog.handleOK();
    }));
    EXPECT_EQ(g_fieldNames[kFieldLunch], "");
    EXPECT_EQ(dayLabels(kFieldLunch), (QStringList{"Lunch", "Lunch"}));
    // Undo brings back the override, so the reset was recorded as its own undo step.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(g_fieldNames[kFieldLunch], "Midday meal");
}

TEST_F(FieldNames, OKWithoutAChangeRecordsNothing) {
    bool returned = true;
    WhenModal<PimFieldNameDialog>([](PimFieldNameDialog& dialog) {
        // Every stored name starts empty, so typing an empty name into row 3 is no change, and
        // newFieldNames reports nullopt.
        dialog.editGuard().startEditing(3, PimFieldNameDialog::kOverrideColumn);
        typeAndReturn(dialog.editGuard(), "");
        EXPECT_EQ(dialog.newFieldNames(), std::nullopt);
        dialog.handleOK();
    });
    // editFieldNames runs the dialog modally and returns false because OK found no change.
    returned = PimFieldNameDialog::editFieldNames();
    EXPECT_FALSE(returned);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_FALSE(g_dirty);
    // Cancel after a change returns false too.
    WhenModal<PimFieldNameDialog>([](PimFieldNameDialog& dialog) {
        dialog.editGuard().startEditing(3, PimFieldNameDialog::kOverrideColumn);
        typeAndReturn(dialog.editGuard(), "Morning");
        EXPECT_NE(dialog.newFieldNames(), std::nullopt);
        dialog.handleCancel();
    });
    // Cancel discards the typed name, so every stored name stays empty.
    EXPECT_FALSE(PimFieldNameDialog::editFieldNames());
    EXPECT_EQ(g_fieldNames, QStringList(kJournalFieldCount, QString()));
}

} // namespace
