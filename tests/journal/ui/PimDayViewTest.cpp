/*
 * Checks how a PimDayView lays out and paints one journal day by rendering it onto a
 * magenta-filled image and counting pixels of chosen colours inside the rectangles its layout
 * gives each field or column. The DayViewDrawing fixture adds an entry with lunch, events and
 * weather, points the view at m_source with a find text, then sizes and lays the view out. Each
 * test changes the entry, the find text, the palette, the preferences or the filter, and must call
 * layoutEntry again before rendering, because drawing works from the laid-out slots. Later tests
 * click the disclosure triangle and follow its turn, and the DateCell test checks date strings
 * under American and British settings.
 */
#include "day/PimDayView.h"

#include "DateEntryList.h"
#include "JournalListFixture.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "NotificationCenter.h"
#include "PimDateEntry.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "day/PimDateTextCell.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Day indexes pack year, month and day as digits, as the DateCell test shows with 20240115 reading
// 1/15/2024.
constexpr int32_t kDayViewDay = 20240115; // Martin Luther King Day
// Exact colours looked for in rendered pixels: the current day's selection edge, the focus ring,
// the Date fill and the find highlight.
const QColor kSelection(255, 191, 191);
const QColor kFocus(191, 191, 255);
const QColor kDateBack(255, 245, 191);
const QColor kFind(145, 145, 255);
// No drawing uses this colour, so any pixel still magenta after a render was left unpainted.
const QColor kMagenta(255, 0, 255);

class DayViewDrawing : public JournalList {
protected:
    // The order matters: the entry, g_dayIndex, the days and the find text must all be in place
    // before setDayIndex and layoutEntry, because layout reads the entry and records find matches.
    void SetUp() override {
        JournalList::SetUp();
        // Kept so that TearDown can undo any setDark call.
        m_palette = QApplication::palette();
        PimDateEntry& entry = addEntry(kDayViewDay);
        entry.setValue(QStringLiteral("Lunch at the lunch bar"), kFieldLunch);
        entry.setValue(QStringLiteral("Meeting"), kFieldEvents);
        entry.setWeatherMask(0b10001); // sun and rain
        g_dayIndex = kDayViewDay;
        m_source.days = {kDayViewDay};
        m_source.find = QStringLiteral("lunch");
        m_view.setWindowController(&m_source);
        // The height of 10 is too small for any row; the renders and rects rely on layoutEntry
        // giving the view the height its rows need.
        m_view.resize(900, 10);
        m_view.setDayIndex(kDayViewDay);
        m_view.layoutEntry();
    }
    void TearDown() override {
        QApplication::setPalette(m_palette);
        JournalList::TearDown();
    }

    // Builds a palette from a single window colour; the assertion checks that g_darkMode follows
    // the new palette at once, so the next render uses that appearance.
    static void setDark(bool dark) {
        QPalette palette(dark ? QColor(40, 40, 40) : QColor(239, 239, 239));
        QApplication::setPalette(palette);
        ASSERT_EQ(g_darkMode, dark);
    }
    // Paints the current layout into a fresh image the size of the view, in the given active
    // state, without showing the view.
    QImage render(bool active) const {
        QImage image(m_view.size(), QImage::Format_ARGB32);
        image.fill(kMagenta);
        QPainter painter(&image);
        PimDayView::DrawState state;
        state.active = active;
        m_view.drawDay(painter, image.rect(), state);
        return image;
    }
    // Dereferences the slot, so this is only for fields and columns the current layout shows.
    QRectF rect(int field) const { return m_view.layout().slots[field]->rect; }
    // The area is rounded out to whole pixels and then clipped to the image: a span from x 10.5 to
    // 20.2 counts columns 10 through 20, and an area lying outside the image counts nothing.
    static int count(const QImage& image, const QRectF& area,
                     const std::function<bool(const QColor&)>& test) {
        int found = 0;
        const QRect r = area.toAlignedRect().intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                found += test(image.pixelColor(x, y));
        }
        return found;
    }
    static auto exactly(const QColor& colour) {
        // rgb() drops alpha, so only the red, green and blue values are compared.
        return [colour](const QColor& c) { return c.rgb() == colour.rgb(); };
    }
    // Lightness runs from 0 to 255; below 90 counts as dark ink and above 200 as light ink,
    // leaving fills in between out of both counts.
    static bool dark(const QColor& c) { return c.lightness() < 90; }
    static bool light(const QColor& c) { return c.lightness() > 200; }
    // The text area of a field's cell.
    QRectF inside(int field) const { return rect(field).adjusted(3, 3, -3, -3); }

    PimDayView m_view;
    QPalette m_palette;
};

