/*
 * Writes a range of a document as an RTF string. One pass first registers every colour the runs,
 * styles, borders and tables use and marks the fonts the character records use; then the font
 * table, colour table, style sheet, optional document properties and the body are written.
 * emitRange walks the body: it steps over knot markers, hands chapters, tables and other knots to
 * their emitters, and writes the rest with emitParagraph, while emitTable and emitText call
 * emitRange again for cells, headers and footers. ExportState holds the writer and the character
 * formatting in force: each paragraph resets it to its style's character record, and each change
 * opens one brace group that closeGroups closes before the next paragraph, cell or destination.
 */
#include "export/RtfExport.h"

#include "text/Bookmarks.h"
#include "FontFamilyClass.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "document/Pictures.h"
#include "properties/Properties.h"
#include "export/RtfControlWords.h"
#include "properties/Styles.h"
#include "text/TableRows.h"
#include "text/TextStore.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace {

// Lives for one ExportRtf call. Its writer's background picture callback refers back to it.
struct ExportState {
    RtfWriter writer;
    KorvelDoc* doc = nullptr;
    // Bits of the kRtf options passed to ExportRtf.
    uint32_t options = 0;
    // One flag per g_fontNames entry. registerColors sets the flags and emitFontTable reads them,
    // so colours must be registered before the font table is written.
    std::vector<uint8_t> fontsUsed;
    // The pane paragraph queries go through: the whole text, so that any
    // range may be written whatever story the view shows.
    Pane pane;
    // The character record the paragraph's formatting stands at, and the
    // one written last (the paragraph's, or that of an open group).
    PropertyRecord paraChar{};
    // The record EmitProps writes differences from. It always equals what the reader holds after
    // the groups written so far.
    PropertyRecord lastChar{};
    // The paragraph's shading colour; a character background equal to it writes no character
    // shading.
    Kolor paraBack = kNoKolor;
    // While set, paragraphs get \intbl, and form feed or U+000B marks write no column or page
    // break.
    bool inTable = false;
    // While set, a chapter knot is stepped over rather than written, so a header or footer cannot
    // start a section.
    bool inHeader = false;
    // The style of the last paragraph written; emitTable uses it under kRtfOnlyNormalStyle.
    uint32_t paraStyle = 0;
};

bool option(const ExportState& s, uint32_t bit) {
    return (s.options & bit) != 0;
}

// The group's record as SetBaseProperties fills it; EmitProps against it writes every field that
// was set.
PropertyRecord baseRecord(uint32_t group) {
    PropertyRecord record;
    SetBaseProperties(group, &record);
    return record;
}

// Compares only the character body bytes, not the group field.
bool sameChar(const PropertyRecord& a, const PropertyRecord& b) {
    return std::memcmp(a.body.bytes, b.body.bytes, kPropSizes[kCharGroup]) == 0;
}

// A stored record of the group, or the group's base record.
PropertyRecord recordOrBase(const KorvelDoc* doc, uint32_t index, uint32_t group) {
    // Falls back to the base record when no record is stored at the index or the stored record
    // belongs to another group.
    const PropertyRecord* stored = PropertiesAt(doc, index);
    return stored && stored->group == group ? *stored : baseRecord(group);
}

void lineFeed(ExportState& s) {
    EmitRaw(s.writer, u"\n");
}

void lineFeedWhenNeeded(ExportState& s) {
    // Prevents an empty line when the preceding output already ends with a line feed.
    if (!s.writer.output.endsWith(QLatin1Char('\n')))
        lineFeed(s);
}

// After the braces close, the reader is back at the paragraph's formatting, so lastChar is reset
// to paraChar to match.
void closeGroups(ExportState& s) {
    for (; s.writer.openGroups > 0; --s.writer.openGroups)
        EmitRaw(s.writer, u"}");
    s.lastChar = s.paraChar;
}

// Character formatting for text written with `chr`: a new group holding
// the difference from the paragraph's formatting.
void emitCharFormatting(ExportState& s, const PropertyRecord& chr) {
    // An unchanged run keeps its open group. After closing, a run in the paragraph's own
    // formatting needs no group at all. For example, a bold run followed by plain text closes the
    // bold group, and the plain text then matches paraChar.
    if (sameChar(chr, s.lastChar))
        return;
    closeGroups(s);
    if (sameChar(chr, s.lastChar))
        return;
    EmitRaw(s.writer, u"{");
    ++s.writer.openGroups;
    EmitProps(s.writer, chr, s.lastChar);
    // Character shading is written only for a real colour that differs from the paragraph's, since
    // the paragraph's own words already carry that colour.
    const Kolor back = chr.body.chr.back;
    if (IsKolorColor(back) && back != s.paraBack) {
        EmitControlAndValue(s.writer, RtfRow("chshdng"), 0, kRtfInteger);
        EmitControlAndValue(s.writer, RtfRow("chcfpat"), IndexForColor(s.writer, back),
                            kRtfInteger);
    }
    s.lastChar = chr;
}

