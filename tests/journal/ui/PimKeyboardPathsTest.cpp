// The journal from the keyboard alone: keys go to whatever has the focus,
// as a person's keyboard sends them, and each command has a key path.
#include "AccessibleEvents.h"
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DialogFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimCellEditGuard.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "dialogs/PimPrefWindow.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "toolbar/MKToolbarView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <set>

namespace {

// Helpers for driving the journal from the keyboard. Every key goes to the widget QApplication
// reports as focused, so each test gives something the focus before it presses a key. The state
// that the helpers touch, the date entry list and the active window, is shared by all the tests.
class KeyboardPaths : public DialogApp {
protected:
    // Inserts one entry for a day index such as 20210301 with only its Lunch field set; the date
    // entry list takes ownership of the entry through the unique_ptr.
    static void addDay(int32_t day, const QString& lunch) {
        auto entry = std::make_unique<PimDateEntry>(day);
        entry->setValue(lunch, kFieldLunch);
        dateEntries().insert(std::move(entry));
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focus widget the ASSERT records a fatal failure and returns before any key is
        // sent, so a key can never silently go nowhere.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
    // The widgets Tab visits from the focus widget until it comes back.
    static QList<QWidget*> tabCycle() {
        QList<QWidget*> visited;
        QWidget* start = QApplication::focusWidget();
        // The 30-press bound ends the walk even when the focus chain never returns to its start;
        // losing the focus altogether also stops it.
        for (int i = 0; i < 30 && start; ++i) {
            press(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || now == start)
                break;
            visited << now;
        }
        // The starting widget goes first, so two cycles taken from the same start can be compared
        // element by element, as the Find and Replace test does before and after a find.
        visited.prepend(start);
        return visited;
    }
    // Asks for the window to be active until it is: under the sanitizers'
    // slow unwinder the activation of a window that closed a moment before
    // may arrive after the request and take the keyboard back.
    static bool makeActive(QWidget& window) {
        // qWaitFor polls this lambda, asking again for activation on each poll that finds the
        // window inactive, and gives up with false after 60000 ms.
        return QTest::qWaitFor(
            [&window] {
                if (window.isActiveWindow())
                    return true;
                window.activateWindow();
                return false;
            },
            60000);
    }
    // Shows the dialog and asserts that it became the active window, so the keys pressed next
    // reach it.
    static void showActive(QWidget& dialog) {
        dialog.show();
        ASSERT_TRUE(makeActive(dialog));
    }
};

TEST_F(KeyboardPaths, EraseAllFromTheKeyboardErasesOnlyWhenOKIsPressed) {
    // Three entries, 1 to 3 March 2021, whose lunches read "Soup 1", "Soup 2" and "Soup 3" (day %
    // 100 gives the day of the month).
    for (int32_t day = 20210301; day <= 20210303; ++day)
        addDay(day, QStringLiteral("Soup %1").arg(day % 100));
    g_dayIndex = 20210302;
    controller().setView(kViewMonth);
    m_alerts.enabled = false;
    // Each case names the alert button that Tab must reach before Return, and whether the Lunch
    // fields end up erased. A null target means Return is pressed at once, and that case expects
    // nothing to be erased.
    const struct {
        const char* name;
        QAbstractButton* (*target)(MKAlertController&);
        bool erases;
    } cases[] = {
        {"Return at once", nullptr, false},
        {"Tab to Cancel, Return",
         [](MKAlertController& a) -> QAbstractButton* { return a.button(1); }, false},
        {"Tab to OK, Return", [](MKAlertController& a) -> QAbstractButton* { return a.button(0); },
         true},
    };
    for (const auto& c : cases) {
        // The day view is fetched afresh on each pass, because an erase may rebuild the views.
        PimDayView* day = controller().currentDayView();
        ASSERT_NE(day, nullptr);
        day->setFocusField(kFieldLunch);
        bool asked = false;
        // A zero-delay timer fires once the event loop runs. That happens inside the alert's modal
        // loop, started by performAction below, so the lambda finds the alert as the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            asked = true;
            // An alert that never becomes active is still answered, or the
            // erase would wait for it for good.
            if (!makeActive(*alert)) {
                ADD_FAILURE() << c.name << ": the alert never had the keyboard";
                alert->button(1)->click();
                return;
            }
            // Tab is pressed at most four times, until the target button has the focus; the bound
            // keeps a focus chain that misses the button from looping forever.
            for (int i = 0; c.target && i < 4 && QApplication::focusWidget() != c.target(*alert);
                 ++i)
                press(Qt::Key_Tab);
            press(Qt::Key_Return);
        });
        // This call returns only once the alert has been answered, so `asked` and the field values
        // can be checked straight after it.
        controller().performAction(QStringLiteral("eraseAll:"), nullptr);
        EXPECT_TRUE(asked) << c.name;
        const PimDateEntry* first = dateEntries().findDay(20210301);
        ASSERT_NE(first, nullptr);
        // Only the "Tab to OK" case removes 1 March's Lunch; Cancel and a plain Return leave "Soup
        // 1" in place.
        EXPECT_EQ(first->fieldValue(kFieldLunch).has_value(), !c.erases) << c.name;
    }
}

