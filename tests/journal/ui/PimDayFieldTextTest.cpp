#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "fields/MKCompletionFieldEditor.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int32_t kFieldTextDay = 20210301;

// A started program showing 1 March 2021, every field shown, in Same Day
// Every Year.
class DayFieldText : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        dateEntries().insert(std::make_unique<PimDateEntry>(kFieldTextDay));
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        settings.setShowAcronyms(false);
        controller().setFieldMask(0);
        g_dayIndex = kFieldTextDay;
        controller().setView(kViewSameDay);
    }

    static PimDayView* dayView() {
        const auto* days = qobject_cast<PimDayContainerView*>(
            controller().window()->scrollView()->containerView());
        return days ? days->dayViewForDayIndex(kFieldTextDay) : nullptr;
    }
    static void setValue(int field, const QString& value) {
        dateEntries().findDay(kFieldTextDay)->setValue(value, field);
        controller().window()->scrollView()->layoutEntries(true);
    }
    static const PimFieldSlot& slot(int field) { return *dayView()->layout().slots[size_t(field)]; }
};

// Words in lines of about a hundred characters, `length` characters in all.
QString longText(qsizetype length) {
    static const QStringList words = {QStringLiteral("garden"), QStringLiteral("harbour"),
                                      QStringLiteral("market"), QStringLiteral("letters")};
    QString text;
    text.reserve(length + 16);
    for (qsizetype i = 0; text.size() < length; ++i) {
        text += words[i % words.size()];
        text += i % 14 == 13 ? u'\n' : u' ';
    }
    text.truncate(length);
    return text;
}

} // namespace

TEST_F(DayFieldText, AHugeValueShowsItsFirstLinesYetIsEditedAndSavedWhole) {
    const QString huge = longText(400000);
    setValue(kFieldEvents, huge);
    setValue(kFieldLunch, huge);
    ASSERT_NE(dayView(), nullptr);
    // The wrapping field measures and draws its first lines only, however
    // long the value; so does a single-line field.
    for (const int field : {kFieldEvents, kFieldLunch}) {
        SCOPED_TRACE(field);
        const PimFieldSlot& shown = slot(field);
        EXPECT_TRUE(shown.cut);
        EXPECT_LT(shown.text.size(), huge.size() / 4);
        EXPECT_TRUE(huge.startsWith(shown.text));
    }
    EXPECT_GT(slot(kFieldEvents).rect.height(), 4000);
    EXPECT_LE(slot(kFieldEvents).rect.height(), 8192 + 2 * kCellInset);
    EXPECT_LT(dayView()->height(), 9000);
    // A short value shows whole.
    setValue(kFieldGifts, longText(2000));
    EXPECT_FALSE(slot(kFieldGifts).cut);
    EXPECT_EQ(slot(kFieldGifts).text, longText(2000));

    // The edit has the whole value; what is typed at its end is stored and
    // saved with all of it.
    PimDayView* view = dayView();
    QTest::mouseClick(view, Qt::LeftButton, {},
                      slot(kFieldEvents).rect.topLeft().toPoint() + QPoint(8, 8));
    MKCompletionFieldEditor* editor = view->fieldEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), huge.size());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" END"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(dateEntries().findDay(kFieldTextDay)->fieldValue(kFieldEvents),
              huge + QStringLiteral(" END"));
    controller().saveDocument();
    QFile saved(journalPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString file = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(file.contains(huge + QStringLiteral(" END")));
}
