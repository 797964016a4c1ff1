#include "export/PasteboardWriter.h"

#include "export/AttributedExport.h"
#include "text/Bookmarks.h"
#include "export/ClipboardDocument.h"
#include "text/EditPieces.h"
#include "ImageCodec.h"
#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"
#include "document/Pictures.h"
#include "export/PlainTextExtraction.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "export/RtfExport.h"
#include "properties/StyleText.h"
#include "text/TableRows.h"
#include "text/TextStore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The clipboard a copy writes to instead of the general one, set only
// while CopySelectionToPasteboard runs.
std::optional<QClipboard::Mode> s_copyPasteboard;

// The line formatter draws a picture at most 8 times its natural size.
constexpr int32_t kMaxPictureScale = 8000;
constexpr int32_t kNaturalScale = 1000;

// A pane whose selection is a block of table cells.
constexpr int32_t kCellGranularity = 1;

// What a copy put into the clipboard document.
enum ClipContent : int32_t { kClipNothing = 0, kClipPicture = 2, kClipText = 3 };

// Appends the source text to the destination and moves the destination's
// start to the end of what was copied.
bool appendCopy(DocRange* dest, KorvelDoc* doc, uint32_t start, uint32_t limit) {
    if (limit <= start)
        return true;
    const DocRange source{doc, start, limit};
    if (!ReplaceRangeCore(dest, &source, false))
        return false;
    dest->start = dest->limit;
    return true;
}

bool appendParagraphEnd(DocRange* dest) {
    DocRange out;
    if (!ReplaceRangeSimpleWithString(*dest, &out, QStringLiteral("\n")))
        return false;
    *dest = {dest->doc, out.limit, out.limit};
    return true;
}

// The table knot's record of the source table, or the defaults.
PropertyRecord tableRecord(KorvelDoc* doc, const DocRange& table) {
    PropertyRecord record{};
    const uint32_t index = KnotIndexAtCp(doc, table.start);
    const PropertyRecord* stored =
        IsNone(index) ? nullptr : PropertiesAt(doc, KnotEntryAt(doc, index).propIndex);
    if (stored && stored->group == kTableGroup)
        record = *stored;
    else
        SetDefaultProperties(doc, kTableGroup, &record);
    return record;
}

// Inserts an empty table knot with the record (its style brought across) at
// the destination; `inserted` gets the knot's range.
bool insertTableKnot(const DocRange& dest, KorvelDoc* source, PropertyRecord record,
                     DocRange* inserted) {
    bool added = false;
    if (!CopyStyle(dest.doc, source, &record, &added))
        return false;
    return InsertKnotCore({dest.doc, dest.start, dest.start}, kTableKnot, 0, 1, &record, 0, nullptr,
                          kInsertAtPoint, inserted);
}

// Whole rows [first row's begin, last row's limit) as a table of their own.
bool copyWholeRows(DocRange* dest, KorvelDoc* doc, const DocRange& table, uint32_t rowsStart,
                   uint32_t rowsLimit) {
    DocRange knot;
    if (!insertTableKnot(*dest, doc, tableRecord(doc, table), &knot))
        return false;
    DocRange inside{dest->doc, knot.start + 1, knot.start + 1};
    const DocRange rows{doc, rowsStart, rowsLimit};
    if (!ReplaceRangeCore(&inside, &rows, false))
        return false;
    *dest = {dest->doc, inside.limit + 1, inside.limit + 1};
    return true;
}