TEST_F(KeyboardPaths, FieldsMenuNamesTheRowsWithTheJournalsNamesAfterARestart) {
    // Collects the titles of the Fields menu items routed to "toggleField:", with the '&' mnemonic
    // markers removed, joined with '|' so that contains() can test for one name.
    const auto rowTitles = [] {
        QStringList titles;
        for (QAction* item : PimAppController::sharedInstance().fieldMenu()->actions()) {
            if (ActionRouter::actionOf(item) == QLatin1String("toggleField:"))
                titles << item->text().remove(u'&');
        }
        return titles.join(u'|');
    };
    // Before any renaming the menu shows the default name "Project 1".
    ASSERT_TRUE(rowTitles().contains(QStringLiteral("Project 1")));
    addDay(20210301, QStringLiteral("Soup"));
    g_fieldNames[kFieldProject1] = QStringLiteral("Garden");
    g_fieldNames[kFieldBooks] = QStringLiteral("Reading");
    // The journal is marked as changed before the save. Asserting that the flag is clear
    // afterwards confirms the save finished before the restart.
    g_dirty = true;
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);
    ASSERT_TRUE(restart());
    // After the restart the preferences report the saved name, and only then are the menu's titles
    // read.
    ASSERT_EQ(PimPrefController::sharedInstance().fieldName(kFieldProject1), "Garden");
    const QString titles = rowTitles();
    EXPECT_TRUE(titles.contains(QStringLiteral("Garden"))) << titles.toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Reading"))) << titles.toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Project 1"))) << titles.toStdString();
}

TEST_F(KeyboardPaths, FindAndReplaceTabsThroughEveryControlBeforeAndAfterAFind) {
    addDay(20210301, QStringLiteral("Soup"));
    controller().setView(kViewMonth);
    PimFindReplaceDialog dialog(controller());
    showActive(dialog);
    // The focus starts in the find field, which holds text, so the cycle begins there and Return
    // later has something to search for.
    dialog.findField()->setFocus();
    dialog.findField()->setText(QStringLiteral("Soup"));
    const QList<QWidget*> before = tabCycle();
    std::set<QString> controls;
    // Button labels are gathered without their '&'. The check box is a QAbstractButton too, so
    // "Ignore case" appears among them, and the set ignores the order in which Tab visits them.
    for (QWidget* widget : before) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            controls.insert(button->text().remove(u'&'));
    }
    EXPECT_TRUE(before.contains(dialog.replaceField()));
    EXPECT_TRUE(before.contains(dialog.ignoreCaseBox()));
    EXPECT_EQ(controls, (std::set<QString>{"Ignore case", "Help", "Done", "Replace", "Find"}));

    // Find from the keyboard: Return presses the default button, Find.
    press(Qt::Key_Return);
    // A non-empty result shows that Find ran and matched "Soup" in the single entry.
    ASSERT_FALSE(dialog.whereFound().isEmpty());
    dialog.findField()->setFocus();
    // After the find, Tab must visit the same widgets in the same order, again starting from the
    // find field.
    EXPECT_EQ(tabCycle(), before);
    dialog.done(QDialog::Rejected);
}

