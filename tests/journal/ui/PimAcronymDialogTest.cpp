/*
 * Exercises the acronym dialog through its table, its cell-edit guard and the Edit menu command,
 * checking what it lists, which edits it refuses and what reaches the stored acronyms. Each test
 * starts from the four entries SetUp writes into g_acronyms. The dialog works on its own copy, and
 * only OK writes that copy back, as one undo step that also sets g_dirty and updates the acronym
 * marks of the shown day. Modal runs register a WhenModal callback first, then choose the menu
 * command or call editAcronyms, so the callback acts on the open dialog. Alerts the dialog raises
 * collect in m_alerts for checking.
 */
#include "dialogs/PimAcronymDialog.h"

#include "DateEntryList.h"
#include "DialogFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "SystemBeep.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimCellEditGuard.h"
#include "window/PimAppController.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Fixture that rewrites the stored acronyms before every test, so each test opens the dialog on
// the same four entries whatever an earlier test stored.
class AcronymDialog : public DialogApp {
protected:
    void SetUp() override {
        DialogApp::SetUp();
        // The one lowercase key sorts first without regard to case but would come last by code
        // point, since 'b' follows 'Z', so the opening order shows which comparison the dialog
        // uses.
        g_acronyms = {{QStringLiteral("NASA"), QStringLiteral("space agency")},
                      {QStringLiteral("bbc"), QStringLiteral("broadcaster")},
                      {QStringLiteral("CIA"), QStringLiteral("agency")},
                      {QStringLiteral("ZDF"), QStringLiteral("television")}};
    }

    // Types `text` over the open editor's text, then Return.
    static void typeAndReturn(PimAcronymDialog& dialog, const QString& text) {
        // ASSERT_NE in this void helper returns from the helper only, so the calling test goes on
        // after a missing editor, with the failure still recorded.
        QLineEdit* editor = dialog.editGuard().openEditor();
        ASSERT_NE(editor, nullptr);
        // Selecting all and deleting first makes the inserted text replace the cell's old content,
        // such as the "?" a newly added row starts with.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Whatever the key left queued for the editor runs before the checks.
        QTest::qWait(5);
    }
    // Collects one column's texts from top to bottom, the order the table shows; every row must
    // have an item in that column.
    static QStringList column(const QTableWidget& table, int col) {
        QStringList texts;
        for (int row = 0; row < table.rowCount(); ++row)
            texts << table.item(row, col)->text();
        return texts;
    }
};

// The dialog lists keys case-insensitively, and deleting removes a row from the dialog's copy
// only.
TEST_F(AcronymDialog, OpensSortedWithoutRegardToCaseWithDeleteOff) {
    PimAcronymDialog dialog;
    const QStringList sorted{"bbc", "CIA", "NASA", "ZDF"};
    EXPECT_EQ(dialog.acronymKeys(), sorted);
    EXPECT_EQ(column(*dialog.acronymTable(), 0), sorted);
    EXPECT_EQ(column(*dialog.acronymTable(), PimAcronymDialog::kExpansionColumn),
              (QStringList{"broadcaster", "agency", "space agency", "television"}));
    // With no row selected Delete starts disabled; selecting row 2, the third listed key, enables
    // it.
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    dialog.acronymTable()->selectRow(2);
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    dialog.deleteAcronym();
    EXPECT_EQ(dialog.acronymKeys(), (QStringList{"bbc", "CIA", "ZDF"}));
    EXPECT_FALSE(dialog.acronyms().contains("NASA"));
    // Still four stored entries: deleting in the dialog changes nothing until OK.
    EXPECT_EQ(g_acronyms.size(), 4);
}

// Adding puts a row keyed "?" with expansion "?" first and opens its acronym cell with the "?"
// selected. Escape leaves that unnamed row in place, and the second add then beeps and adds
// nothing: five rows, the four stored plus one placeholder.
TEST_F(AcronymDialog, ASecondAddBeforeTheFirstIsNamedBeeps) {
    PimAcronymDialog dialog;
    dialog.show();
    const uint64_t beeps = SystemBeepCount();
    dialog.addAcronym();
    EXPECT_EQ(SystemBeepCount(), beeps);
    EXPECT_EQ(dialog.acronymKeys().front(), "?");
    EXPECT_EQ(dialog.acronyms().value("?"), "?");
    ASSERT_NE(dialog.editGuard().openEditor(), nullptr);
    EXPECT_EQ(dialog.editGuard().openEditor()->selectedText(), "?");
    QTest::keyClick(dialog.editGuard().openEditor(), Qt::Key_Escape);
    dialog.addAcronym();
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(dialog.acronymKeys().size(), 5);
}

