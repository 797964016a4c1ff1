/*
 * Builds built-in style definitions, copying them from the preference document when a window or
 * view document can, and keeps each document's style list. The list holds group headers plus live
 * styles, in the order CompareStyles sets. StyleEntryAt copies entries out of the style table for
 * the rest. RebuildStyleList empties the list, lays the headers down through
 * SetNormalStyleIndexes, appends every live style from index 1 on, then sorts.
 */
#include "Styles.h"

#include "FontNames.h"
#include "KorvelDoc.h"
#include "Properties.h"

const char16_t* const kBuiltinStyleNames[kBuiltinStyleCount] = {
    u"Normal",    u"<Spare 7>", u"note number", u"<Spare 6>", u"<Spare 5>", u"page number",
    u"link",      u"<Spare 4>", u"<Spare 3>",   u"<Spare 2>", u"<Spare 1>", u"<Spare 0>",
    u"<Spare 6>", u"note text", u"<Spare 5>",   u"header",    u"footer",    u"toc 1",
    u"toc 2",     u"toc 3",     u"toc 4",       u"list 1",    u"list 2",    u"list 3",
    u"list 4",    u"list 5",    u"list 6",      u"list 7",    u"list 8",    u"list 9",
    u"<Spare 4>", u"<Spare 3>", u"<Spare 2>",   u"<Spare 1>", u"<Spare 0>"};

namespace {

// One header per group, as 5000 plus the group.
constexpr uint32_t kListHeaders[] = {kStyleHeaderBase + kCharGroup, kStyleHeaderBase + kParaGroup,
                                     kStyleHeaderBase + kChapterGroup,
                                     kStyleHeaderBase + kTableGroup, kStyleHeaderBase + kListGroup};

// The live style of the document with a built-in id; kNone when none.
uint32_t liveStyleWithId(const KorvelDoc* doc, uint32_t id) {
    // The first live entry in index order wins; deleted entries are skipped.
    for (uint64_t i = 0; i < doc->styles->count(); ++i) {
        const StyleEntry e = StyleEntryAt(doc, static_cast<uint32_t>(i));
        if (e.id == id && e.kind != kDeletedStyle)
            return static_cast<uint32_t>(i);
    }
    return kNone;
}

bool copyFromPreferences(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                         PropertyRecord* own, PropertyRecord* chr) {
    // Only documents with a window, or view documents, copy, and only from a preference document
    // other than themselves.
    if (!(doc->window || doc->kind == kViewDoc) || !g_prefDoc || g_prefDoc == doc)
        return false;
    const uint32_t index = liveStyleWithId(g_prefDoc, id);
    if (IsNone(index))
        return false;
    const StyleEntry source = StyleEntryAt(g_prefDoc, index);
    const PropertyRecord* ownSource = PropertiesAt(g_prefDoc, source.ownProps);
    const PropertyRecord* chrSource =
        kind == kParaGroup ? PropertiesAt(g_prefDoc, source.charProps) : nullptr;
    // A paragraph style needs both records, or nothing is copied and the caller falls back to the
    // defaults.
    if (!ownSource || (kind == kParaGroup && !chrSource))
        return false;
    *own = *ownSource;
    if (chrSource)
        *chr = *chrSource;
    else
        SetBaseProperties(kEmptyRecordGroup, chr);
    // Normal follows itself and takes the engine's default font, in place of the copied font.
    if (id == 0) {
        entry->next = 0;
        SetDefaultFont(doc, chr);
    }
    return true;
}

} // namespace

StyleEntry StyleEntryAt(const KorvelDoc* doc, uint32_t index) {
    StyleEntry entry{};
    if (doc->styles)
        doc->styles->getEntry(&entry, index);
    return entry;
}