// Find's "Look in" from the keyboard: Tab reaches it and the arrows step
// through its choices there, and a reader hears its label with the choice
// it shows, and each new choice.
TEST_F(KeyboardPaths, FindsLookInStepsWithTheArrowsWhereTheKeyboardIs) {
    // Accessibility must be active for queryAccessibleInterface and the recorded events; it is
    // switched off again at the end of the test.
    QAccessible::setActive(true);
    PimFindDialog dialog;
    showActive(dialog);
    dialog.findWhatField()->setFocus();
    // One Tab from the "find what" field must land on the Look in combo box.
    press(Qt::Key_Tab);
    QComboBox* where = dialog.lookWhere();
    ASSERT_EQ(QApplication::focusWidget(), where);
    where->setCurrentIndex(0);
    QAccessibleInterface* popUp = QAccessible::queryAccessibleInterface(where);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->text(QAccessible::Name), QStringLiteral("Look in"));
    EXPECT_EQ(popUp->text(QAccessible::Description), QStringLiteral("All Fields"));

    // Records accessibility events from this point on. They are cleared after each step, so every
    // step counts only the events it caused.
    AccessibleEvents events;
    const struct {
        Qt::Key key;
        const char* shows;
    } steps[] = {{Qt::Key_Down, "Events"}, {Qt::Key_Down, "Projects"}, {Qt::Key_Up, "Events"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shows);
        press(step.key);
        EXPECT_EQ(where->currentText(), QString::fromLatin1(step.shows));
        EXPECT_EQ(QApplication::focusWidget(), where);
        EXPECT_EQ(popUp->text(QAccessible::Name), QStringLiteral("Look in"));
        EXPECT_EQ(popUp->text(QAccessible::Description), QString::fromLatin1(step.shows));
        // Exactly one DescriptionChanged about the combo box, and no Focus event, per step: a
        // screen reader hears the new choice without the focus being announced again.
        const QList<AccessibleEvents::Event> told = events.ofType(QAccessible::DescriptionChanged);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.front().about, popUp);
        EXPECT_TRUE(events.ofType(QAccessible::Focus).isEmpty());
        events.clear();
    }
    dialog.done(QDialog::Rejected);
    QAccessible::setActive(false);
}

// Tab goes through a row's cells that take text, then leaves the table;
// the arrows and F2 work in it.
TEST_F(KeyboardPaths, TabLeavesEveryTableFromTheRowsLastCellWhileArrowsAndF2WorkInIt) {
    // Acronyms and configurations each get two rows, because Down from row 0 must find a row 1.
    g_acronyms = {{QStringLiteral("BBC"), QStringLiteral("broadcaster")},
                  {QStringLiteral("CIA"), QStringLiteral("agency")}};
    g_configurations = {{0x800u, QStringLiteral("Lunch only")}, {0x6u, QStringLiteral("Reading")}};
    PimAcronymDialog acronyms;
    PimEditFieldsDialog configurations(0x40u);
    PimFieldNameDialog names;
    const struct {
        const char* name;
        QDialog* dialog;
        QTableWidget* table;
        PimCellEditGuard* guard;
        int column;      // the row's last cell that takes text
        int firstColumn; // its first
    } cases[] = {
        {"Acronyms", &acronyms, acronyms.acronymTable(), &acronyms.editGuard(), 1, 0},
        {"Field Configurations", &configurations, configurations.configTable(),
         &configurations.editGuard(), 0, 0},
        {"Field Names", &names, names.nameTable(), &names.editGuard(),
         PimFieldNameDialog::kOverrideColumn, PimFieldNameDialog::kOverrideColumn},
    };
    // Each dialog is shown and made active in turn and hidden at the end of its case, so only one
    // of them takes keys at a time.
    for (const auto& c : cases) {
        showActive(*c.dialog);
        c.table->setFocus();
        c.table->setCurrentCell(0, c.column);
        // Down moves within the column from row 0 to row 1, which shows that the arrows work
        // inside the table.
        press(Qt::Key_Down);
        EXPECT_EQ(c.table->currentRow(), 1) << c.name;

        // Tab goes round the dialog's controls and back to the table.
        const QList<QWidget*> cycle = tabCycle();
        EXPECT_GE(cycle.size(), 3) << c.name;
        ASSERT_EQ(cycle.front(), c.table) << c.name;
        for (QWidget* widget : cycle.mid(1))
            EXPECT_FALSE(c.table->isAncestorOf(widget)) << c.name;
        // At least two push buttons must be reachable, besides the table.
        int buttons = 0;
        for (QWidget* widget : cycle)
            buttons += qobject_cast<QPushButton*>(widget) ? 1 : 0;
        EXPECT_GE(buttons, 2) << c.name;
        // Shift+Tab goes back through the row's cells, then leaves.
        for (int column = c.column; column > c.firstColumn; --column) {
            press(Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), c.table) << c.name;
            EXPECT_EQ(c.table->currentColumn(), column - 1) << c.name;
        }
        press(Qt::Key_Backtab);
        EXPECT_NE(QApplication::focusWidget(), c.table) << c.name;
        // The focus goes back to row 1's last cell, ready for the edit below.
        c.table->setFocus();
        c.table->setCurrentCell(1, c.column);

        // F2 opens the row's last cell; Tab stores it and leaves the table.
        press(Qt::Key_F2);
        // The guard gives access to the live line editor; null here means F2 opened nothing.
        QLineEdit* editor = c.guard->openEditor();
        ASSERT_NE(editor, nullptr) << c.name;
        // Selecting everything makes the typed text replace the cell's contents, so the cell reads
        // exactly "Typed".
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Typed"));
        press(Qt::Key_Tab);
        // Tab both commits and closes the editor: the guard has no editor left, the item holds the
        // text, and the focus is outside the table.
        EXPECT_EQ(c.guard->openEditor(), nullptr) << c.name;
        EXPECT_EQ(c.table->item(1, c.column)->text(), QStringLiteral("Typed")) << c.name;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && focus != c.table && !c.table->isAncestorOf(focus)) << c.name;
        c.dialog->hide();
    }
}