void emitParaProps(ExportState& s, const PropertyRecord& para) {
    // Groups are closed first so that \pard and \plain act at the paragraph's outer level. The
    // paragraph atoms are written against the paragraph base record, then the style's character
    // record against the character base; runs are later written as differences from that style
    // record.
    closeGroups(s);
    s.paraStyle = para.body.para.style;
    const StyleEntry style = StyleEntryAt(s.doc, para.body.para.style);
    const PropertyRecord styleChar = recordOrBase(s.doc, style.charProps, kCharGroup);
    EmitControlWord(s.writer, RtfRow("pard"));
    if (s.inTable)
        EmitControlWord(s.writer, RtfRow("intbl"));
    EmitControlWord(s.writer, RtfRow("plain"));
    EmitProps(s.writer, para, baseRecord(kParaGroup));
    EmitProps(s.writer, styleChar, baseRecord(kCharGroup));
    s.paraChar = s.lastChar = styleChar;
    // The paragraph background is written both as cfpat and as cb, with the engine's ignore word
    // between them.
    s.paraBack = para.body.para.border.back;
    if (IsKolorColor(s.paraBack)) {
        const uint32_t index = IndexForColor(s.writer, s.paraBack);
        EmitControlAndValue(s.writer, RtfRow("cfpat"), index, kRtfInteger);
        EmitControlWord(s.writer, RtfRow("krvlignore"));
        EmitControlAndValue(s.writer, RtfRow("cb"), index, kRtfInteger);
    }
}

void emitDocText(ExportState& s, uint32_t start, uint32_t limit) {
    // An empty range, or text that RawTextString cannot give, writes nothing.
    if (limit <= start)
        return;
    if (const std::optional<QString> text = RawTextString(s.doc, start, limit))
        EmitEscapedText(s.writer, *text);
}

QString textBetween(ExportState& s, uint32_t start, uint32_t limit) {
    return limit > start ? RawTextString(s.doc, start, limit).value_or(QString()) : QString();
}

// Knots whose contents are ordinary text: only their markers (and a
// bookmark's name) are stepped over, so what they hold is written as the
// rest of the text is.
bool holdsOrdinaryText(uint32_t type) {
    return type == kBookmarkKnot || type == kListKnot || type == kTocKnot;
}

// Where the contents of such a knot starting at cp begin.
uint32_t contentStart(ExportState& s, uint32_t cp, const KnotEntry& entry) {
    // Any knot except a bookmark at its first marker only skips that marker. A bookmark with at
    // least three markers skips its name, which lies between markers 0 and 1, so its contents
    // start after marker 1. The result is always past cp, so the caller's walk moves on.
    if (entry.type != kBookmarkKnot || entry.kink != kFirstKink)
        return cp + 1;
    KnotRecord bookmark;
    FetchKnot(s.doc, cp, &bookmark, kBookmarkKnot);
    if (!KnotFound(bookmark) || bookmark.range.start != cp || bookmark.markerCount < 3)
        return cp + 1;
    // A help document hides its bookmarks whole: their text is a copy of
    // the heading that follows them in the open.
    if (s.doc->kind == kHelpDoc)
        return std::max(bookmark.range.limit, cp + 1);
    return bookmark.markers[1] + 1;
}

// For an absolute path ending in png, jpeg or jpg that opens, the file's own bytes are used;
// otherwise the loaded image is encoded as PNG. When neither works the result is empty and
// kindWord is left unchanged.
QByteArray pictureData(const PictureEntry& picture, const char** kindWord) {
    const QFileInfo info(picture.path);
    const QString suffix = info.suffix().toLower();
    if (info.isAbsolute() && (suffix == u"png" || suffix == u"jpeg" || suffix == u"jpg")) {
        QFile file(picture.path);
        if (file.open(QIODevice::ReadOnly)) {
            *kindWord = suffix == u"png" ? "pngblip" : "jpegblip";
            return file.readAll();
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.image.isNull() || !buffer.open(QIODevice::WriteOnly) ||
        !picture.image.save(&buffer, "PNG"))
        return {};
    *kindWord = "pngblip";
    return bytes;
}

void emitPictureProps(ExportState& s, const KnotEntry& knot) {
    // Alignments outside 0..3 become 0, and alignment 3 writes no word. A zoom of
    // kFittedPictureZoom writes the fit word; any other zoom is in thousandths, so 0 writes 100
    // percent and 1500 writes 150.
    const int32_t align = knot.b > 3 || knot.b < 0 ? 0 : knot.b;
    constexpr uint32_t alignRows[] = {RtfRow("krvlpict"), RtfRow("krvlpicb"), RtfRow("krvlpicc")};
    if (align < 3)
        EmitControlWord(s.writer, alignRows[align]);
    if (knot.c == kFittedPictureZoom) {
        EmitControlWord(s.writer, RtfRow("krvlfitpic"));
    } else {
        const int32_t percent = knot.c == 0 ? 100 : knot.c / 10;
        EmitControlAndValue(s.writer, RtfRow("picscalex"), percent, kRtfInteger);
        EmitControlAndValue(s.writer, RtfRow("picscaley"), percent, kRtfInteger);
    }
    if (knot.d != 0)
        EmitControlAndValue(s.writer, RtfRow("krvlbackopacity"), knot.d, kRtfInteger);
    if (!IsNone(knot.propIndex)) {
        const PropertyRecord* border = PropertiesAt(s.doc, knot.propIndex);
        if (border && border->group == kBorderGroup)
            EmitProps(s.writer, *border, baseRecord(kBorderGroup));
    }
}

void emitPicture(ExportState& s, const KnotEntry& knot) {
    // A picture index outside the document's picture list writes nothing.
    if (knot.a < 0 || static_cast<size_t>(knot.a) >= s.doc->pictures.size())
        return;
    PictureEntry& picture = s.doc->pictures[static_cast<size_t>(knot.a)];
    // With kRtfPictureReferences, a picture with a nonzero source is written as a reference and
    // needs no loaded image. Source 1 writes only the file name, while any other source writes the
    // whole path.
    const bool reference = option(s, kRtfPictureReferences) && picture.source != 0;
    if (picture.image.isNull() && !reference)
        return;
    const char* kindWord = nullptr;
    QByteArray data;
    if (reference) {
        kindWord = picture.source == 1 ? "krvlrespic" : "krvlrefpic";
    } else {
        data = pictureData(picture, &kindWord);
        if (data.isEmpty())
            return;
    }
    // A reference to a picture with no loaded image is written as 32 by 32.
    const QSize size = picture.image.isNull() ? QSize(32, 32) : picture.image.size();
    lineFeed(s);
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, RtfRow("pict"));
    EmitWord(s.writer, kindWord);
    EmitControlAndValue(s.writer, RtfRow("picw"), size.width(), kRtfInteger);
    EmitControlAndValue(s.writer, RtfRow("pich"), size.height(), kRtfInteger);
    emitPictureProps(s, knot);
    if (reference) {
        // The GUID is stored in the document's picture entry, so every later reference to this
        // picture reuses it.
        if (picture.guid.isEmpty())
            picture.guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString where =
            picture.source == 1 ? QFileInfo(picture.path).fileName() : picture.path;
        EmitRaw(s.writer, u"{\\*");
        EmitControlWord(s.writer, RtfRow("krvlref"));
        EmitRaw(s.writer, u" ");
        EmitEscapedText(s.writer, picture.guid + QLatin1Char('/') + where);
        EmitRaw(s.writer, u"}");
    } else {
        lineFeed(s);
        // 50 bytes make 100 hex digits per output line.
        constexpr qsizetype kBytesPerLine = 50;
        for (qsizetype at = 0; at < data.size(); at += kBytesPerLine) {
            s.writer.output += QLatin1String(data.mid(at, kBytesPerLine).toHex());
            s.writer.output += QLatin1Char('\n');
        }
        // The hex block ends with a line feed, so no space is owed after it.
        s.writer.delimiter = false;
    }
    EmitRaw(s.writer, u"}\n");
}

