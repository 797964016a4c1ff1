// The editing commands of KVDocument that act in a read-only engine: the
// Normal style's font, list records and lists, pictures and tables.
#include "KVDocument.h"

#include "properties/AtomTables.h"
#include "properties/FontNames.h"
#include "text/Knots.h"
#include "text/ListEditing.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "MKArray.h"
#include "MKStrings.h"
#include "document/Pane.h"
#include "document/Pictures.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "properties/StyleUpdate.h"
#include "properties/Styles.h"
#include "SystemBeep.h"
#include "layout/Tables.h"
#include "select/Selection.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Pane selection granularity of a cell selection in a table.
constexpr int32_t kCellGranularity = 1;

// A paragraph's indents and tab stops keep their ratio to the text's size:
// a list's number and the tab after it fit the hanging indent at every size,
// and the wrapped lines stay under the first line's text.
void scaleIndents(ParaBody& para, double factor) {
    // Rounds to the nearest whole unit; for example, 720 at factor 1.5 gives 1080.
    const auto scaled = [factor](int32_t emu) { return int32_t(std::lround(emu * factor)); };
    para.indent1 = scaled(para.indent1);
    para.indentl = scaled(para.indentl);
    para.indentr = scaled(para.indentr);
    // Only the first tabCount stops, capped at kMaxTabs, are touched; each keeps its non-position
    // bits, and the scaled position is clamped to the mask's range.
    for (uint16_t t = 0; t < para.tabCount && t < kMaxTabs; ++t) {
        const TabWord word = para.tabs[t];
        const auto position = uint32_t(std::clamp<int64_t>(
            std::llround((word & kTabPositionMask) * factor), 0, kTabPositionMask));
        para.tabs[t] = (word & ~kTabPositionMask) | position;
    }
}

} // namespace

// force reaches every character record; without it, only text in the old Normal font and size
// follows.
void KVDocument::setNormalFont(const QFont& font, bool force) {
    applyNormalFont(font, force ? NormalFontReach::Every : NormalFontReach::OldNormal);
}

// Sizes other than Normal's keep their ratio to it, and paragraph indents and tabs scale too.
void KVDocument::setBaseFont(const QFont& font) {
    applyNormalFont(font, NormalFontReach::Proportional);
}

// Reads style 0's own and character records, sets the new font and size, updates the style, then
// rewrites the property table's records according to reach and clears the property caches. Does
// nothing if either source record is missing.
void KVDocument::applyNormalFont(const QFont& font, NormalFontReach reach) {
    KorvelDoc* doc = m_doc.get();
    // The base font keeps its face (style and weight); the older callers
    // name the family alone.
    const uint16_t fontIndex = uint16_t(
        IndexOfFont(reach == NormalFontReach::Proportional ? FontNameOf(font) : font.family()));
    // Uses the point size when set; otherwise the pixel size is taken as points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const uint16_t size = QuarterPointsForPointSize(points);

    const StyleEntry normal = StyleEntryAt(doc, 0);
    const PropertyRecord* ownSource = PropertiesAt(doc, normal.ownProps);
    const PropertyRecord* chrSource = PropertiesAt(doc, normal.charProps);
    if (!ownSource || !chrSource)
        return;
    const PropertyRecord own = *ownSource;
    PropertyRecord chr = *chrSource;
    const uint16_t oldFont = chr.body.chr.font;
    const uint16_t oldSize = chr.body.chr.size;
    chr.body.chr.font = fontIndex;
    chr.body.chr.size = size;

    // Only the records there before the style changed are rewritten: the
    // Normal style's new record is already right.
    MKArray& table = *doc->properties;
    const uint64_t before = table.count();
    StyleEntry entry = normal;
    // The style is written back with copyState cleared, and a paragraph style's next at or above
    // kStyleHeaderBase is reset to 0.
    entry.copyState = kNoStyle;
    if (entry.kind == kParaGroup && entry.next >= kStyleHeaderBase)
        entry.next = 0;
    // Display deferral is opened only on this object's own thread.
    const bool mainThread = QThread::currentThread() == thread();
    if (mainThread)
        OpenDeferral();
    UpdateStyle(doc, 0, kParaGroup, entry, normal, own, chr);
    if (mainThread)
        UndeferDisplay();
    RebuildStyleList(doc);
    const uint32_t newNormal = StyleEntryAt(doc, 0).charProps;

    // Text in the old Normal font and size follows the new ones; with force
    // every run does; in proportion, every size keeps its ratio to Normal.
    const bool force = reach == NormalFontReach::Every;
    // Proportional reach rewrites only the records that existed before UpdateStyle, capped if the
    // table shrank; the other reaches walk the whole table.
    const uint64_t rewritten =
        reach == NormalFontReach::Proportional ? std::min(before, table.count()) : table.count();
    const bool proportional = reach == NormalFontReach::Proportional && oldSize > 0;
    for (uint64_t i = 0; i < rewritten; ++i) {
        auto* record = static_cast<PropertyRecord*>(table.entryAtIndex(i));
        // Paragraph records scale by the new size over the old one and skip the font steps; for
        // example, Normal going from 40 to 48 quarter points gives factor 1.2.
        if (proportional && record->group == kParaGroup && size != oldSize) {
            scaleIndents(record->body.para, double(size) / oldSize);
            continue;
        }
        // Skips records that are not character records and, in proportion, the new Normal record.
        if (record->group != kCharGroup || (reach == NormalFontReach::Proportional && i == newNormal))
            continue;
        if (force || record->body.chr.font == oldFont)
            record->body.chr.font = fontIndex;
        if (force || record->body.chr.size == oldSize)
            record->body.chr.size = size;
        else if (reach == NormalFontReach::Proportional && oldSize > 0)
            record->body.chr.size = QuarterPointsForPointSize(
                std::round(double(record->body.chr.size) * size / oldSize) / 4.0);
    }
    doc->charPropsCache.index = kNone;
    if (proportional) {
        doc->paraPropsCache.index = kNone;
        // Each pane's paragraph cache range is set to -1, so it is not reused after the indents
        // changed.
        for (uint32_t p = 0; p < doc->paneCount && p < kMaxPanes; ++p)
            doc->panes[p].paraCacheStart = doc->panes[p].paraCacheLimit = -1;
    }
}

