/*
 * Builds one document whose paragraphs hold a link, a picture, a divider, a bookmark, a reference
 * to that bookmark, a tag, a reference to no bookmark, plain text and a two-line list, then opens
 * it in a focused view and drives mouse clicks and drags through Qt's test functions. SetUp turns
 * each '#' into a knot marker in kMarks order and records its cp in m_marks, so the cp constants
 * below must match that layout. pointOver maps a cp to a widget point by hit testing. Each test
 * clicks there and checks the pane's selection, the opened links or the flash notifications.
 */
#include "SelectionViewTest.h"

#include "text/Bookmarks.h"
#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"
#include "MKArrayCP.h"
#include "MKArrayString.h"
#include "NotificationCenter.h"
#include "OpenedLinks.h"
#include "document/Pane.h"
#include "properties/StyleText.h"
#include "scroll/HitTesting.h"
#include "select/Selection.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A knot marker written as '#' in a line of the document text.
struct Mark {
    // type is the knot kind; kink is the marker's place in it: first, middle or last, or single
    // for a knot of one marker.
    uint32_t type;
    uint32_t kink;
};

// One paragraph per kind of knot a click acts on, then a list.
const char* const kLines[] = {
    "Read #https://example.org/guide#Shown# box", // link
    "Pic # end",                                  // picture
    "#",                                          // divider
    "Mark #g#Heading# here",                      // bookmark
    "See # now",                                  // reference to the bookmark
    "Tag #Tagged# end",                           // tag
    "Gone # ref",                                 // reference to no bookmark
    "Plain words here",
};
// Entries are taken in order, one for each '#' in kLines: three for the link, one each for the
// picture and the divider, three for the bookmark, one for the reference, two for the tag and one
// for the dead reference, twelve in all. Entries 8 and 11 are the two variables that SetUp edits
// later.
const std::vector<Mark> kMarks = {
    {kLinkKnot, kFirstKink},      {kLinkKnot, kMiddleKink},    {kLinkKnot, kLastKink},
    {kPictureKnot, kSingleKink},  {kDividerKnot, kSingleKink}, {kBookmarkKnot, kFirstKink},
    {kBookmarkKnot, kMiddleKink}, {kBookmarkKnot, kLastKink},  {kVariableKnot, kSingleKink},
    {kTagKnot, kFirstKink},       {kTagKnot, kLastKink},       {kVariableKnot, kSingleKink},
};