void emitLink(ExportState& s, const KnotRecord& link) {
    // The target lies between markers 0 and 1 and the shown text between markers 1 and 2; a link
    // with fewer than three markers writes nothing.
    if (link.markerCount < 3)
        return;
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, RtfRow("field"));
    EmitRaw(s.writer, u"{\\*");
    EmitControlWord(s.writer, RtfRow("fldinst"));
    EmitRaw(s.writer, u"{HYPERLINK \"");
    EmitFieldArgument(s.writer, textBetween(s, link.markers[0] + 1, link.markers[1]));
    EmitRaw(s.writer, u"\"}}{");
    EmitControlWord(s.writer, RtfRow("fldrslt"));
    emitDocText(s, link.markers[1] + 1, link.markers[2]);
    EmitRaw(s.writer, u"}}");
}

void emitRange(ExportState& s, uint32_t start, uint32_t limit);

// The cells of one row: the row's words, then each cell's text and `cell`.
void emitRow(ExportState& s, const KnotRecord& row, const TableBody& table) {
    EmitControlWord(s.writer, RtfRow("trowd"));
    // The gap is the mean of the cell's left and right paddings and is used as RTF's half-gap
    // between cells.
    const int64_t gap = (int64_t(table.cleft) + table.cright) / 2;
    // kRtfPlainRows leaves out the row's alignment, indent, height and gap words.
    if (!option(s, kRtfPlainRows)) {
        constexpr uint32_t alignRows[] = {RtfRow("trql"), RtfRow("trqc"), RtfRow("trql"),
                                          RtfRow("trqr")};
        EmitControlWord(s.writer, alignRows[table.align > 3 ? 0 : table.align]);
        EmitControlAndValue(s.writer, RtfRow("trleft"), table.left, kRtfMeasure);
        EmitControlAndValue(s.writer, RtfRow("trrh"), table.height, kRtfMeasure);
        EmitControlAndValue(s.writer, RtfRow("trgaph"), gap, kRtfMeasure);
    }
    // A row's markers bound its cells, so n markers make n−1 cells. The knot at each cell's
    // closing marker holds the cell's shading colour in its field a.
    const uint32_t cells = row.markerCount > 1 ? row.markerCount - 1 : 0;
    int64_t right = table.left;
    for (uint32_t k = 0; k < cells; ++k) {
        const uint32_t closing = KnotIndexAtCp(s.doc, row.markers[k + 1]);
        const Kolor color = IsNone(closing) ? kNoKolor : Kolor(KnotEntryAt(s.doc, closing).a);
        if (IsKolorColor(color))
            EmitControlAndValue(s.writer, RtfRow("clcfpat"), IndexForColor(s.writer, color),
                                kRtfInteger);
        // Columns past kMaxTableColumns count as width 0.
        const int64_t width = k < kMaxTableColumns ? table.widths[k] : 0;
        // Right edges accumulate: each cell adds its width and one gap, and every cell after the
        // first adds a second gap. With left 0, gap 100 and widths 1000 and 2000, the edges are
        // 1100 and 3300 EMU, written in twips.
        right += (k > 0 ? gap : 0) + gap + width;
        EmitControlAndValue(s.writer, RtfRow("cellx"), right, kRtfMeasure);
    }
    lineFeed(s);
    for (uint32_t k = 0; k < cells; ++k) {
        const uint32_t first = row.markers[k] + 1;
        const uint32_t end = row.markers[k + 1];
        // An empty cell still gets the paragraph properties found at its closing marker, so the
        // reader sees \pard and \intbl before \cell.
        if (end > first) {
            emitRange(s, first, end);
        } else {
            PropertyRecord para;
            FetchParaProps(s.doc, &s.pane, end, nullptr, &para);
            emitParaProps(s, para);
        }
        closeGroups(s);
        EmitControlWord(s.writer, RtfRow("cell"));
        lineFeed(s);
    }
    EmitControlWord(s.writer, RtfRow("pard"));
    EmitControlWord(s.writer, RtfRow("intbl"));
    EmitControlWord(s.writer, RtfRow("row"));
    lineFeed(s);
}