// Every menu as it opens: validated, then given its mnemonics.
void walkMenus(QMenu* menu, const std::function<void(QMenu*)>& visit) {
    // Emitting aboutToShow runs the menu's own preparation, as when a user opens it. Only then is
    // the menu visited, and its submenus follow depth first.
    Q_EMIT menu->aboutToShow();
    visit(menu);
    for (QAction* item : menu->actions()) {
        if (item->menu())
            walkMenus(item->menu(), visit);
    }
}

// Returns the lowercased character after the first single '&', stepping over "&&" escapes. For
// example, "Save &As" gives 'a' and "&&&Copy" gives 'c', while "A&&B" and a title ending in a lone
// '&' give a null QChar.
QChar mnemonic(const QString& title) {
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title[i] == u'&' && title[i + 1] != u'&')
            return title[i + 1].toLower();
        if (title[i] == u'&')
            ++i;
    }
    return {};
}

TEST_F(KeyboardPaths, EveryMenuItemHasAMnemonicOfItsOwnAndAnEllipsisWhenItAsks) {
    g_configurations = {{0x800u, QStringLiteral("Lunch only")}, {0x6u, QStringLiteral("Reading")}};
    // Rebuilds the Fields menu after the two configurations are set, so their items are checked
    // too.
    PimAppController::sharedInstance().updateFieldsMenu();
    QMenuBar* bar = controller().window()->menuBar();
    // Within one list of items, every titled item that is not a separator needs a mnemonic, no
    // letter may repeat (letters are compared lowercased), and three dots may not stand in for the
    // single ellipsis character.
    const auto checkUnique = [](const QList<QAction*>& items, const QString& where) {
        QString seen;
        for (QAction* item : items) {
            if (item->isSeparator() || item->text().isEmpty())
                continue;
            const QChar c = mnemonic(item->text());
            EXPECT_FALSE(c.isNull()) << where.toStdString() << ": " << item->text().toStdString();
            EXPECT_FALSE(!c.isNull() && seen.contains(c))
                << where.toStdString() << ": " << item->text().toStdString();
            seen += c;
            EXPECT_FALSE(item->text().contains(QStringLiteral("...")))
                << item->text().toStdString();
        }
    };
    // The menu bar's titles form one group of their own; each menu is then checked as it would
    // open.
    checkUnique(bar->actions(), QStringLiteral("menu bar"));
    for (QAction* top : bar->actions()) {
        walkMenus(top->menu(), [&](QMenu* menu) {
            checkUnique(menu->actions(), menu->title());
            for (QAction* item : menu->actions()) {
                // Ctrl+Alt+T opens a terminal on most desktops.
                EXPECT_FALSE(
                    item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)))
                    << item->text().toStdString();
            }
        });
    }
}

