// Completion in the user's language: the proposal highlighted in the list,
// the text typed ahead and what Return takes are the first of the words as
// the list shows them.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "window/PimWindowController.h"
#include "TestSupport.h"

#include <QListWidget>
#include <QLocale>
#include <QTest>

namespace {

class CompletionOrder : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        dateEntries().insert(std::make_unique<PimDateEntry>(20210301));
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        controller().setFieldMask(0);
        g_dayIndex = 20210301;
        controller().setView(kViewYear);
        // The meal words as the journal keeps them, sorted by their letters'
        // codes without regard to case.
        g_foodAutoCompleteStrings = {QStringLiteral("Bagel"), QStringLiteral("Bahn"),
                                     QStringLiteral("B\u00E4cker"), QStringLiteral("Brot")};
    }

    static MKCompletionFieldEditor* clickBreakfast() {
        PimDayView* view = dayView(20210301);
        if (!view || !view->layout().slots[kFieldBreakfast])
            return nullptr;
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->layout().slots[kFieldBreakfast]->rect.center().toPoint());
        return view->fieldEditor();
    }
    static std::optional<QString> breakfast() {
        return dateEntries().findDay(20210301)->fieldValue(kFieldBreakfast);
    }
};

TEST_F(CompletionOrder, TheListProposesItsFirstRowAndReturnTakesIt) {
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    PimPrefController::sharedInstance().setAutoCompleteStyle(1);
    MKCompletionFieldEditor* editor = clickBreakfast();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("B"));
    ASSERT_TRUE(editor->isCompletionListVisible());
    const QListWidget* rows = editor->completionList();
    QStringList shown;
    for (int row = 0; row < rows->count(); ++row)
        shown.append(rows->item(row)->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("B\u00E4cker"), QStringLiteral("Bagel"),
                                  QStringLiteral("Bahn"), QStringLiteral("Brot")}));
    EXPECT_EQ(rows->currentRow(), 0);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("B\u00E4cker"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(breakfast(), QStringLiteral("B\u00E4cker"));
}

TEST_F(CompletionOrder, TypeAheadTypesTheFirstWordInTheUsersLanguage) {
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    PimPrefController::sharedInstance().setAutoCompleteStyle(2);
    MKCompletionFieldEditor* editor = clickBreakfast();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("B"));
    EXPECT_EQ(editor->text(), QStringLiteral("B\u00E4cker"));
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("\u00E4cker"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(breakfast(), QStringLiteral("B\u00E4cker"));
}

// Completion folds case as a search does, by the rules of the locale's
// language: Turkish and Azerbaijani pair İ with i and I with ı.
TEST_F(CompletionOrder, CaseFoldsByTheRulesOfTheLocalesLanguage) {
    const QString izmir = QStringLiteral("\u0130zmir k\u00F6ftesi");
    const QString ilgaz = QStringLiteral("Ilgaz \u00E7orbas\u0131");
    const QString izgara = QStringLiteral("izgara");
    const QString ilik = QStringLiteral("\u0131l\u0131k s\u00FCt");
    const struct {
        const char* locale;
        QString typed;
        QStringList offered; // in the list's order
    } cases[] = {
        {"tr_TR", QStringLiteral("iz"), {izgara, izmir}},
        {"tr_TR", QStringLiteral("\u0131lg"), {ilgaz}},
        {"tr_TR", QStringLiteral("ilg"), {}},
        {"tr_TR", QStringLiteral("\u0130Z"), {izgara, izmir}},
        {"az_AZ", QStringLiteral("iz"), {izgara, izmir}},
        {"az_AZ", QStringLiteral("\u0131lg"), {ilgaz}},
        {"en_US", QStringLiteral("ilg"), {ilgaz}},
        {"en_US", QStringLiteral("iz"), {izgara}},
        {"en_US", QStringLiteral("\u0131l"), {ilik}},
    };
    PimPrefController::sharedInstance().setAutoCompleteStyle(1);
    g_foodAutoCompleteStrings = {ilgaz, izgara, izmir, ilik};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed.toStdString());
        const ScopedLocale locale{QLocale(QString::fromLatin1(c.locale))};
        MKCompletionFieldEditor* editor = clickBreakfast();
        ASSERT_NE(editor, nullptr);
        // Key by key with each key's text: a dotted or dotless i has no
        // key of its own among Qt's.
        for (const QChar letter : c.typed)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
        QStringList shown;
        if (editor->isCompletionListVisible()) {
            const QListWidget* rows = editor->completionList();
            for (int row = 0; row < rows->count(); ++row)
                shown.append(rows->item(row)->text());
        }
        EXPECT_EQ(shown, c.offered);
        // Escape closes the list, then gives the edit up.
        if (editor->isCompletionListVisible())
            QTest::keyClick(editor, Qt::Key_Escape);
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_EQ(breakfast(), std::nullopt);
    }
}

} // namespace