// Answers the cp after the table.
uint32_t emitTable(ExportState& s, const KnotRecord& table) {
    // The table's own record is used when it is a table record; otherwise the document's normal
    // table properties are used, or the base table record when those are missing too.
    const PropertyRecord* own = PropertiesAt(s.doc, table.entry.propIndex);
    PropertyRecord record = recordOrBase(
        s.doc, own && own->group == kTableGroup ? table.entry.propIndex : s.doc->normalTableProps,
        kTableGroup);
    TableBody& body = record.body.table;
    // The rows are laid out from this copy, taken before the autofit widths are multiplied by 5,
    // so only the engine's table destination carries the scaled widths.
    const TableBody geometry = body;
    if (body.autofit)
        for (int32_t& width : body.widths)
            width *= 5;
    // Under kRtfOnlyNormalStyle, the table takes the style of the last paragraph written.
    if (option(s, kRtfOnlyNormalStyle))
        body.style = static_cast<uint16_t>(s.paraStyle);
    lineFeedWhenNeeded(s);
    EmitRaw(s.writer, u"{\\*");
    EmitControlWord(s.writer, RtfRow("krvltable"));
    EmitProps(s.writer, record, baseRecord(kTableGroup));
    EmitRaw(s.writer, u"}\n");
    // The previous value is restored afterwards, so a table written inside a cell leaves the outer
    // cell's state intact.
    const bool wasInTable = s.inTable;
    s.inTable = true;
    TableRows rows(table.range);
    for (KnotRecord row; rows.next(&row);)
        emitRow(s, row, geometry);
    s.inTable = wasInTable;
    return table.range.limit;
}

// Writes the knot that starts at cp; answers the cp after what was written.
uint32_t emitKnot(ExportState& s, uint32_t cp, const KnotEntry& entry) {
    KnotRecord knot;
    FetchKnot(s.doc, cp, &knot, entry.type);
    // A knot that is not found, or does not start at cp, is stepped over by one cp.
    if (!KnotFound(knot) || knot.range.start != cp)
        return cp + 1;
    switch (entry.type) {
    case kCheckboxKnot:
        // The checkbox's state is in the knot entry's field a.
        EmitControlAndValue(s.writer, RtfRow("krvlcheck"), knot.entry.a, kRtfInteger);
        break;
    case kLinkKnot:
        emitLink(s, knot);
        break;
    case kPictureKnot:
        emitPicture(s, knot.entry);
        break;
    case kTableKnot:
        return emitTable(s, knot);
    case kTagKnot:
        EmitRaw(s.writer, u"{\\*");
        EmitControlWord(s.writer, RtfRow("krvltag"));
        EmitRaw(s.writer, u" ");
        // The tag's text lies between markers 0 and 1.
        if (knot.markerCount > 1)
            EmitEscapedText(s.writer, textBetween(s, knot.markers[0] + 1, knot.markers[1]));
        EmitRaw(s.writer, u"}");
        break;
    case kVariableKnot: {
        // What the variable shows on screen (a cross-reference's title,
        // "?" for what the engine does not compute) stands in its place.
        VariableText text{};
        GetVariableUstring(knot, &s.pane, &text);
        // Unit 0 of the buffer holds the length, capped at kMaxVariableUnits; the text follows
        // from unit 1.
        const char16_t count = std::min<char16_t>(text[0], kMaxVariableUnits);
        EmitEscapedText(s.writer, QStringView(text.data() + 1, count));
        break;
    }
    case kTocEntryKnot:
        // A TOC entry writes the text between its first and last markers; the markers themselves
        // are left out.
        if (knot.markerCount > 1)
            emitDocText(s, knot.markers[0] + 1, knot.markers[knot.markerCount - 1]);
        break;
    default:
        break;
    }
    // Always past cp, even for a knot whose recorded limit does not reach past it.
    return std::max(knot.range.limit, cp + 1);
}

void emitText(ExportState& s, uint32_t destinationRow, uint32_t start, uint32_t limit) {
    // The header or footer is written as its own group, opened with the destination word; the
    // pane's paragraph cache is cleared so the first paragraph query inside the header starts
    // afresh.
    closeGroups(s);
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, destinationRow);
    s.pane.paraCacheStart = s.pane.paraCacheLimit = -1;
    lineFeed(s);
    const bool wasInHeader = s.inHeader;
    // While set, chapter knots inside the header or footer are stepped over to their limit.
    s.inHeader = true;
    emitRange(s, start, limit);
    s.inHeader = wasInHeader;
    closeGroups(s);
    EmitRaw(s.writer, u"}\n");
}

