// The button row of the journal's dialogs: standard buttons with their
// titles only, as the journal's alerts show them, whatever icons the
// desktop's style would add.
#pragma once

#include <QDialogButtonBox>

QDialogButtonBox* MakeDialogButtons(QWidget* dialog, QDialogButtonBox::StandardButtons buttons);
