// What a document view asks of its owner: whether a click may act, whether
// the desktop's standard keys apply, what Select All and Ctrl+Space do, and,
// when the owner answers them (respondsTo), holding the caret's blink and
// the status line. The view asks nothing else of it.
#pragma once

#include <QString>

class QObject;

class KVViewService {
public:
    // The members a service may leave unanswered.
    enum class Optional { SetBlockBlink, SetStatusMessage };

    virtual ~KVViewService() = default;

    // Ctrl+Space in the view.
    virtual void plain(QObject* sender) = 0;
    // The view's Select All.
    virtual void selectAll(QObject* sender) = 0;
    // Asked for every key the view maps: whether the desktop's standard
    // bindings apply rather than the engine's own.
    virtual bool useStandardKeys() = 0;
    // Asked on every click; a click the service refuses is ignored.
    virtual bool mayRespond() = 0;

    virtual bool respondsTo(Optional) const { return false; }
    // YES while the mouse makes a selection or a menu of the view is open.
    virtual void setBlockBlink(bool) {}
    virtual void setStatusMessage(const QString&, bool /*timeOut*/, bool /*priority*/) {}
};