// The chapter knot at cp: section words, name, record, headers and footers.
uint32_t emitChapter(ExportState& s, uint32_t cp) {
    KnotRecord knot;
    FetchKnot(s.doc, cp, &knot, kChapterKnot);
    if (!KnotFound(knot) || knot.range.start != cp)
        return cp + 1;
    PropertyRecord record;
    FetchChapterProps(s.doc, cp, nullptr, &record);
    // Only the first chapter, at index 0, is written without \sect before its \sectd.
    const uint64_t chapter = s.doc->chapterStarts->indexOfCpSafe(static_cast<int32_t>(cp));
    closeGroups(s);
    if (chapter != 0)
        EmitControlWord(s.writer, RtfRow("sect"));
    EmitControlWord(s.writer, RtfRow("sectd"));
    // Chapter names are left out under kRtfLeaveOutDocument. The first chapter's name goes on a
    // new line.
    if (!option(s, kRtfLeaveOutDocument) && knot.markerCount > 1) {
        const QString name = textBetween(s, knot.markers[0] + 1, knot.markers[1]);
        if (!name.isEmpty()) {
            if (chapter == 0)
                lineFeed(s);
            EmitRaw(s.writer, u"{\\*");
            EmitControlWord(s.writer, RtfRow("krvlchap"));
            EmitEscapedText(s.writer, name);
            EmitRaw(s.writer, u"}");
        }
    }
    if (record.group == kChapterGroup) {
        // Under kRtfOnlyNormalStyle, the chapter's style is written as 0.
        if (option(s, kRtfOnlyNormalStyle))
            record.body.chapter.style = 0;
        // The chapter record is compared with a zeroed record rather than the base record, so
        // every nonzero field is written.
        PropertyRecord empty{};
        empty.group = kChapterGroup;
        EmitProps(s.writer, record, empty);
    }
    // Marker index 1 bounds the header, 2 the footer, 3 and 4 the left-page header and footer, and
    // 5 and 6 the first-page ones. With facing pages, the left-page parts are written and parts 1
    // and 2 become the right-page ones; without facing pages, a row of 0 skips the left-page
    // parts, and the first-page parts are written only for a title chapter.
    const bool facing = s.doc->docProps.mirrorh != 0;
    const bool title = record.group == kChapterGroup && record.body.chapter.title != 0;
    struct Part {
        uint32_t index;
        uint32_t row;
    };
    const Part parts[] = {
        {3, facing ? RtfRow("headerl") : 0u},
        {4, facing ? RtfRow("footerl") : 0u},
        {1, facing ? RtfRow("headerr") : RtfRow("header")},
        {2, facing ? RtfRow("footerr") : RtfRow("footer")},
        {5, title ? RtfRow("headerf") : 0u},
        {6, title ? RtfRow("footerf") : 0u},
    };
    bool wrote = false;
    for (const Part& part : parts) {
        if (part.row == 0 || part.index + 1 >= knot.markerCount)
            continue;
        const uint32_t first = knot.markers[part.index] + 1;
        const uint32_t end = knot.markers[part.index + 1];
        // A part whose markers enclose a single cp is not written.
        if (end > first + 1) {
            emitText(s, part.row, first, end);
            wrote = true;
        }
    }
    if (wrote)
        lineFeed(s);
    return std::max(knot.range.limit, cp + 1);
}

// One paragraph from cp (its properties, its text run by run, its end);
// answers the cp after it.
uint32_t emitParagraph(ExportState& s, uint32_t cp, uint32_t limit) {
    DocRange para;
    PropertyRecord record;
    FetchParaProps(s.doc, &s.pane, cp, &para, &record);
    // The paragraph end is clamped to the range, so a range that stops inside the paragraph cuts
    // it there, and the paragraph always covers at least one cp.
    const uint32_t paraEnd = std::clamp(para.limit, cp + 1, limit);
    const char16_t last = UnitAt(s.doc, paraEnd - 1);
    // The paragraph mark is written as \par only when the whole paragraph lies within the range
    // and its last unit ends a paragraph; for a range ending mid-paragraph the text stops at the
    // limit without \par.
    const bool marked = para.limit <= limit && EndsParagraph(last);
    const uint32_t textEnd = marked ? paraEnd - 1 : paraEnd;
    emitParaProps(s, record);

    uint32_t at = cp;
    while (at < textEnd) {
        // Only units below 0x0002 can be knot markers, so only those are looked up.
        const uint32_t knotIndex = UnitAt(s.doc, at) < 0x0002 ? KnotIndexAtCp(s.doc, at) : kNone;
        if (!IsNone(knotIndex)) {
            const KnotEntry entry = KnotEntryAt(s.doc, knotIndex);
            // A knot starting here that is not ordinary text is written whole, with the character
            // formatting at its first cp. Any other marker is stepped over, and a bookmark start
            // jumps past its name.
            const bool starts = entry.kink == kFirstKink || entry.kink == kSingleKink;
            if (starts && !holdsOrdinaryText(entry.type)) {
                PropertyRecord chr;
                FetchCharProps(s.doc, at, nullptr, &chr);
                emitCharFormatting(s, chr);
                at = emitKnot(s, at, entry);
                continue;
            }
            at = starts ? contentStart(s, at, entry) : at + 1;
            continue;
        }
        DocRange run;
        PropertyRecord chr;
        FetchCharProps(s.doc, at, &run, &chr);
        // The run is cut at textEnd and at the next knot marker, so a marker is never written as
        // text; each step advances at least one cp.
        uint32_t next = std::min(std::max(run.limit, at + 1), textEnd);
        const uint32_t knot = NextKnotCp(s.doc, at);
        if (!IsNone(knot) && knot > at)
            next = std::min(next, knot);
        emitCharFormatting(s, chr);
        emitDocText(s, at, next);
        at = next;
    }
    // The mark's own character formatting is written outside any group just before \par. The whole
    // step is skipped when a knot written above already reached past the mark.
    if (marked && at < paraEnd) {
        PropertyRecord chr;
        FetchCharProps(s.doc, paraEnd - 1, nullptr, &chr);
        if (!sameChar(chr, s.lastChar)) {
            closeGroups(s);
            EmitProps(s.writer, chr, s.lastChar);
            s.lastChar = chr;
        }
        EmitControlWord(s.writer, RtfRow("par"));
        // Outside tables, a form feed mark also writes \column and U+000B writes \page after the
        // \par.
        if (!s.inTable && last == 0x000C)
            EmitControlWord(s.writer, RtfRow("column"));
        else if (!s.inTable && last == 0x000B)
            EmitControlWord(s.writer, RtfRow("page"));
    }
    closeGroups(s);
    // Always at least paraEnd, so the walk in emitRange advances.
    return std::max(at, paraEnd);
}

