/*
 * Converts a span of a document into a QTextDocument with block, character, list, link and table
 * formatting. ExportAttributedText sets document-wide options and drives an ExportContext through
 * exportRange, which alternates between exportTable at each table cp and exportParagraph
 * elsewhere. exportParagraph opens a block, attaches it to a list when the current list range
 * covers it, and hands its text to exportRuns, which splits it at property changes and link
 * boundaries. The context carries the write cursor, the current cp and limits, whether a new block
 * is due, and the Qt lists of the list being written, which are built lazily and dropped when the
 * list ends.
 */
#include "export/AttributedExport.h"

#include "Fonts.h"
#include "document/KorvelDoc.h"
#include "text/LineSegments.h"
#include "text/Lists.h"
#include "MKMemory.h"
#include "document/Pane.h"
#include "export/PlainTextExtraction.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/TableRows.h"
#include "text/TextStore.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// Stored measures use 12700 units per point, so 25400 becomes 2 points.
constexpr double kEmu = 12700.0;
constexpr uint32_t kListLevels = 9;

enum ExportMarkerType : uint32_t {
    kExportUndefinedMarker = 0,
    kExportBulletMarker = 1,
    kExportCheckMarker = 2,
    kExportNumberMarker = 3
};

// State shared by all export steps: cp only moves forward, limit ends the export, and segmentLimit
// ends the current stretch of ordinary text or table cell.
struct ExportContext {
    KorvelDoc* doc = nullptr;
    Pane* pane = nullptr;
    QTextCursor cursor;
    uint32_t cp = 0;
    uint32_t limit = 0;
    uint32_t segmentLimit = 0;
    bool plainParagraphs = false;
    double fontScale = 1.0;
    // A paragraph has ended: the next paragraph opens a new block.
    bool needBlock = false;
    // The next list range at or after cp, or an empty range at cp when none starts before the
    // limit.
    DocRange nextList;
    std::array<QTextListFormat, kListLevels> listFormats;
    // One Qt list per level of the current list, made when the first paragraph of that level is
    // written.
    std::array<QTextList*, kListLevels> lists{};
    bool listsMade = false;
};

double points(int32_t emu) {
    return emu / kEmu;
}

// Finds the first list start at or after cp; a start at or past the export limit, or one with no
// list knot, leaves the range empty, which turns off the list branch of exportParagraph.
void setNextListRange(ExportContext* ctx, uint32_t cp) {
    const MKArrayCP& starts = *ctx->doc->listStarts;
    const uint64_t index = FirstIndexAtOrAfter(starts, cp);
    ctx->nextList = {ctx->doc, cp, cp};
    if (index >= starts.count())
        return;
    const auto begin = uint32_t(starts.cpAtIndex(index));
    KnotRecord list;
    FetchKnot(ctx->doc, begin, &list, kListKnot);
    if (begin < ctx->limit && KnotFound(list))
        ctx->nextList = list.range;
}

// Formats 1 to 4 map to Roman and alphabetic styles; any other value, 0 included, gives decimal.
QTextListFormat::Style numberStyle(uint32_t format) {
    switch (format) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDecimal;
    }
}

// Square and small-square glyphs and the diamond become square bullets, the circle glyphs circle
// bullets, and all others discs.
QTextListFormat::Style bulletStyle(char16_t bullet) {
    switch (bullet) {
    case u'\u25A0':
    case u'\u25AA':
    case u'\u25A1':
    case u'\u25AB':
    case u'\u25C6':
        return QTextListFormat::ListSquare;
    case u'\u25CB':
    case u'\u25E6':
        return QTextListFormat::ListCircle;
    default:
        return QTextListFormat::ListDisc;
    }
}

QTextListFormat listFormat(const ListMarker& marker, uint32_t level) {
    QTextListFormat format;
    // Qt indents by level count, so level 0 gets indent 1.
    format.setIndent(int(level) + 1);
    switch (marker.type) {
    case kExportNumberMarker:
        format.setStyle(numberStyle(marker.nof));
        format.setNumberPrefix(marker.prefix ? QString(QChar(marker.prefix)) : QString());
        format.setNumberSuffix(marker.suffix ? QString(QChar(marker.suffix)) : QString());
        break;
    case kExportBulletMarker:
        format.setStyle(bulletStyle(marker.prefix));
        break;
    // Check markers have no Qt style of their own and show as squares.
    case kExportCheckMarker:
        format.setStyle(QTextListFormat::ListSquare);
        break;
    default:
        format.setStyle(QTextListFormat::ListDisc);
        break;
    }
    return format;
}