// Spaces, periods and empty text are refused, so the editor stays open and the key stays "?"; "&"
// and non-ASCII letters with digits are accepted and end the edit.
TEST_F(AcronymDialog, AnAcronymEditEndsOnlyWithoutDelimiters) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"A B", false}, {"", false}, {"A.B", false}, {"A&B", true}, {"Ünï2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PimAcronymDialog dialog;
        dialog.show();
        dialog.addAcronym();
        typeAndReturn(dialog, QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.editGuard().openEditor() == nullptr, c.accepted);
        EXPECT_EQ(dialog.acronymKeys().front(), c.accepted ? QString::fromUtf8(c.text) : "?");
        if (c.accepted) {
            // An accepted acronym still carries the "?" expansion, so the expansion is filled too
            // before OK.
            dialog.editGuard().startEditing(0, PimAcronymDialog::kExpansionColumn);
            typeAndReturn(dialog, QStringLiteral("expansion"));
        }
        // OK closes the dialog only once the edit can end.
        dialog.handleOK();
        // After a refused edit OK leaves the dialog shown and its result Rejected; after an
        // accepted one it hides and reports Accepted.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    }
}

// An empty expansion is refused and keeps the editor open; any other text, even with the periods
// and parentheses an acronym refuses, is taken.
TEST_F(AcronymDialog, AnExpansionMayHoldAnyTextButNone) {
    PimAcronymDialog dialog;
    dialog.show();
    dialog.editGuard().startEditing(1, PimAcronymDialog::kExpansionColumn);
    typeAndReturn(dialog, "");
    EXPECT_NE(dialog.editGuard().openEditor(), nullptr);
    typeAndReturn(dialog, "Central Intelligence Agency (U.S.)");
    EXPECT_EQ(dialog.editGuard().openEditor(), nullptr);
    EXPECT_EQ(dialog.acronyms().value("CIA"), "Central Intelligence Agency (U.S.)");
    // Row 1 and column 1 are the second sorted key's expansion cell, the same entry the map lookup
    // checks.
    EXPECT_EQ(dialog.acronymTable()->item(1, 1)->text(), "Central Intelligence Agency (U.S.)");
}

// Renaming to a key already present raises one alert and leaves both the keys and the cell text as
// they were.
TEST_F(AcronymDialog, ARenameToATakenAcronymIsRefusedWithTheAlert) {
    PimAcronymDialog dialog;
    dialog.show();
    dialog.editGuard().startEditing(1, 0);
    typeAndReturn(dialog, "NASA");
    ASSERT_EQ(m_alerts.messages, QStringList{"Acronym already defined"});
    EXPECT_EQ(m_alerts.explanations,
              QStringList{"The acronym \"NASA\" is already present in the list. Please choose a "
                          "different acronym."});
    EXPECT_EQ(dialog.acronymKeys(), (QStringList{"bbc", "CIA", "NASA", "ZDF"}));
    EXPECT_EQ(dialog.acronymTable()->item(1, 0)->text(), "CIA");
    // A free name renames in place, keeping the expansion and the order.
    dialog.editGuard().startEditing(1, 0);
    typeAndReturn(dialog, "ABC");
    // The new key would sort before "bbc" yet stays on row 1: the table is not resorted after a
    // rename.
    EXPECT_EQ(dialog.acronymKeys(), (QStringList{"bbc", "ABC", "NASA", "ZDF"}));
    EXPECT_EQ(dialog.acronyms().value("ABC"), "agency");
    EXPECT_FALSE(dialog.acronyms().contains("CIA"));
    // The accepted rename raises no second alert.
    EXPECT_EQ(m_alerts.messages.size(), 1);
}