// Columns [firstCell, firstCell + count) of the rows as a table of their
// own: the table record keeps those columns' widths, each new cell the
// values of its source cell's closing marker. A row short of cells gets
// empty ones.
bool copyCellBlock(DocRange* dest, KorvelDoc* doc, const DocRange& table,
                   const std::vector<KnotRecord>& rows, uint32_t firstCell, uint32_t count) {
    if (count == 0 || count > kMaxTableColumns || firstCell >= kMaxTableColumns || rows.empty())
        return false;
    PropertyRecord record = tableRecord(doc, table);
    TableBody& body = record.body.table;
    std::rotate(body.widths, body.widths + firstCell, body.widths + kMaxTableColumns);
    std::fill(body.widths + count, body.widths + kMaxTableColumns, 0);
    body.cols = uint16_t(count);
    bool added = false;
    if (!CopyStyle(dest->doc, doc, &record, &added))
        return false;
    KorvelDoc* clip = dest->doc;
    const uint32_t tableStart = dest->start;
    uint32_t at = tableStart;
    for (const KnotRecord& row : rows) {
        const auto cells = row.markerCount >= 2 ? row.markerCount - 1 : 0;
        std::vector<KnotValues> values(count + 1);
        for (uint32_t i = 0; i < count && firstCell + i < cells; ++i) {
            const uint32_t index = KnotIndexAtCp(doc, row.markers[firstCell + i + 1]);
            if (IsNone(index))
                continue;
            const KnotEntry& entry = KnotEntryAt(doc, index);
            values[i + 1] = {entry.a, entry.b, entry.c, entry.d};
        }
        DocRange newRow;
        if (!InsertKnotCore({clip, at, at}, kRowKnot, count + 1, 0, nullptr,
                            uint32_t(values.size()), values.data(), kInsertAtPoint, &newRow))
            return false;
        // Last cell first, so the cps of the cells before stay put.
        for (uint32_t i = count; i-- > 0;) {
            if (firstCell + i >= cells)
                continue;
            const DocRange content{doc, row.markers[firstCell + i] + 1,
                                   row.markers[firstCell + i + 1]};
            DocRange into{clip, newRow.start + 1 + i, newRow.start + 1 + i};
            if (content.limit > content.start && !ReplaceRangeCore(&into, &content, false))
                return false;
        }
        KnotRecord filled;
        FetchKnot(clip, newRow.start, &filled, kRowKnot);
        if (!KnotFound(filled))
            return false;
        at = filled.range.limit;
    }
    DocRange knot;
    if (!InsertKnotCore({clip, tableStart, at}, kTableKnot, 0, 1, &record, 0, nullptr, kWrapRange,
                        &knot))
        return false;
    *dest = {clip, knot.limit, knot.limit};
    return true;
}

// Every row of a table, first to last.
std::vector<KnotRecord> rowsOf(const DocRange& table) {
    std::vector<KnotRecord> rows;
    TableRows walk(table);
    for (KnotRecord row; walk.next(&row);)
        rows.push_back(row);
    return rows;
}

// The index of the cell of the row that holds cp (a cell runs from one past
// a row marker to the next marker, which closes it).
uint32_t cellHolding(const KnotRecord& row, uint32_t cp) {
    for (uint32_t i = 0; i + 1 < row.markerCount; ++i)
        if (cp <= row.markers[i + 1])
            return i;
    return row.markerCount >= 2 ? row.markerCount - 2 : 0;
}

// A source that begins or ends inside one table: the whole table when it
// covers it; whole rows as a table of those rows; several cells of one row
// as a one-row table; anything else as the touched part of each cell, one
// paragraph each, without the table's structure.
bool copyTablePiece(DocRange* dest, const DocRange& source) {
    KorvelDoc* doc = source.doc;
    DocRange table;
    if (!CpIsWithinKnot(doc, source.start, kTableKnot, &table))
        return appendCopy(dest, doc, source.start, source.limit);
    if (source.start <= table.start + 2 && source.limit + 2 >= table.limit)
        return appendCopy(dest, doc, table.start, table.limit);
    const uint32_t end = std::min(source.limit, table.limit - 1);
    KnotRecord firstRow;
    FetchKnot(doc, std::max(source.start, table.start + 1), &firstRow, kRowKnot);
    KnotRecord lastRow;
    FetchKnot(doc, end > 0 ? end - 1 : end, &lastRow, kRowKnot);
    if (!KnotFound(firstRow) || !KnotFound(lastRow))
        return appendCopy(dest, doc, source.start, end);
    if (source.start <= firstRow.range.start + 1 && end + 1 >= lastRow.range.limit)
        return copyWholeRows(dest, doc, table, firstRow.range.start, lastRow.range.limit);
    if (firstRow.range.start == lastRow.range.start) {
        const uint32_t firstCell = cellHolding(firstRow, source.start);
        const uint32_t lastCell = cellHolding(firstRow, end > 0 ? end - 1 : end);
        if (lastCell > firstCell)
            return copyCellBlock(dest, doc, table, {firstRow}, firstCell, lastCell - firstCell + 1);
    }
    TableRows rows(table, firstRow.range.start);
    bool first = true;
    for (KnotRecord row; rows.next(&row) && row.range.start < end;) {
        for (uint32_t i = 0; i + 1 < row.markerCount; ++i) {
            const uint32_t from = std::max(row.markers[i] + 1, source.start);
            const uint32_t to = std::min(row.markers[i + 1], end);
            if (row.markers[i + 1] < source.start)
                continue;
            if (from >= end)
                return true;
            if (!first && !appendParagraphEnd(dest))
                return false;
            if (!appendCopy(dest, doc, from, to))
                return false;
            first = false;
        }
    }
    return true;
}

