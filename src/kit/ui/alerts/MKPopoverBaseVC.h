// Base of the controllers that show a popover (a popup window). Every
// controller counts as registered from its making until its popover begins
// to close; closePopovers() closes every registered one, so that no popover
// stays open over a menu command or a key.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

// Told when the popover of the controller it depends on is about to close.
class MKPopoverDependent {
public:
    virtual ~MKPopoverDependent() = default;
    virtual void popoverWillClose() = 0;
};

// Posted with no object to make every registered controller close its popover.
inline constexpr const char* kClosePopoversNotification = "mk.86popovers";

class MKPopoverBaseVC : public QObject {
public:
    explicit MKPopoverBaseVC(QObject* parent = nullptr);
    ~MKPopoverBaseVC() override;

    // The popup window showing the controller's view; not owned.
    QWidget* popover() const { return m_popover; }
    void setPopover(QWidget* popover);
    // Not owned; told before the popover closes.
    MKPopoverDependent* dependent() const { return m_dependent; }
    void setDependent(MKPopoverDependent* dependent) { m_dependent = dependent; }

    // The popover began to close (it hid). The first call for a popover
    // tells the dependent, detaches the controller and unregisters it;
    // later calls find no popover and change nothing but the last close.
    void popoverWillClose();
    void closePopover();

    static bool arePopoversRegistered() { return popoverCount() != 0; }
    static uint64_t popoverCount();
    // Posts kClosePopoversNotification when any controller is registered.
    static void closePopovers();
    // The popover that began to close during this turn of the event loop, or
    // null, so that a click that just closed a popover is not taken for one
    // that should open it.
    static const QObject* lastCloseEvent();
    static void forgetLastCloseEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void detachPopover();

    QPointer<QWidget> m_popover;
    MKPopoverDependent* m_dependent = nullptr;
};

// Puts the count and the last close back to their start-up values.
void ResetPopovers();
