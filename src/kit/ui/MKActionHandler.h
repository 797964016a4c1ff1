// The commands every program of the maker shares: the about box, cycling
// through the windows, the update and news checks, mail to support, the
// problem report copied or mailed, and the maker's web site and donation
// page. The program's delegate routes these action names here.
#pragma once

#include "Responder.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class MKActionHandler : public QObject, public Responder {
public:
    static MKActionHandler& sharedInstance();
    MKActionHandler();

    // "showAbout:", "nextWindow:", "previousWindow:", "checkUpdates:", "checkNewsUpdates:",
    // "contactTesslyWren:", "copyLogs:", "emailLogs:", "visitWebsite:", "donations:".
    static const QStringList& actionNames();

    // Closes every open popover first; then the web site is always enabled,
    // the other commands only while no modal window is up, anything else never.
    bool validateAction(const QString& action, QAction* item) override;

    // The description in the about box; "A TesslyWren app." until the program sets one.
    void setAboutString(const QString& text) { m_aboutString = text; }
    // Asked before the window cycle brings a window forward; none lets every window come.
    void setShouldBringWindowForward(std::function<bool(QWidget*)> test) {
        m_shouldBringWindowForward = std::move(test);
    }

    // The keys of the window cycle, one for each way: a key press that
    // matches two shortcuts of a window does nothing. From the keyboard
    // Ctrl+Shift+` matches Ctrl+Shift+` and Ctrl+~ alike, so neither way
    // carries more than one. On X11 the key above Tab with Ctrl, or Ctrl and
    // Shift, is taken for them whatever the keyboard's layout types with it,
    // as desktops take it.
    static QKeySequence nextWindowKeys();
    static QKeySequence previousWindowKeys();

    // Brings forward the back-most window that takes part in the cycle,
    // passing over tool windows, dialogs and windows kept out of the Windows menu.
    void nextWindow();
    // The cycle the other way: the window behind the front one comes
    // forward and the front one goes to the back.
    void previousWindow();
    // Mail to support: a problem report when `sender` has the property
    // "isTWProblem" set, else a question; "Contact failed." when no mail
    // program takes it.
    void contactTesslyWren(QObject* sender);
    // The maker's web site and its donation page, in the desktop's browser;
    // "Visit Website failed." or "Donate failed." when none opens it, which
    // say where to go.
    void visitWebsite();
    void donate();

    // The visible top-level windows, front to back, as they were last activated.
    QList<QWidget*> windowsFrontToBack() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // When the active dialog or window `closed` goes, its owner window (or,
    // without one, the window active before it) takes the keyboard.
    void giveKeyboardBack(QWidget* closed);
    // The visible window activated last before `closed`; null when none.
    QWidget* previouslyActive(const QWidget* closed) const;

    QString m_aboutString;
    std::function<bool(QWidget*)> m_shouldBringWindowForward;
    QList<QPointer<QWidget>> m_activationOrder; // front first
};

// Marks `window` as kept out of the Windows menu, so the window cycle passes
// it over; marked as not excluded, the cycle reaches it even when it is a
// dialog or a panel, which unmarked ones are passed over as.
void SetExcludedFromWindowsMenu(QWidget* window, bool excluded);
bool IsExcludedFromWindowsMenu(const QWidget* window);