// A source inside one list: whole paragraphs stay a list with the source
// list's record; anything else goes as plain paragraphs.
bool copyListPart(DocRange* dest, DocRange source, const DocRange& list) {
    KorvelDoc* doc = source.doc;
    if (source.limit == list.limit)
        --source.limit;
    DocRange copied{dest->doc, dest->start, dest->start};
    if (!ReplaceRangeCore(&copied, &source, false))
        return false;
    *dest = {dest->doc, copied.limit, copied.limit};
    DocRange first;
    DocRange last;
    FetchParaProps(doc, nullptr, source.start, &first, nullptr);
    FetchParaProps(doc, nullptr, source.limit - 1, &last, nullptr);
    // A paragraph's range may begin with hidden markers (the list's own).
    const bool wholeFirst = first.start == source.start ||
                            FirstVisibleCpInPara(doc, nullptr, first.start) == source.start;
    if (!wholeFirst || last.limit != source.limit)
        return true;
    const uint32_t index = KnotIndexAtCp(doc, list.start);
    const PropertyRecord* stored =
        IsNone(index) ? nullptr : PropertiesAt(doc, KnotEntryAt(doc, index).propIndex);
    PropertyRecord record{};
    if (stored && stored->group == kListGroup)
        record = *stored;
    else
        SetDefaultProperties(doc, kListGroup, &record);
    // The copy counts as done whether or not the list could be made.
    DocRange knot;
    if (InsertKnotCore(copied, kListKnot, 0, 1, &record, 0, nullptr, kWrapRange, &knot))
        *dest = {dest->doc, knot.limit, knot.limit};
    return true;
}

bool copyRange(DocRange* dest, const DocRange& source) {
    KorvelDoc* doc = source.doc;
    DocRange startTable;
    DocRange endTable;
    const bool startIn = CpIsWithinKnot(doc, source.start, kTableKnot, &startTable);
    const bool endIn = CpIsWithinKnot(doc, source.limit - 1, kTableKnot, &endTable);
    DocRange list;
    if (!startIn && !endIn && CpIsWithinKnot(doc, source.start, kListKnot, &list) &&
        source.start > list.start && source.limit <= list.limit)
        return copyListPart(dest, source, list);
    if (!startIn && !endIn)
        return appendCopy(dest, doc, source.start, source.limit);
    if (startIn && endIn && startTable.start == endTable.start)
        return copyTablePiece(dest, source);
    if (startIn && !copyTablePiece(dest, {doc, source.start, startTable.limit}))
        return false;
    const uint32_t between = startIn ? startTable.limit : source.start;
    if (!endIn)
        return appendCopy(dest, doc, between, source.limit);
    return appendCopy(dest, doc, between, endTable.start) &&
           copyTablePiece(dest, {doc, endTable.start, source.limit});
}

// The selection's start, moved to the first visible cp at or after it when
// a knot ends inside the selection that began before it.
uint32_t sourceStart(KorvelDoc* doc, Pane* pane, uint32_t start, uint32_t limit) {
    const MKArrayCP& knots = *doc->knots;
    int32_t open = 0;
    for (uint64_t i = FirstIndexAtOrAfter(knots, start); i < knots.count(); ++i) {
        if (KnotCpAt(doc, i) >= limit)
            break;
        const uint32_t kink = KnotEntryAt(doc, i).kink;
        if (kink == kFirstKink) {
            ++open;
        } else if (kink == kLastKink && --open < 0) {
            return VisibleCpCore(doc, pane, start, true, false);
        }
    }
    return start;
}