// The list formats of the list about to be entered, its undefined levels
// filled as the list's own markers are.
void makeListFormats(ExportContext* ctx) {
    PropertyRecord record{};
    KnotRecord knot;
    // List properties are read just inside the list's start; a list without its own falls back to
    // the defaults.
    if (!FetchList(ctx->doc, ctx->nextList.start + 1, &knot, &record))
        SetDefaultProperties(ctx->doc, kListGroup, &record);
    ListBody body = record.body.list;
    for (uint32_t level = 0; level < kListLevels; ++level) {
        ListMarker& marker = body.mark[level];
        if (marker.type == kExportUndefinedMarker)
            marker = level == 0 ? ListMarker{kExportNumberMarker, 0, 0, u'.'} : body.mark[level - 1];
        ctx->listFormats[level] = listFormat(marker, level);
    }
    // Clearing the lists makes every level start a new Qt list.
    ctx->lists.fill(nullptr);
    ctx->listsMade = true;
}

QTextBlockFormat blockFormat(const ParaBody& para, bool plain) {
    QTextBlockFormat format;
    static constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                    Qt::AlignJustify, Qt::AlignRight};
    // Plain paragraphs keep only left alignment, proportional spacing and tabs; alignment values
    // past 3 are treated as 3.
    const uint32_t align = plain ? 0 : std::min<uint32_t>(para.align, 3);
    format.setAlignment(kAlignments[align]);
    if (!plain) {
        if (para.indentr != 0)
            format.setRightMargin(points(para.indentr));
        if (para.indentl != 0)
            format.setLeftMargin(points(para.indentl));
        if (para.indent1 != 0)
            format.setTextIndent(points(para.indent1));
        // Positive heights are minimums and negative ones fixed: a height of -254000 gives a fixed
        // 20-point line.
        if (para.height > 0)
            format.setLineHeight(points(para.height), QTextBlockFormat::MinimumHeight);
        else if (para.height < 0)
            format.setLineHeight(points(-para.height), QTextBlockFormat::FixedHeight);
        format.setTopMargin(points(para.before));
        format.setBottomMargin(points(para.after));
    }
    // A multiple counts only when no explicit height is set and becomes a percentage: 19050 gives
    // 150%.
    if (para.multiple != 0 && para.height == 0)
        format.setLineHeight(para.multiple * 100.0 / kEmu, QTextBlockFormat::ProportionalHeight);
    QList<QTextOption::Tab> tabs;
    for (uint32_t i = 0; i < std::min<uint32_t>(para.tabCount, kMaxTabs); ++i) {
        const TabWord word = para.tabs[i];
        // The low 25 bits are the stop's position and the bits from 29 up are its kind: 1 centre,
        // 2 right, 3 aligned on '.', anything else left.
        const double position = (word & 0x01FFFFFF) / kEmu;
        switch (word >> 29) {
        case 1:
            tabs << QTextOption::Tab(position, QTextOption::CenterTab);
            break;
        case 2:
            tabs << QTextOption::Tab(position, QTextOption::RightTab);
            break;
        case 3:
            tabs << QTextOption::Tab(position, QTextOption::DelimiterTab, u'.');
            break;
        default:
            tabs << QTextOption::Tab(position, QTextOption::LeftTab);
            break;
        }
    }
    format.setTabPositions(tabs);
    return format;
}

