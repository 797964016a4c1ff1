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

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Which columns of `image` within `area` hold ink: a pixel darker than mid grey.
std::vector<bool> inkColumns(const QImage& image, const QRect& area) {
    std::vector<bool> ink(size_t(area.width()), false);
    for (int x = 0; x < area.width(); ++x) {
        for (int y = 0; y < area.height() && !ink[size_t(x)]; ++y)
            ink[size_t(x)] = qGray(image.pixel(area.x() + x, area.y() + y)) < 128;
    }
    return ink;
}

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

// The view's picture as it draws it.
QImage drawnDay(PimDayView& view) {
    QImage drawn(view.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    view.drawDay(painter, drawn.rect(), {});
    return drawn;
}

// The editor's picture without its caret, whose mark of direction beside
// right-to-left text would count as ink.
QImage withoutCaret(MKCompletionFieldEditor& editor) {
    editor.setReadOnly(true);
    const QImage image = editor.grab().toImage();
    editor.setReadOnly(false);
    return image;
}

// Where a line's ink lies across its field: the blank columns before the
// first inked one and after the last, and how many columns of ink the
// line has.
struct InkSpan {
    qsizetype before = 0;
    qsizetype after = 0;
    qsizetype inked = 0;
};

InkSpan inkSpan(const std::vector<bool>& ink) {
    const auto first = std::find(ink.begin(), ink.end(), true);
    const auto last = std::find(ink.rbegin(), ink.rend(), true);
    return {first - ink.begin(), last - ink.rbegin(), std::count(ink.begin(), ink.end(), true)};
}

// How many columns hold ink in one picture and not the other.
qsizetype differingColumns(const std::vector<bool>& a, const std::vector<bool>& b) {
    qsizetype differ = 0;
    for (size_t x = 0; x < std::min(a.size(), b.size()); ++x)
        differ += a[x] != b[x];
    return differ;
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

// A long value, in lines or on one line, with the characters a field keeps
// as they are, comes into the editor whole and is stored exactly as it was
// with what is typed in its middle. Typing grows the field no taller than a
// day shows of a field.
TEST_F(DayFieldText, ALongValueIsStoredAsItWasWithWhatIsTyped) {
    QString kept = longText(200000);
    const QString characters = QStringLiteral("\r\u2028\u2029\u00A0\t");
    for (qsizetype at = 997, i = 0; at < kept.size(); at += 5000, ++i)
        kept[at] = characters[i % characters.size()];
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"lines", longText(200000)},
        {"one line", longText(200000).replace(u'\n', u' ')},
        {"kept characters", kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setValue(kFieldEvents, c.value);
        PimDayView* view = dayView();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {},
                          slot(kFieldEvents).rect.topLeft().toPoint() + QPoint(8, 8));
        MKCompletionFieldEditor* editor = view->fieldEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->text(), c.value);
        const int middle = int(c.value.size() / 2);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(middle);
        editor->setTextCursor(cursor);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        // The cell's rectangle is rounded out to whole pixels.
        EXPECT_LE(editor->height(), kMostShownHeight + 1);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(dateEntries().findDay(kFieldTextDay)->fieldValue(kFieldEvents),
                  QString(c.value).insert(middle, QStringLiteral("typed")));
    }
}

