// What a document view asks of its owner. The owner answers every required
// member; an optional one is answered only when respondsTo says so, and the
// view sends it only then. Of all of it the view itself sends `plain`,
// `selectAll`, `useStandardKeys`, `mayRespond`, `setBlockBlink` and
// `setStatusMessage`; the rest serves editing, context menus and spelling.
#pragma once

#include <QString>

#include <cstdint>

class MKUndoManager;
class QMenu;
class QObject;
class QWidget;

class KVViewService {
public:
    // The members a service may leave unanswered.
    enum class Optional { DragZoomForView, FrameContextMenu, SetBlockBlink, SetStatusMessage };

    virtual ~KVViewService() = default;

    virtual QMenu* pageContextMenu() = 0;
    virtual QMenu* paragraphContextMenu() = 0;
    virtual QMenu* pictureContextMenu() = 0;
    virtual QMenu* textContextMenu() = 0;
    virtual uint32_t newUndoID() = 0;
    virtual MKUndoManager* undoManager() = 0;
    virtual void clearGoodWordMarks(const QString& word) = 0;
    virtual void clearSpellingError() = 0;
    virtual void correctWord(const QString& word) = 0;
    virtual void rememberWord(const QString& word) = 0;
    virtual bool spellingErrorAt(int32_t cp) = 0;
    // Ctrl+Space in the view.
    virtual void plain(QObject* sender) = 0;
    // The view's Select All.
    virtual void selectAll(QObject* sender) = 0;
    virtual bool dragAndDrop() = 0;
    // Asked for every key the view maps: whether the desktop's standard
    // bindings apply rather than the engine's own.
    virtual bool useStandardKeys() = 0;
    virtual double verticalRulerWidth() = 0;
    // Asked on every click; a click the service refuses is ignored.
    virtual bool mayRespond() = 0;

    virtual bool respondsTo(Optional) const { return false; }
    virtual double dragZoomForView(QWidget*) { return 1.0; }
    virtual QMenu* frameContextMenu() { return nullptr; }
    // YES while the mouse makes a selection or a menu of the view is open.
    virtual void setBlockBlink(bool) {}
    virtual void setStatusMessage(const QString&, bool /*timeOut*/, bool /*priority*/) {}
};
