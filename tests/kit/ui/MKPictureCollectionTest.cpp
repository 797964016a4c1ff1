/*
 * Drives MKPictureCollection through GoogleTest and QTest to check grid geometry, mouse and
 * keyboard selection, drops and paste, dragging a picture out, and painting. Most tests build a
 * Grid, which puts the collection in a borderless scroll area sized for a chosen column count and
 * shows it before reloadData. A CollectionTestDelegate supplies the picture count and the
 * multiple, mutableCollection and emptyLastCell flags, and counts selectionChanges, doubleClicks
 * and added batches for the tests to assert on. Each fixture sets the delegate's flags before the
 * Grid is built, so the collection sees them on its first reload.
 */
#include "pictures/MKPictureCollection.h"
#include "Responder.h"
#include "CollectionTabsTestWindow.h"
#include "MKTextHelpers.h"
#include "TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Indexes = std::set<uint64_t>;

// Rounds the picture's frame centre to whole points, because QTest mouse events need an integer
// QPoint.
QPoint centreOf(const MKPictureCollection& collection, uint64_t index) {
    return collection.rectForPicture(index).center().toPoint();
}

// A collection in a scroll area whose viewport gives it `columns` columns
// of 120-point pictures.
struct Grid {
    // Builds the collection as the scroll area's widget; the area owns it, so the raw collection
    // pointer stays valid as long as the Grid lives.
    explicit Grid(CollectionTestDelegate& delegate, int columns = 4, int viewportHeight = 400)
        : collection(new MKPictureCollection(&delegate)) {
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setFrameShape(QFrame::NoFrame);
        area.setWidget(collection);
        // The area is widened by the scroll bar extent plus 2 points on top of the 130-point
        // column pitch. That is the amount usableWidth takes off, as the column-count test shows,
        // so `columns` columns fit exactly even with both bars turned off.
        const int extent = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        area.resize(columns * 130 + 2 + extent, viewportHeight);
        // The viewport takes its size when the area is shown.
        area.show();
        // Reloading after show lays the grid out against the viewport's real width; reloading
        // before show would use a width the area has not yet settled.
        collection->reloadData();
    }
    // Declared before `collection` so it is built first; the collection is then reparented into it
    // and destroyed with it.
    QScrollArea area;
    MKPictureCollection* collection;
};

// Encodes a 20 × 10 picture of one colour as PNG in memory. Drop and paste tests check for that
// size to tell whether the image they dropped was the one that got added.
QByteArray pngBytes(const QColor& colour) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ColouredPicture(colour, QSize(20, 10)).bitmap().save(&buffer, "PNG");
    return bytes;
}

// Checks the default layout: a 5-point margin, so picture 0 starts at (5, 5), and a 10-point gap,
// so picture 1 starts at 5 + width + 10. Setting imageSize to 60 shrinks cells to 60 high and lets
// seven columns fit in the same four-column width.
TEST(PictureCollectionGeometry, CellsAre120HighWithoutAnAnswerAndFiveInFromTheEdges) {
    CollectionTestDelegate delegate(3);
    Grid grid(delegate);
    EXPECT_EQ(grid.collection->gridSize().cell.height(), 120);
    EXPECT_EQ(grid.collection->rectForPicture(0),
              QRectF(5, 5, grid.collection->gridSize().cell.width(), 120));
    EXPECT_EQ(grid.collection->rectForPicture(1).x(),
              grid.collection->gridSize().cell.width() + 15);
    delegate.imageSize = 60;
    grid.collection->reloadData();
    EXPECT_EQ(grid.collection->gridSize().columns, 7);
    EXPECT_EQ(grid.collection->gridSize().cell.height(), 60);
}

// Cases trace columns as the usable width divided by 130, rounded down but never below one: 129
// and 130 give 1, 259 gives 1, 260 gives 2, 530 gives 4, and 50 is raised from 0 to 1. The
// collection's own width is pinned to the usable width in every case.
TEST(PictureCollectionGeometry, ColumnsFollowTheUsableWidthWithOneAtLeast) {
    struct Case {
        int usable;
        double columns;
    };
    for (const Case& test :
         {Case{50, 1}, Case{129, 1}, Case{130, 1}, Case{259, 1}, Case{260, 2}, Case{530, 4}}) {
        CollectionTestDelegate delegate(5);
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        auto* collection = new MKPictureCollection(&delegate);
        area.setWidget(collection);
        // Only the 2 points and the scroll bar extent are added, so usableWidth must come back as
        // exactly `test.usable`.
        area.resize(test.usable + 2 + area.style()->pixelMetric(QStyle::PM_ScrollBarExtent), 300);
        area.show();
        collection->reloadData();
        EXPECT_EQ(collection->usableWidth(), test.usable);
        EXPECT_EQ(collection->gridSize().columns, test.columns) << test.usable;
        EXPECT_EQ(collection->width(), test.usable);
    }
}

