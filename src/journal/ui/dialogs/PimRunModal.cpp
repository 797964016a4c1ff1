/*
 * Runs a dialog with exec, then reactivates the window it was opened over if that window still
 * exists and is visible.
 */
#include "dialogs/PimRunModal.h"

#include <QDialog>
#include <QPointer>

int RunModal(QDialog& dialog) {
    // A QPointer turns null if that widget is destroyed while exec runs.
    const QPointer<QWidget> opener = dialog.parentWidget();
    const int result = dialog.exec();
    if (opener && opener->isVisible())
        opener->activateWindow();
    return result;
}
