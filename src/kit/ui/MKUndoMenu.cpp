/*
 * Closes any popover, then lets the undo manager fill in the item's title and say whether it is
 * enabled.
 */
#include "MKUndoMenu.h"

#include "alerts/MKPopoverBaseVC.h"
#include "MKUndoManager.h"

#include <QAction>

bool validateMenuItem(const MKUndoManager& manager, const QString& action, QAction* item) {
    MKPopoverBaseVC::closePopovers();
    QString title;
    const bool enabled =
        manager.validateState(action == QLatin1String(MKUndoManager::kUndoAction), &title);
    item->setText(title);
    return enabled;
}