// With four columns the empty last cell counts as one extra cell: 12 pictures make 13 cells and so
// 4 rows, while 11 make 12 cells and stay at 3. With no pictures, the empty cell still gives one
// row, and without it there are none.
TEST(PictureCollectionGeometry, AnEmptyLastCellAddsARowWhenTheLastIsFull) {
    struct Case {
        uint64_t pictures;
        bool emptyLastCell;
        double rows;
        Indexes selected;
    };
    // The expected selection is picture 0 in every case except the two with no pictures and the
    // three-picture case that has the empty cell, where it is empty.
    const Case cases[] = {
        {12, true, 4, {0}}, {11, true, 3, {0}},  {0, true, 1, {}},   {3, true, 1, {}},
        {4, true, 2, {0}},  {12, false, 3, {0}}, {3, false, 1, {0}}, {0, false, 0, {}},
    };
    for (const Case& test : cases) {
        CollectionTestDelegate delegate(test.pictures);
        delegate.mutableCollection = true;
        delegate.emptyLastCell = test.emptyLastCell;
        Grid grid(delegate);
        ASSERT_EQ(grid.collection->gridSize().columns, 4);
        EXPECT_EQ(grid.collection->gridSize().rows, test.rows) << test.pictures;
        EXPECT_EQ(grid.collection->selectedIndexes(), test.selected) << test.pictures;
        // Height is rows × 130 + 1 but never less than the 400-point viewport: 4 rows give 521,
        // while 3 rows give 391, which is raised to 400.
        EXPECT_EQ(grid.collection->height(), std::max<int>(400, int(130 * test.rows + 1)));
    }
}

// Four pictures fill one row of four, so a second row would appear only if the empty cell were
// counted; without mutableCollection it is not.
TEST(PictureCollectionGeometry, TheEmptyLastCellIsAskedOnlyOfAMutableCollection) {
    CollectionTestDelegate delegate(4);
    delegate.emptyLastCell = true;
    Grid grid(delegate);
    EXPECT_EQ(grid.collection->gridSize().rows, 1);
}

// A collection with no scroll area lays out against its own 400-point width, which gives three
// columns, so six pictures make two rows and a height of 2 × 130 + 1 = 261.
TEST(PictureCollectionGeometry, OutsideAScrollAreaTheViewsOwnWidthCounts) {
    CollectionTestDelegate delegate(6);
    MKPictureCollection collection(&delegate);
    collection.resize(400, 100);
    collection.reloadData();
    EXPECT_EQ(collection.usableWidth(), 400);
    EXPECT_EQ(collection.gridSize().columns, 3);
    EXPECT_EQ(collection.height(), 261);
    // With no viewport, the focus ring covers the whole view.
    EXPECT_EQ(collection.focusRingRect(), QRectF(collection.rect()));
    collection.selectIndex(5);
    // PageDown has no scroll bar to move here; the test then checks that the view still paints at
    // its own size.
    QTest::keyClick(&collection, Qt::Key_PageDown);
    EXPECT_EQ(collection.grab().size(), collection.size());
}

// Indexes come from the 130-point row pitch and the cell-plus-10 column pitch; margins count as
// part of the neighbouring cell.
TEST(PictureCollectionGeometry, PointsMapToPicturesAndOutsideToNone) {
    CollectionTestDelegate delegate(6);
    Grid grid(delegate);
    // The horizontal distance from one picture's left edge to the next.
    const double pitch = grid.collection->gridSize().cell.width() + 10;
    struct Case {
        QPointF point;
        int64_t index;
    };
    // (1, 1) lies in the margin yet maps to 0, and y = 131 is row 1, giving 4 and 5. (2·pitch+1,
    // 131) would be picture 6 of only six, so it maps to −1. Negative coordinates and y = 261 (row
    // 2) map to −1, while x = 5000 is clamped to the last column and gives 3.
    for (const Case& test :
         {Case{{1, 1}, 0}, Case{{pitch + 1, 1}, 1}, Case{{1, 131}, 4}, Case{{pitch + 1, 131}, 5},
          Case{{2 * pitch + 1, 131}, -1}, Case{{-1, 5}, -1}, Case{{5, -1}, -1}, Case{{5000, 5}, 3},
          Case{{1, 261}, -1}}) {
        EXPECT_EQ(grid.collection->indexForPoint(test.point), test.index)
            << test.point.x() << "," << test.point.y();
    }
}