QTextCharFormat charFormat(const ExportContext& ctx, const PropertyRecord& record,
                           const ParaBody& para) {
    const CharBody& chr = record.body.chr;
    QTextCharFormat format;
    QFont font = FontForProperties(record);
    // Font size is rescaled only when a scale is given: a size of 48 with scale 1.5 gives 48 ×
    // 0.25 × 1.5 = 18 points.
    if (ctx.fontScale != 1.0)
        SetFontPointSize(font, chr.size * 0.25 * ctx.fontScale);
    format.setFont(font);
    // Black text keeps the default foreground.
    if (IsKolorColor(chr.color) && chr.color != kBlackKolor)
        format.setForeground(ColorFromKolor(chr.color));
    // The run's own background wins over the paragraph border's background.
    if (IsKolorColor(chr.back))
        format.setBackground(ColorFromKolor(chr.back));
    else if (IsKolorColor(para.border.back))
        format.setBackground(ColorFromKolor(para.border.back));
    switch (chr.underline) {
    case 0:
        break;
    case 4:
        format.setUnderlineStyle(QTextCharFormat::DotLine);
        break;
    case 5:
        format.setUnderlineStyle(QTextCharFormat::DashUnderline);
        break;
    default:
        // Qt draws neither double nor thick underlines.
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        break;
    }
    // The outline pen takes the foreground set above, or the default one.
    if (chr.outline)
        format.setTextOutline(QPen(format.foreground().color(), 3.0));
    if (chr.strike)
        format.setFontStrikeOut(true);
    if (chr.expand != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(points(chr.expand));
    }
    // The offset grows by one for each 3 units of sub, with a minimum of 1: -9 gives a superscript
    // offset of 3, and 2 a subscript offset of -1.
    if (chr.sub != 0) {
        const int64_t magnitude = std::max<int64_t>(1, std::abs(int64_t(chr.sub)) / 3);
        const float superscript = chr.sub < 0 ? float(magnitude) : -float(magnitude);
        format.setVerticalAlignment(superscript > 0 ? QTextCharFormat::AlignSuperScript
                                                    : QTextCharFormat::AlignSubScript);
        format.setBaselineOffset(superscript);
    }
    return format;
}

void beginBlock(ExportContext* ctx, const QTextBlockFormat& format) {
    // The first paragraph of the document or of a cell reuses the empty block the cursor stands in
    // instead of adding one.
    if (ctx->needBlock)
        ctx->cursor.insertBlock(format);
    else
        ctx->cursor.setBlockFormat(format);
    ctx->needBlock = false;
}

// Appends text; each line feed ends the block, and the next paragraph opens one.
void appendText(ExportContext* ctx, const QString& text, const QTextCharFormat& format) {
    // Example: a, line feed, line feed, b writes a, skips the empty middle piece and opens one new
    // block for b, so repeated line feeds give one break; a trailing line feed only leaves
    // needBlock set for the next paragraph.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            ctx->needBlock = true;
        if (lines[i].isEmpty())
            continue;
        if (ctx->needBlock) {
            ctx->cursor.insertBlock();
            ctx->needBlock = false;
        }
        ctx->cursor.insertText(lines[i], format);
    }
}

// The first link begin after cp and before limit; limit when none.
uint32_t nextLinkStart(KorvelDoc* doc, uint32_t cp, uint32_t limit) {
    const MKArrayCP& knots = *doc->knots;
    // The search starts at cp + 1, so a link beginning at cp itself is not returned and a run
    // never ends at its own start.
    for (uint64_t i = FirstIndexAtOrAfter(knots, cp + 1); i < knots.count(); ++i) {
        const uint32_t at = KnotCpAt(doc, i);
        if (at >= limit)
            break;
        const KnotEntry& entry = KnotEntryAt(doc, i);
        if (entry.type == kLinkKnot && entry.kink == kFirstKink)
            return at;
    }
    return limit;
}

void exportRuns(ExportContext* ctx, uint32_t paraEnd, const ParaBody& para) {
    KorvelDoc* doc = ctx->doc;
    while (ctx->cp < paraEnd) {
        DocRange run;
        PropertyRecord record{};
        FetchCharProps(doc, ctx->cp, &run, &record);
        // At least one cp per pass and never past the paragraph, so the loop always advances.
        uint32_t runEnd = std::min(std::max(run.limit, ctx->cp + 1), paraEnd);
        QTextCharFormat format = charFormat(*ctx, record, para);
        KnotRecord link;
        FetchKnot(doc, ctx->cp, &link, kLinkKnot);
        // Only links with at least three markers are exported as links; other text is written as
        // plain runs cut at the next link start.
        if (KnotFound(link) && link.markerCount >= 3) {
            // The shown text carries the link; the target is its address.
            const QString target =
                RawTextString(doc, link.range.start + 1, link.markers[1]).value_or(QString());
            const QUrl url(target, QUrl::StrictMode);
            // Only an address that parses strictly and has a scheme becomes an anchor; otherwise
            // it is logged and the text is still written.
            if (url.isValid() && !url.scheme().isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(url.toString());
            } else {
                LogString(QStringLiteral("Can't export link: %1").arg(target));
            }
            // The whole link is written as one run with the properties of its first cp.
            runEnd = std::min(link.range.limit, paraEnd);
        } else {
            // Plain text stops where the next link begins, so that link starts a run of its own.
            runEnd = nextLinkStart(doc, ctx->cp, runEnd);
        }
        if (const std::optional<QString> text = ExtractPlainText({doc, ctx->cp, runEnd}, true))
            appendText(ctx, *text, format);
        ctx->cp = std::max(runEnd, ctx->cp + 1);
    }
}