// The day's menu, its Weather and Flags submenus and the Flags pull-down:
// each item has a letter of its own, and a reader hears the Flags items'
// names as words, without their symbol.
TEST_F(KeyboardPaths, TheDaysMenusGiveEveryItemALetterOfItsOwnAndNamesOfWords) {
    addDay(20210301, QStringLiteral("Soup"));
    g_dayIndex = 20210301;
    controller().setView(kViewSameDay);
    PimDayView* day = controller().currentDayView();
    ASSERT_NE(day, nullptr);
    // The day menu is returned to the caller, and the unique_ptr deletes it at the end of the
    // test.
    const std::unique_ptr<QMenu> dayMenu(day->makeDayMenu());
    QList<QMenu*> menus{dayMenu.get()};
    // The index loop covers submenus that are appended while the list is walked, visiting menus
    // breadth first; a range loop would not survive the appending.
    for (int m = 0; m < menus.size(); ++m) {
        QString seen;
        for (QAction* item : menus[m]->actions()) {
            if (item->isSeparator())
                continue;
            if (item->menu())
                menus << item->menu();
            const QChar c = mnemonic(item->text());
            EXPECT_FALSE(c.isNull())
                << menus[m]->title().toStdString() << ": " << item->text().toStdString();
            EXPECT_FALSE(!c.isNull() && seen.contains(c)) << item->text().toStdString();
            seen += c;
        }
    }
    // The day menu plus exactly two submenus; the second submenu found, index 2, is the Flags one.
    ASSERT_EQ(menus.size(), 3);
    QMenu* flags = menus[2];
    // The menu is popped up and the test waits until it shows before its accessible children are
    // read.
    flags->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([flags] { return flags->isVisible(); }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(flags);
    ASSERT_NE(list, nullptr);
    int named = 0;
    // Children with empty names, such as separators, are skipped. Every named item must start with
    // a letter and contain no double space, and 13 of them must be named.
    for (int i = 0; i < list->childCount(); ++i) {
        const QString name = list->child(i)->text(QAccessible::Name);
        if (name.isEmpty())
            continue;
        ++named;
        EXPECT_TRUE(name.front().isLetter()) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("  "))) << name.toStdString();
    }
    EXPECT_EQ(named, 13);
    flags->close();
}

TEST_F(KeyboardPaths, ViewModesAreRadioItemsOfOneGroup) {
    QActionGroup* group = nullptr;
    int modes = 0;
    // Only the View menu items routed to "setView:" are counted; all six must share one exclusive
    // group, so exactly one mode is checked at a time.
    for (QAction* item : menu(QStringLiteral("View"))->actions()) {
        if (ActionRouter::actionOf(item) != QLatin1String("setView:"))
            continue;
        ++modes;
        ASSERT_NE(item->actionGroup(), nullptr);
        if (!group)
            group = item->actionGroup();
        EXPECT_EQ(item->actionGroup(), group);
    }
    EXPECT_EQ(modes, 6);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
}

TEST_F(KeyboardPaths, F10OpensTheMenuBarAndCtrlKGoesToTheSearchField) {
    PimJournalWindow* window = controller().window();
    // The test screen is narrow: without labels the toolbar keeps its
    // search field in sight.
    window->toolbar()->setDisplayMode(MKToolbarView::IconOnly);
    QLineEdit* search = window->searchField();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->isVisible());
    // Ctrl+K is sent to whatever holds the focus after the window takes it, and it must land in
    // the search field.
    window->setFocus();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), search);

    // F10 goes to the window itself. The first menu bar item becomes active and its menu, File,
    // opens.
    QTest::keyClick(window, Qt::Key_F10);
    QMenu* file = menu(QStringLiteral("File"));
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    EXPECT_EQ(window->menuBar()->activeAction(), window->menuBar()->actions().front());
    file->close();
}

