/*
 * Checks how the kind and colour of the selection highlight follow from the document being active,
 * its hide-inactive setting, the pane's always-highlight flag and keyboard focus on the pane's
 * view, and that the line highlight fills its rectangle at each zoom. The first test gives the
 * current pane a real, shown, focused widget so that the focused case can be reached. It then
 * steps through a table of flag settings and checks both ShouldHighlightSelection and
 * TextSelectionKolor. The second test paints into a Canvas and probes pixels at the span's corners
 * and just past it.
 */
#include "draw/SelectionHighlight.h"

#include "Canvas.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(SelectionHighlightTest, HighlightByDocumentPaneAndFocus) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    Pane* current = CurrentPane(doc.get());
    ASSERT_TRUE(current);
    Pane other{};
    QWidget view;
    view.setFocusPolicy(Qt::StrongFocus);
    view.resize(50, 50);
    // The pane's view is a local widget, so it is set back to null before the test ends.
    current->view = &view;
    view.show();
    view.activateWindow();
    view.setFocus();
    // Focus only counts once the window is active, so the test waits for that before checking
    // hasFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.hasFocus());
    // The focused case expects the palette's active Highlight colour as a Kolor, while every other
    // highlighted case expects the fixed 0x64C0C0C0.
    const Kolor systemHighlight =
        KolorFromColorCore(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    const struct {
        const char* name;
        bool active;
        bool hide;
        bool always;
        Pane* pane;
        SelectionHighlight highlight;
        Kolor kolor;
    } cases[] = {
        {"inactive document", false, false, false, current, kHighlightInactive, 0x64C0C0C0},
        {"inactive document that hides", false, true, false, current, kHighlightNone, kNoKolor},
        {"hiding, but always highlighted", false, true, true, current, kHighlightInactive,
         0x64C0C0C0},
        {"active, not always", true, false, false, current, kHighlightInactive, 0x64C0C0C0},
        {"active, another pane", true, false, true, &other, kHighlightInactive, 0x64C0C0C0},
        {"active, focused, always", true, false, true, current, kHighlightActive, systemHighlight},
    };
    // Every case sets all three flags it depends on, so no value is carried over from the previous
    // case for the pane it checks.
    for (const auto& c : cases) {
        doc->active = c.active;
        doc->hideInactiveSelection = c.hide;
        c.pane->highlightAlways = c.always;
        EXPECT_EQ(ShouldHighlightSelection(doc.get(), c.pane), c.highlight) << c.name;
        EXPECT_EQ(TextSelectionKolor(doc.get(), c.pane), c.kolor) << c.name;
    }
    // With focus gone, the current pane drops to the inactive highlight even though the last case
    // left it active and always highlighted.
    view.clearFocus();
    EXPECT_EQ(ShouldHighlightSelection(doc.get(), current), kHighlightInactive);
    current->view = nullptr;
}

TEST(SelectionHighlightTest, LineHighlightFillsItsSpan) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    // Zoom scales device pixels: at 1.5 the span 10,4 to 30,16 covers pixels 15,6 through 44,23,
    // and pixel 45,12 just to its right must stay white.
    for (const double zoom : {1.0, 1.5}) {
        Canvas canvas(60, 30, zoom);
        DrawLineHighlight(*canvas.painter, doc.get(), CurrentPane(doc.get()),
                          QRectF(10, 4, 20, 12));
        const QImage& image = canvas.done();
        EXPECT_TRUE(IsColor(image, static_cast<int>(10 * zoom), static_cast<int>(4 * zoom),
                            qRgb(192, 192, 192)))
            << zoom;
        EXPECT_TRUE(IsColor(image, static_cast<int>(30 * zoom) - 1, static_cast<int>(16 * zoom) - 1,
                            qRgb(192, 192, 192)))
            << zoom;
        EXPECT_TRUE(IsWhite(image, static_cast<int>(30 * zoom), static_cast<int>(8 * zoom)))
            << zoom;
    }
    // With hideInactiveSelection set, the same span paints nothing, so a pixel inside it stays
    // white.
    doc->hideInactiveSelection = 1;
    Canvas canvas(60, 30, 1.0);
    DrawLineHighlight(*canvas.painter, doc.get(), CurrentPane(doc.get()), QRectF(10, 4, 20, 12));
    EXPECT_TRUE(IsWhite(canvas.done(), 15, 8));
}