class MouseClickTest : public SelectionViewTest {
protected:
    void SetUp() override {
        QString text;
        std::vector<uint32_t> lineStarts;
        for (const char* line : kLines) {
            // Cps count from kMainStart, so each line starts at kMainStart plus the characters
            // already appended.
            lineStarts.push_back(kMainStart + uint32_t(text.size()));
            text += QLatin1String(line) + QLatin1Char('\n');
        }
        // The list follows the eight lines: a 0 character at m_listStart, then "first" and
        // "second" each with its paragraph mark, a 1 character at m_listStart + 14, then "after".
        // For example, "first\n" covers +1 to +6 and "second\n" covers +7 to +13.
        m_listStart = kMainStart + uint32_t(text.size());
        text += QChar(0) + QStringLiteral("first\nsecond\n") + QChar(1) + QStringLiteral("after\n");
        std::vector<TestMarker> markers;
        size_t next = 0;
        // The scan also covers the list text, which holds no '#', so only the twelve markers of
        // kLines are made and next stays in step with kMarks.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('#'))
                continue;
            text[i] = QChar(0);
            markers.push_back({kMainStart + uint32_t(i), kMarks[next].type, kMarks[next].kink});
            m_marks.push_back(int32_t(kMainStart + i));
            ++next;
        }
        // The list's first and last markers sit on the 0 and 1 characters appended above, at
        // offsets 0 and 14.
        markers.push_back({m_listStart, kListKnot, kFirstKink});
        markers.push_back({m_listStart + 14, kListKnot, kLastKink});
        m_lines.assign(lineStarts.begin(), lineStarts.end());
        KorvelDocPtr doc = MakeDocument(text, markers, kViewDoc);
        ASSERT_TRUE(doc);
        // Both list paragraphs, starting at +1 and +7, get the first list style, and each call
        // must restyle exactly one paragraph.
        for (const uint32_t start : {m_listStart + 1, m_listStart + 7})
            ASSERT_EQ(ForceRangeToStyleId(DocRange{doc.get(), start, start + 1}, kFirstListStyleId),
                      1u);
        // One picture entry, a 12 by 12 red image, is added to the document's pictures.
        QImage red(12, 12, QImage::Format_ARGB32);
        red.fill(Qt::red);
        doc->pictures.push_back(PictureEntry{red, {}, {}, {}, {}, 0, 0});
        // Two guid entries are added in order: "g" with value 0, then "x" with value kNone. The
        // tests expect the variable given b = 0 to lead to the bookmark and the one given b = 1 to
        // act as a reference to no bookmark.
        const uint32_t bookmark = 0;
        const uint32_t gone = kNone;
        doc->bookmarkGuids->addEntry(&bookmark, QStringLiteral("g"));
        doc->bookmarkGuids->addEntry(&gone, QStringLiteral("x"));
        // m_marks[8] is the '#' on the "See" line and m_marks[11] is the one on the "Gone" line,
        // as counted in kMarks.
        entryAt(doc.get(), m_marks[8])->a = kLinkVariable;
        entryAt(doc.get(), m_marks[8])->b = 0;
        entryAt(doc.get(), m_marks[11])->a = kLinkVariable;
        entryAt(doc.get(), m_marks[11])->b = 1;
        open(KVDocument::create(std::move(doc)));
        // The view takes focus here, so the tests' first clicks act on the document. The divider
        // focus test below checks what a click that only brings focus does.
        m_view->setFocus();
        QApplication::processEvents();
    }
    // Returns the knot entry whose marker sits at cp, found through the knot index the document
    // keeps for that cp.
    static KnotEntry* entryAt(KorvelDoc* doc, int32_t cp) {
        return static_cast<KnotEntry*>(doc->knots->entryAtIndex(KnotIndexAtCp(doc, uint32_t(cp))));
    }
    // The widget point over the character at cp (the first such x on its line).
    QPoint pointOver(int32_t cp) const {
        // GetRectContainingCp supplies only the line's middle y. x is then found by hit testing
        // every half point from the left until the located cp equals cp. The point returned lies
        // one unit right of that first x, converted from view to widget coordinates.
        Locator at;
        at.doc = doc();
        at.pane = pane();
        at.cp = cp;
        QRectF rect;
        GetRectContainingCp(&at, &rect, false);
        const double y = rect.center().y();
        for (double x = 0; x < m_view->width(); x += 0.5) {
            Locator locator;
            locator.doc = doc();
            locator.pane = pane();
            locator.characterHit = 1;
            if (LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, x, y) && locator.cp == cp)
                return m_view->widgetRectFromView(QRectF(x + 1, y, 1, 1)).topLeft();
        }
        // If no x on that line hits cp, the test fails and the point (0, 0) is returned.
        ADD_FAILURE() << "no point over cp " << cp;
        return {};
    }
    void click(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(m_view, Qt::LeftButton, modifiers, point);
    }

    // m_lines holds each kLines paragraph's starting cp, and m_marks holds every marker's cp in
    // kMarks order.
    std::vector<int32_t> m_lines;
    std::vector<int32_t> m_marks;
    uint32_t m_listStart = 0;
};

// Cps of the knots in the document. A link, tag or bookmark shows as one
// unit at its first cp, so a selection of one of them ends after that cp.
constexpr int32_t kLink = 19;
// Each constant is kMainStart plus an offset in the joined text. For example, kPicture is 42 past
// kLink: the first line's 43 characters with its newline, plus 4 into "Pic #", less the link's
// offset of 5. kPlain lies 2 characters into "Plain words here".
constexpr int32_t kPicture = 61;
constexpr int32_t kDivider = 67;
constexpr int32_t kBookmark = 74;
constexpr int32_t kReference = 95;
constexpr int32_t kTag = 105;
constexpr int32_t kDeadReference = 123;
constexpr int32_t kPlain = 131;

TEST_F(MouseClickTest, AClickOnALinkFollowsItAndAnAltClickSelectsIt) {
    // This check guards the constants: if the text or kMainStart changes, the first marker no
    // longer lands on kLink.
    ASSERT_EQ(m_marks.front(), kLink);
    // opened collects the URLs that clicks ask to open. The link's target is the text between its
    // first and middle markers.
    OpenedLinks opened;
    click(pointOver(kLink));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/guide"))});
    EXPECT_EQ(pane()->selStart, pane()->selLimit);

    // With Alt, the link is selected as one unit instead of being followed, so the count of opened
    // URLs stays at 1.
    click(pointOver(kLink), Qt::AltModifier);
    EXPECT_EQ(selection(), std::make_pair(kLink, kLink + 1));
    EXPECT_EQ(opened.urls.size(), 1);

    // A click on plain text leaves a caret and opens nothing.
    click(pointOver(kPlain));
    EXPECT_EQ(selection(), std::make_pair(kPlain, kPlain));
    EXPECT_EQ(opened.urls.size(), 1);
}

