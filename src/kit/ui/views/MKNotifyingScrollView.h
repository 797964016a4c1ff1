// A scroll area that announces scrolling the user does with its scroll
// bars: "tesslywren.vscroll" or "tesslywren.hscroll", with the document
// widget as the object, after the view has scrolled. Wheel, keyboard and
// program scrolling announce nothing.
#pragma once

#include <QScrollArea>

class QScrollBar;

inline constexpr const char* kVerticalScrollNotification = "tesslywren.vscroll";
inline constexpr const char* kHorizontalScrollNotification = "tesslywren.hscroll";

class MKNotifyingScrollView : public QScrollArea {
public:
    explicit MKNotifyingScrollView(QWidget* parent = nullptr);

    // Follows the current scroll bars; call again after replacing one.
    void takeOverScrollers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scroll(int action);

    // The scroll bar the mouse button went down on, until it comes up.
    const QScrollBar* m_pressedScroller = nullptr;
};