void emitRange(ExportState& s, uint32_t start, uint32_t limit) {
    uint32_t cp = start;
    while (cp < limit) {
        const uint32_t knotIndex = UnitAt(s.doc, cp) < 0x0002 ? KnotIndexAtCp(s.doc, cp) : kNone;
        if (!IsNone(knotIndex)) {
            const KnotEntry entry = KnotEntryAt(s.doc, knotIndex);
            // Middle and last markers, and row knots, are stepped over one cp at a time; emitTable
            // writes the rows.
            if (entry.kink == kMiddleKink || entry.kink == kLastKink || entry.type == kRowKnot) {
                ++cp;
                continue;
            }
            if (holdsOrdinaryText(entry.type)) {
                cp = contentStart(s, cp, entry);
                continue;
            }
            if (entry.type == kChapterKnot) {
                // Inside a header, a chapter is skipped to its limit. A limit of kNone ends the
                // whole walk.
                cp = s.inHeader ? KnotLimitCp(s.doc, cp) : emitChapter(s, cp);
                if (IsNone(cp))
                    return;
                continue;
            }
            if (entry.type == kTableKnot) {
                cp = emitKnot(s, cp, entry);
                continue;
            }
        }
        cp = emitParagraph(s, cp, limit);
    }
}

// Registers black first, so black is entry 0, then white, the document's background and btcolor.
// After those come the character runs (last run first), style character records, paragraph
// borders, tables and picture borders; this order fixes each colour's index. Character records
// also mark their fonts in fontsUsed.
void registerColors(ExportState& s) {
    RtfWriter& w = s.writer;
    KorvelDoc* doc = s.doc;
    RegisterColor(w, kBlackKolor, false);
    RegisterColor(w, MakeKolor(255, 255, 255), false);
    RegisterColor(w, doc->docProps.back, false);
    RegisterColor(w, doc->docProps.btcolor, false);
    const MKArrayCP& charRuns = *doc->charRuns;
    for (uint64_t i = charRuns.count(); i-- > 0;) {
        const auto* index = static_cast<const uint32_t*>(charRuns.entryAtIndex(i));
        const PropertyRecord* chr = PropertiesAt(doc, *index);
        if (chr && chr->group == kCharGroup)
            RegisterCharProps(w, chr->body.chr, &s.fontsUsed);
    }
    const uint64_t styleCount = doc->styles ? doc->styles->count() : 0;
    for (uint64_t i = styleCount; i-- > 0;) {
        const StyleEntry style = StyleEntryAt(doc, static_cast<uint32_t>(i));
        // A paragraph style contributes its character record, and a character style its own
        // record; other kinds contribute none.
        const uint32_t index = style.kind == kParaGroup   ? style.charProps
                               : style.kind == kCharGroup ? style.ownProps
                                                          : kNone;
        const PropertyRecord* chr = PropertiesAt(doc, index);
        if (chr && chr->group == kCharGroup)
            RegisterCharProps(w, chr->body.chr, &s.fontsUsed);
    }
    const MKArrayCP& paraRuns = *doc->paraRuns;
    for (uint64_t i = 0; i < paraRuns.count(); ++i) {
        const auto* index = static_cast<const uint32_t*>(paraRuns.entryAtIndex(i));
        const PropertyRecord* para = PropertiesAt(doc, *index);
        if (!para || para->group != kParaGroup)
            continue;
        const BorderProps& border = para->body.para.border;
        // A paragraph without a border registers only a real background. With a border, its inner
        // colour and background are registered even when they are no colour, as 0.
        if (border.btype == 0) {
            RegisterColor(w, border.back, false);
        } else {
            RegisterColor(w, border.color, false);
            RegisterColor(w, border.incolor, true);
            RegisterColor(w, border.back, true);
        }
    }
    const MKArrayCP& tables = *doc->tableStarts;
    for (uint64_t i = tables.count(); i-- > 0;) {
        const auto cp = static_cast<uint32_t>(tables.cpAtIndex(i));
        KnotRecord table;
        FetchKnot(doc, cp, &table, kTableKnot);
        if (!KnotFound(table))
            continue;
        const PropertyRecord* record = PropertiesAt(doc, table.entry.propIndex);
        if (record && record->group == kTableGroup) {
            const TableBody& body = record->body.table;
            if (body.border.btype != 0) {
                RegisterColor(w, body.border.color, false);
                RegisterColor(w, body.border.incolor, false);
            }
            RegisterColor(w, body.border.back, true);
            if (body.stripe)
                RegisterColor(w, body.stripecolor, false);
        }
        TableRows rows(table.range);
        for (KnotRecord row; rows.next(&row);) {
            // Starts at marker 1, because each cell's colour is kept on its closing marker.
            for (uint32_t k = 1; k < row.markerCount; ++k) {
                const uint32_t closing = KnotIndexAtCp(doc, row.markers[k]);
                if (!IsNone(closing))
                    RegisterColor(w, Kolor(KnotEntryAt(doc, closing).a), false);
            }
        }
    }
    const MKArrayCP& knots = *doc->knots;
    for (uint64_t i = 0; i < knots.count(); ++i) {
        const KnotEntry& entry = KnotEntryAt(doc, i);
        if (entry.type != kPictureKnot || IsNone(entry.propIndex))
            continue;
        const PropertyRecord* border = PropertiesAt(doc, entry.propIndex);
        if (!border || border->group != kBorderGroup || border->body.border.btype == 0)
            continue;
        RegisterColor(w, border->body.border.color, false);
        RegisterColor(w, border->body.border.incolor, false);
        RegisterColor(w, border->body.border.back, true);
    }
}