TEST_F(DayViewDrawing, CurrentDayInTheActiveWindow) {
    const QImage image = render(true);
    // The selection colour at the left edge marks the current day as selected in an active window.
    EXPECT_EQ(image.pixelColor(0, 2), kSelection);

    // The focus rests on Events, the first row after Date, and covers its label.
    ASSERT_EQ(m_view.focusField(), kFieldEvents);
    const QRectF events = rect(kFieldEvents);
    // Four pixels above the Events cell, near its right side, is where the focus ring lies; inside
    // the cell near its bottom the fill is still plain white.
    EXPECT_EQ(image.pixelColor(int(events.right()) - 4, int(events.top()) - 4), kFocus);
    EXPECT_EQ(image.pixelColor(int(events.right()) - 4, int(events.bottom()) - 1),
              QColor(Qt::white));

    const QRectF date = rect(kFieldDate);
    // The bottom middle of the Date cell is below its text, so it shows the bare date fill.
    EXPECT_EQ(image.pixelColor(int(date.center().x()), int(date.bottom()) - 1), kDateBack);
    EXPECT_GT(count(image, inside(kFieldDate), dark), 40);
    // The holiday's name over the Date field, in black.
    EXPECT_EQ(m_view.labelForField(kFieldDate), QStringLiteral("Martin Luther King Day"));
    EXPECT_GT(count(image, LabelRectForField(date, g_smallLineHeight), dark), 20);

    // The find text on the find colour, in Lunch only; the value in black.
    EXPECT_GT(count(image, inside(kFieldLunch), exactly(kFind)), 30);
    EXPECT_GT(count(image, inside(kFieldLunch), dark), 20);
    // Dinner and Events do not hold the find text, so no pixel anywhere in their cells, labels
    // included, takes the highlight.
    EXPECT_EQ(count(image, rect(kFieldDinner), exactly(kFind)), 0);
    EXPECT_EQ(count(image, rect(kFieldEvents), exactly(kFind)), 0);
    // Nothing is left undrawn.
    EXPECT_EQ(count(image, image.rect(), exactly(kMagenta)), 0);
}