// Twelve pictures in four columns make three rows that end at y = 390, inside the 400-point
// viewport, so y = 395 lies below every picture.
class PictureCollectionMouse : public ::testing::Test {
protected:
    void SetUp() override {
        delegate.setCount(12);
        delegate.multiple = true;
    }
    void click(uint64_t index, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid->collection, Qt::LeftButton, modifiers,
                          centreOf(*grid->collection, index));
    }
    // The grid is built only on demand, so a test can change the delegate (for example, turn off
    // `multiple`) before the collection first reads it.
    void make() { grid = std::make_unique<Grid>(delegate); }
    void select(const Indexes& indexes) { grid->collection->selectIndexes(indexes); }

    CollectionTestDelegate delegate;
    std::unique_ptr<Grid> grid;
};

// A click on empty space keeps the selection as it was but clears the anchor to −1, and it still
// counts as one selection change.
TEST_F(PictureCollectionMouse, AClickBelowThePicturesOnlyDropsTheAnchorAndStillTellsTheDelegate) {
    make();
    select({2});
    // Below the last row, so no picture is hit.
    QTest::mouseClick(grid->collection, Qt::LeftButton, {}, QPoint(10, 395));
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{2});
    EXPECT_EQ(grid->collection->anchor(), -1);
    EXPECT_EQ(delegate.selectionChanges, 1);
}

// Control-clicking the only selected picture leaves it selected, since the selection is never
// emptied this way, while control-clicking another picture adds it or removes it.
TEST_F(PictureCollectionMouse, ControlClickTogglesButKeepsTheOnlyPicture) {
    make();
    select({3});
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{3});
    click(5, Qt::ControlModifier);
    EXPECT_EQ(grid->collection->selectedIndexes(), (Indexes{3, 5}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{5});
    // Three changes in total over the three control-clicks and the setup selection, including the
    // click that left the selection unchanged.
    EXPECT_EQ(delegate.selectionChanges, 3);
}

TEST_F(PictureCollectionMouse, ControlClickInSingleSelectionReplacesTheSelection) {
    delegate.multiple = false;
    make();
    select({3});
    click(5, Qt::ControlModifier);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{5});
}

// From the run 3–6, a shift-click inside it changes nothing, one after it extends the end (to 9),
// and one before it extends the start (to 1); the run never shrinks.
TEST_F(PictureCollectionMouse, ShiftClickGrowsTheRunTowardsTheClick) {
    struct Case {
        uint64_t clicked;
        Indexes expected;
    };
    for (const Case& test :
         {Case{4, {3, 4, 5, 6}}, Case{9, {3, 4, 5, 6, 7, 8, 9}}, Case{1, {1, 2, 3, 4, 5, 6}}}) {
        make();
        select({3, 4, 5, 6});
        click(test.clicked, Qt::ShiftModifier);
        EXPECT_EQ(grid->collection->selectedIndexes(), test.expected) << test.clicked;
    }
}

// The press leaves all three selected so a drag could take the group; only the release narrows the
// selection to the clicked picture, and that counts as one change.
TEST_F(PictureCollectionMouse, APlainClickInAMultipleSelectionLeavesThatPictureAlone) {
    make();
    select({3, 4, 5});
    QTest::mousePress(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 4));
    EXPECT_EQ(grid->collection->selectedIndexes(), (Indexes{3, 4, 5}));
    QTest::mouseRelease(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 4));
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{4});
    EXPECT_EQ(delegate.selectionChanges, 1);
}

// The selection always runs from the pressed picture to the one under the pointer, in either
// direction, so moving back to 1 drops 3 to 6.
TEST_F(PictureCollectionMouse, DraggingSelectsFromTheClickedPictureToThePointer) {
    make();
    QTest::mousePress(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 2));
    QTest::mouseMove(grid->collection, centreOf(*grid->collection, 6));
    EXPECT_EQ(grid->collection->selectedIndexes(), (Indexes{2, 3, 4, 5, 6}));
    QTest::mouseMove(grid->collection, centreOf(*grid->collection, 1));
    EXPECT_EQ(grid->collection->selectedIndexes(), (Indexes{1, 2}));
    // Moving below the pictures counts as reaching the last one, so releasing there selects 2
    // through 11.
    QTest::mouseMove(grid->collection, QPoint(10, 395));
    QTest::mouseRelease(grid->collection, Qt::LeftButton, {}, QPoint(10, 395));
    Indexes toLast;
    for (uint64_t index = 2; index < 12; ++index)
        toLast.insert(index);
    EXPECT_EQ(grid->collection->selectedIndexes(), toLast);
}

