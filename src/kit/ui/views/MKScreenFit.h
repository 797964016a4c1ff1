// Keeps every window of the program inside the part of its screen that
// windows may use (QScreen::availableGeometry(), less the desktop's panels),
// frame and title bar included: a window that opens larger than that is made
// smaller, and one that opens partly off it is moved in.
#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// The frame `frame` moved, and made smaller where it must, to lie within
// `visible`; `margins` is how much larger the frame is than the window's
// contents, which keep at least `minimum`.
QRect FitFrameInside(const QRect& frame, const QMargins& margins, const QSize& minimum,
                     const QRect& visible);

class MKScreenFit : public QObject {
public:
    // Starts watching every window the program shows.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // Fits `window` now, with the frame the window manager gave it so far.
    static void fit(QWidget* window);
};
