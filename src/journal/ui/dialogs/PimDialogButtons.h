// The button row of the journal's dialogs: standard buttons with their
// titles only, as the journal's alerts show them, whatever icons the
// desktop's style would add.
#pragma once

#include <QDialogButtonBox>
#include <QObject>

QDialogButtonBox* MakeDialogButtons(QWidget* dialog, QDialogButtonBox::StandardButtons buttons);

// OK, Cancel and Help, sending the dialog's handleOK, handleCancel and showHelp.
template <class Dialog> QDialogButtonBox* MakeOkCancelHelpButtons(Dialog* dialog) {
    QDialogButtonBox* box = MakeDialogButtons(
        dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &Dialog::handleOK);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &Dialog::handleCancel);
    QObject::connect(box, &QDialogButtonBox::helpRequested, dialog, &Dialog::showHelp);
    return box;
}