// A match inside a word is drawn behind the word, which keeps its shapes:
// the glyphs are the same pixels in the text's colour with the highlight as
// without it, so a Devanagari vowel sign stays on its letter (no dotted
// circle) and Arabic letters stay joined around the match.
TEST_F(DayViewDrawing, AMatchInsideAWordKeepsTheShapesOfTheWord) {
    const struct {
        const char* script;
        QString text;
        QString find;
    } cases[] = {
        {"Devanagari", QStringLiteral("किताब कि"), QStringLiteral("क")},
        {"Arabic", QStringLiteral("مرحبا بالعالم"), QStringLiteral("عا")},
        {"Hebrew", QStringLiteral("שָׁלוֹם עוֹלָם"), QStringLiteral("ל")},
        {"Latin", QStringLiteral("office affine"), QStringLiteral("f")},
    };
    // The find colour and the cell's white share their blue, so an edge of
    // a black glyph is as dark in blue over either.
    ASSERT_EQ(kFind.blue(), 255);
    // Ink is judged by blue alone because white and the find colour share full blue, so only a
    // glyph that moves or changes shape alters which pixels count as ink.
    const auto ink = [](const QColor& c) { return c.blue() < 128; };
    // Counts pixels in the Lunch text area that are ink in one image but not in the other; zero
    // means the highlight left every glyph where it was.
    const auto inkMoved = [this, &ink](const QImage& a, const QImage& b) {
        const QRect area = inside(kFieldLunch).toAlignedRect().intersected(a.rect());
        int moved = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                moved += ink(a.pixelColor(x, y)) != ink(b.pixelColor(x, y));
        }
        return moved;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The entry is changed directly, so layoutEntry must run again before each render.
        dateEntries().findDay(kDayViewDay)->setValue(c.text, kFieldLunch);
        // A find text that none of the cases' values contain, which gives a render with no
        // highlight to compare against.
        m_source.find = QStringLiteral("\u2603");
        m_view.layoutEntry();
        const QImage plain = render(true);
        m_source.find = c.find;
        m_view.layoutEntry();
        // Without a recorded match, the ink comparison below would pass without testing anything.
        ASSERT_FALSE(m_view.layout().slots[kFieldLunch]->highlights.isEmpty());
        const QImage found = render(true);
        EXPECT_EQ(count(plain, inside(kFieldLunch), exactly(kFind)), 0);
        EXPECT_GT(count(found, inside(kFieldLunch), exactly(kFind)), 20);
        // Enough ink must be present for a zero from inkMoved to mean something.
        EXPECT_GT(count(plain, inside(kFieldLunch), ink), 40);
        EXPECT_EQ(inkMoved(plain, found), 0);
    }
}

TEST_F(DayViewDrawing, InactiveWindowDrawsGreyWithoutFocus) {
    for (const bool darkMode : {false, true}) {
        SCOPED_TRACE(darkMode);
        setDark(darkMode);
        const QImage image = render(false);
        // In an inactive window the selection edge turns grey, and a darker grey in the dark
        // appearance.
        EXPECT_EQ(image.pixelColor(0, 2), darkMode ? QColor(64, 64, 64) : QColor(224, 224, 224));
        EXPECT_EQ(count(image, image.rect(), exactly(kFocus)), 0);
        EXPECT_EQ(count(image, image.rect(), exactly(kSelection)), 0);
    }
}

TEST_F(DayViewDrawing, DarkAppearanceUsesTheDarkTextBackground) {
    setDark(true);
    const QImage image = render(true);
    // The Base colour that QPalette derived from the dark window colour.
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QRectF lunch = rect(kFieldLunch);
    // The cell's bottom-right corner is clear of text and highlight, so it shows the bare field
    // fill.
    EXPECT_EQ(image.pixelColor(int(lunch.right()) - 2, int(lunch.bottom()) - 1), base);
    // The dark fill agrees with the appearance: the palette's light text.
    EXPECT_GT(count(image, inside(kFieldLunch), light), 20);
    // Labels on the light selection colour stay black.
    EXPECT_GT(count(image, LabelRectForField(lunch, g_smallLineHeight), dark), 10);
}

TEST_F(DayViewDrawing, TextContrastsWithItsFill) {
    setDark(true);
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // A light field fill in the dark appearance gets black text.
    prefs.setTextBackColor(QColor(250, 250, 250));
    // A dark Date fill gets white text.
    prefs.setDateBackColor(QColor(40, 40, 60));
    // Both preference colours are set before the render, so each field picks its text colour from
    // its own fill rather than from the appearance.
    const QImage image = render(true);
    EXPECT_GT(count(image, inside(kFieldLunch), dark), 20);
    EXPECT_GT(count(image, inside(kFieldDate), light), 40);
}

