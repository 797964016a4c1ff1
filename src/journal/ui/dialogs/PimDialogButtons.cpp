/*
 * Builds a standard button box parented to the dialog, takes the icon off every button, then gives
 * the buttons their mnemonics.
 */
#include "dialogs/PimDialogButtons.h"

#include "MKDialogMnemonics.h"

#include <QIcon>
#include <QPushButton>

QDialogButtonBox* MakeDialogButtons(QWidget* dialog, QDialogButtonBox::StandardButtons buttons) {
    auto* box = new QDialogButtonBox(buttons, dialog);
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    GiveStandardMnemonics(box);
    return box;
}