TEST_F(DayFieldText, TextIsDrawnInTheDirectionOfItsFirstStrongCharacterAsTheEditorShowsIt) {
    // Hebrew first: a right-to-left paragraph, with an English word, numbers
    // and an Arabic word in it.
    const QString mixed = QStringLiteral("\u05E9\u05DC\u05D5\u05DD world 123 "
                                         "\u0645\u0631\u062D\u0628\u0627 2026.");
    // A wrapping field, and the widest single-line one, where the text fits
    // without an ellipsis as in the editor.
    controller().window()->resize(1300, 800);
    controller().window()->scrollView()->layoutEntries(true);
    int line = -1;
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const std::optional<PimFieldSlot>& shown = dayView()->layout().slots[size_t(field)];
        if (shown && shown->editable && !shown->wraps && !shown->centred && field != kFieldDate &&
            field != kFieldFlags && (line < 0 || shown->rect.width() > slot(line).rect.width()))
            line = field;
    }
    ASSERT_GE(line, 0);
    for (const int field : {line, int(kFieldEvents)}) {
        SCOPED_TRACE(field);
        setValue(field, mixed);
        ASSERT_FALSE(slot(field).text.isEmpty());
        PimDayView* view = dayView();
        ASSERT_NE(view, nullptr);
        QImage drawn(view->size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            view->drawDay(painter, drawn.rect(), {});
        }
        QTest::mouseClick(view, Qt::LeftButton, {},
                          slot(field).rect.topLeft().toPoint() + QPoint(8, 8));
        MKCompletionFieldEditor* editor = view->fieldEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->text(), mixed);
        const QRect area = editor->geometry();
        const QImage edited = withoutCaret(*editor);
        const std::vector<bool> shown = inkColumns(drawn, area);
        const std::vector<bool> editing = inkColumns(edited, QRect(QPoint(), area.size()));
        // The glyphs stand where the editor puts them, give or take a pixel
        // at the edge of each.
        int inked = 0;
        int differ = 0;
        for (size_t x = 0; x < shown.size(); ++x) {
            inked += shown[x];
            differ += shown[x] != editing[x];
        }
        ASSERT_GT(inked, 40);
        EXPECT_LT(differ, inked / 10) << "of " << inked;
        // The text begins at the right, where a right-to-left text starts.
        const auto first = std::find(shown.begin(), shown.end(), true) - shown.begin();
        const auto last = shown.rend() - std::find(shown.rbegin(), shown.rend(), true);
        EXPECT_GT(first, qsizetype(shown.size()) - last) << first << " " << last;
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// A value typed into a field stands where the editor showed it once Return
// stores it: a right-to-left text at the right edge, a left-to-right one at
// the left, in every kind of field. The single-line fields come first, as
// an edit of a wrapping field before them must not be what puts them right.
TEST_F(DayFieldText, TypedTextStaysOnItsSideWhenTheFieldCloses) {
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 42.");
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 7.");
    const struct {
        const char* name;
        int field;
        QString typed;
        bool rightToLeft;
    } cases[] = {
        {"Hebrew in Milestones", kFieldMilestones, hebrew, true},
        {"Arabic in Special events", kFieldSpecialEvents, arabic, true},
        {"Arabic in Appointments", kFieldAppointments, arabic, true},
        {"English in Milestones", kFieldMilestones, QStringLiteral("Hello world 42."), false},
        {"Hebrew in Events", kFieldEvents, hebrew, true},
        {"Hebrew in Milestones after Events", kFieldMilestones, hebrew + QStringLiteral(" 2"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setValue(c.field, QString());
        PimDayView* view = dayView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(slot(c.field).wraps, c.field == kFieldEvents);
        QTest::mouseClick(view, Qt::LeftButton, {}, slot(c.field).rect.center().toPoint());
        MKCompletionFieldEditor* editor = view->fieldEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(view->editingField(), c.field);
        QInputMethodEvent typing;
        typing.setCommitString(c.typed);
        QApplication::sendEvent(editor, &typing);
        ASSERT_EQ(editor->text(), c.typed);
        const QRect area = editor->geometry();
        const std::vector<bool> editing =
            inkColumns(withoutCaret(*editor), QRect(QPoint(), area.size()));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(view->fieldEditor(), nullptr);
        ASSERT_EQ(dateEntries().findDay(kFieldTextDay)->fieldValue(c.field), c.typed);
        const std::vector<bool> drawn = inkColumns(drawnDay(*view), area);

        const InkSpan edited = inkSpan(editing);
        const InkSpan shown = inkSpan(drawn);
        ASSERT_GT(shown.inked, 20);
        // The glyphs stand where the editor put them, give or take a pixel
        // at the edge of each.
        EXPECT_LT(differingColumns(editing, drawn), shown.inked / 10) << "of " << shown.inked;
        // Both at the side the text starts from, away from the other edge.
        for (const InkSpan& span : {edited, shown}) {
            if (c.rightToLeft)
                EXPECT_LT(span.after, span.before) << span.before << " " << span.after;
            else
                EXPECT_LT(span.before, span.after) << span.before << " " << span.after;
        }
    }
}

// Two paragraphs of two directions, typed with Shift+Return between them,
// are each drawn in their own direction at their own side, where the editor
// showed them: the number and the full stop of the Hebrew line stay at its
// left, the English line's full stop at its right.
TEST_F(DayFieldText, EachParagraphIsDrawnInItsOwnDirectionAsEdited) {
    const QString english = QStringLiteral("Hello world.");
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 42.");
    const struct {
        const char* name;
        QString first;
        QString second;
        bool firstRightToLeft;
    } cases[] = {
        {"English, then Hebrew", english, hebrew, false},
        {"Hebrew, then English", hebrew, english, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setValue(kFieldEvents, QString());
        PimDayView* view = dayView();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, slot(kFieldEvents).rect.center().toPoint());
        MKCompletionFieldEditor* editor = view->fieldEditor();
        ASSERT_NE(editor, nullptr);
        for (const QString& paragraph : {c.first, c.second}) {
            if (paragraph == c.second)
                QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            QInputMethodEvent typing;
            typing.setCommitString(paragraph);
            QApplication::sendEvent(editor, &typing);
        }
        ASSERT_EQ(editor->text(), c.first + u'\n' + c.second);
        const QRect area = editor->geometry();
        const QImage edited = withoutCaret(*editor);
        // The band of each paragraph, from the editor's layout.
        QList<QRect> bands;
        for (QTextBlock block = editor->document()->begin(); block.isValid();
             block = block.next()) {
            const QRectF box = editor->document()->documentLayout()->blockBoundingRect(block);
            bands.append(QRect(0, int(std::ceil(box.top())), area.width(),
                               int(std::floor(box.height()))));
        }
        ASSERT_EQ(bands.size(), 2);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(view->fieldEditor(), nullptr);
        ASSERT_EQ(dateEntries().findDay(kFieldTextDay)->fieldValue(kFieldEvents),
                  c.first + u'\n' + c.second);
        const QRect stored = CellTextRect(slot(kFieldEvents).rect).toAlignedRect();
        ASSERT_EQ(stored.topLeft(), area.topLeft());
        const QImage drawn = drawnDay(*view);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::vector<bool> editing = inkColumns(edited, bands[i]);
            const std::vector<bool> shown = inkColumns(drawn, bands[i].translated(area.topLeft()));
            const InkSpan span = inkSpan(shown);
            ASSERT_GT(span.inked, 20);
            EXPECT_LT(differingColumns(editing, shown), span.inked / 10) << "of " << span.inked;
            if ((i == 0) == c.firstRightToLeft)
                EXPECT_LT(span.after, span.before) << span.before << " " << span.after;
            else
                EXPECT_LT(span.before, span.after) << span.before << " " << span.after;
        }
    }
}