void exportParagraph(ExportContext* ctx) {
    KorvelDoc* doc = ctx->doc;
    DocRange para;
    PropertyRecord record{};
    FetchParaProps(doc, ctx->pane, ctx->cp, &para, &record);
    // At least one cp and never past the current segment, which ends at a table or at the end of a
    // cell.
    const uint32_t paraEnd = std::min(std::max(para.limit, ctx->cp + 1), ctx->segmentLimit);
    beginBlock(ctx, blockFormat(record.body.para, ctx->plainParagraphs));
    // The list branch runs only while a non-empty list range has begun at or before this
    // paragraph.
    if (ctx->nextList.limit > ctx->nextList.start && ctx->nextList.start <= ctx->cp) {
        if (!ctx->listsMade)
            makeListFormats(ctx);
        const StyleEntry style = StyleEntryAt(doc, record.body.para.style);
        // Only paragraphs whose style id falls in the list-style block join a list; the offset
        // into that block is the level.
        if (style.id >= kFirstListStyleId && style.id <= kLastListStyleId) {
            const uint32_t level = style.id - kFirstListStyleId;
            if (QTextList* list = ctx->lists[level])
                list->add(ctx->cursor.block());
            else
                ctx->lists[level] = ctx->cursor.createList(ctx->listFormats[level]);
        }
        // When this paragraph reaches the list's end, the formats are dropped and the next list
        // after it is looked up.
        if (para.limit + 1 >= ctx->nextList.limit) {
            ctx->listsMade = false;
            setNextListRange(ctx, ctx->nextList.limit);
        }
    }
    exportRuns(ctx, paraEnd, record.body.para);
}

void exportTable(ExportContext* ctx, uint32_t tableCp) {
    KorvelDoc* doc = ctx->doc;
    KnotRecord tableKnot;
    FetchKnot(doc, tableCp, &tableKnot, kTableKnot);
    // A table knot that does not start exactly here is skipped one cp at a time.
    if (!KnotFound(tableKnot) || tableKnot.range.start != tableCp) {
        ctx->cp = tableCp + 1;
        return;
    }
    const DocRange table = tableKnot.range;
    PropertyRecord record{};
    if (const PropertyRecord* stored = PropertiesAt(doc, tableKnot.entry.propIndex))
        record = *stored;
    else
        SetDefaultProperties(doc, kTableGroup, &record);
    const TableBody& body = record.body.table;
    // The column count is kept between 1 and kMaxTableColumns, which also bounds the widths read
    // below.
    const int columns = std::clamp<int>(body.cols, 1, int(kMaxTableColumns));
    std::vector<KnotRecord> rows;
    TableRows walk(table);
    // Rows are taken while they start before the export limit and at least three cps before the
    // table's end.
    for (KnotRecord row;
         walk.next(&row) && row.range.start < ctx->limit && row.range.start + 2 < table.limit;)
        rows.push_back(row);
    // cp moves past the table now, so a table with no rows is skipped whole.
    ctx->cp = table.limit;
    if (rows.empty())
        return;
    QTextTableFormat format;
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
        widths << QTextLength(QTextLength::FixedLength, points(body.widths[c]));
    format.setColumnWidthConstraints(widths);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    // The table opens its own block after the text before it.
    QTextTable* out = ctx->cursor.insertTable(int(rows.size()), columns, format);
    // With insideonly set, padding goes only on the table's outer edges; otherwise every cell gets
    // full padding.
    const bool inside = body.insideonly != 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const KnotRecord& row = rows[r];
        // Marker c begins cell c and marker c + 1 ends it, so a row with fewer markers leaves its
        // later cells empty.
        for (int c = 0; c < columns && uint32_t(c) + 1 < row.markerCount; ++c) {
            QTextTableCell cell = out->cellAt(int(r), c);
            QTextTableCellFormat cellFormat;
            const uint32_t boundary = row.markers[c];
            const uint32_t entry = KnotIndexAtCp(doc, boundary);
            // The knot at the cell's boundary carries the cell's background colour in its field a.
            if (!IsNone(entry) && IsKolorColor(Kolor(KnotEntryAt(doc, entry).a)))
                cellFormat.setBackground(ColorFromKolor(Kolor(KnotEntryAt(doc, entry).a)));
            cellFormat.setLeftPadding(c == 0 || !inside ? points(body.cleft) : 0);
            cellFormat.setRightPadding(c == columns - 1 || !inside ? points(body.cright) : 0);
            cellFormat.setTopPadding(r == 0 || !inside ? points(body.before) : 0);
            cellFormat.setBottomPadding(r + 1 == rows.size() || !inside ? points(body.after) : 0);
            cell.setFormat(cellFormat);
            // Each cell is written with its own cursor and segment, from just after its boundary
            // to the next marker, starting in the cell's empty block.
            ctx->cursor = cell.firstCursorPosition();
            ctx->needBlock = false;
            ctx->cp = boundary + 1;
            ctx->segmentLimit = row.markers[c + 1];
            while (ctx->cp < ctx->segmentLimit)
                exportParagraph(ctx);
        }
    }
    // Writing resumes in the block after the table.
    ctx->cursor = out->lastCursorPosition();
    ctx->cursor.movePosition(QTextCursor::NextBlock);
    ctx->needBlock = false;
    ctx->cp = table.limit;
}