TEST_F(DayViewDrawing, ColumnsShowWeatherSymbolsAndAnEmptyPicture) {
    const QImage image = render(true);
    const QRectF weather = rect(kSlotWeatherColumn);
    // The weather column stacks its symbols in 56-pixel squares from the top; with the fixture's
    // sun and rain, the sun takes the first square and the rain the second.
    const QRectF sun(weather.x(), weather.y(), 56, 56);
    const QRectF rain(weather.x(), weather.y() + 56, 56, 56);
    // Bright red, mid green and little blue: the sun symbol's warm colours.
    const auto sunny = [](const QColor& c) {
        return c.red() > 230 && c.green() > 150 && c.green() < 200 && c.blue() < 60;
    };
    // Strong blue with little red or green: the rain symbol's colours.
    const auto rainy = [](const QColor& c) {
        return c.blue() > 180 && c.red() < 90 && c.green() < 140;
    };
    EXPECT_GT(count(image, sun, sunny), 100);
    EXPECT_EQ(count(image, sun, rainy), 0);
    EXPECT_GT(count(image, rain, rainy), 10);
    EXPECT_EQ(count(image, rain, sunny), 0);
    // With no picture set, the picture column draws its empty placeholder, which contains mid-grey
    // (170, 170, 170) pixels.
    EXPECT_GT(count(image, rect(kSlotPictureColumn), exactly(QColor(170, 170, 170))), 20);
}

TEST_F(DayViewDrawing, PictureIsReadAgainOnlyWhenItsFileChanges) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("day.png"));
    // Sets the modification time explicitly, so the test decides which time the view compares
    // instead of the clock deciding it.
    const auto writePicture = [&](const QColor& colour, const QDateTime& modified) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path));
        QFile file(path);
        // setFileTime works only on an open file, hence the ReadWrite open after the save.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime first(QDate(2024, 1, 15), QTime(12, 0));
    const QColor green(0, 200, 0);
    const QColor blue(0, 0, 200);
    writePicture(green, first);
    dateEntries().findDay(kDayViewDay)->setImagePath(path);
    m_view.layoutEntry();
    EXPECT_GT(count(render(true), rect(kSlotPictureColumn), exactly(green)), 100);

    // Another picture under the same name and change time is not read again.
    writePicture(blue, first);
    m_view.layoutEntry();
    EXPECT_GT(count(render(true), rect(kSlotPictureColumn), exactly(green)), 100);

    // Same contents as before, but the time has moved one minute, and now layoutEntry reads the
    // file again.
    writePicture(blue, first.addSecs(60));
    m_view.layoutEntry();
    const QImage image = render(true);
    EXPECT_GT(count(image, rect(kSlotPictureColumn), exactly(blue)), 100);
    EXPECT_EQ(count(image, rect(kSlotPictureColumn), exactly(green)), 0);
}

TEST_F(DayViewDrawing, DayWithoutEntryStaysBlank) {
    // A separate view for a day the fixture gave no entry, sharing the fixture's m_source.
    PimDayView view;
    view.setWindowController(&m_source);
    view.resize(900, 57);
    view.setDayIndex(20240120);
    view.layoutEntry();
    // With no entry to lay out, the view keeps the height it was given.
    EXPECT_EQ(view.height(), 57);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(kMagenta);
    QPainter painter(&image);
    view.drawDay(painter, image.rect(), PimDayView::DrawState{false, true, false});
    // Every one of the 900 × 57 pixels is still magenta, so nothing was drawn.
    EXPECT_EQ(count(image, image.rect(), exactly(kMagenta)), 900 * 57);
}

TEST_F(DayViewDrawing, LabelsOfCatalogueFieldsAreBracketed) {
    EXPECT_EQ(m_view.labelForField(kFieldMovies), QStringLiteral("Movies"));
    // Once a movie database is present, the Movies label takes its configured name from
    // g_fieldNames inside brackets, while Books keeps its plain name.
    g_haveMovieDatabase = true;
    g_fieldNames[kFieldMovies] = QStringLiteral("Films");
    EXPECT_EQ(m_view.labelForField(kFieldMovies), QStringLiteral("[Films]"));
    EXPECT_EQ(m_view.labelForField(kFieldBooks), QStringLiteral("Books"));
}

