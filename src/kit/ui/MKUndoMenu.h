// Validation of the Edit menu's Undo and Redo items from the process's undo
// history, for the responders that answer those actions: open popovers close
// first, then the item takes the manager's title and enabled state.
#pragma once

class MKUndoManager;
class QAction;
class QString;

// Closes open popovers, retitles `item` for `action` (MKUndoManager::kUndoAction
// for the Undo item, any other action for Redo) and answers whether it is enabled.
bool validateMenuItem(const MKUndoManager& manager, const QString& action, QAction* item);
