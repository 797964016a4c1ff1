// What a screen reader finds in the journal window: each day named by its
// date with its fields (name, text, caret and selection), the month columns
// as tables of days, the date scroller as a slider whose value is a date,
// the toolbar's tools and the Preferences' colour swatches named, the
// status lines told, and the dialogs' pop-ups and fields named.
#include "AccessibleEvents.h"
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "dialogs/PimDateEdit.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "dialogs/PimGotoDialog.h"
#include "dialogs/PimPrefWindow.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "list/PimScroller.h"
#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarSearchField.h"
#include "toolbar/MKToolbarView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

constexpr int32_t kSeaDay = 20230314;
const QString kSeaText = QStringLiteral("Went to the sea with Anna");

// A started program with entries on 10, 14 and 20 March and 2 November 2023;
// 14 March has Events and Special Events.
class Accessibility : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        QAccessible::setActive(true);
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {20230310, kSeaDay, 20230320, 20231102}) {
            auto entry = std::make_unique<PimDateEntry>(day);
            if (day == kSeaDay) {
                entry->setValue(kSeaText, kFieldEvents);
                entry->setValue(QStringLiteral("Pi day"), kFieldSpecialEvents);
            }
            dateEntries().insert(std::move(entry));
        }
        g_dayIndex = kSeaDay;
        controller().setView(kViewSameDay);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    // Shows All Months and answers the column of March 2023, the sea day's.
    PimMonthView* shownMarch() {
        controller().setView(kViewAllMonths);
        QCoreApplication::processEvents();
        PimMonthView* march = nullptr;
        for (PimMonthView* view : window().scrollView()->findChildren<PimMonthView*>()) {
            if (view->isVisible() && view->dayIndex() / 100 == 202303)
                march = view;
        }
        return march;
    }
    void TearDown() override {
        QAccessible::setActive(false);
        JournalApp::TearDown();
    }

    static PimJournalWindow& window() { return *controller().window(); }
    static QString longDate(int32_t day) {
        return QLocale().toString(QDate(day / 10000, day / 100 % 100, day % 100),
                                  QLocale::LongFormat);
    }
    // The first interface below `root` (itself included) that `match` takes.
    static QAccessibleInterface* find(QAccessibleInterface* root,
                                      const std::function<bool(QAccessibleInterface*)>& match,
                                      int depth = 12) {
        if (!root || depth < 0)
            return nullptr;
        if (match(root))
            return root;
        for (int i = 0; i < root->childCount(); ++i) {
            if (QAccessibleInterface* found = find(root->child(i), match, depth - 1))
                return found;
        }
        return nullptr;
    }
    static QAccessibleInterface* named(QAccessibleInterface* root, QAccessible::Role role,
                                       const QString& name) {
        return find(root, [&](QAccessibleInterface* i) {
            return i->role() == role && i->text(QAccessible::Name) == name;
        });
    }
    static PimDayView* dayView(int32_t day) {
        for (PimDayView* view : window().scrollView()->findChildren<PimDayView*>()) {
            if (view->dayIndex() == day && view->isVisible())
                return view;
        }
        return nullptr;
    }
};

// From the window down: the day, named by its date, and its fields.
TEST_F(Accessibility, ADayIsAGroupNamedByItsDateWithItsFieldsAsChildren) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window());
    ASSERT_NE(root, nullptr);
    QAccessibleInterface* day = named(root, QAccessible::Grouping, longDate(kSeaDay));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->object(), dayView(kSeaDay));

    const QString events = PimPrefController::sharedInstance().fieldName(kFieldEvents);
    QAccessibleInterface* field = named(day, QAccessible::EditableText, events);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parent(), day);
    EXPECT_GE(day->indexOfChild(field), 0);
    EXPECT_EQ(field->text(QAccessible::Value), kSeaText);
    EXPECT_FALSE(field->rect().isEmpty());
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), kSeaText.size());
    EXPECT_EQ(text->text(8, 11), QStringLiteral("the"));
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("sea"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(12, 15));

    // The Date field's value is the date, read in words.
    const QString dateName = PimPrefController::sharedInstance().fieldName(kFieldDate);
    QAccessibleInterface* date = named(day, QAccessible::EditableText, dateName);
    ASSERT_NE(date, nullptr);
    // The fields come in reading order: Date leads the first row.
    EXPECT_EQ(day->child(0), date);
    EXPECT_EQ(date->text(QAccessible::Value), longDate(kSeaDay));

    // Editing: the caret and the selection are the field editor's, and a
    // screen reader may move them; the editor is named by its field.
    dayView(kSeaDay)->editField(kFieldEvents);
    ASSERT_TRUE(dayView(kSeaDay)->editingField().has_value());
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, int(kSeaText.size())));
    text->setSelection(0, 8, 11);
    QTextEdit* editor = dayView(kSeaDay)->fieldEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("the"));
    text->setCursorPosition(4);
    EXPECT_EQ(text->cursorPosition(), 4);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), events);
    // What is typed is what the field reads.
    QTest::keyClicks(editor, QStringLiteral("X"));
    EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("WentX to the sea with Anna"));
}

