// Storing a picture as a day's picture: a JPEG copy of at most 512 × 512
// pixels waits in a private folder of this run until the next save moves it
// into the journal's "Pictures" folder. Removing a picture goes through the
// same call with no image.
#pragma once

#include "ImageCodec.h"
#include "MKImage.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QMimeData;

// The size a picture of `size` is stored at: fitted into 512 × 512 keeping
// its proportions, never enlarged, whole pixels, each side at least 1.
QSize ImportedPictureSize(QSizeF size);

// A picture a person brought, read no larger than it is stored; or why it
// was not taken.
struct BroughtPicture {
    std::unique_ptr<MKImage> image;
    // Without an image, the sentence that says why: "\"scan.svg\" is not a
    // picture Duderud can read.", "... is larger than 100 megapixels ...".
    QString refusal;
};

// The picture in a file.
BroughtPicture PictureFromFile(const QString& path);

// Whether the picture in a file declares so many pixels that reading it
// takes long enough to be seen, or is a document's page, rendered by a
// program of its own: such a picture is read off the window's thread, in
// two steps. ReadPictureFile reads it into the size it is stored
// at, on any thread; BroughtFromFile, on the window's thread, makes that the
// picture brought from the file named `name`, or the sentence saying why not.
bool IsLargePicture(const QString& path);
ImageCodec::ReadResult ReadPictureFile(const QString& path);
BroughtPicture BroughtFromFile(ImageCodec::ReadResult read, const QString& name);

// The pictures pasted or dropped as bytes: those of each picture type the
// data offers, in the order they are preferred, and the pixels of a point on
// the screen they are pasted on (taken on the window's thread).
struct PastedPicture {
    QList<QByteArray> encodings;
    double pixelsPerPoint = 1.0;
};
PastedPicture PastedPictureOf(const QMimeData& data);
// Whether one of them declares so many pixels that it is read off the
// window's thread as a large file is: ReadPastedPicture reads the first that
// can be read into the size it is stored at, on any thread; BroughtFromPasted,
// on the window's thread, makes that the picture brought, or the sentence
// saying why not.
bool IsLargePicture(const PastedPicture& pasted);
ImageCodec::ReadResult ReadPastedPicture(const PastedPicture& pasted);
BroughtPicture BroughtFromPasted(ImageCodec::ReadResult read, double pixelsPerPoint);

// The local file whose picture `data` brings: its first address, when it
// holds no picture of its own (PictureFromMimeData reads that file).
std::optional<QString> PictureFileOf(const QMimeData& data);
// The picture in `data` (pasted or dropped): an image, or the file named by
// its first address when that is a local file. Remote addresses are never
// fetched. `pasted` is what PastedPictureOf gave for `data`.
BroughtPicture PictureFromMimeData(const QMimeData& data, const PastedPicture& pasted);

// Makes `image` (none: no picture) the picture of `day`, recording
// "Change Picture" for undo. The day must be the current day. False, with
// nothing changed, when it is not or has no entry, the picture cannot be saved or the undo record
// is refused; `refusal`, when given, then gets the sentence that says why.
// Replacing or removing a picture has the next saves delete the picture
// files nothing names any more. Removing the picture of a day that keeps
// other pictures shows the first of them instead (OtherPictures.h).
bool ImportImage(int32_t day, MKImage* image, QString* refusal = nullptr);

// The private folder (mode 0700, under $XDG_RUNTIME_DIR when set) where
// imported pictures wait for the next save; made on first use, removed with
// everything in it when the program ends. None when it cannot be made.
std::optional<QString> ImportFolderPath();

// At the end of the run. After "Don't Save" no journal names the pictures
// in that folder, and it is removed at once. Otherwise, when an entry still
// names one of them (a save failed to move it into "Pictures"), the folder
// is kept, logged and remembered for the next start.
void EndImportFolder(bool changesDiscarded);

// At the start: the folder an earlier run kept, when it still holds
// pictures; asked once, then forgotten.
std::optional<QString> TakeKeptImportFolder();