// Only '#', '*', '-' and '1' are handled, and only when normal list properties exist; otherwise
// the record gets the empty group. The copy's first-level marker is reset and then set for the
// type.
PropertyRecord KVDocument::defaultPropsForListType(char16_t type) const {
    PropertyRecord record{};
    const PropertyRecord* normal = IsNone(m_doc->normalListProps)
                                       ? nullptr
                                       : PropertiesAt(m_doc.get(), m_doc->normalListProps);
    if (!normal || (type != u'#' && type != u'*' && type != u'-' && type != u'1')) {
        record.group = kEmptyRecordGroup;
        return record;
    }
    record = *normal;
    ListMarker& first = record.body.list.mark[0];
    first = ListMarker{};
    switch (type) {
    case u'#':
        first.type = 2;
        break;
    case u'*':
        first.type = 1;
        first.prefix = 0x2022;
        break;
    case u'-':
        first.type = 1;
        first.prefix = u'-';
        break;
    default:
        first.type = 3;
        first.nof = 0;
        first.suffix = u'.';
        break;
    }
    return record;
}

void KVDocument::removeListAtSelection() {
    KorvelDoc* doc = m_doc.get();
    // Does nothing unless the selection start is inside a list knot.
    if (!CpIsWithinKnot(doc, uint32_t(currentPane()->selStart), kListKnot, nullptr))
        return;
    TurnOffSel(doc);
    DeleteList(doc);
}

void KVDocument::selectList() {
    KorvelDoc* doc = m_doc.get();
    KnotRecord list;
    if (FetchList(doc, uint32_t(currentPane()->selStart), &list, nullptr))
        SelectCpsCore(doc, int32_t(list.range.start), int32_t(list.range.limit), true, false);
}

void KVDocument::selectTable() {
    KorvelDoc* doc = m_doc.get();
    KnotRecord table;
    if (FetchTable(doc, currentPane()->selStart, &table, nullptr, nullptr))
        SelectCpsCore(doc, int32_t(table.range.start), int32_t(table.range.limit), true, false);
}