// The source chapter's name goes into the clipboard document's chapter
// name, where ChapterName reads it.
bool copyChapterName(KorvelDoc* doc, uint32_t cp, DocRange* dest) {
    const uint32_t chapter = SafeIndexOfCp(*doc->chapterStarts, cp, false);
    if (IsNone(chapter))
        return true;
    const QString name = ChapterName(doc, chapter);
    if (name.isEmpty())
        return true;
    ScopedLiveRange live(dest, 0);
    return ReplaceRangeSimpleWithString({dest->doc, 1, 1}, nullptr, name);
}

QByteArray tiffOf(const PictureEntry& picture, int16_t scale) {
    QImage image = picture.image;
    if (image.isNull())
        return {};
    const QSize size = PictureCopySize(image.size(), scale);
    const bool pdf = QFileInfo(picture.path).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0;
    if (size != image.size() || pdf) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        if (drawn.isNull())
            return {};
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
        painter.end();
        image = drawn;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ImageCodec::WriteOptions options;
    options.format = ImageCodec::Format::Tiff;
    if (!ImageCodec::writeImage(image, options, buffer))
        return {};
    return bytes;
}

// Every flavour the clipboard document gives, in one set; empty when none
// has data.
std::unique_ptr<QMimeData> flavoursOf(KorvelDoc* clip, int16_t scale,
                                      const CopyFlavours& flavours) {
    auto mime = std::make_unique<QMimeData>();
    if (clip->clipContent == kClipText) {
        const auto last = uint32_t(clip->userLength - 1);
        const DocRange main{clip, KnotLimitCp(clip, 0), last};
        if (flavours.offerRtf) {
            const QByteArray rtf = ExportRtfFlavour(main);
            if (!rtf.isEmpty())
                mime->setData(QString::fromLatin1(kRtfMimeType), rtf);
        }
        if (flavours.offerRtf && flavours.offerHtml) {
            const auto rich = ExportAttributedText({clip, 0, last}, false, nullptr, 1.0);
            if (!rich->isEmpty())
                mime->setHtml(rich->toHtml());
        }
        if (const std::optional<QString> text = ExtractPlainText(main, true))
            mime->setText(*text);
    } else if (!clip->pictures.empty()) {
        const PictureEntry& picture = clip->pictures.front();
        const QByteArray tiff = tiffOf(picture, scale);
        if (!tiff.isEmpty()) {
            mime->setData(QString::fromLatin1(kTiffMimeType), tiff);
            mime->setData(QString::fromLatin1(kPictureGuidMimeType), picture.guid.toUtf8());
        }
    }
    return mime;
}

bool fillClipboard(KorvelDoc* clip, int16_t scale, const CopyFlavours& flavours) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    std::unique_ptr<QMimeData> mime = flavoursOf(clip, scale, flavours);
    if (mime->formats().isEmpty())
        return false;
    QGuiApplication::clipboard()->setMimeData(mime.release(),
                                              s_copyPasteboard.value_or(QClipboard::Clipboard));
    return true;
}

bool namesBookmark(const KnotEntry& entry) {
    const uint32_t kind = VariableKind(entry);
    return entry.type == kVariableKnot && (kind == kBookrefVariable || kind == kLinkVariable);
}

// Every GUID that a reference in the source names gets an entry in the
// clipboard document's bookmark table before the copy, holding no bookmark:
// a bookmark copied along takes its entry over, and a reference whose
// bookmark stays behind still tells which bookmark it names.
void enterReferencedGuids(KorvelDoc* clip, const DocRange& source) {
    KorvelDoc* doc = source.doc;
    MKArrayString& guids = *clip->bookmarkGuids;
    const MKArrayCP& knots = *doc->knots;
    for (uint64_t k = FirstIndexAtOrAfter(knots, source.start);
         k < knots.count() && KnotCpAt(doc, k) < source.limit; ++k) {
        const KnotEntry& entry = KnotEntryAt(doc, k);
        if (!namesBookmark(entry) || entry.b < 0 ||
            uint64_t(entry.b) >= doc->bookmarkGuids->count())
            continue;
        const QString guid = doc->bookmarkGuids->stringAtIndex(uint64_t(entry.b));
        bool listed = false;
        for (uint64_t i = 0; i < guids.count() && !listed; ++i)
            listed = guids.stringAtIndex(i) == guid;
        const uint32_t none = kNone;
        if (!listed && !guid.isEmpty())
            guids.addEntry(&none, guid);
    }
}

