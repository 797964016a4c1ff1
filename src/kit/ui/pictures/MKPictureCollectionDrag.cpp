// The picture grid's drag out, drops and paste; the grid, its selection and
// its keys are in MKPictureCollection.cpp.
#include "pictures/MKPictureCollection.h"

#include "ImageCodec.h"
#include "MKImageSaving.h"
#include "MKTextHelpers.h"
#include "alerts/MKPopoverBaseVC.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

// validateAction answers this action name itself, from the clipboard; every other action goes on
// to Responder.
const QString kDragPasteAction = QStringLiteral("paste:");
const QString kFileListType = QString::fromLatin1(kFileListMimeType);
const QString kRtfType = QStringLiteral("text/rtf");
const QString kTiffType = QStringLiteral("image/tiff");
const QString kPngType = QStringLiteral("image/png");

// Names a collection only while its runDragSession runs. draggingEntered checks it as well as the
// event's source, so a collection refuses a drag it started itself.
MKPictureCollection* s_dragSource = nullptr;

// Text beside a dropped image means the drag came from text, where the image
// is only a picture of it: a UTF-8 string alone is enough to refuse.
int textScore(const QMimeData& data) {
    int score = 0;
    // A UTF-8 string counts 2, so it reaches takeImageDrop's threshold of 2 on its own. Plain text
    // with HTML is 1 + 1 = 2 and is also refused, while plain text alone scores 1 and lets the
    // image through.
    if (data.hasFormat(QStringLiteral("text/plain;charset=utf-8")))
        score += 2;
    for (const char* type : {"text/plain", "text/plain;charset=utf-16", "text/html"}) {
        if (data.hasFormat(QString::fromLatin1(type)))
            score += 1;
    }
    return score;
}

bool offersImageType(const QMimeData& data) {
    // Used only by the paste check in validateAction: true when the clipboard holds any one of the
    // types PasteboardImageTypes lists.
    return std::any_of(PasteboardImageTypes().cbegin(), PasteboardImageTypes().cend(),
                       [&](const QString& type) { return data.hasFormat(type); });
}

// Only a regular file of bounded size is read: a FIFO or a device would
// block the drop, and a huge file would be read whole before decoding.
std::unique_ptr<MKImage> readDroppedFile(const QString& path) {
    // A missing path or a directory fails isFile. A 300,000,000-byte file is over 256·1024·1024 =
    // 268,435,456 bytes, so it gives null and takeFileDrop skips it.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MKPictureCollection::kMaxDroppedFileBytes)
        return nullptr;
    return MKImage::createWithContentsOfFile(path);
}

} // namespace

MKPictureCollection::~MKPictureCollection() {
    // Clears the static pointer so that dragSource does not keep naming this destroyed collection.
    if (s_dragSource == this)
        s_dragSource = nullptr;
}

MKPictureCollection* MKPictureCollection::dragSource() {
    return s_dragSource;
}

// By default the drag starts from the picture's grid cell; createDragImage fits the picture inside
// it.
QRectF MKPictureCollection::dragRectForPicture(uint64_t index) const {
    return rectForPicture(index);
}

const MKImage* MKPictureCollection::dragPicture(uint64_t index) {
    return m_delegate ? m_delegate->pictureAtIndex(this, index) : nullptr;
}

std::optional<QPixmap> MKPictureCollection::createDragImage(const MKImage& picture, uint64_t index,
                                                            QPointF& dragPoint, QRectF& imageRect) {
    // `fitted` starts at the picture's point size at the origin and is placed against the cell. An
    // empty result, as for a zero-sized picture, gives no drag image and so no drag.
    imageRect = dragRectForPicture(index);
    QRectF fitted(QPointF(0, 0), pointSize(picture));
    CenterRectangle(fitted, imageRect);
    if (fitted.isEmpty())
        return std::nullopt;
    QPixmap image(fitted.size().toSize());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Over the transparent fill this leaves the picture's own pixels at half alpha in the pixmap.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(0.5);
    painter.drawImage(QRectF(QPointF(0, 0), fitted.size()), picture.bitmap());
    painter.end();
    imageRect = fitted;
    // The pixmap's size is `fitted` truncated to whole pixels, while imageRect and dragPoint keep
    // the fractional values.
    dragPoint = fitted.bottomLeft();
    return image;
}

void MKPictureCollection::addDragTypes(QMimeData&) {}

void MKPictureCollection::runDragSession(QMimeData* data, const QPixmap& image,
                                         const QPoint& hotSpot) {
    // exec runs its own event loop and returns when the drop ends. Only a copy is offered, which
    // matches the copy-only drops this view accepts.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void MKPictureCollection::startExternalDrag() {
    // The pending click and the timer are cleared before any check, so a later firing finds
    // nothing to drag. The press point is used once and then dropped.
    const int64_t index = m_firstClick;
    m_firstClick = -1;
    m_dragStartTimer.stop();
    if (!m_dragEvent || index < 0)
        return;
    const QPointF pressed = *m_dragEvent;
    m_dragEvent.reset();
    const MKImage* picture = dragPicture(uint64_t(index));
    if (!picture)
        return;
    // TIFF is required, and no drag starts without it; PNG is added only when its encoding
    // succeeds.
    const QByteArray tiff = TiffFromImage(*picture);
    if (tiff.isEmpty())
        return;
    QPointF dragPoint;
    QRectF imageRect;
    const std::optional<QPixmap> image =
        createDragImage(*picture, uint64_t(index), dragPoint, imageRect);
    if (!image)
        return;
    auto* data = new QMimeData;
    data->setData(kTiffType, tiff);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ImageCodec::WriteOptions options;
    options.format = ImageCodec::Format::Png;
    if (ImageCodec::writeImage(picture->bitmap(), options, png))
        data->setData(kPngType, png.data());
    addDragTypes(*data);
    // s_dragSource marks this collection for the length of the session. It is cleared afterwards
    // only if it still names this collection.
    s_dragSource = this;
    // The hot spot is the press relative to the fitted image's top-left corner. A press at (50,
    // 40) over an image placed at (20, 10) gives (30, 30).
    runDragSession(data, *image, (pressed - imageRect.topLeft()).toPoint());
    if (s_dragSource == this)
        s_dragSource = nullptr;
}