TEST_F(MouseClickTest, PicturesTagsDividersAndDeadReferencesAreSelectedWhole) {
    const struct {
        const char* name;
        int32_t cp;
        std::pair<int32_t, int32_t> selected;
    } cases[] = {
        {"a picture", kPicture, {kPicture, kPicture + 1}},
        {"a tag", kTag, {kTag, kTag + 1}},
        {"a divider", kDivider, {kDivider, kDivider + 1}},
        {"a reference to no bookmark", kDeadReference, {kDeadReference, kDeadReference + 1}},
        {"plain text", kPlain, {kPlain, kPlain}},
    };
    // Each case starts from the selection the previous case left. A whole selection covers the one
    // cp the knot shows at, while plain text gets a caret.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click(pointOver(c.cp));
        EXPECT_EQ(selection(), c.selected);
    }
}

TEST_F(MouseClickTest, TheClickThatFocusesTheViewOnADividerGivesBackTheSelection) {
    // A selection is made and focus moves to another widget. The click on the divider that brings
    // focus back must restore that selection rather than select the divider.
    SelectCpsCore(doc(), kPlain, kPlain + 5, false, false);
    QWidget other(m_window.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    QApplication::processEvents();
    click(pointOver(kDivider));
    EXPECT_EQ(selection(), std::make_pair(kPlain, kPlain + 5));
}

TEST_F(MouseClickTest, AReferenceSelectsAndFlashesItsBookmarkAndAnAltClickSelectsTheReference) {
    // flashes counts the kFlashNotification posts this observer receives, registered with m_view,
    // while observer lives.
    QObject observer;
    int flashes = 0;
    NotificationCenter::defaultCenter().addObserver(
        &observer, QLatin1String(kFlashNotification), [&](const Notification&) { ++flashes; },
        m_view);
    // A plain click on the reference jumps to the bookmark: the selection becomes the bookmark's
    // first cp, and one flash is posted.
    click(pointOver(kReference));
    EXPECT_EQ(selection(), std::make_pair(kBookmark, kBookmark + 1));
    EXPECT_EQ(flashes, 1);

    // With Alt, the reference itself is selected and no further flash is posted.
    click(pointOver(kReference), Qt::AltModifier);
    EXPECT_EQ(selection(), std::make_pair(kReference, kReference + 1));
    EXPECT_EQ(flashes, 1);
}

TEST_F(MouseClickTest, ASentenceClickBesideAListLineSelectsTheWholeList) {
    // Control makes a sentence click. Clicking at x = 2, level with "first" and left of the text,
    // selects the whole list from its first marker through its last: [m_listStart, m_listStart +
    // 15).
    const QPoint first = pointOver(int32_t(m_listStart) + 2);
    click(QPoint(2, first.y()), Qt::ControlModifier);
    EXPECT_EQ(selection(), std::make_pair(int32_t(m_listStart), int32_t(m_listStart) + 15));
}

TEST_F(MouseClickTest, ADragOverAListButItsFirstMarkerTakesTheWholeList) {
    const int32_t list = int32_t(m_listStart);
    // The press lands on "first", past the list's first marker, and the release lands on "after"
    // at +15. The selection still starts at the marker at m_listStart.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pointOver(list + 1));
    const QPoint after = pointOver(list + 15);
    QTest::mouseMove(m_view, after + QPoint(0, 1));
    QTest::mouseMove(m_view, after);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, after);
    EXPECT_EQ(selection(), std::make_pair(list, list + 15));
}

TEST_F(MouseClickTest, InFieldModeADragBelowTheTextLeavesTheFinalParagraphMarkOut) {
    // fieldMode is set directly on the document before the press. The drag ends below the last
    // line, and the selection's limit stops one short of userLength.
    doc()->fieldMode = 1;
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pointOver(kPlain));
    const QPoint below(40, m_view->height() - 5);
    QTest::mouseMove(m_view, below - QPoint(0, 1));
    QTest::mouseMove(m_view, below);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(selection(), std::make_pair(kPlain, doc()->userLength - 1));
}

} // namespace