void GetBuiltinStyleDef(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                        PropertyRecord* own, PropertyRecord* chr) {
    *entry = {id, kind, id == 0 ? kNoStyle : 0, kNoStyle, kNoStyle, kNone, kNone};
    if (copyFromPreferences(doc, kind, id, entry, own, chr))
        return;
    // Every style except the Normal paragraph style starts from the default properties of its
    // group.
    if (id != 0 || kind != kParaGroup) {
        SetDefaultProperties(doc, kind, own);
        if (kind == kParaGroup)
            SetDefaultProperties(doc, kCharGroup, chr);
        else
            SetBaseProperties(kEmptyRecordGroup, chr);
        if (id >= 21 && id <= 29) {
            // Ids 21-29 are list 1 to list 9, each 457200 EMU deeper: id 21 gives 914400 (one
            // inch), id 29 gives 4572000. The first line hangs back 457200.
            own->body.para.indentl = static_cast<int32_t>(id) * 457200 - 8686800;
            own->body.para.indent1 = -457200;
        } else if (id == kLinkStyleId) {
            // The link style puts a fixed colour and underline 1 on its own record.
            own->body.chr.color = 0x64D92B27;
            own->body.chr.underline = 1;
        }
        return;
    }
    // The Normal paragraph style is followed by itself and starts from base records, with the
    // default font.
    entry->next = 0;
    SetBaseProperties(kParaGroup, own);
    SetBaseProperties(kCharGroup, chr);
    SetDefaultFont(doc, chr);
}

bool SetNormalStyleIndexes(KorvelDoc* doc) {
    // A list that already holds entries is left as it is, so headers are never added twice.
    if (doc->styleList->count() != 0)
        return true;
    for (const uint32_t header : kListHeaders)
        if (IsNone(doc->styleList->addEntry(&header)))
            return false;
    return true;
}

bool CompareStyles(uint32_t a, uint32_t b, const KorvelDoc* doc) {
    // Headers give their group; built-in values take ids 0-6 as character styles and the rest as
    // paragraph styles; real indexes give their entry's kind.
    const auto groupOf = [doc](uint32_t v) -> uint32_t {
        if (v >= kStyleHeaderBase)
            return v - kStyleHeaderBase;
        if (v >= kBuiltinStyleBase)
            return v - kBuiltinStyleBase <= 6 ? kCharGroup : kParaGroup;
        return StyleEntryAt(doc, v).kind;
    };
    // Within a group, the header comes first, then Normal (index 0), then all other styles.
    const auto rankOf = [](uint32_t v) { return v >= kStyleHeaderBase ? 0 : v == 0 ? 1 : 2; };
    const auto nameOf = [doc](uint32_t v) {
        if (v >= kBuiltinStyleBase) {
            const uint32_t id = v - kBuiltinStyleBase;
            return id < kBuiltinStyleCount ? QString::fromUtf16(kBuiltinStyleNames[id]) : QString();
        }
        return doc->styles->stringAtIndex(v);
    };
    const uint32_t ga = groupOf(a);
    const uint32_t gb = groupOf(b);
    if (ga != gb)
        return ga > gb;
    const int ra = rankOf(a);
    const int rb = rankOf(b);
    if (ra != rb || ra < 2)
        return ra > rb;
    const QString na = nameOf(a);
    const QString nb = nameOf(b);
    // Styles with empty names sort before named ones. Named styles follow case-insensitive order,
    // so "body" sorts before "Caption".
    if (na.isEmpty())
        return false;
    if (nb.isEmpty())
        return true;
    return QString::compare(na, nb, Qt::CaseInsensitive) > 0;
}

bool RebuildStyleList(KorvelDoc* doc) {
    MKArray& list = *doc->styleList;
    list.deleteAllEntries();
    if (!SetNormalStyleIndexes(doc))
        return false;
    // Starts at 1 because Normal is not listed.
    for (uint32_t i = 1; i < doc->styles->count(); ++i)
        if (StyleEntryAt(doc, i).kind != kDeletedStyle && IsNone(list.addEntry(&i)))
            return false;
    // The comparator turns CompareStyles into 1 when a sorts after b, and 0 otherwise.
    list.sortEntriesWithContext(
        const_cast<KorvelDoc*>(doc), [](const void* a, const void* b, void* context) {
            return CompareStyles(*static_cast<const uint32_t*>(a), *static_cast<const uint32_t*>(b),
                                 static_cast<const KorvelDoc*>(context))
                       ? 1
                       : 0;
        });
    return true;
}