Qt::DropAction MKPictureCollection::draggingEntered(const QObject* source) {
    // A drag this view started is refused, whichever of the two checks catches it, so a picture
    // cannot be dropped back into its own collection.
    if (source == this || s_dragSource == this)
        return Qt::IgnoreAction;
    // dragMoveEvent accepts only while this flag is set; update repaints the view for the new
    // state.
    m_externalDragging = true;
    update();
    return Qt::CopyAction;
}

void MKPictureCollection::draggingExited() {
    m_externalDragging = false;
    update();
}

bool MKPictureCollection::performDragOperation(const QMimeData& data) {
    if (!m_mutable || !m_delegate)
        return false;
    // The first of dragTypes that the data offers picks the route: the file list goes to
    // takeFileDrop, and any other type to takeImageDrop.
    const QStringList& types = dragTypes();
    const auto offered = std::find_if(types.cbegin(), types.cend(),
                                      [&](const QString& type) { return data.hasFormat(type); });
    if (offered == types.cend())
        return false;
    if (*offered == kFileListType)
        return takeFileDrop(data);
    return takeImageDrop(data);
}

bool MKPictureCollection::takeImageDrop(const QMimeData& data) {
    // RTF, or a text score of 2 or more, means the image came along with text, so the drop is
    // refused.
    if (data.hasFormat(kRtfType) || textScore(data) >= 2)
        return false;
    return addPictureFrom(data);
}

bool MKPictureCollection::addPictureFrom(const QMimeData& data) {
    // A null image means the data held none. A pasted or dragged image carries an empty file name.
    std::unique_ptr<MKImage> image = MKImage::createWithPasteboard(data);
    if (!image)
        return false;
    std::vector<MKDroppedPicture> pictures;
    pictures.push_back({std::move(image), QString()});
    m_delegate->addPictures(this, std::move(pictures));
    return true;
}

bool MKPictureCollection::takeFileDrop(const QMimeData& data) {
    QStringList paths;
    // Only local file URLs become paths. A drop of two web links gives no paths and fails.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return false;
    // With no MKClipSupporter as application delegate, the files are read without being vetted.
    // With one, a false answer refuses the whole drop.
    auto* supporter = dynamic_cast<MKClipSupporter*>(ActionRouter::applicationDelegate());
    if (supporter && !supporter->canReadAnyFile(paths))
        return false;
    std::vector<MKDroppedPicture> pictures;
    // Unreadable or oversized files are skipped one by one. The drop succeeds if any file gives a
    // picture, and each picture keeps its path.
    for (const QString& path : paths) {
        if (std::unique_ptr<MKImage> image = readDroppedFile(path))
            pictures.push_back({std::move(image), path});
    }
    if (pictures.empty())
        return false;
    m_delegate->addPictures(this, std::move(pictures));
    return true;
}

void MKPictureCollection::dragEnterEvent(QDragEnterEvent* event) {
    // Dropped pictures are copies: a drag that offers only a move is
    // refused, so a source that deletes after a move keeps its file.
    const bool offered =
        (event->possibleActions() & Qt::CopyAction) && event->mimeData() &&
        std::any_of(dragTypes().cbegin(), dragTypes().cend(),
                    [&](const QString& type) { return event->mimeData()->hasFormat(type); });
    // draggingEntered can still refuse a drag from this collection. Ignoring the enter event means
    // this view gets no move or drop events for that drag.
    const Qt::DropAction action = offered ? draggingEntered(event->source()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void MKPictureCollection::dragMoveEvent(QDragMoveEvent* event) {
    // Only a drag that dragEnterEvent admitted, and that still offers a copy, is accepted while it
    // moves.
    if (!m_externalDragging || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MKPictureCollection::dragLeaveEvent(QDragLeaveEvent* event) {
    draggingExited();
    event->accept();
}

void MKPictureCollection::dropEvent(QDropEvent* event) {
    // The data is handled only when a copy is possible. The drop highlight is cleared whether or
    // not the drop was taken.
    const bool taken = (event->possibleActions() & Qt::CopyAction) && event->mimeData() &&
                       performDragOperation(*event->mimeData());
    draggingExited();
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool MKPictureCollection::validateAction(const QString& action, QAction* item) {
    // Any validation first closes open popovers, whatever the action.
    MKPopoverBaseVC::closePopovers();
    if (action != kDragPasteAction)
        return Responder::validateAction(action, item);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Paste is enabled only for a mutable collection whose clipboard offers one of the image
    // types.
    return m_mutable && data && offersImageType(*data);
}

void MKPictureCollection::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Unlike a drop, a paste skips the text and RTF check and hands over whatever image the
    // clipboard yields; the result is not used.
    if (data && m_mutable)
        addPictureFrom(*data);
}