// Without multiple selection, a drag carries the single selection along to the picture under the
// pointer.
TEST_F(PictureCollectionMouse, DraggingInSingleSelectionFollowsThePointer) {
    delegate.multiple = false;
    make();
    QTest::mousePress(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 2));
    QTest::mouseMove(grid->collection, centreOf(*grid->collection, 6));
    QTest::mouseRelease(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 6));
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{6});
}

// The extra press and release around mouseDClick follow the event order a window produces; exactly
// one double click must reach the delegate, and the picture stays the only one selected.
TEST_F(PictureCollectionMouse, ADoubleClickOnAPictureTellsTheDelegate) {
    make();
    // As a window delivers it: a click, then a press that is also a double click.
    const QPoint point = centreOf(*grid->collection, 7);
    QTest::mouseClick(grid->collection, Qt::LeftButton, {}, point);
    QTest::mousePress(grid->collection, Qt::LeftButton, {}, point);
    QTest::mouseDClick(grid->collection, Qt::LeftButton, {}, point);
    QTest::mouseRelease(grid->collection, Qt::LeftButton, {}, point);
    EXPECT_EQ(delegate.doubleClicks, 1);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{7});
}

// Ten pictures in four columns: rows hold 0–3, 4–7 and 8–9, which sets where Up and Down land.
class PictureCollectionKeys : public ::testing::Test {
protected:
    // A fresh grid with multiple selection holding `before`.
    void start(const Indexes& before) {
        delegate.multiple = true;
        delegate.selectionChanges = 0;
        grid = std::make_unique<Grid>(delegate);
        grid->collection->selectIndexes(before);
        // An empty set selects picture 0; toggling it empties the selection.
        if (before.empty())
            grid->collection->extendSelectionFrom(0, 1);
        ASSERT_EQ(grid->collection->selectedIndexes(), before);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(grid->collection, key, modifiers);
    }
    // Brace initialisation picks the counting constructor, so each test starts with ten pictures.
    CollectionTestDelegate delegate{10};
    std::unique_ptr<Grid> grid;
};

// Each case starts from a fresh grid, so `selectionChanges` counts only the one key press.
TEST_F(PictureCollectionKeys, PlainMovementsSelectOnePictureAndTellTheDelegate) {
    struct Case {
        Indexes before;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Indexes after;
        int told;
    };
    // With nothing selected, Left and Up go to the first picture and Right and Down go to the
    // last. Up from 2 has no row above and goes to 0, while Down from 5 lands on 9, directly below
    // it. A move blocked at an edge changes nothing and is not reported, but a multiple selection
    // pressed against an edge still narrows to one picture and is reported.
    const Case cases[] = {
        {{}, Qt::Key_Left, {}, {0}, 1},
        {{}, Qt::Key_Right, {}, {9}, 1},
        {{}, Qt::Key_Up, {}, {0}, 1},
        {{}, Qt::Key_Down, {}, {9}, 1},
        {{5}, Qt::Key_Left, {}, {4}, 1},
        {{5}, Qt::Key_Right, {}, {6}, 1},
        {{5}, Qt::Key_Up, {}, {1}, 1},
        {{2}, Qt::Key_Up, {}, {0}, 1},
        {{5}, Qt::Key_Down, {}, {9}, 1},
        {{1}, Qt::Key_Down, {}, {5}, 1},
        {{0}, Qt::Key_Left, {}, {0}, 0},
        {{9}, Qt::Key_Right, {}, {9}, 0},
        {{0, 1}, Qt::Key_Left, {}, {0}, 1},
        {{8, 9}, Qt::Key_Right, {}, {9}, 1},
        {{9}, Qt::Key_Down, {}, {9}, 0},
        {{0}, Qt::Key_Up, {}, {0}, 0},
        {{5}, Qt::Key_Home, {}, {0}, 1},
        {{5}, Qt::Key_End, {}, {9}, 1},
        {{0}, Qt::Key_Home, Qt::ControlModifier, {0}, 0},
        {{9}, Qt::Key_End, Qt::ControlModifier, {9}, 0},
    };
    for (const Case& test : cases) {
        start(test.before);
        key(test.key, test.modifiers);
        EXPECT_EQ(grid->collection->selectedIndexes(), test.after) << int(test.key);
        EXPECT_EQ(delegate.selectionChanges, test.told) << int(test.key);
    }
}

