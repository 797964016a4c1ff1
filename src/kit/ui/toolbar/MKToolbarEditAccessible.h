// What a screen reader finds in the Customize Toolbar panel: a pane named
// "Customize Toolbar" whose children, in reading order, are the first
// instruction, the palette (its tools listed in its description), the
// second instruction, the default set, the "Show" label, the display-mode
// pop-up and Done. The palette and the default set take the keyboard in
// turn with the pop-up and Done, and each says so when it does; marking a
// tool of the toolbar with the arrows selects that tool for the reader.
#pragma once

class MKToolbarEditView;
class MKToolbarView;
class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// MKToolbarEditView, null for anything else.
QAccessibleInterface* MKToolbarEditAccessibleFactory(const QString& key, QObject* object);

// Tells a reader that the panel's palette or default set has the keyboard.
void AnnouncePanelFocus(MKToolbarEditView* panel);
// Tells a reader which tool of the toolbar the arrows marked.
void AnnounceMarkedTool(MKToolbarView* toolbar);