// The weather column and the picture are parts of the day a reader hears,
// and opens as a click does: the weather menu, the picture sheet.
TEST_F(Accessibility, ADaysWeatherAndPictureAreNamedPartsThatOpenTheirMenuAndSheet) {
    dateEntries().findDay(kSeaDay)->setWeatherMask(0x81); // sun and wind
    dayView(kSeaDay)->update();
    QAccessibleInterface* day = QAccessible::queryAccessibleInterface(dayView(kSeaDay));
    ASSERT_NE(day, nullptr);
    QAccessibleInterface* weather =
        named(day, QAccessible::ButtonMenu, QStringLiteral("Weather: Sun, Wind"));
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->parent(), day);
    EXPECT_GE(day->indexOfChild(weather), 0);
    EXPECT_FALSE(weather->rect().isEmpty());
    QAccessibleInterface* picture = named(day, QAccessible::Graphic, QStringLiteral("No picture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(day->indexOfChild(picture), 0);

    // The weather's action opens the weather menu with the day's symbols checked.
    QStringList checked;
    QTimer::singleShot(0, [&checked] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions()) {
            if (item->isChecked())
                checked << QString(item->text()).remove(u'&');
        }
        menu->close();
    });
    ASSERT_TRUE(weather->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    weather->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(checked, (QStringList{"Sun", "Wind"}));

    // The picture's action opens the picture sheet.
    picture->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    auto* sheet = window().findChild<PimImageDialog*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([sheet] { return sheet->isVisible(); }));
    sheet->handleCancel();

    // With a picture the part says so.
    dateEntries().findDay(kSeaDay)->setImagePath(QStringLiteral("Pictures/sea.jpg"));
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Picture"));
    dateEntries().findDay(kSeaDay)->setWeatherMask(0);
    EXPECT_EQ(weather->text(QAccessible::Name), QStringLiteral("Weather: none"));
}

// Tab from field to field tells a reader once, of the field reached; once
// the edit ends, the editor left hidden under the window holds no text.
TEST_F(Accessibility, TabBetweenFieldsSendsOneFocusAndTheIdleEditorHoldsNoText) {
    PimDayView* day = dayView(kSeaDay);
    ASSERT_NE(day, nullptr);
    day->editField(kFieldEvents);
    QTextEdit* editor = day->fieldEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }));
    AccessibleEvents events;
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(day->editingField().has_value());
        const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
        ASSERT_EQ(focus.size(), 1);
        EXPECT_EQ(focus.front().about->text(QAccessible::Name),
                  day->labelForField(*day->editingField()));
        EXPECT_EQ(QApplication::focusWidget(), day->fieldEditor());
        events.clear();
    }
    day->normalize();
    EXPECT_TRUE(editor->isHidden());
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_EQ(dateEntries().findDay(kSeaDay)->fieldValue(kFieldEvents), kSeaText);
}

TEST_F(Accessibility, AMonthColumnIsATableOfItsDays) {
    PimMonthView* march = shownMarch();
    ASSERT_NE(march, nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(march);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("March 2023"));
    QAccessibleTableInterface* days = table->tableInterface();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->rowCount(), 31);
    EXPECT_EQ(days->columnCount(), 1);
    EXPECT_EQ(table->childCount(), 31);
    QAccessibleInterface* cell = days->cellAt(13, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), longDate(kSeaDay));
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("Pi day"));
    // The desktop's bridge passes a cell's description, not its value.
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("Pi day"));
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 13);
    EXPECT_EQ(table->indexOfChild(cell), 13);
    EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    // A day without an entry is there, dimmed as the column shows it.
    EXPECT_TRUE(days->cellAt(0, 0)->state().disabled);
    // Pressing a day opens it, as a click does.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(g_viewMode, kViewSameDay);
    EXPECT_EQ(g_dayIndex, kSeaDay);
}