// Extending with Shift never notifies the delegate, unlike a plain move.
TEST_F(PictureCollectionKeys, ShiftMovementsGrowTheSelectionWithoutTellingTheDelegate) {
    struct Case {
        Indexes before;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Indexes after;
    };
    // From 5, Shift-Down adds the rest of the way to 9, the picture below, and Shift-Up adds back
    // to 1, the picture above. From 3–4, Shift-Home extends down to 0 and keeps 4.
    const Case cases[] = {
        {{}, Qt::Key_Right, Qt::ShiftModifier, {0}},
        {{}, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{5}, Qt::Key_Right, Qt::ShiftModifier, {5, 6}},
        {{5}, Qt::Key_Left, Qt::ShiftModifier, {4, 5}},
        {{5}, Qt::Key_Down, Qt::ShiftModifier, {5, 6, 7, 8, 9}},
        {{5}, Qt::Key_Up, Qt::ShiftModifier, {1, 2, 3, 4, 5}},
        {{5}, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, {0, 1, 2, 3, 4, 5}},
        // Shift alone with Home and End extends as well.
        {{}, Qt::Key_End, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{5}, Qt::Key_End, Qt::ShiftModifier, {5, 6, 7, 8, 9}},
        {{5}, Qt::Key_Home, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5}},
        {{3, 4}, Qt::Key_Home, Qt::ShiftModifier, {0, 1, 2, 3, 4}},
    };
    for (const Case& test : cases) {
        start(test.before);
        key(test.key, test.modifiers);
        EXPECT_EQ(grid->collection->selectedIndexes(), test.after) << int(test.key);
        EXPECT_EQ(delegate.selectionChanges, 0);
    }
}

// The grid is built directly, without start, so `multiple` is never set to true, and Shift-Right
// simply moves the single selection.
TEST_F(PictureCollectionKeys, ShiftMovementsInSingleSelectionMoveInstead) {
    grid = std::make_unique<Grid>(delegate);
    grid->collection->selectIndex(5);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{6});
}

// Stands in as the collection's parent widget to record which keys the collection passes upward.
class KeyRecorder : public QWidget {
public:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    std::vector<int> keys;
};

// Return, Escape and keypad Enter are not consumed by the collection and propagate to the parent,
// while an arrow key is handled and stops there.
TEST_F(PictureCollectionKeys, ReturnEscapeAndEnterReachTheParent) {
    KeyRecorder parent;
    auto* collection = new MKPictureCollection(&delegate, &parent);
    collection->resize(300, 300);
    collection->reloadData();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter})
        QTest::keyClick(collection, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}));
    QTest::keyClick(collection, Qt::Key_Right);
    EXPECT_EQ(parent.keys.size(), 3u);
}

// Forty pictures make ten 130-point rows; a 300-point viewport shows two whole rows, so a page
// moves by 260.
TEST_F(PictureCollectionKeys, ASelectionOutOfSightIsScrolledIntoViewAndPagesMoveTheView) {
    delegate.setCount(40);
    grid = std::make_unique<Grid>(delegate, 4, 300);
    QScrollBar* bar = grid->area.verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // Picture 30 is in row 7, well outside the first 300 points, so selecting it must scroll.
    grid->collection->selectIndex(30);
    EXPECT_TRUE(grid->collection->visibleRect().contains(grid->collection->rectForPicture(30)));
    // With two rows in sight the picture's frame lands at the top.
    EXPECT_EQ(bar->value(), int(grid->collection->rectForPicture(30).top() - 5));
    grid->collection->selectIndex(0);
    EXPECT_EQ(bar->value(), 0);
    // Paging scrolls by 260 each time (0, 260, 520, then back to 260) without touching the
    // selection.
    key(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 260);
    key(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 520);
    key(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 260);
    EXPECT_EQ(grid->collection->selectedIndexes(), Indexes{0});
}

// Three pictures in a mutable collection, so drops and paste are allowed.
class PictureCollectionDrops : public ::testing::Test {
protected:
    PictureCollectionDrops() {
        delegate.setCount(3);
        delegate.mutableCollection = true;
        grid = std::make_unique<Grid>(delegate);
    }
    // Builds a red PNG plus a "text" payload for each named type; the caller owns the result.
    static QMimeData* imageWith(std::initializer_list<const char*> textTypes) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), pngBytes(Qt::red));
        for (const char* type : textTypes)
            data->setData(QString::fromLatin1(type), "text");
        return data;
    }
    CollectionTestDelegate delegate;
    std::unique_ptr<Grid> grid;
};

