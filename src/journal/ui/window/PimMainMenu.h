// The journal window's menu bar: every item names the action it sends
// through the responder chain, with its tag (a view mode, a number of days,
// a filter mask) in the item's data.
#pragma once

class QMenu;
class QMenuBar;

struct PimMainMenu {
    // The Fields menu, to which the field configurations are appended.
    QMenu* fieldMenu = nullptr;
};

PimMainMenu BuildMainMenu(QMenuBar* bar);

// Names the items of the Fields menu that show and hide a row of fields
// with the journal's names for those fields.
void RetitleFieldRows(QMenu* fieldMenu);