void KVDocument::selectTableRows() {
    KorvelDoc* doc = m_doc.get();
    const Pane* pane = currentPane();
    KnotRecord table;
    KnotRecord first;
    if (!FetchTable(doc, pane->selStart, &table, &first, nullptr)) {
        SystemBeep();
        return;
    }
    // The table's closing marker and the last row's own closing marker end
    // the table: a selection reaching into them stays in the last row.
    int32_t last = pane->selLimit > pane->selStart ? pane->selLimit - 1 : pane->selStart;
    last = std::min(last, int32_t(table.range.limit) - 2);
    KnotRecord lastRow = first;
    // lastRow stays the first row when the last cp is not past the start or its row cannot be
    // fetched.
    if (last > pane->selStart && !FetchTable(doc, last, nullptr, &lastRow, nullptr))
        lastRow = first;
    SelectCpsCore(doc, int32_t(first.range.start), int32_t(lastRow.range.limit), true, false);
}

// A null record removes the list at the selection instead of inserting one.
void KVDocument::insertList(const PropertyRecord* record) {
    documentWillChange();
    if (record)
        InsertList(m_doc.get(), record, true, true);
    else
        removeListAtSelection();
    documentDidChange();
}

void KVDocument::changeListIndent(bool deeper) {
    KorvelDoc* doc = m_doc.get();
    Pane* pane = currentPane();
    documentWillChange();
    // An object or cell selection only beeps; every exit calls documentDidChange to pair with
    // documentWillChange.
    if (!IsNone(pane->selectedObject) || pane->granularity == kCellGranularity) {
        SystemBeep();
        documentDidChange();
        return;
    }
    KnotRecord list;
    if (!FetchList(doc, uint32_t(pane->selStart), &list, nullptr)) {
        // Outside a list, going deeper starts a new list, and going shallower does nothing.
        if (deeper)
            InsertList(doc, nullptr, true, true);
        documentDidChange();
        return;
    }
    DocRange selection{doc, uint32_t(pane->selStart), uint32_t(pane->selLimit)};
    ExpandDocRange(&selection, kExpandToParagraphs);
    // The list's end marker opens the paragraph after it.
    const uint32_t listEnd = list.range.limit;
    const bool wholeList = selection.start <= list.range.start && selection.limit >= listEnd - 1;
    // Outdenting a selection that spans the whole list removes the list when AnyListLevel returns
    // false for its span; otherwise indents change over the selected paragraphs under display
    // deferral.
    if (!deeper && wholeList && !AnyListLevel(doc, pane, {doc, list.range.start, listEnd - 1})) {
        removeListAtSelection();
    } else {
        TurnOffSel(doc);
        OpenDeferral();
        uint32_t cp = selection.start;
        ChangeIndent(doc, &cp, listEnd - 1, selection.limit, deeper, kAnyListLevel);
        InvalListCache(selection);
        AccumulateDefer({doc, selection.start, listEnd});
        UndeferDisplay();
    }
    documentDidChange();
}

uint32_t KVDocument::pictureCount() const {
    return uint32_t(m_doc->pictures.size());
}

QList<QImage> KVDocument::pictures() const {
    QList<QImage> images;
    for (const PictureEntry& entry : m_doc->pictures)
        images.append(entry.image);
    return images;
}

QImage KVDocument::pictureForIndex(uint32_t index) const {
    return index < m_doc->pictures.size() ? m_doc->pictures[index].image : QImage();
}

// Stores the picture under a fresh guid string and returns its index.
uint32_t KVDocument::addPicture(const QImage& image) {
    return StorePicture(m_doc.get(), image, guidString());
}

void KVDocument::addAndInsertPicture(const QImage& image) {
    documentWillChange();
    // Stores the picture with an empty string, and inserts it only when storing returned an index.
    const uint32_t index = StorePicture(m_doc.get(), image, QString());
    if (!IsNone(index))
        InsertPictureWithIndex(m_doc.get(), index);
    documentDidChange();
}

void KVDocument::insertPictureWithIndex(uint32_t index) {
    documentWillChange();
    InsertPictureWithIndex(m_doc.get(), index);
    documentDidChange();
}

// A null pane means the current pane. An object selection never counts; otherwise the result is
// whether the selection start lies in a table knot, and range is passed to CpIsWithinKnot.
bool KVDocument::isTableSelected(Pane* pane, DocRange* range) const {
    if (!pane)
        pane = currentPane();
    if (!IsNone(pane->selectedObject))
        return false;
    return CpIsWithinKnot(m_doc.get(), uint32_t(pane->selStart), kTableKnot, range);
}
