/*
 * Manages the document's picture table and the picture knots that refer to it: StorePicture
 * appends an entry and returns its index, which InsertPictureWithIndex then places at the
 * selection.
 */
#include "document/Pictures.h"

#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKImage.h"
#include "MKMemory.h"
#include "MKStrings.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"

#include <new>

uint32_t StorePicture(KorvelDoc* doc, const QImage& image, const QString& guid) {
    PictureEntry entry;
    entry.image = image;
    // guidGiven records whether the caller supplied the GUID or a new one was made.
    entry.guidGiven = guid.isNull() ? 0 : 1;
    entry.guid = guid.isNull() ? guidString() : guid;
    try {
        doc->pictures.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return kNone;
    }
    return static_cast<uint32_t>(doc->pictures.size() - 1);
}

bool InsertPictureWithIndex(KorvelDoc* doc, uint32_t index) {
    PropertyRecord typing{};
    typing.group = kCharGroup;
    typing.ownIndex = kNone;
    // Typing properties are read from the selection before it is replaced, then applied to the new
    // knot.
    FetchCharPropsFromSelection(doc, &typing.body.chr);
    Pane* pane = CurrentPane(doc);
    if (pane->granularity == 1)
        return false;
    const DocRange selection{doc, static_cast<uint32_t>(pane->selStart),
                             static_cast<uint32_t>(pane->selLimit)};
    KnotValues values{static_cast<int32_t>(index), static_cast<int32_t>(kFullPictureAlign),
                      kFittedPictureZoom, 0};
    // A selection of exactly one cp holding a picture knot keeps that knot's b and c values for
    // the new picture.
    if (selection.limit == selection.start + 1) {
        const uint32_t at = KnotIndexAtCp(doc, selection.start);
        if (!IsNone(at) && KnotEntryAt(doc, at).type == kPictureKnot) {
            values.b = KnotEntryAt(doc, at).b;
            values.c = KnotEntryAt(doc, at).c;
        }
    }
    DocRange knot;
    if (!InsertKnotCore(selection, kPictureKnot, 1, 0, nullptr, 1, &values, kInsertAtPoint, &knot))
        return false;
    ApplyPropsToRange(knot, typing);
    pane->selStart = pane->selLimit = static_cast<int32_t>(knot.limit);
    return true;
}

std::unique_ptr<MKImage> CreateImageFromFile(const QString& path, const QString& name) {
    std::unique_ptr<MKImage> image =
        path.isNull() ? nullptr : MKImage::createWithContentsOfFile(path);
    if (!image) {
        LogString(QStringLiteral("Failed to load image %1 at \"%2\"").arg(name, path));
        return nullptr;
    }
    image->size();
    return image;
}