const char* fontClassWord(const QString& family) {
    switch (ClassOfFontFamily(family)) {
    case FontFamilyClass::FixedPitch:
        return "fmodern";
    case FontFamilyClass::Serif:
        return "froman";
    case FontFamilyClass::SansSerif:
        return "fswiss";
    case FontFamilyClass::Unknown:
        break;
    }
    return "fnil";
}

void emitFontTable(ExportState& s) {
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, RtfRow("fonttbl"));
    // Only fonts marked as used are listed, numbered by their index in g_fontNames, the same index
    // RegisterCharProps marked.
    for (size_t i = 0; i < s.fontsUsed.size(); ++i) {
        if (!s.fontsUsed[i])
            continue;
        const QString family = g_fontNames.value(static_cast<qsizetype>(i));
        EmitRaw(s.writer, u"{");
        EmitControlAndValue(s.writer, RtfRow("f"), static_cast<int64_t>(i), kRtfInteger);
        EmitWord(s.writer, fontClassWord(family));
        EmitRaw(s.writer, u" ");
        EmitEscapedText(s.writer, family);
        EmitRaw(s.writer, u";}");
    }
    EmitRaw(s.writer, u"}\n");
}

void emitColorTable(ExportState& s) {
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, RtfRow("colortbl"));
    // Entry 0 is written as an empty ";", RTF's automatic colour. From entry 1 on, red, green and
    // blue are bits 0–7, 8–15 and 16–23 of the Kolor; for example, 0x64FF8000 writes red 0, green
    // 128 and blue 255.
    EmitRaw(s.writer, u";");
    const QList<Kolor>& colors = s.writer.colors;
    for (qsizetype i = 1; i < colors.size(); ++i) {
        EmitControlAndValue(s.writer, RtfRow("red"), colors[i] & 0xFF, kRtfInteger);
        EmitControlAndValue(s.writer, RtfRow("green"), (colors[i] >> 8) & 0xFF, kRtfInteger);
        EmitControlAndValue(s.writer, RtfRow("blue"), (colors[i] >> 16) & 0xFF, kRtfInteger);
        EmitRaw(s.writer, u";");
    }
    EmitRaw(s.writer, u"}\n");
    bool translucent = false;
    for (qsizetype i = 1; i < colors.size(); ++i) {
        // Bits 24–31 hold the opacity, and 100 counts as opaque and is skipped. Every other entry
        // is listed in one engine destination with its index, and opacities above 100 are written
        // as 0.
        const uint32_t opacity = colors[i] >> 24;
        if (opacity == 100)
            continue;
        if (!translucent) {
            EmitRaw(s.writer, u"{\\*");
            EmitControlWord(s.writer, RtfRow("krvlalpha"));
            EmitRaw(s.writer, u" ");
            translucent = true;
        }
        EmitControlAndValue(s.writer, RtfRow("cf"), i, kRtfInteger);
        EmitControlAndValue(s.writer, RtfRow("krvlalpha"), opacity > 99 ? 0 : opacity, kRtfInteger);
    }
    if (translucent)
        EmitRaw(s.writer, u";}\n");
}

