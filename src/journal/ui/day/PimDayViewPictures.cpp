// The day view's picture: pasting, dropping and the picture sheet.
#include "day/PimDayView.h"

#include "MKImage.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
#include "day/PimImageImport.h"
#include "day/PimImageDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

const QString kPasteAction = QStringLiteral("paste:");

} // namespace

void PimDayView::registerPictureActions() {
    setAcceptDrops(true);
    setActionHandler(kPasteAction, [this](QObject*) {
        if (m_fieldEditor) {
            m_fieldEditor->paste();
            return;
        }
        if (const QMimeData* data = QApplication::clipboard()->mimeData())
            pasteImage(*data);
        else
            SystemBeep();
    });
}

bool PimDayView::validateAction(const QString& action, QAction* item) {
    if (action != kPasteAction)
        return Responder::validateAction(action, item);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (m_fieldEditor)
        return data && data->hasText();
    return data && hasPictureType(*data);
}

bool PimDayView::hasPictureType(const QMimeData& data) {
    if (data.hasUrls() || data.hasImage())
        return true;
    for (const QString& type : PasteboardImageTypes()) {
        if (data.hasFormat(type))
            return true;
    }
    return false;
}

bool PimDayView::offersPictureCopy(const QDropEvent& event) {
    return (event.possibleActions() & Qt::CopyAction) && event.mimeData() &&
           hasPictureType(*event.mimeData());
}

bool PimDayView::pasteImage(const QMimeData& data) {
    const BroughtPicture brought = PictureFromMimeData(data);
    if (!brought.image) {
        // A sheet, which returns at once: a drop is still being answered.
        MKAlert::sharedInstance().startAlertMessage(tr("The picture was not taken."),
                                                    brought.refusal, {}, false, window(), {});
        return false;
    }
    // The import records the change for undo; the paste adds no record of its own.
    if (!ImportImage(dayIndex(), brought.image.get())) {
        SystemBeep();
        return false;
    }
    updateImageCell();
    return true;
}

void PimDayView::updateImageCell() {
    layoutEntry();
    update();
}

void PimDayView::imageEditEnded(int returnCode) {
    if (returnCode != 0)
        updateImageCell();
}

void PimDayView::dragEnterEvent(QDragEnterEvent* event) {
    if (!offersPictureCopy(*event)) {
        event->ignore();
        return;
    }
    m_externalDrag = true;
    update();
    // Always a copy (offered, or the drag was refused above): a source that
    // honours a move would delete the file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PimDayView::dragMoveEvent(QDragMoveEvent* event) {
    if (!offersPictureCopy(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PimDayView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_externalDrag = false;
    update();
    event->accept();
}

void PimDayView::dropEvent(QDropEvent* event) {
    if (!offersPictureCopy(*event)) {
        m_externalDrag = false;
        update();
        event->ignore();
        return;
    }
    // The undo record copies the current day, so the day dropped on
    // becomes current first, as a click makes it.
    makeCurrentDay();
    const bool taken = event->mimeData() && pasteImage(*event->mimeData());
    m_externalDrag = false;
    updateImageCell();
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
