#include "day/PimImageImport.h"

#include "DateEntryList.h"
#include "Defaults.h"
#include "ImageCodec.h"
#include "JournalState.h"
#include "MKImageSaving.h"
#include "MKMemory.h"
#include "MKStrings.h"
#include "MKTextHelpers.h"
#include "MKUndoManager.h"
#include "OtherPictures.h"
#include "PimPrefSettings.h"
#include "day/PimUndoKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPictureSide = 512;
constexpr double kPictureQuality = 0.5;
// A picture of more pixels than a 12-megapixel photo takes long enough to
// read (a second or more for a phone's 48-megapixel HEIC) that the window
// must go on answering meanwhile.
constexpr qint64 kLargePicturePixels = 16'000'000;

} // namespace

QSize ImportedPictureSize(QSizeF size) {
    QRectF rect(QPointF(0, 0), size);
    CenterRectangle(rect, QRectF(0, 0, kPictureSide, kPictureSide));
    return QSize(std::max(1, int(rect.width())), std::max(1, int(rect.height())));
}

namespace {

// The folder of this run, none until it is first asked for.
std::unique_ptr<QTemporaryDir>& importFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

} // namespace

std::optional<QString> ImportFolderPath() {
    std::unique_ptr<QTemporaryDir>& folder = importFolder();
    // A folder that could not be made is tried again: the next picture may
    // find room for it.
    if (!folder || !folder->isValid()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = runtime.isEmpty()
                     ? std::make_unique<QTemporaryDir>()
                     : std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/duderud-XXXXXX"));
        if (folder->isValid())
            QFile::setPermissions(folder->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!folder->isValid())
        return std::nullopt;
    return folder->path();
}

void EndImportFolder(bool changesDiscarded) {
    std::unique_ptr<QTemporaryDir>& folder = importFolder();
    if (!folder || !folder->isValid())
        return;
    const QString inside = folder->path() + u'/';
    for (const auto& entry : dateEntries()) {
        const std::optional<QString>& picture = entry->imagePath();
        if (changesDiscarded || !picture || !picture->startsWith(inside))
            continue;
        folder->setAutoRemove(false);
        LogString(QStringLiteral("Kept %1: the picture of %2 was not saved in the journal")
                      .arg(folder->path())
                      .arg(entry->dayIndex()));
        Defaults& defaults = Defaults::standard();
        defaults.setString(DirectPrefKey(PimDirectPref::KeptPictures), folder->path());
        defaults.sync();
        folder.reset();
        return;
    }
    folder.reset();
}

std::optional<QString> TakeKeptImportFolder() {
    Defaults& defaults = Defaults::standard();
    const QString key = DirectPrefKey(PimDirectPref::KeptPictures);
    const QString kept = defaults.stringForKey(key);
    if (kept.isEmpty())
        return std::nullopt;
    defaults.removeObject(key);
    defaults.sync();
    if (QDir(kept).isEmpty(QDir::Files))
        return std::nullopt;
    return kept;
}

bool ImportImage(int32_t day, MKImage* image, QString* refusal) {
    const auto refuse = [refusal](const QString& why) {
        LogString(QStringLiteral("Can't store the picture: %1").arg(why));
        if (refusal)
            *refusal = why;
        return false;
    };
    // The undo record keeps a copy of the current day: any other day would
    // be restored wrongly.
    if (day != g_dayIndex || !dateEntries().findDay(day))
        return refuse(QStringLiteral("The picture can be changed only for the current day."));
    const bool hadPicture = dateEntries().findDay(day)->imagePath().has_value();
    std::optional<QString> path;
    if (image) {
        const std::optional<QString> folder = ImportFolderPath();
        if (!folder)
            return refuse(QStringLiteral("The picture could not be stored: Duderud's private "
                                         "folder for new pictures can't be made."));
        SaveImageRequest request;
        request.path = *folder + u'/' + guidString() + QStringLiteral(".jpg");
        request.kind = kImageKindJpeg;
        request.quality = kPictureQuality;
        const QSize size = ImportedPictureSize(image->size());
        if (!SaveImageCore(*image, request, size.width(), size.height()))
            return refuse(QStringLiteral("The picture could not be stored: it could not be "
                                         "written as a JPEG in \"%1\".")
                              .arg(*folder));
        path = request.path;
        QFile::setPermissions(*path, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoPicture, 0)) {
        if (path)
            QFile::remove(*path);
        return refuse(QStringLiteral("The picture could not be stored: the change could not be "
                                     "recorded for Undo."));
    }
    // The record may have taken the entry's place; look it up again.
    PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry)
        return refuse(QStringLiteral("The picture can be changed only for the current day."));
    entry->setImagePath(path);
    // A day that keeps other pictures shows the next one, as the next start
    // would.
    if (!path)
        OtherPictures::ShowFirstOther(*entry);
    // The picture given up, replaced or removed, is deleted by a later save
    // once nothing names it.
    if (hadPicture)
        g_checkDeletedImages = true;
    return true;
}