void emitStyleSheet(ExportState& s) {
    KorvelDoc* doc = s.doc;
    EmitRaw(s.writer, u"{");
    EmitControlWord(s.writer, RtfRow("stylesheet"));
    const uint64_t count = doc->styles ? doc->styles->count() : 0;
    for (uint64_t i = 0; i < count; ++i) {
        // Under kRtfOnlyNormalStyle, only style 0 is written.
        if (option(s, kRtfOnlyNormalStyle) && i != 0)
            break;
        const StyleEntry style = StyleEntryAt(doc, static_cast<uint32_t>(i));
        uint32_t kindRow = 0;
        switch (style.kind) {
        case kCharGroup:
            kindRow = RtfRow("cs");
            break;
        case kParaGroup:
            kindRow = RtfRow("s");
            break;
        case kChapterGroup:
            kindRow = RtfRow("ds");
            break;
        case kTableGroup:
            kindRow = RtfRow("krvlts");
            break;
        default:
            // List styles and deleted entries have no place here, and RTF
            // has no word for frame styles.
            continue;
        }
        lineFeed(s);
        EmitRaw(s.writer, u"{");
        // Character and table styles are written as ignorable "{\*" groups.
        if (style.kind == kCharGroup || style.kind == kTableGroup)
            EmitRaw(s.writer, u"\\*");
        EmitControlAndValue(s.writer, kindRow, static_cast<int64_t>(i), kRtfInteger);
        // Style 0, or a base outside the style list, writes 222 as its base.
        const bool hasBase = i != 0 && style.basedOn < count;
        EmitControlAndValue(s.writer, RtfRow("sbasedon"), hasBase ? style.basedOn : 222,
                            kRtfInteger);
        if (style.kind == kCharGroup)
            EmitControlWord(s.writer, RtfRow("additive"));
        else if (style.kind == kParaGroup)
            EmitControlAndValue(s.writer, RtfRow("snext"),
                                style.next < count ? style.next : static_cast<uint32_t>(i),
                                kRtfInteger);
        const PropertyRecord* own = PropertiesAt(doc, style.ownProps);
        if (own && own->group == style.kind)
            EmitProps(s.writer, *own, baseRecord(style.kind));
        if (style.kind == kParaGroup) {
            const PropertyRecord* chr = PropertiesAt(doc, style.charProps);
            if (chr && chr->group == kCharGroup)
                EmitProps(s.writer, *chr, baseRecord(kCharGroup));
        }
        // When the document has tables, style 0 also carries the document's normal table
        // properties in an engine destination.
        if (i == 0 && doc->tableStarts->count() != 0 && !option(s, kRtfOnlyNormalStyle)) {
            const PropertyRecord* table = PropertiesAt(doc, doc->normalTableProps);
            if (table && table->group == kTableGroup) {
                lineFeed(s);
                EmitRaw(s.writer, u"{\\*");
                EmitControlWord(s.writer, RtfRow("krvlxs"));
                EmitControlAndValue(s.writer, RtfRow("krvldest"), 4, kRtfInteger);
                EmitProps(s.writer, *table, baseRecord(kTableGroup));
                EmitRaw(s.writer, u"}");
            }
        }
        // The style's name follows its words, and ";}" closes the entry.
        EmitEscapedText(s.writer, doc->styles->stringAtIndex(i));
        EmitRaw(s.writer, u";}");
    }
    EmitRaw(s.writer, u"\n}\n");
}

void emitDocumentProps(ExportState& s) {
    PropertyRecord base = baseRecord(kDocGroup);
    // With the base's top and bottom fields set to 0x7FFFFFFE, the document's top and bottom are
    // written unless they hold that value.
    base.body.doc.top = base.body.doc.bottom = 0x7FFFFFFE;
    PropertyRecord record = baseRecord(kDocGroup);
    record.body.doc = s.doc->docProps;
    // Without a background image, opacity, scale and tile are forced to 100, 1000 and 0.
    if (IsNone(record.body.doc.image)) {
        record.body.doc.opacity = 100;
        record.body.doc.scale = 1000;
        record.body.doc.tile = 0;
    }
    EmitProps(s.writer, record, base);
    lineFeed(s);
}

} // namespace

// Paragraph queries go through a private main pane that covers all text and copies the current
// pane's hidden-text setting. The current pane itself is left as a main pane with its paragraph
// cache cleared and hidden text off.
QString ExportRtf(const DocRange& range, uint32_t options) {
    KorvelDoc* doc = range.doc;
    if (!doc)
        return {};
    Pane* current = CurrentPane(doc);
    ExportState s;
    s.doc = doc;
    s.options = options;
    s.pane.paneType = kMainPane;
    s.pane.storyIndex = kNone;
    s.pane.showHidden = current->showHidden;
    s.pane.paraCacheStart = s.pane.paraCacheLimit = -1;
    current->paneType = kMainPane;
    current->paraCacheStart = current->paraCacheLimit = -1;
    current->showHidden = 0;
    // One flag per entry of g_fontNames, all clear until registerColors marks them.
    s.fontsUsed.assign(static_cast<size_t>(g_fontNames.size()), 0);
    s.paraChar = s.lastChar = baseRecord(kCharGroup);
    // The callback captures s by reference and is only used inside this call. It writes the
    // background as a single picture knot with full alignment, default zoom and no border.
    s.writer.emitBackgroundPicture = [&s](RtfWriter&, uint32_t picture) {
        KnotEntry knot{kPictureKnot,
                       kSingleKink,
                       kNone,
                       static_cast<int32_t>(picture),
                       static_cast<int32_t>(kFullPictureAlign),
                       0,
                       0};
        emitPicture(s, knot);
    };

    EmitRaw(s.writer, u"{");
    EmitControlAndValue(s.writer, RtfRow("rtf"), 1, kRtfInteger);
    EmitControlWord(s.writer, RtfRow("ansi"));
    EmitControlAndValue(s.writer, RtfRow("ansicpg"), 1252, kRtfInteger);
    EmitControlAndValue(s.writer, RtfRow("uc"), 0, kRtfInteger);
    EmitRaw(s.writer, u"{\\*");
    EmitControlWord(s.writer, RtfRow("generator"));
    EmitRaw(s.writer, u" TesslyWren Korvel 2.2.2}\n");

    registerColors(s);
    emitFontTable(s);
    emitColorTable(s);
    emitStyleSheet(s);
    if (!option(s, kRtfLeaveOutDocument))
        emitDocumentProps(s);

    // A negative total length counts as 0, and both ends of the range are clipped to the text.
    const uint32_t total = static_cast<uint32_t>(std::max(doc->totalLength, 0));
    emitRange(s, std::min(range.start, total), std::min(range.limit, total));
    closeGroups(s);
    EmitRaw(s.writer, u"}\n");
    return s.writer.output;
}

QByteArray ExportRtfFlavour(const DocRange& range) {
    // Document properties and chapter names are left out. Text was written through the RTF
    // escapes, which produce ASCII, so converting to Latin-1 keeps those parts as they are.
    return ExportRtf(range, kRtfLeaveOutDocument).toLatin1();
}