// A month cell reads what its row shows of Flags: the menu's symbols by
// name, and the letters the person typed as typed, after the field's name.
TEST_F(Accessibility, AMonthCellReadsTheLettersOfItsFlags) {
    PimDateEntry* sea = dateEntries().findDay(kSeaDay);
    const QString fun = PimPrefController::sharedInstance().fieldName(kFieldFun);
    const QString flags = PimPrefController::sharedInstance().fieldName(kFieldFlags);
    const struct {
        bool funChecked;
        const char* flags; // UTF-8
        QString reads;
    } cases[] = {
        {true, "T", fun + ", " + flags + ": T, Pi day"},
        {false, "T", flags + ": T, Pi day"},
        {true, "\u2605T", fun + ", Black Star, " + flags + ": T, Pi day"},
        {false, "AB\u2605 X", flags + ": AB, Black Star, " + flags + ": X, Pi day"},
        {false, "\"*Q", flags + ": Q, Pi day"},
        {false, "\u2605", "Black Star, Pi day"},
    };
    PimMonthView* march = shownMarch();
    ASSERT_NE(march, nullptr);
    QAccessibleInterface* cell =
        QAccessible::queryAccessibleInterface(march)->tableInterface()->cellAt(13, 0);
    ASSERT_NE(cell, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        sea->setValue(c.funChecked ? g_checkmark : QString(), kFieldFun);
        sea->setValue(QString::fromUtf8(c.flags), kFieldFlags);
        EXPECT_EQ(cell->text(QAccessible::Value), c.reads);
        EXPECT_EQ(cell->text(QAccessible::Description), c.reads);
    }
}

// In the month modes a day of a column has the keyboard: its cell says what
// the column shows of the day, the arrows move the focus by a day (each
// move told to a reader), Return opens the focused day, and a column out of
// sight is not showing.
TEST_F(Accessibility, AMonthCellTakesTheFocusTheArrowsMoveItAndReturnOpensIt) {
    PimDateEntry* sea = dateEntries().findDay(kSeaDay);
    sea->setValue(g_checkmark, kFieldFun);
    sea->setValue(QStringLiteral("\u2605"), kFieldFlags);
    // A column for each month of two years: some stand out of sight.
    for (int32_t month = 202201; month <= 202212; ++month)
        dateEntries().insert(std::make_unique<PimDateEntry>(month * 100 + 5));
    controller().setView(kViewAllMonths);
    QCoreApplication::processEvents();
    window().scrollView()->setFocus();
    QCoreApplication::processEvents();
    auto* march = qobject_cast<PimMonthView*>(QApplication::focusWidget());
    ASSERT_NE(march, nullptr);
    EXPECT_EQ(march->focusedDay(), kSeaDay);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(march);
    QAccessibleTableInterface* days = table->tableInterface();
    QAccessibleInterface* cell = days->cellAt(13, 0);
    EXPECT_EQ(cell->text(QAccessible::Value),
              PimPrefController::sharedInstance().fieldName(kFieldFun) +
                  QStringLiteral(", Black Star, Pi day"));
    EXPECT_TRUE(cell->state().focused);
    EXPECT_TRUE(cell->state().selected);
    EXPECT_EQ(days->selectedCells(), QList<QAccessibleInterface*>{cell});

    AccessibleEvents events;
    const struct {
        Qt::Key key;
        int32_t reaches;
    } moves[] = {{Qt::Key_Down, kSeaDay + 1},
                 {Qt::Key_Down, kSeaDay + 2},
                 {Qt::Key_Up, kSeaDay + 1},
                 {Qt::Key_Up, kSeaDay},
                 {Qt::Key_Up, kSeaDay - 1}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.reaches);
        QTest::keyClick(QApplication::focusWidget(), move.key);
        EXPECT_EQ(QApplication::focusWidget(), march);
        EXPECT_EQ(march->focusedDay(), move.reaches);
        QAccessibleInterface* now = days->cellAt(move.reaches % 100 - 1, 0);
        EXPECT_TRUE(now->state().focused);
        const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
        ASSERT_EQ(focus.size(), 1);
        EXPECT_EQ(focus.front().about, now);
        events.clear();
    }
    // Left and Right go to the same day of the column beside, Up from a
    // month's first day to the last day of the column before.
    const struct {
        Qt::Key key;
        int32_t reaches;
    } across[] = {{Qt::Key_Left, 20221213},
                  {Qt::Key_Right, 20230313},
                  {Qt::Key_Left, 20221213},
                  {Qt::Key_Right, 20230313}};
    for (const auto& move : across) {
        SCOPED_TRACE(move.reaches);
        QTest::keyClick(QApplication::focusWidget(), move.key);
        auto* column = qobject_cast<PimMonthView*>(QApplication::focusWidget());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->focusedDay(), move.reaches);
        // The table takes the focus, then its cell, as a reader expects
        // when the keyboard enters a table.
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(column)->tableInterface()->cellAt(
                move.reaches % 100 - 1, 0);
        EXPECT_TRUE(QTest::qWaitFor([&events, cell] {
            const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
            return !focus.isEmpty() && focus.back().about == cell;
        }));
        events.clear();
    }
    for (int up = 0; up < 13; ++up)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    auto* december = qobject_cast<PimMonthView*>(QApplication::focusWidget());
    ASSERT_NE(december, nullptr);
    EXPECT_EQ(december->focusedDay(), 20221231);
    QTest::keyClick(december, Qt::Key_Down);
    march = qobject_cast<PimMonthView*>(QApplication::focusWidget());
    ASSERT_NE(march, nullptr);
    EXPECT_EQ(march->focusedDay(), 20230301);
    for (int down = 0; down < 12; ++down)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);

    // Return opens the focused day.
    QTest::keyClick(march, Qt::Key_Return);
    EXPECT_EQ(g_dayIndex, kSeaDay - 1);
    EXPECT_FALSE(controller().showingMonths());

    controller().setView(kViewAllMonths);
    QCoreApplication::processEvents();
    int outOfSight = 0;
    for (PimMonthView* column : window().scrollView()->findChildren<PimMonthView*>()) {
        const bool shown = column->isVisible() && !column->visibleRegion().isEmpty();
        outOfSight += !shown;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(column)->state().invisible, !shown);
    }
    EXPECT_GT(outOfSight, 0);
}