// The shared edit adds a row and names it, gives it an expansion, then deletes row 3. After the
// add the rows are the new key, then the four sorted keys, so row 3 is the stored "NASA", which is
// why the expected map drops it.
TEST_F(AcronymDialog, CancelKeepsTheTableAndOKIsOneUndoStep) {
    const QMap<QString, QString> before = g_acronyms;
    QAction* command = menuItem("Edit", "Acronyms…");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    const auto edit = [](PimAcronymDialog& dialog) {
        dialog.addAcronym();
        typeAndReturn(dialog, "A&B");
        dialog.editGuard().startEditing(0, PimAcronymDialog::kExpansionColumn);
        typeAndReturn(dialog, "A and B");
        dialog.acronymTable()->selectRow(3);
        dialog.deleteAcronym();
    };
    // The callback is registered before choose opens the dialog and does its work while the dialog
    // is modal.
    WhenModal<PimAcronymDialog>([&](PimAcronymDialog& dialog) {
        edit(dialog);
        dialog.handleCancel();
    });
    choose(command);
    // Cancel discards every edit: the stored map is unchanged and no undo step exists.
    EXPECT_EQ(g_acronyms, before);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());

    QMap<QString, QString> shown;
    WhenModal<PimAcronymDialog>([&](PimAcronymDialog& dialog) {
        edit(dialog);
        shown = dialog.acronyms();
        dialog.handleOK();
    });
    choose(command);
    QMap<QString, QString> expected = before;
    expected.remove("NASA");
    expected.insert("A&B", "A and B");
    EXPECT_EQ(shown, expected);
    // OK stores exactly the table the dialog showed and sets g_dirty.
    EXPECT_EQ(g_acronyms, expected);
    EXPECT_TRUE(g_dirty);
    EXPECT_EQ(undoTitle(), "Undo Acronyms");
    // Undo restores the earlier map and clears g_dirty; redo puts the edited map back.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(g_acronyms, before);
    EXPECT_FALSE(g_dirty);
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(g_acronyms, expected);
}

// An OK whose table equals the stored map records no undo step and leaves g_dirty unset, even
// after edits that ended where they began.
TEST_F(AcronymDialog, OKWithoutAChangeRecordsNothingAndQuitDoesNotAsk) {
    struct Case {
        const char* what;
        std::function<void(PimAcronymDialog&)> edit;
    };
    const Case cases[] = {
        {"nothing touched", [](PimAcronymDialog&) {}},
        {"an expansion typed over with the same text",
         [](PimAcronymDialog& dialog) {
             dialog.editGuard().startEditing(0, PimAcronymDialog::kExpansionColumn);
             // The current cell text is read back so the typed text matches it exactly.
             typeAndReturn(dialog, dialog.acronymTable()->item(0, 1)->text());
         }},
        {"an acronym renamed and renamed back",
         [](PimAcronymDialog& dialog) {
             dialog.editGuard().startEditing(1, 0);
             typeAndReturn(dialog, "XYZ");
             dialog.editGuard().startEditing(1, 0);
             typeAndReturn(dialog, "CIA");
         }},
    };
    // One snapshot serves every case, since no case is expected to change the stored map.
    const QMap<QString, QString> before = g_acronyms;
    QAction* command = menuItem("Edit", "Acronyms…");
    ASSERT_NE(command, nullptr);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        WhenModal<PimAcronymDialog>([&](PimAcronymDialog& dialog) {
            test.edit(dialog);
            dialog.handleOK();
        });
        choose(command);
        EXPECT_EQ(g_acronyms, before);
        EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
        EXPECT_FALSE(g_dirty);
    }
    // With nothing changed, quitting asks no question.
    ASSERT_TRUE(PimAppController::sharedInstance().applicationShouldTerminate());
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(", ").toStdString();
}