// An image alone, or one beside UTF-16 plain text, bare plain text or HTML, is taken; UTF-8 plain
// text, plain text with HTML, or RTF beside it makes the drop refuse the image.
TEST_F(PictureCollectionDrops, TextBesideAnImageDecidesByItsScore) {
    struct Case {
        std::initializer_list<const char*> types;
        bool taken;
    };
    const Case cases[] = {
        {{}, true},
        {{"text/plain;charset=utf-16"}, true},
        {{"text/plain"}, true},
        {{"text/html"}, true},
        {{"text/plain;charset=utf-8"}, false},
        {{"text/plain", "text/html"}, false},
        {{"text/rtf"}, false},
    };
    // The added list is cleared each time because the delegate is shared across cases.
    for (const Case& test : cases) {
        delegate.added.clear();
        std::unique_ptr<QMimeData> data(imageWith(test.types));
        EXPECT_EQ(grid->collection->performDragOperation(*data), test.taken);
        ASSERT_EQ(delegate.added.size(), test.taken ? 1u : 0u);
        if (test.taken) {
            ASSERT_EQ(delegate.added[0].size(), 1u);
            EXPECT_EQ(delegate.added[0][0].image->bitmap().size(), QSize(20, 10));
            // An image dropped as data has no file path.
            EXPECT_TRUE(delegate.added[0][0].file.isEmpty());
        }
    }
}

// The FIFO, the folder, the undecodable file, the web URL and the oversized file are all skipped;
// the two readable PNGs are added as one batch in drop order.
TEST_F(PictureCollectionDrops, OnlyRegularReadableFilesAreTakenInOrder) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.png"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(WriteFileBytes(first, pngBytes(Qt::green)));
    ASSERT_TRUE(WriteFileBytes(second, pngBytes(Qt::blue)));
    ASSERT_TRUE(WriteFileBytes(garbage, "not a picture"));
    // A named pipe passes a name check but is not a regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    // A readable picture padded past the size cap: a sparse file, so cheap.
    ASSERT_TRUE(WriteFileBytes(huge, pngBytes(Qt::yellow)));
    QFile hugeFile(huge);
    // Growing the file by resize leaves the PNG readable but one byte over kMaxDroppedFileBytes.
    ASSERT_TRUE(hugeFile.resize(MKPictureCollection::kMaxDroppedFileBytes + 1));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(first),
                  QUrl::fromLocalFile(folder), QUrl::fromLocalFile(garbage),
                  QUrl(QStringLiteral("https://example.invalid/x.png")), QUrl::fromLocalFile(huge),
                  QUrl::fromLocalFile(second)});
    // One drop produces one batch, however many files it carries.
    EXPECT_TRUE(grid->collection->performDragOperation(data));
    ASSERT_EQ(delegate.added.size(), 1u);
    ASSERT_EQ(delegate.added[0].size(), 2u);
    EXPECT_EQ(delegate.added[0][0].file, first);
    EXPECT_EQ(delegate.added[0][1].file, second);

    // When every URL is rejected, the drop reports failure and no empty batch is added.
    QMimeData unreadable;
    unreadable.setUrls({QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(folder),
                        QUrl::fromLocalFile(garbage), QUrl::fromLocalFile(huge)});
    EXPECT_FALSE(grid->collection->performDragOperation(unreadable));
    EXPECT_EQ(delegate.added.size(), 1u);
}

// An application delegate that records the paths it is asked about and refuses them all.
class RefusingSupporter : public Responder, public MKClipSupporter {
public:
    bool canReadAnyFile(const QStringList& paths) override {
        asked = paths;
        return false;
    }
    QStringList asked;
};