// The list hands the keyboard on to the current day, or to the current
// day of a month column; a reader is told last of where the keyboard is,
// not of the list.
TEST_F(Accessibility, TheListHandsTheKeyboardOnAndAReaderEndsThere) {
    for (const int32_t mode : {kViewSameDay, kViewAllMonths}) {
        SCOPED_TRACE(mode);
        controller().setView(mode);
        QCoreApplication::processEvents();
        window().toolbar()->setFocus();
        AccessibleEvents events;
        window().scrollView()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, window().scrollView());
        QAccessibleInterface* expected = QAccessible::queryAccessibleInterface(focus);
        if (auto* column = qobject_cast<PimMonthView*>(focus))
            expected = expected->tableInterface()->cellAt(column->focusedDay() % 100 - 1, 0);
        EXPECT_TRUE(QTest::qWaitFor([&events, expected] {
            const QList<AccessibleEvents::Event> told = events.ofType(QAccessible::Focus);
            return !told.isEmpty() && told.back().about == expected;
        }));
    }
}

TEST_F(Accessibility, TheDateScrollerIsASliderWhoseValueIsADate) {
    auto* scroller = qobject_cast<PimScroller*>(window().scrollView()->dateScroller());
    ASSERT_NE(scroller, nullptr);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(scroller);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Date"));
    ASSERT_NE(slider->valueInterface(), nullptr);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), scroller->value());
    const int32_t shown = controller().dayAtIndex(uint64_t(scroller->value()));
    EXPECT_EQ(slider->text(QAccessible::Value), longDate(shown));
    EXPECT_EQ(slider->text(QAccessible::Description), controller().viewModeString());
}

TEST_F(Accessibility, TheToolsAndTheSearchFieldAreNamed) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window().toolbar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    int tools = 0;
    for (const ToolbarTool& tool : window().toolbar()->tools())
        tools += tool.toolType == ToolbarTool::Icon ||
                 (tool.toolType == ToolbarTool::View &&
                  window().toolbar()->isViewToolVisible(tool.view));
    ASSERT_EQ(bar->childCount(), tools);
    ASSERT_GT(tools, 3);
    for (int i = 0; i < bar->childCount(); ++i)
        EXPECT_FALSE(bar->child(i)->text(QAccessible::Name).isEmpty()) << i;
    // The search field, shown or behind the overflow tool.
    auto* search = window().toolbar()->findChild<MKToolbarSearchField*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name),
              QStringLiteral("Search"));
}