// The text a reference of the clipboard document showed in the source.
QString shownInSource(KorvelDoc* clip, KorvelDoc* doc, const KnotEntry& entry) {
    const uint32_t kind = VariableKind(entry);
    if (entry.b >= 0 && uint64_t(entry.b) < clip->bookmarkGuids->count()) {
        const QString guid = clip->bookmarkGuids->stringAtIndex(uint64_t(entry.b));
        const MKArrayString& guids = *doc->bookmarkGuids;
        uint32_t found = kNone;
        for (uint64_t i = 0; i < guids.count(); ++i) {
            if (guids.stringAtIndex(i) != guid)
                continue;
            found = uint32_t(i);
            if (!IsNone(BookmarkIndexForGuidIndex(doc, found)))
                break;
        }
        if (!IsNone(found))
            return VariableString(doc, nullptr, 0, kind, entry.c, found);
    }
    return VariableString(clip, nullptr, 0, kind, entry.c, uint32_t(entry.b));
}

// The clipboard document holds what the reader saw. A reference whose
// bookmark did not come along is replaced by the text it showed in the
// source, in its own character properties; so is every reference copied
// from a help document, whose bookmarks (hidden from its reader whole) are
// then taken out of the copy.
bool settleReferences(KorvelDoc* clip, KorvelDoc* doc) {
    const bool fromHelp = doc->kind == kHelpDoc;
    const MKArrayCP& knots = *clip->knots;
    for (uint64_t k = knots.count(); k-- > 0;) {
        if (k >= knots.count())
            continue;
        const KnotEntry entry = KnotEntryAt(clip, k);
        if (!namesBookmark(entry))
            continue;
        const uint32_t bookmark = BookmarkIndexForGuidIndex(clip, uint32_t(entry.b));
        if (!fromHelp && !IsNone(bookmark) && bookmark < clip->bookmarkStarts->count())
            continue;
        const uint32_t cp = KnotCpAt(clip, k);
        QString text = shownInSource(clip, doc, entry);
        if (text.isEmpty())
            text = QStringLiteral("?");
        if (!ReplaceRangeSimpleWithString({clip, cp, cp + 1}, nullptr, text))
            return false;
    }
    if (!fromHelp)
        return true;
    for (uint64_t b = clip->bookmarkStarts->count(); b-- > 0;) {
        KnotRecord bookmark;
        FetchKnot(clip, uint32_t(clip->bookmarkStarts->cpAtIndex(b)), &bookmark, kBookmarkKnot);
        if (KnotFound(bookmark) &&
            !ReplaceRangeSimpleWithString(bookmark.range, nullptr, QString()))
            return false;
    }
    return true;
}

bool hangsIndent(const PropertyRecord& record) {
    return record.group == kParaGroup && record.body.para.indent1 < 0;
}

// A list item set as text (a marker, a tab to the hanging indent, the
// item) is copied as the reader sees it: the marker, then a space instead
// of the tab, so every flavour carries "• item" or "1. item". The item the
// selection ends in came without its paragraph mark, so without its
// paragraph's properties: the source's paragraph where the copy ends says
// whether it hangs.
void untabListMarkers(KorvelDoc* clip, const DocRange& source) {
    constexpr uint32_t kLongestMarker = 4;
    const auto last = uint32_t(clip->userLength - 1);
    PropertyRecord lastSource{};
    FetchParaProps(source.doc, nullptr, source.limit - 1, nullptr, &lastSource);
    for (uint32_t cp = KnotLimitCp(clip, 0); !IsNone(cp) && cp < last;) {
        DocRange para;
        PropertyRecord record{};
        FetchParaProps(clip, nullptr, cp, &para, &record);
        if (para.limit <= cp)
            break;
        const uint32_t first = FirstVisibleCpInPara(clip, nullptr, para.start);
        const bool hangs = hangsIndent(record) || (para.limit >= last && hangsIndent(lastSource));
        if (hangs && first < para.limit) {
            for (uint32_t at = first + 1; at <= first + kLongestMarker && at + 1 < para.limit;
                 ++at) {
                const char16_t unit = UnitAt(clip, at);
                if (unit == u'\t') {
                    ReplaceRangeSimpleWithString({clip, at, at + 1}, nullptr, QStringLiteral(" "));
                    break;
                }
                if (unit < 0x0020)
                    break;
            }
        }
        cp = para.limit;
    }
}