// Even a readable PNG is refused when the application delegate's canReadAnyFile returns false; the
// delegate sees the dropped paths.
TEST_F(PictureCollectionDrops, TheApplicationDelegateMayRefuseDroppedFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(WriteFileBytes(path, pngBytes(Qt::green)));
    RefusingSupporter supporter;
    ActionRouter::setApplicationDelegate(&supporter);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const bool taken = grid->collection->performDragOperation(data);
    // Reset before the checks so no later test is left with a pointer to this local supporter.
    ActionRouter::setApplicationDelegate(nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(supporter.asked, QStringList{path});
    EXPECT_TRUE(delegate.added.empty());
}

// A collection that is not mutable turns off acceptDrops and also refuses a direct
// performDragOperation.
TEST_F(PictureCollectionDrops, AFixedCollectionTakesNothing) {
    CollectionTestDelegate fixed(3);
    Grid other(fixed);
    EXPECT_FALSE(other.collection->acceptDrops());
    std::unique_ptr<QMimeData> data(imageWith({}));
    EXPECT_FALSE(other.collection->performDragOperation(*data));
    EXPECT_TRUE(fixed.added.empty());
    EXPECT_TRUE(grid->collection->acceptDrops());
    // File URLs are among the accepted drag types, listed last.
    EXPECT_EQ(grid->collection->dragTypes().last(), QStringLiteral("text/uri-list"));
}

// Paste is enabled only when the collection is mutable and the clipboard holds an image; calling
// paste on the fixed collection adds nothing.
TEST_F(PictureCollectionDrops, PasteTakesTheClipboardsImageWhenMutable) {
    CollectionTestDelegate fixed(3);
    Grid other(fixed);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(imageWith({}));
    EXPECT_TRUE(grid->collection->validateAction(QStringLiteral("paste:"), nullptr));
    EXPECT_FALSE(other.collection->validateAction(QStringLiteral("paste:"), nullptr));
    grid->collection->performAction(QStringLiteral("paste:"), nullptr);
    other.collection->paste();
    ASSERT_EQ(delegate.added.size(), 1u);
    EXPECT_EQ(delegate.added[0][0].image->bitmap().size(), QSize(20, 10));
    EXPECT_TRUE(fixed.added.empty());
    // Plain text on the clipboard disables paste.
    QApplication::clipboard()->setText(QStringLiteral("words"));
    EXPECT_FALSE(grid->collection->validateAction(QStringLiteral("paste:"), nullptr));
    // Cleared so later tests start with an empty clipboard.
    QApplication::clipboard()->clear();
}

TEST_F(PictureCollectionDrops, ADragFromElsewhereTurnsTheBackgroundPaleYellow) {
    // With no pictures, the point (50, 50) shows only background.
    delegate.setCount(0);
    grid->collection->reloadData();
    QObject elsewhere;
    EXPECT_EQ(grid->collection->draggingEntered(&elsewhere), Qt::CopyAction);
    EXPECT_EQ(grid->collection->grab().toImage().pixelColor(50, 50), QColor(255, 255, 147));
    grid->collection->draggingExited();
    EXPECT_EQ(grid->collection->grab().toImage().pixelColor(50, 50), QColor(255, 255, 255));
}

// A file manager with Shift held offers only a move and deletes its file
// when the drop is answered with one: such a drag is refused and the file
// stays; one that may copy is taken as a copy.
TEST_F(PictureCollectionDrops, ADragOfferingOnlyAMoveIsRefusedSoTheFileStays) {
    // An offer without CopyAction is refused at enter, move and drop; an offer that includes copy
    // is accepted and answered with a copy.
    struct Case {
        const char* name;
        Qt::DropActions offered;
        bool taken;
    };
    const Case cases[] = {
        {"move only", Qt::MoveAction, false},
        {"move or link", Qt::MoveAction | Qt::LinkAction, false},
        {"copy or move", Qt::CopyAction | Qt::MoveAction, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.added.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(WriteFileBytes(path, pngBytes(Qt::green)));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = grid->collection->rect().center();
        // All three events carry Shift, as a file manager's move-only drag would.
        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(grid->collection, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(grid->collection, &move);
        EXPECT_EQ(move.isAccepted(), c.taken);
        QDropEvent dropped(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(grid->collection, &dropped);
        EXPECT_EQ(dropped.isAccepted(), c.taken);
        if (c.taken) {
            // Answering with copy is what keeps the source from deleting the file.
            EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        }
        // The source's side: an accepted move deletes the file.
        if (dropped.isAccepted() && dropped.dropAction() == Qt::MoveAction)
            QFile::remove(path);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(delegate.added.size(), c.taken ? 1u : 0u);
    }
}

// Records the drag instead of running a platform drag session, and offers
// the drag back to its own collection meanwhile.
class RecordingCollection : public MKPictureCollection {
public:
    using MKPictureCollection::MKPictureCollection;
    // Captures what the drag would carry, then offers the drag to this same collection while
    // dragSource is still set, and takes ownership of `data` by deleting it.
    void runDragSession(QMimeData* data, const QPixmap& image, const QPoint& hotSpot) override {
        types = data->formats();
        tiff = data->data(QStringLiteral("image/tiff"));
        pixmapSize = image.size();
        this->hotSpot = hotSpot;
        sourceDuringDrag = dragSource();
        ownDrop = draggingEntered(this);
        delete data;
    }
    QStringList types;
    QByteArray tiff;
    QSize pixmapSize;
    QPoint hotSpot;
    MKPictureCollection* sourceDuringDrag = nullptr;
    // Starts at CopyAction so the test can tell that the self-offer changed it.
    Qt::DropAction ownDrop = Qt::CopyAction;
};

// A press held on picture 1 starts a delayed drag-out; the drag carries TIFF and then PNG, and is
// refused when offered back to its own collection.
TEST_F(PictureCollectionDrops, HoldingAPictureStillDragsItOutAndItsOwnDropIsRefused) {
    QScrollArea area;
    auto* collection = new RecordingCollection(&delegate);
    area.setWidget(collection);
    // Sized for four columns at a usable width of 530.
    area.resize(530 + 2 + area.style()->pixelMetric(QStyle::PM_ScrollBarExtent), 400);
    area.show();
    collection->reloadData();
    const QPoint press = centreOf(*collection, 1);
    QTest::mousePress(collection, Qt::LeftButton, {}, press);
    EXPECT_TRUE(collection->isDragTimerPending());
    // Waits for the delay to fire runDragSession, which fills `types`; the 3000 is the wait limit
    // passed to the helper.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !collection->types.isEmpty(); }, 3000));
    EXPECT_EQ(collection->types,
              (QStringList{QStringLiteral("image/tiff"), QStringLiteral("image/png")}));
    // Standard TIFF data begins with a little-endian or big-endian byte-order mark.
    EXPECT_TRUE(collection->tiff.startsWith("II*") || collection->tiff.startsWith("MM"));
    EXPECT_EQ(collection->sourceDuringDrag, collection);
    EXPECT_EQ(collection->ownDrop, Qt::IgnoreAction);
    // Once the session returns, the drag state has been cleared again.
    EXPECT_FALSE(collection->isExternalDragging());
    EXPECT_EQ(MKPictureCollection::dragSource(), nullptr);
    // The picture is 160 × 120, centred in its cell, so the drag pixmap has that fitted size and
    // the hot spot is the press point's offset from the fitted rectangle's top-left.
    QRectF fitted(0, 0, 160, 120);
    CenterRectangle(fitted, collection->rectForPicture(1));
    EXPECT_EQ(collection->pixmapSize, fitted.size().toSize());
    EXPECT_EQ(collection->hotSpot, press - fitted.topLeft().toPoint());
    QTest::mouseRelease(collection, Qt::LeftButton, {}, press);
}

// Moving onto another picture before the delay elapses stops the pending drag and starts a drag
// selection instead.
TEST_F(PictureCollectionDrops, MovingBeforeTheDelayCancelsTheDragOut) {
    QTest::mousePress(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 1));
    EXPECT_TRUE(grid->collection->isDragTimerPending());
    QTest::mouseMove(grid->collection, centreOf(*grid->collection, 2));
    EXPECT_FALSE(grid->collection->isDragTimerPending());
    QTest::mouseRelease(grid->collection, Qt::LeftButton, {}, centreOf(*grid->collection, 2));
}

// A solid blue 16 × 16 badge is given to the delegate so its pixels can be found in the grab.
TEST(PictureCollectionDrawing, SelectedFramesBadgesAndPicturesAreDrawn) {
    CollectionTestDelegate delegate(3);
    QImage badge(16, 16, QImage::Format_ARGB32_Premultiplied);
    badge.fill(QColor(0, 0, 255));
    delegate.badge = MKImage(badge);
    Grid grid(delegate);
    grid.collection->selectIndexes({1});
    const QImage shot = grid.collection->grab().toImage();
    const QRectF first = grid.collection->rectForPicture(0);
    const QRectF second = grid.collection->rectForPicture(1);
    const QColor highlight = grid.collection->palette().color(QPalette::Highlight);
    // Three points outside the frame's top-left, the selected picture shows the highlight colour,
    // and the unselected one shows white.
    EXPECT_EQ(shot.pixelColor(second.topLeft().toPoint() - QPoint(3, 3)), highlight);
    EXPECT_EQ(shot.pixelColor(first.topLeft().toPoint() - QPoint(3, 3)), QColor(255, 255, 255));
    // The badge of an even picture sits in the cell's bottom-right corner.
    EXPECT_EQ(shot.pixelColor(first.bottomRight().toPoint() - QPoint(4, 4)), QColor(0, 0, 255));
    EXPECT_NE(shot.pixelColor(second.bottomRight().toPoint() - QPoint(4, 4)), QColor(0, 0, 255));
    // The picture is fitted and centred: 160 × 120 in a cell 120 high.
    EXPECT_EQ(shot.pixelColor(first.center().toPoint()),
              delegate.pictures[0].bitmap().pixelColor(80, 60));
}

} // namespace
