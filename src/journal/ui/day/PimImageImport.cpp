#include "day/PimImageImport.h"

#include "DateEntryList.h"
#include "JournalState.h"
#include "MKImageSaving.h"
#include "MKMemory.h"
#include "MKStrings.h"
#include "MKTextHelpers.h"
#include "MKUndoManager.h"
#include "day/PimUndoKinds.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

constexpr double kPictureSide = 512;
constexpr double kPictureQuality = 0.5;

} // namespace

QSize ImportedPictureSize(QSizeF size) {
    QRectF rect(QPointF(0, 0), size);
    CenterRectangle(rect, QRectF(0, 0, kPictureSide, kPictureSide));
    return QSize(std::max(1, int(rect.width())), std::max(1, int(rect.height())));
}

namespace {

// The folder once made; with `make`, made when it is not yet.
QTemporaryDir* importFolder(bool make) {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder && make) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = runtime.isEmpty()
                     ? std::make_unique<QTemporaryDir>()
                     : std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/duderud-XXXXXX"));
        if (folder->isValid())
            QFile::setPermissions(folder->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder.get();
}

} // namespace

std::optional<QString> ImportFolderPath() {
    QTemporaryDir* folder = importFolder(true);
    if (!folder->isValid())
        return std::nullopt;
    return folder->path();
}

void KeepImportFolderWhileNamed() {
    QTemporaryDir* folder = importFolder(false);
    if (!folder || !folder->isValid())
        return;
    const QString inside = folder->path() + u'/';
    for (const auto& entry : dateEntries()) {
        if (const std::optional<QString>& picture = entry->imagePath();
            picture && picture->startsWith(inside)) {
            folder->setAutoRemove(false);
            LogString(QStringLiteral("Kept %1: the picture of %2 was not saved in the journal")
                          .arg(folder->path())
                          .arg(entry->dayIndex()));
            return;
        }
    }
}

bool ImportImage(int32_t day, MKImage* image) {
    // The undo record keeps a copy of the current day: any other day would
    // be restored wrongly.
    if (day != g_dayIndex || !dateEntries().findDay(day))
        return false;
    std::optional<QString> path;
    if (image) {
        const std::optional<QString> folder = ImportFolderPath();
        if (!folder)
            return false;
        SaveImageRequest request;
        request.path = *folder + u'/' + guidString() + QStringLiteral(".jpg");
        request.kind = kImageKindJpeg;
        request.quality = kPictureQuality;
        const QSize size = ImportedPictureSize(image->size());
        if (!SaveImageCore(*image, request, size.width(), size.height()))
            return false;
        path = request.path;
        QFile::setPermissions(*path, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoPicture, 0)) {
        if (path)
            QFile::remove(*path);
        return false;
    }
    // The record may have taken the entry's place; look it up again.
    PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry)
        return false;
    entry->setImagePath(path);
    if (!image)
        g_checkDeletedImages = true;
    return true;
}

std::unique_ptr<MKImage> PictureFromMimeData(const QMimeData& data) {
    if (std::unique_ptr<MKImage> image = MKImage::createWithPasteboard(data))
        return image;
    if (!data.hasUrls() || data.urls().isEmpty())
        return nullptr;
    const QUrl url = data.urls().constFirst();
    if (!url.isLocalFile())
        return nullptr;
    return MKImage::createWithContentsOfFile(url.toLocalFile());
}