TEST_F(Accessibility, EachColourSwatchIsNamedByWhatItColoursAndItsColour) {
    PimPrefWindow::showPreferences();
    PimPrefWindow* prefs = PimPrefWindow::existingWindow();
    ASSERT_NE(prefs, nullptr);
    QGroupBox* colours = nullptr;
    for (QGroupBox* box : prefs->findChildren<QGroupBox*>()) {
        if (box->title() == QStringLiteral("Colours"))
            colours = box;
    }
    ASSERT_NE(colours, nullptr);
    QSet<QString> names;
    for (QToolButton* swatch : colours->findChildren<QToolButton*>()) {
        const QString name = QAccessible::queryAccessibleInterface(swatch)->text(QAccessible::Name);
        EXPECT_TRUE(name.contains(QStringLiteral(": ")) && name.contains(QStringLiteral("(#")))
            << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 8);
    prefs->close();
}

// The lines that tell how a search went are notifications a reader hears
// as they change: Find and Replace's "Found in …" and "Not found in the days
// shown.", and the list's header when it shows "Find results".
TEST_F(Accessibility, WhatASearchFoundIsToldToAReader) {
    AccessibleEvents events;
    const auto toldText = [&events] {
        QStringList told;
        for (const AccessibleEvents::Event& event : events.ofType(QAccessible::ObjectShow)) {
            if (event.about && event.about->role() == QAccessible::Notification)
                told << event.about->text(QAccessible::Name);
        }
        events.clear();
        return told;
    };
    controller().findQuick(QStringLiteral("sea"));
    EXPECT_EQ(toldText(), QStringList{"Find results"});

    PimFindReplaceDialog dialog(controller());
    dialog.show();
    for (const char* text : {"sea", "nowhere"}) {
        SCOPED_TRACE(text);
        dialog.findField()->setText(QString::fromLatin1(text));
        events.clear();
        dialog.find();
        EXPECT_EQ(toldText(), QStringList{dialog.whereFound()});
    }
    EXPECT_EQ(dialog.whereFound(), QStringLiteral("Not found in the days shown."));
    dialog.done(QDialog::Rejected);
}

// Pop-ups are named by their labels, and fields and tools without words of
// their own are named: the Preferences' pop-ups, Print Preview's page and
// zoom fields (its tools are reached with Tab), the picture well holding a
// picture.
TEST_F(Accessibility, PopUpsFieldsAndToolsOfTheDialogsAreNamed) {
    PimPrefWindow::showPreferences();
    PimPrefWindow* prefs = PimPrefWindow::existingWindow();
    ASSERT_NE(prefs, nullptr);
    QStringList popUps;
    for (QComboBox* popUp : prefs->findChildren<QComboBox*>())
        popUps << QAccessible::queryAccessibleInterface(popUp)->text(QAccessible::Name);
    popUps.sort();
    EXPECT_EQ(popUps, (QStringList{"Completion while typing", "Date order"}));
    prefs->close();

    QPrintPreviewDialog* preview = controller().printPreview();
    ASSERT_NE(preview, nullptr);
    QStringList fields;
    for (QLineEdit* field : preview->findChildren<QLineEdit*>())
        fields << QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    for (QComboBox* popUp : preview->findChildren<QComboBox*>())
        fields << QAccessible::queryAccessibleInterface(popUp)->text(QAccessible::Name);
    fields.sort();
    EXPECT_EQ(fields, (QStringList{"Page", "Zoom", "Zoom"}));
    int tools = 0;
    for (QToolButton* tool : preview->findChildren<QToolButton*>()) {
        if (tool->defaultAction() && tool->isVisible()) {
            ++tools;
            EXPECT_TRUE(tool->focusPolicy() & Qt::TabFocus) << tool->text().toStdString();
        }
    }
    EXPECT_GT(tools, 5);
    preview->done(QDialog::Rejected);

    dateEntries().findDay(kSeaDay)->setImagePath(QStringLiteral("Pictures/sea.jpg"));
    QImage sea(40, 30, QImage::Format_RGB32);
    sea.fill(Qt::blue);
    PimImageDialog sheet(kSeaDay, &window(), sea);
    auto* well = sheet.findChild<QWidget*>(QStringLiteral("well"));
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(well)->text(QAccessible::Name),
              QStringLiteral("Picture"));
    sheet.deleteImage();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(well)->text(QAccessible::Name),
              QStringLiteral("No Picture"));
}

