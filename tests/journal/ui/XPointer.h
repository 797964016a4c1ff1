// A person's mouse on the X server the tests run on: the pointer moved and
// its buttons pressed by the server itself through its XTEST extension, so
// the clicks reach whatever window is under the pointer, exactly as a
// hand's do. The requests go over a connection of its own, not Qt's.
#pragma once

#include <QPoint>

#include <cstdint>

class QWidget;
struct xcb_connection_t;

class XPointer {
public:
    enum Button : uint8_t { Left = 1, Middle = 2, Right = 3 };

    XPointer();
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // Whether the server answers and has the extension.
    bool isReady() const { return m_ready; }
    // Moves the pointer to `global` on the screen and clicks `button` there.
    bool click(QPoint global, Button button);
    // Clicks `button` at `local` in `widget`, where it is on the screen once
    // the window manager has placed its window: a window it has just shown
    // may still be moving, and Qt knows the place only when it has read the
    // window manager's news of it.
    bool click(const QWidget* widget, QPoint local, Button button);

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_ready = false;
};