TEST_F(KeyboardPaths, CtrlShiftBackquoteCyclesBackThroughTheWindows) {
    PimJournalWindow* window = controller().window();
    // A second top-level window, shown and made active first, so the journal window has another
    // window to cycle back to.
    QMainWindow other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With the journal window active, Ctrl+Shift+` must hand the activation to the other window.
    press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
}

// Shift+F10 on a day opens its menu; the keys then choose Weather > Sun,
// and the Menu key's menu offers the picture sheet.
TEST_F(KeyboardPaths, TheDaysMenuReachesWeatherAndPictureFromTheKeyboard) {
    addDay(20210301, QStringLiteral("Soup"));
    g_dayIndex = 20210301;
    controller().setView(kViewMonth);
    PimDayView* day = controller().currentDayView();
    ASSERT_NE(day, nullptr);
    day->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), day);
    QStringList titles;
    // The timer fires inside the popup loop that Shift+F10 starts below. There it records the item
    // titles, uses W to open the Weather submenu, moves Down only when nothing is highlighted yet,
    // and presses Return on that submenu's first item.
    QTimer::singleShot(0, [&titles] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions())
            titles << item->text();
        QTest::keyClick(menu, Qt::Key_W);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() != menu; }));
        QWidget* weather = QApplication::activePopupWidget();
        ASSERT_NE(weather, nullptr);
        if (!qobject_cast<QMenu*>(weather)->activeAction())
            QTest::keyClick(weather, Qt::Key_Down);
        QTest::keyClick(weather, Qt::Key_Return);
    });
    press(Qt::Key_F10, Qt::ShiftModifier);
    // The titles keep their '&' markers, and Picture ends with the single ellipsis character.
    EXPECT_EQ(titles, (QStringList{"&Weather", "&Flags", "&Picture…"}));
    const PimDateEntry* entry = dateEntries().findDay(20210301);
    ASSERT_NE(entry, nullptr);
    // Choosing that first Weather item leaves the entry's weather mask at 1.
    EXPECT_EQ(entry->weatherMask(), 1u);

    // The Menu key: Picture… opens the picture sheet.
    bool sheetOpened = false;
    // The second popup opens from the Menu key; P picks Picture… by its mnemonic.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
    });
    // The handler is registered before the event is sent, so the sheet is seen once it goes modal.
    WhenModal<QDialog>([&sheetOpened](QDialog&) { sheetOpened = true; });
    // A context-menu event with the Keyboard reason, as the Menu key sends, delivered straight to
    // the day view.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(day, &menuKey);
    EXPECT_TRUE(QTest::qWaitFor([&sheetOpened] { return sheetOpened; }));
}

TEST_F(KeyboardPaths, CtrlArrowsMoveToTheNextEntryAndScrollingKeepsTheFocusInSight) {
    // All 31 days of March 2021, each with a Lunch "Soup N".
    for (int32_t day = 20210301; day <= 20210331; ++day)
        addDay(day, QStringLiteral("Soup %1").arg(day % 100));
    g_dayIndex = 20210301;
    controller().setView(kViewMonth);
    const QList<int32_t> days = controller().dayIndexes();
    ASSERT_EQ(days.size(), 31);
    g_dayIndex = days.front();
    controller().ensureDayVisible();
    PimDayView* first = controller().currentDayView();
    ASSERT_NE(first, nullptr);
    first->setFocusField(kFieldLunch);
    first->setFocus();

    // From the day itself and from inside a field being typed in.
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g_dayIndex, days[1]);
    auto* second = dynamic_cast<PimDayView*>(QApplication::focusWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->dayIndex(), days[1]);
    EXPECT_EQ(second->focusField(), kFieldLunch);
    // Typing X opens an editor inside the day view, and Ctrl+Down must still move the selection
    // from in there.
    press(Qt::Key_X);
    ASSERT_NE(QApplication::focusWidget(), second);
    ASSERT_TRUE(second->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g_dayIndex, days[2]);
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(g_dayIndex, days[1]);
    PimScrollView* list = controller().window()->scrollView();
    // Walks up from the focus widget to its enclosing day view. It is true only when that day's
    // position in the list lies between the scroll view's first and last visible rows and the day
    // is the current one.
    const auto focusInSight = [list] {
        PimDayView* day = nullptr;
        for (QWidget* w = QApplication::focusWidget(); w && !day; w = w->parentWidget())
            day = dynamic_cast<PimDayView*>(w);
        if (!day)
            return false;
        const qsizetype at = controller().dayIndexes().indexOf(day->dayIndex());
        return at >= qsizetype(list->position(true)) && at <= list->lastVisible(true) &&
               day->dayIndex() == g_dayIndex;
    };
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home,
                              Qt::Key_Down, Qt::Key_Down}) {
        press(key);
        EXPECT_TRUE(focusInSight()) << "after key " << key;
    }
    // On the last day, Ctrl+Down has nowhere to go and the current day stays the last one.
    g_dayIndex = days.back();
    controller().ensureDayVisible();
    controller().currentDayView()->setFocus();
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g_dayIndex, days.back());
}

// Escape in a field, then Tab from the search field to the list: what is
// typed goes into the day's marked field, the one that shows the focus.
TEST_F(KeyboardPaths, LettersTypedAfterTabbingIntoTheListEditTheMarkedField) {
    addDay(20210301, QStringLiteral("Soup"));
    g_dayIndex = 20210301;
    controller().setView(kViewMonth);
    PimJournalWindow* window = controller().window();
    window->toolbar()->setDisplayMode(MKToolbarView::IconOnly);
    PimDayView* day = controller().currentDayView();
    ASSERT_NE(day, nullptr);
    day->setFocusField(kFieldLunch);
    day->setFocus();
    // The X typed here is thrown away by Escape, which is why the stored result reads "Soupabc"
    // rather than "SoupXabc".
    press(Qt::Key_X);
    press(Qt::Key_Escape);
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), window->searchField());
    // Tab from the search field must give the focus back to the day view, not to one of its
    // fields.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), day);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // Return stores the typed letters in the marked Lunch field after its "Soup".
    press(Qt::Key_Return);
    EXPECT_EQ(dateEntries().findDay(20210301)->fieldValue(kFieldLunch), "Soupabc");

    // A marked field that takes no typing refuses letters with a beep (once
    // the keys that followed Return are no longer held back).
    QTest::qWait(300);
    // The day view is fetched again, because the edit may have rebuilt it.
    day = controller().currentDayView();
    ASSERT_NE(day, nullptr);
    day->setFocusField(kFieldPicture);
    day->setFocus();
    uint64_t beeps = SystemBeepCount();
    press(Qt::Key_Q);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    // No editor opens for a field that takes no typing; the single beep is all that happens.
    EXPECT_EQ(day->fieldEditor(), nullptr);

    // The month views hold no field: letters typed on a day of a column are
    // refused with a beep.
    controller().setView(kViewAllMonths);
    window->scrollView()->setFocus();
    // The focus is on a PimMonthView, which holds no fields, so the letter there must only beep.
    ASSERT_TRUE(qobject_cast<PimMonthView*>(QApplication::focusWidget()));
    beeps = SystemBeepCount();
    press(Qt::Key_Q);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
}

TEST_F(KeyboardPaths, NewestFirstReSortsTheDaysAtOnce) {
    for (int32_t day = 20210301; day <= 20210303; ++day)
        addDay(day, QStringLiteral("Soup"));
    g_dayIndex = 20210302;
    controller().setView(kViewMonth);
    const QList<int32_t> before = controller().dayIndexes();
    ASSERT_EQ(before.size(), 3);
    PimPrefWindow::showPreferences();
    PimPrefWindow* preferences = PimPrefWindow::existingWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preferences));
    // The check box is found by its object name, which is the preference's key.
    auto* newestFirst = preferences->findChild<QCheckBox*>(PrefKey(PimPref::SortDescending));
    ASSERT_NE(newestFirst, nullptr);
    newestFirst->setFocus();
    // Space toggles the focused box, and the list reverses at once, without closing the window.
    press(Qt::Key_Space);
    QList<int32_t> reversed(before.rbegin(), before.rend());
    EXPECT_EQ(controller().dayIndexes(), reversed);
    // 2 March is the middle day, so it stays the current day whichever way the list is sorted.
    EXPECT_EQ(g_dayIndex, 20210302);
    preferences->close();
}

} // namespace