// Copies the selection into a new clipboard document; the picture's zoom
// when a lone picture was copied.
bool copyIntoClipDocument(KorvelDoc* doc, int16_t* scale) {
    Pane* pane = CurrentPane(doc);
    DocRange dest;
    if (!pane || !NewGlobalClipDocument(doc, &dest))
        return false;
    KorvelDoc* clip = g_clipboardDoc.get();
    CurrentPane(clip)->granularity = pane->granularity;
    const uint32_t selStart = uint32_t(std::max(pane->selStart, 0));
    const uint32_t selLimit = std::min(uint32_t(std::max({pane->selLimit, pane->selStart, 0})),
                                       uint32_t(doc->userLength));
    KnotRecord picture;
    FetchKnot(doc, selStart, &picture, kPictureKnot);
    if (selLimit == selStart + 1 && KnotFound(picture) && picture.range.start == selStart) {
        const DocRange source{doc, selStart, selLimit};
        if (!ReplaceRangeCore(&dest, &source, false) || clip->pictures.empty())
            return false;
        clip->clipContent = kClipPicture;
        *scale = picture.entry.c;
        return true;
    }
    if (selLimit <= selStart)
        return false;
    const DocRange source{doc, sourceStart(doc, pane, selStart, selLimit), selLimit};
    if (source.limit <= source.start || !copyChapterName(doc, source.start, &dest))
        return false;
    DocRange table;
    const bool cells = pane->granularity == kCellGranularity &&
                       pane->cellSelStart < pane->cellSelLimit && !IsNone(pane->cellSelLimit) &&
                       CpIsWithinKnot(doc, source.start, kTableKnot, &table);
    enterReferencedGuids(clip, source);
    if (cells ? !copyCellBlock(&dest, doc, table, rowsOf(table), pane->cellSelStart,
                               pane->cellSelLimit - pane->cellSelStart)
              : !copyRange(&dest, source))
        return false;
    if (!settleReferences(clip, doc))
        return false;
    untabListMarkers(clip, source);
    clip->clipContent = kClipText;
    return true;
}

} // namespace

QSize PictureCopySize(QSize natural, int16_t scale) {
    if (natural.isEmpty())
        return natural;
    int64_t width = natural.width();
    int64_t height = natural.height();
    if (scale > 0 && scale != kNaturalScale && scale != kFittedPictureZoom) {
        const int64_t factor = std::min<int64_t>(scale, kMaxPictureScale);
        width = (width * factor + kNaturalScale - 1) / kNaturalScale;
        height = (height * factor + kNaturalScale - 1) / kNaturalScale;
    }
    double shrink = 1.0;
    const int64_t largest = std::max(width, height);
    if (largest > kMaxCopiedPictureSide)
        shrink = double(kMaxCopiedPictureSide) / double(largest);
    const double pixels = double(width) * double(height) * shrink * shrink;
    if (pixels > double(kMaxCopiedPicturePixels))
        shrink *= std::sqrt(double(kMaxCopiedPicturePixels) / pixels);
    if (shrink < 1.0) {
        // A hair under the exact product keeps a side that lands on the cap.
        width = std::max<int64_t>(1, int64_t(std::floor(double(width) * shrink + 1e-6)));
        height = std::max<int64_t>(1, int64_t(std::floor(double(height) * shrink + 1e-6)));
    }
    return {int(width), int(height)};
}

bool CopySelectionToClipboard(KorvelDoc* doc, const CopyFlavours& flavours) {
    if (!doc || !OnEngineThread())
        return false;
    int16_t scale = 0;
    if (!copyIntoClipDocument(doc, &scale))
        return false;
    return fillClipboard(g_clipboardDoc.get(), scale, flavours);
}

KorvelDocPtr CopySelectionToPasteboard(KorvelDoc* doc, QClipboard::Mode mode,
                                       const CopyFlavours& flavours) {
    KorvelDocPtr kept = std::move(g_clipboardDoc);
    s_copyPasteboard = mode;
    const bool copied = CopySelectionToClipboard(doc, flavours);
    s_copyPasteboard.reset();
    KorvelDocPtr made = std::move(g_clipboardDoc);
    g_clipboardDoc = std::move(kept);
    if (!copied)
        made.reset();
    return made;
}