void exportRange(ExportContext* ctx) {
    // Tables are found one at a time, and the paragraphs before the next table stop at it.
    uint32_t nextTable = NextTableCp(ctx->doc, ctx->cp);
    setNextListRange(ctx, ctx->cp);
    while (ctx->cp < ctx->limit) {
        if (ctx->cp == nextTable) {
            exportTable(ctx, nextTable);
            nextTable = NextTableCp(ctx->doc, ctx->cp);
            continue;
        }
        ctx->segmentLimit = std::min(nextTable, ctx->limit);
        exportParagraph(ctx);
    }
}

} // namespace

std::unique_ptr<QTextDocument> ExportAttributedText(const DocRange& range, bool plainParagraphs,
                                                    ExportDocumentAttributes* attributes,
                                                    double fontScale) {
    auto out = std::make_unique<QTextDocument>();
    KorvelDoc* doc = range.doc;
    if (!doc)
        return out;
    const DocBody& props = doc->docProps;
    // Margins and the default tab are given in points; the background is set only for a colour
    // value.
    if (attributes) {
        *attributes = {points(props.left),   points(props.right),  points(props.top),
                       points(props.bottom), points(props.deftab), std::nullopt};
        if (IsKolorColor(props.back))
            attributes->background = ColorFromKolor(props.back);
    }
    if (props.deftab > 0) {
        QTextOption option = out->defaultTextOption();
        option.setTabStopDistance(points(props.deftab));
        out->setDefaultTextOption(option);
    }
    // The range is clipped to the stored text; a negative totalLength counts as 0, and an empty
    // range returns the document with only its options set.
    const uint32_t limit = std::min(range.limit, uint32_t(std::max(doc->totalLength, 0)));
    if (limit <= range.start)
        return out;
    // The current pane index is switched to 0 for the export, so paragraph properties come from
    // that pane or from an override pane; the caller's index is restored afterwards, also after a
    // logged exception.
    const uint32_t paneIndex = doc->currentPaneIndex;
    doc->currentPaneIndex = 0;
    ExportContext ctx;
    ctx.doc = doc;
    ctx.pane = CurrentPane(doc);
    ctx.cursor = QTextCursor(out.get());
    ctx.cp = range.start;
    ctx.limit = limit;
    ctx.plainParagraphs = plainParagraphs;
    ctx.fontScale = fontScale;
    // A failure is logged, and the text written so far is returned.
    try {
        exportRange(&ctx);
    } catch (const std::exception& exception) {
        LogException(exception, QStringLiteral("Export failed"));
    }
    doc->currentPaneIndex = paneIndex;
    return out;
}