namespace {

// The sentence for a picture not read; `name` is the file's, or empty for
// the clipboard's or a drop's data.
QString refusalOf(const ImageCodec::ReadResult& read, const QString& name) {
    const QString what = name.isEmpty() ? QStringLiteral("The picture") : u'"' + name + u'"';
    if (read.failure == ImageCodec::ReadFailure::TooLarge)
        return QStringLiteral("%1 is larger than %2 megapixels, the most Duderud can read.")
            .arg(what)
            .arg(read.largestPixels / 1'000'000);
    return name.isEmpty() ? QStringLiteral("What was pasted or dropped is not a picture Duderud "
                                           "can read.")
                          : QStringLiteral("%1 is not a picture Duderud can read.").arg(what);
}

// Pictures on the clipboard are measured in points: on a screen of more
// than one pixel a point, the image is that much smaller than its pixels.
BroughtPicture inPoints(QImage bitmap, double pixelsPerPoint) {
    auto image = std::make_unique<MKImage>(std::move(bitmap));
    if (pixelsPerPoint > 1.0)
        image->newImageWithRequestedSize(image->size() / pixelsPerPoint);
    return {std::move(image), {}};
}

// Whether a picture declaring `size` takes long enough to read to be seen;
// one declaring more than any picture may have is refused at once.
bool declaresLarge(std::optional<QSize> size) {
    if (!size)
        return false;
    const qint64 pixels = qint64(size->width()) * size->height();
    return pixels > kLargePicturePixels && pixels <= ImageCodec::kLargestJpegPixels;
}

// The side of the stored size in pixels of a screen of `pixelsPerPoint`.
int sideInPixels(double pixelsPerPoint) {
    return int(std::floor(kPictureSide * pixelsPerPoint));
}

} // namespace

BroughtPicture PictureFromFile(const QString& path) {
    return BroughtFromFile(ReadPictureFile(path), QFileInfo(path).fileName());
}

bool IsLargePicture(const QString& path) {
    return declaresLarge(ImageCodec::declaredSize(path)) || ImageCodec::isDocumentPage(path);
}

bool IsLargePicture(const PastedPicture& pasted) {
    return std::any_of(pasted.encodings.cbegin(), pasted.encodings.cend(),
                       [](const QByteArray& bytes) {
                           return declaresLarge(ImageCodec::declaredSize(bytes)) ||
                                  ImageCodec::isDocumentPage(bytes);
                       });
}

ImageCodec::ReadResult ReadPictureFile(const QString& path) {
    return ImageCodec::readPicture(path, QSize(int(kPictureSide), int(kPictureSide)));
}

BroughtPicture BroughtFromFile(ImageCodec::ReadResult read, const QString& name) {
    if (!read.image)
        return {nullptr, refusalOf(read, name)};
    auto image = std::make_unique<MKImage>(std::move(*read.image));
    image->size();
    return {std::move(image), {}};
}

std::optional<QString> PictureFileOf(const QMimeData& data) {
    for (const QString& type : PasteboardImageTypes()) {
        if (data.hasFormat(type))
            return std::nullopt;
    }
    if (data.hasImage() || !data.hasUrls() || data.urls().isEmpty() ||
        !data.urls().constFirst().isLocalFile())
        return std::nullopt;
    return data.urls().constFirst().toLocalFile();
}

PastedPicture PastedPictureOf(const QMimeData& data) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    PastedPicture pasted;
    pasted.pixelsPerPoint = screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
    for (const QString& type : PasteboardImageTypes()) {
        if (data.hasFormat(type))
            pasted.encodings.append(data.data(type));
    }
    return pasted;
}

ImageCodec::ReadResult ReadPastedPicture(const PastedPicture& pasted) {
    const int side = sideInPixels(pasted.pixelsPerPoint);
    std::optional<ImageCodec::ReadResult> failed;
    for (const QByteArray& bytes : pasted.encodings) {
        ImageCodec::ReadResult read = ImageCodec::readPicture(bytes, QSize(side, side));
        if (read.image)
            return read;
        if (!failed || read.failure == ImageCodec::ReadFailure::TooLarge)
            failed = std::move(read);
    }
    return failed.value_or(ImageCodec::ReadResult{});
}

BroughtPicture BroughtFromPasted(ImageCodec::ReadResult read, double pixelsPerPoint) {
    if (!read.image)
        return {nullptr, refusalOf(read, QString())};
    return inPoints(std::move(*read.image), pixelsPerPoint);
}

BroughtPicture PictureFromMimeData(const QMimeData& data, const PastedPicture& pasted) {
    const double pixelsPerPoint = pasted.pixelsPerPoint;
    const int side = sideInPixels(pixelsPerPoint);
    ImageCodec::ReadResult failed = ReadPastedPicture(pasted);
    if (failed.image)
        return inPoints(std::move(*failed.image), pixelsPerPoint);
    if (data.hasImage()) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (image.width() > side || image.height() > side)
            image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!image.isNull())
            return inPoints(std::move(image), pixelsPerPoint);
    }
    if (data.hasUrls() && !data.urls().isEmpty()) {
        const QUrl url = data.urls().constFirst();
        if (!url.isLocalFile())
            return {nullptr, QStringLiteral("Duderud takes pictures only from files on this "
                                            "computer, not from \"%1\".")
                                 .arg(url.toDisplayString())};
        return PictureFromFile(url.toLocalFile());
    }
    return {nullptr, refusalOf(failed, QString())};
}