// A row still holding the "?" placeholder in both cells is dropped silently at OK: the dialog
// closes with no alert and stores nothing.
TEST_F(AcronymDialog, ARowLeftAsAddedIsNeverStored) {
    const QMap<QString, QString> before = g_acronyms;
    bool closed = false;
    WhenModal<PimAcronymDialog>([&closed](PimAcronymDialog& dialog) {
        dialog.addAcronym();
        QTest::keyClick(dialog.editGuard().openEditor(), Qt::Key_Escape);
        dialog.handleOK();
        closed = !dialog.isVisible();
    });
    // editAcronyms is called directly instead of choosing the menu command; the WhenModal callback
    // runs while it shows the dialog.
    PimAcronymDialog::editAcronyms();
    EXPECT_TRUE(closed);
    EXPECT_EQ(g_acronyms, before);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

// A row with only its acronym or only its expansion keeps the dialog open
// at OK, says what is missing and opens that cell for typing.
TEST_F(AcronymDialog, OKSaysWhatARowLacksAndOpensIt) {
    const struct {
        const char* acronym;   // typed over "?", or none
        const char* expansion; // typed over "?", or none
        // Column expected to be current after the first OK, the cell the dialog opened for typing.
        int column;
        const char* message;
        const char* explanation;
        // Typed into the opened cell, so the second OK finds the row complete and closes.
        const char* missing;
    } cases[] = {
        {"UN", nullptr, PimAcronymDialog::kExpansionColumn, "Expansion missing",
         "The acronym \u201CUN\u201D has no expansion yet. Type what it stands for, or delete "
         "the row.",
         "United Nations"},
        {nullptr, "United Nations", 0, "Not a valid acronym",
         "The expansion \u201CUnited Nations\u201D has no acronym yet. Type the acronym, or "
         "delete the row.",
         "UN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        const QMap<QString, QString> before = g_acronyms;
        bool openAfterOK = false;
        int editedColumn = -1;
        WhenModal<PimAcronymDialog>([&](PimAcronymDialog& dialog) {
            dialog.addAcronym();
            if (c.acronym)
                typeAndReturn(dialog, QString::fromUtf8(c.acronym));
            else
                QTest::keyClick(dialog.editGuard().openEditor(), Qt::Key_Escape);
            if (c.expansion) {
                dialog.editGuard().startEditing(0, PimAcronymDialog::kExpansionColumn);
                typeAndReturn(dialog, QString::fromUtf8(c.expansion));
            }
            dialog.handleOK();
            openAfterOK = dialog.isVisible();
            // The current index shows which cell the first OK opened.
            editedColumn = dialog.acronymTable()->currentIndex().column();
            if (dialog.editGuard().openEditor())
                typeAndReturn(dialog, QString::fromUtf8(c.missing));
            dialog.handleOK();
        });
        PimAcronymDialog::editAcronyms();
        EXPECT_TRUE(openAfterOK);
        EXPECT_EQ(editedColumn, c.column);
        // Exactly one alert, because the second OK, with both cells filled, raises none.
        EXPECT_EQ(m_alerts.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(m_alerts.explanations, QStringList{QString::fromUtf8(c.explanation)});
        QMap<QString, QString> expected = before;
        expected.insert("UN", "United Nations");
        EXPECT_EQ(g_acronyms, expected);
        // Restoring by hand, since SetUp runs once per test, not once per case.
        g_acronyms = before;
    }
}

// In German collation the accented capitals sort among plain letters, before "Zoo"; by code point
// all would follow it.
TEST_F(AcronymDialog, ListsInTheOrderOfTheUsersLanguage) {
    g_acronyms.clear();
    for (const char* acronym : {"Zoo", "\u00C4rzte", "\u00C9clair", "\u00D6PNV", "\u00DCber"})
        g_acronyms.insert(QString::fromUtf8(acronym), QStringLiteral("x"));
    // The default locale is set only while the dialog is built and restored at once, and the table
    // is checked after the restore, so the order is fixed at construction.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PimAcronymDialog dialog;
    QLocale::setDefault(before);
    const QStringList sorted{"\u00C4rzte", "\u00C9clair", "\u00D6PNV", "\u00DCber", "Zoo"};
    EXPECT_EQ(column(*dialog.acronymTable(), 0), sorted);
    // What is stored keeps its own order.
    EXPECT_EQ(g_acronyms.firstKey(), "Zoo");
}

// Digit runs compare by value, so AC2 precedes AC10; plain string order would put AC10 to AC19
// between AC1 and AC2. Two locales are checked.
TEST_F(AcronymDialog, ListsNumbersByTheirValue) {
    g_acronyms.clear();
    QStringList inOrder;
    for (int number = 1; number <= 19; ++number)
        inOrder << QStringLiteral("AC%1").arg(number);
    for (const QString& acronym : inOrder)
        g_acronyms.insert(acronym, QStringLiteral("x"));
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QLocale before;
        QLocale::setDefault(locale);
        PimAcronymDialog dialog;
        QLocale::setDefault(before);
        EXPECT_EQ(column(*dialog.acronymTable(), 0), inOrder);
    }
}

// A refused acronym is explained, and its text is selected to be typed over.
TEST_F(AcronymDialog, ARefusedAcronymSaysWhatAnAcronymMayHold) {
    const struct {
        const char* text;
        int key;
        const char* explanation;
    } cases[] = {
        {"A B", Qt::Key_Return,
         "\u201CA B\u201D cannot be an acronym. An acronym is one word made of letters, digits "
         "and \u201C&\u201D only, without spaces or other punctuation."},
        {"U.S.", Qt::Key_Tab,
         "\u201CU.S.\u201D cannot be an acronym. An acronym is one word made of letters, digits "
         "and \u201C&\u201D only, without spaces or other punctuation."},
        {"", Qt::Key_Return,
         "An acronym cannot be empty. It is one word made of letters, digits and \u201C&\u201D "
         "only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        PimAcronymDialog dialog;
        dialog.show();
        dialog.addAcronym();
        QLineEdit* editor = dialog.editGuard().openEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // keyClicks types one character at a time, unlike the single insert in typeAndReturn.
        QTest::keyClicks(editor, QString::fromUtf8(c.text));
        // Return and Tab both try to end the edit, and both are refused the same way.
        QTest::keyClick(editor, Qt::Key(c.key));
        QTest::qWait(5);
        EXPECT_EQ(m_alerts.messages, QStringList{"Not a valid acronym"});
        EXPECT_EQ(m_alerts.explanations, QStringList{QString::fromUtf8(c.explanation)});
        // The edit stays open with the refused text selected: what is typed
        // next replaces it.
        ASSERT_EQ(dialog.editGuard().openEditor(), editor);
        EXPECT_EQ(editor->selectedText(), QString::fromUtf8(c.text));
        QTest::keyClicks(editor, QStringLiteral("USA"));
        EXPECT_EQ(editor->text(), "USA");
        // OK explains a refused text too.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("x y"));
        dialog.handleOK();
        EXPECT_EQ(m_alerts.messages.size(), 2);
        EXPECT_TRUE(dialog.isVisible());
        // Escape abandons the refused edit before the next case builds a new dialog.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// The days mark a new acronym as soon as the dialog closes, and lose the
// mark again with Undo.
TEST_F(AcronymDialog, TheDaysMarkTheAcronymsOfTheTableAsItIsNow) {
    // The entry's events text contains a word not yet stored as an acronym, so the day starts with
    // no marks.
    auto entry = std::make_unique<PimDateEntry>(20240310);
    entry->setValue(QStringLiteral("Visit to the UNESCO office"), kFieldEvents);
    dateEntries().insert(std::move(entry));
    // The global day index and the controller are both pointed at the entry's day so the current
    // view lays it out.
    g_dayIndex = 20240310;
    controller().showDay(20240310);
    const auto marks = [] {
        PimDayView* view = controller().currentDayView();
        EXPECT_NE(view, nullptr);
        // A missing view or an empty events slot gives an empty list; EXPECT_NE records a missing
        // view without leaving the lambda.
        if (!view || !view->layout().slots[kFieldEvents])
            return QList<PimAcronymMark>();
        return view->layout().slots[kFieldEvents]->acronyms;
    };
    ASSERT_TRUE(marks().isEmpty());
    WhenModal<PimAcronymDialog>([](PimAcronymDialog& dialog) {
        dialog.addAcronym();
        typeAndReturn(dialog, "UNESCO");
        dialog.editGuard().startEditing(0, PimAcronymDialog::kExpansionColumn);
        typeAndReturn(dialog, "United Nations agency");
        dialog.handleOK();
    });
    choose(menuItem("Edit", "Acronyms…"));
    ASSERT_EQ(g_acronyms.value("UNESCO"), "United Nations agency");
    ASSERT_EQ(marks().size(), 1);
    // The mark starts at 13 because "Visit to the ", the text before the acronym, is thirteen
    // characters long.
    EXPECT_EQ(marks()[0].start, 13);
    // Drawn in the acronym colour.
    PimDayView* view = controller().currentDayView();
    ASSERT_NE(view, nullptr);
    const QImage image = view->grab().toImage();
    const QColor acronym = PimPrefController::sharedInstance().acronymColor();
    // A pixel counts when its red, green and blue differences from the acronym colour sum to under
    // 60, so nearby shades count too.
    const auto near = [&acronym](const QColor& c) {
        return std::abs(c.red() - acronym.red()) + std::abs(c.green() - acronym.green()) +
                   std::abs(c.blue() - acronym.blue()) <
               60;
    };
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            coloured += near(image.pixelColor(x, y)) ? 1 : 0;
    }
    // More than ten such pixels shows the word was painted in the acronym colour.
    EXPECT_GT(coloured, 10);

    // Undoing the dialog's step removes the stored acronym and the day's mark together.
    MKUndoManager::sharedInstance().undo();
    EXPECT_FALSE(g_acronyms.contains("UNESCO"));
    EXPECT_TRUE(marks().isEmpty());
}

} // namespace