TEST_F(DayViewDrawing, AWordWiderThanItsFieldBreaksOntoTheNextLine) {
    // A single word with no break opportunity, repeated four times so that it is far wider than
    // the field.
    const QString word =
        QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(4);
    dateEntries().findDay(kDayViewDay)->setValue(word, kFieldEvents);
    m_view.layoutEntry();
    const QRectF events = inside(kFieldEvents);
    const double line = g_lineHeight;
    // A precondition: the word is more than twice the text area's width, so it needs at least
    // three lines.
    ASSERT_GT(SizeOfTextInFont(word, PimPrefController::sharedInstance().font()).width(),
              2 * events.width());
    // The field grows to hold every piece of the word, and each line is drawn.
    EXPECT_GE(events.height(), 3 * line);
    const QImage image = render(true);
    // Each of the first three line-high bands must hold ink, so the wrapped pieces are drawn
    // rather than clipped.
    for (int i = 0; i < 3; ++i) {
        const QRectF band(events.left(), events.top() + i * line, events.width(), line);
        EXPECT_GT(count(image, band, dark), 40) << "line " << i;
    }
}

TEST_F(DayViewDrawing, TheDisclosureTriangleRevealsTheHiddenRowsAndHidesThemAgain) {
    // The filter keeps only Date, so the other rows are hidden behind the disclosure triangle.
    m_source.filter = [](int field, const PimDateEntry&) { return field == kFieldDate; };
    m_view.layoutEntry();
    // Shown so that mouse clicks reach the view and the triangle's turn runs.
    m_view.show();
    ASSERT_TRUE(m_view.layout().slots[kSlotDisclosure]);
    ASSERT_FALSE(m_view.layout().slots[kFieldEvents]);
    QObject observer;
    int layouts = 0;
    // Counts layout notifications posted for this view, to check that each click lays the list out
    // exactly once.
    NotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(kLayoutEntriesNotification),
        [&](const Notification& note) { layouts += note.object == &m_view; });

    const auto clickTriangle = [this](Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&m_view, Qt::LeftButton, modifiers,
                          m_view.layout().slots[kSlotDisclosure]->rect.center().toPoint());
    };
    const auto eventsShown = [this] { return bool(m_view.layout().slots[kFieldEvents]); };
    // The rows change at once; the triangle turns on its own while they show.
    clickTriangle();
    EXPECT_TRUE(m_view.showAllFields());
    ASSERT_TRUE(QTest::qWaitFor(eventsShown, 1000));
    EXPECT_TRUE(m_view.layout().slots[kFieldLunch]);
    EXPECT_EQ(layouts, 1);
    // The rows are already shown; this waits for the turn to reach its open end, 1.0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.disclosurePosition() == 1.0; }, 3000));
    const int tall = m_view.height();

    // With Shift the rows go at once and the triangle turns back slowly.
    clickTriangle(Qt::ShiftModifier);
    EXPECT_FALSE(m_view.showAllFields());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !eventsShown(); }, 1000));
    // The rows are gone, yet the triangle is still partway through its turn and stays in the
    // layout.
    EXPECT_GT(m_view.disclosurePosition(), 0.0);
    EXPECT_TRUE(m_view.layout().slots[kSlotDisclosure]);
    EXPECT_LT(m_view.height(), tall);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.disclosurePosition() == 0.0; }, 5000));
    EXPECT_EQ(layouts, 2);
}

TEST_F(DayViewDrawing, TheTriangleTurnsInAFifthOfASecondOrInTwoWithShift) {
    m_source.filter = [](int field, const PimDateEntry&) { return field == kFieldDate; };
    m_view.layoutEntry();
    m_view.show();
    ASSERT_TRUE(m_view.layout().slots[kSlotDisclosure]);
    const auto clickTriangle = [this](Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(&m_view, Qt::LeftButton, modifiers,
                          m_view.layout().slots[kSlotDisclosure]->rect.center().toPoint());
    };
    const struct {
        Qt::KeyboardModifiers modifiers;
        double seconds;
        bool rowsShown;
    } cases[] = {{{}, 0.2, true}, {Qt::ShiftModifier, 2.0, false}};
    for (const auto& c : cases) {
        clickTriangle(c.modifiers);
        const MKDisclosureAnimation* turn = m_view.disclosureAnimation();
        ASSERT_NE(turn, nullptr);
        EXPECT_DOUBLE_EQ(turn->duration(), c.seconds);
        EXPECT_EQ(turn->animationCurve(), Animation::Curve::Linear);
        // The turn does not hold up the list.
        EXPECT_EQ(turn->animationBlockingMode(), Animation::BlockingMode::Nonblocking);
        EXPECT_EQ(m_view.showAllFields(), c.rowsShown);
        // The view drops its animation once the turn ends, and only then are the rows checked.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view.disclosureAnimation(); }, 5000));
        EXPECT_EQ(bool(m_view.layout().slots[kFieldEvents]), c.rowsShown);
    }
}