// A change of view hands the keyboard to the day the new list shows (or
// the day of its month column), and a reader hears of that alone: not of
// the old days as they go, nor of the bare list between (Ctrl+Alt+1 to 6,
// Return on a month's day, Go to Date, the end of Customize Toolbar).
TEST_F(Accessibility, AViewChangeTellsAReaderOnceOfTheDayWithTheKeyboard) {
    for (int32_t day = 20100314; day < 20230000; day += 10000)
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    controller().setView(kViewSameDay);
    dayView(kSeaDay)->setFocus();
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers held) {
        return [key, held] { QTest::keyClick(QApplication::focusWidget(), key, held); };
    };
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const auto customizing = [] {
        window().toolbar()->customizeToolbar();
        ASSERT_TRUE(QTest::qWaitFor([] {
            return window().toolbar()->customizingView() &&
                   window().toolbar()->customizingView()->hasFocus();
        }));
    };
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<void()> before = {};
    } changes[] = {
        {"Month", keys(Qt::Key_1, ctrlAlt)},
        {"Year", keys(Qt::Key_2, ctrlAlt)},
        {"Same Day Every Year", keys(Qt::Key_3, ctrlAlt)},
        {"Same Weekday", keys(Qt::Key_4, ctrlAlt)},
        {"All Months", keys(Qt::Key_5, ctrlAlt)},
        {"This Month Every Year", keys(Qt::Key_6, ctrlAlt)},
        {"Return on a month's day", keys(Qt::Key_Return, Qt::NoModifier)},
        {"Go to Date", [] { controller().showDay(20150314); }},
        {"All Months again", keys(Qt::Key_5, ctrlAlt)},
        {"Same Day Every Year again", keys(Qt::Key_3, ctrlAlt)},
        {"Customize Toolbar", keys(Qt::Key_Escape, Qt::NoModifier), customizing},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        if (change.before)
            change.before();
        QTest::qWait(50);
        AccessibleEvents events;
        change.make();
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QWidget* focus = QApplication::focusWidget();
            return focus && window().scrollView()->isAncestorOf(focus);
        }));
        QWidget* focus = QApplication::focusWidget();
        QString where = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
        if (auto* column = qobject_cast<PimMonthView*>(focus))
            where = QAccessible::queryAccessibleInterface(column)
                        ->tableInterface()
                        ->cellAt(column->focusedDay() % 100 - 1, 0)
                        ->text(QAccessible::Name);
        QTest::qWait(50);
        const QList<AccessibleEvents::Event> told = events.ofType(QAccessible::Focus);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.front().name, where);
        EXPECT_TRUE(told.front().shown);
    }
}

// Typing a whole date into Go to Date: the field that takes the typing is
// read under the control's name, and Tab out of it tells a reader of the
// button reached alone, not of the pop-up's hidden calendar or the
// control's old date first.
TEST_F(Accessibility, GoToDateTellsAReaderOfTheTypedDateAndWhereTabGoes) {
    PimGotoDialog dialog(&window());
    dialog.setDate(QDate(2023, 3, 14));
    // As it runs: modally.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    auto* control = dialog.findChild<PimDateEdit*>();
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    QLineEdit* typed = nullptr;
    for (QLineEdit* field : control->findChildren<QLineEdit*>()) {
        if (field->objectName() != QLatin1String("qt_spinbox_lineedit"))
            typed = field;
    }
    ASSERT_NE(typed, nullptr);
    const auto keyboard = [control, typed] {
        return control->isTyping() ? static_cast<QWidget*>(typed) : control;
    };
    AccessibleEvents events;
    for (const QChar key : QStringLiteral("4/2/20"))
        QTest::keyClick(keyboard(), key.toLatin1());
    ASSERT_TRUE(control->isTyping());
    QList<AccessibleEvents::Event> told = events.ofType(QAccessible::Focus);
    ASSERT_FALSE(told.isEmpty());
    for (const AccessibleEvents::Event& event : told) {
        EXPECT_EQ(event.name, QStringLiteral("Go to the day:"));
        EXPECT_TRUE(event.shown);
    }
    events.clear();
    QTest::keyClick(keyboard(), Qt::Key_Tab);
    EXPECT_EQ(control->date(), QDate(2020, 4, 2));
    QTest::qWait(50);
    told = events.ofType(QAccessible::Focus);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().shown);
    EXPECT_EQ(told.front().name, QAccessible::queryAccessibleInterface(QApplication::focusWidget())
                                     ->text(QAccessible::Name));
    EXPECT_NE(QApplication::focusWidget(), control);
    dialog.reject();
}

} // namespace
