// The day view's picture: pasting, dropping and the picture sheet.
#include "day/PimDayView.h"

#include "MKImage.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
#include "day/PimImageImport.h"
#include "day/PimImageDialog.h"
#include "day/PimPictureReading.h"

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

namespace {

// The picture brought to `view`'s day stored as its picture, or the alert
// saying why it was not taken.
bool takeBrought(PimDayView& view, const BroughtPicture& brought) {
    if (!brought.image) {
        // A sheet, which returns at once: a drop is still being answered.
        MKAlert::sharedInstance().startAlertMessage(PimDayView::tr("The picture was not taken."),
                                                    brought.refusal, {}, false, view.window(), {});
        return false;
    }
    // The import records the change for undo; the paste adds no record of its own.
    if (!ImportImage(view.dayIndex(), brought.image.get())) {
        SystemBeep();
        return false;
    }
    view.updateImageCell();
    return true;
}

} // namespace

bool PimDayView::pasteImage(const QMimeData& data) {
    const std::optional<QString> file = PictureFileOf(data);
    PastedPicture pasted = PastedPictureOf(data);
    if ((file && IsLargePicture(*file)) || IsLargePicture(pasted)) {
        const int32_t day = dayIndex();
        PimPictureReading::Source source =
            file ? PimPictureReading::Source(*file) : PimPictureReading::Source(std::move(pasted));
        const auto done = [this, day](BroughtPicture brought) {
            m_pictureReading.reset();
            // The view shows another day now: the picture was not meant for it.
            if (day != dayIndex()) {
                SystemBeep();
                return;
            }
            takeBrought(*this, brought);
        };
        m_pictureReading = std::make_unique<PimPictureReading>(std::move(source), done);
        return true;
    }
    return takeBrought(*this, PictureFromMimeData(data, pasted));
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