TEST_F(DayViewDrawing, ADayViewGivenAnotherDayStartsItsTriangleAfresh) {
    addEntry(kDayViewDay + 1).setValue(QStringLiteral("Tea"), kFieldLunch);
    m_source.days = {kDayViewDay, kDayViewDay + 1};
    m_source.filter = [](int field, const PimDateEntry&) { return field == kFieldDate; };
    m_view.layoutEntry();
    m_view.show();
    ASSERT_TRUE(m_view.layout().slots[kSlotDisclosure]);
    // Shift gives the slow two-second turn, so that the reset below lands in the middle of it.
    QTest::mouseClick(&m_view, Qt::LeftButton, Qt::ShiftModifier,
                      m_view.layout().slots[kSlotDisclosure]->rect.center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_view.disclosurePosition() > 0.2; }, 3000));

    // Reused for another day in the middle of the turn, as the list does.
    m_view.reset();
    m_view.setDayIndex(kDayViewDay + 1);
    m_view.layoutEntry();
    EXPECT_FALSE(m_view.showAllFields());
    ASSERT_TRUE(m_view.layout().slots[kSlotDisclosure]);
    EXPECT_EQ(m_view.disclosurePosition(), 0.0);
}

TEST_F(DayViewDrawing, ASaveMakesTheDayReadItsPictureAgain) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto picture = [&](const QString& name, const QColor& colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QColor green(0, 200, 0);
    const QColor blue(0, 0, 200);
    PimDateEntry* entry = dateEntries().findDay(kDayViewDay);
    entry->setImagePath(picture(QStringLiteral("new.png"), green));
    m_view.layoutEntry();
    ASSERT_GT(count(render(true), rect(kSlotPictureColumn), exactly(green)), 100);

    // Saving moved the new picture into the pictures folder under the day's name.
    entry->setImagePath(picture(QStringLiteral("20240115.png"), blue));
    // Only the notification is posted here, with no layoutEntry call, so the view must relayout
    // and reread the picture at its new path on its own.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kRelayoutNotification));
    const QImage image = render(true);
    EXPECT_GT(count(image, rect(kSlotPictureColumn), exactly(blue)), 100);
    EXPECT_EQ(count(image, rect(kSlotPictureColumn), exactly(green)), 0);
}

class DateCell : public JournalList {};

TEST_F(DateCell, ShowsTheDayOnScreenAndOnPaper) {
    // American order: month, then day, then year.
    PimPrefController::sharedInstance().setBritishDates(false);
    PimDateTextCell cell;
    cell.setDayIndex(20240115);
    EXPECT_EQ(cell.stringValue(), QStringLiteral("1/15/2024"));
    EXPECT_EQ(cell.dateText(), QStringLiteral("2024 January 15"));
    EXPECT_EQ(cell.weekdayText(), QStringLiteral("Monday"));
    cell.setPrinting(true);
    // When printing, the month and weekday are shortened and the weekday follows the date.
    EXPECT_EQ(cell.dateText(), QStringLiteral("2024 Jan 15  Mon"));

    PimPrefController::sharedInstance().setBritishDates(true);
    // The string value comes from the day index and the date setting, not from text set into the
    // cell, so it reads 15/1/2024.
    cell.setStringValue(QStringLiteral("anything"));
    EXPECT_EQ(cell.stringValue(), QStringLiteral("15/1/2024"));
    cell.setDayIndex(20230930);
    EXPECT_EQ(cell.dateText(), QStringLiteral("2023 Sep 30  Sat"));
}

} // namespace
