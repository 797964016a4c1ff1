/*
 * Keeps the style table and the sorted style list that presents it. Built-in styles are found by
 * id in the table. When asked, they are made from a definition taken from the preferences document
 * or from defaults, then appended by CreateStyle. CreateStyle adds the entry first to learn its
 * index, interns the records stamped with that index, and then writes the entry back. Each
 * successful creation ends by rebuilding the style list: the five group headers, then each live
 * style except Normal at index 0, sorted by CompareStyles.
 */
#include "properties/Styles.h"

#include "document/EngineAlert.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "MKMemory.h"
#include "properties/Properties.h"

// Indexed by built-in id 0-34. Ids 1-6 are made as character styles and 7-34 as paragraph styles.
// Some spare names repeat, so the id, not the name, tells them apart.
const char16_t* const kBuiltinStyleNames[kBuiltinStyleCount] = {
    u"Normal",    u"<Spare 7>", u"note number", u"<Spare 6>", u"<Spare 5>", u"page number",
    u"link",      u"<Spare 4>", u"<Spare 3>",   u"<Spare 2>", u"<Spare 1>", u"<Spare 0>",
    u"<Spare 6>", u"note text", u"<Spare 5>",   u"header",    u"footer",    u"toc 1",
    u"toc 2",     u"toc 3",     u"toc 4",       u"list 1",    u"list 2",    u"list 3",
    u"list 4",    u"list 5",    u"list 6",      u"list 7",    u"list 8",    u"list 9",
    u"<Spare 4>", u"<Spare 3>", u"<Spare 2>",   u"<Spare 1>", u"<Spare 0>"};

namespace {

// The header values of the style list, one per style group, added in this order to an empty list
// before any style.
constexpr uint32_t kListHeaders[] = {kStyleHeaderBase + kCharGroup, kStyleHeaderBase + kParaGroup,
                                     kStyleHeaderBase + kChapterGroup,
                                     kStyleHeaderBase + kTableGroup, kStyleHeaderBase + kListGroup};

// The live style of the document with a built-in id; kNone when none.
uint32_t liveStyleWithId(const KorvelDoc* doc, uint32_t id) {
    // A linear scan where the first live entry with the id wins, so a deleted entry with the same
    // id is passed over.
    for (uint64_t i = 0; i < doc->styles->count(); ++i) {
        const StyleEntry e = StyleEntryAt(doc, static_cast<uint32_t>(i));
        if (e.id == id && e.kind != kDeletedStyle)
            return static_cast<uint32_t>(i);
    }
    return kNone;
}

// Copies the records of the preferences document's live style with the same id. This happens only
// for a document with a window or a view document, and only when a preferences document exists
// that is not this one. False leaves the caller to build defaults. The entry keeps what the caller
// set, except that Normal (id 0) gets next 0 and its text record gets the document's default font.
bool copyFromPreferences(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                         PropertyRecord* own, PropertyRecord* chr) {
    if (!(doc->window || doc->kind == kViewDoc) || !g_prefDoc || g_prefDoc == doc)
        return false;
    const uint32_t index = liveStyleWithId(g_prefDoc, id);
    if (IsNone(index))
        return false;
    const StyleEntry source = StyleEntryAt(g_prefDoc, index);
    const PropertyRecord* ownSource = PropertiesAt(g_prefDoc, source.ownProps);
    const PropertyRecord* chrSource =
        kind == kParaGroup ? PropertiesAt(g_prefDoc, source.charProps) : nullptr;
    // A paragraph style needs both records; when one is missing, nothing is copied.
    if (!ownSource || (kind == kParaGroup && !chrSource))
        return false;
    *own = *ownSource;
    if (chrSource)
        *chr = *chrSource;
    else
        SetBaseProperties(kEmptyRecordGroup, chr);
    if (id == 0) {
        entry->next = 0;
        SetDefaultFont(doc, chr);
    }
    return true;
}

// The groups whose records can form a style; each names it in its body's
// first field.
bool isStyleKind(uint32_t group) {
    return group == kCharGroup || group == kParaGroup || group == kChapterGroup ||
           group == kTableGroup || group == kListGroup;
}

// Writes the style index, cut to 16 bits, into the style field of whichever body the group uses;
// other groups are left as they are.
void setRecordStyle(PropertyRecord* record, uint32_t index) {
    const auto style = static_cast<uint16_t>(index);
    switch (record->group) {
    case kCharGroup:
        record->body.chr.style = style;
        break;
    case kParaGroup:
        record->body.para.style = style;
        break;
    case kChapterGroup:
        record->body.chapter.style = style;
        break;
    case kTableGroup:
        record->body.table.style = style;
        break;
    case kListGroup:
        record->body.list.style = style;
        break;
    default:
        break;
    }
}

// Interns the own record of a style that is not a paragraph style.
bool setOwnRecord(KorvelDoc* doc, StyleEntry* entry, uint32_t index, PropertyRecord own) {
    setRecordStyle(&own, index);
    // A character style's own record is stored with marked cleared, as SetParaStyle does for a
    // paragraph style's text record.
    if (own.group == kCharGroup)
        own.body.chr.marked = 0;
    entry->ownProps = IndexForProperties(doc, own);
    return !IsNone(entry->ownProps);
}

// CreateStyle's basedOn value as an index of the table; nullopt when it
// names no style that exists or can be made.
std::optional<uint32_t> baseIndex(KorvelDoc* doc, uint32_t basedOn, bool alerts) {
    // Every list-header value (5000 and above) means Normal, index 0; for example, 5001 gives 0.
    if (basedOn >= kStyleHeaderBase)
        return 0;
    // A value of 4000 + id means a built-in style, made when missing. For example, 4006 looks up
    // id 6, and 4035 fails because no built-in id is 35.
    if (basedOn >= kBuiltinStyleBase) {
        const uint32_t index =
            detail::StyleIndexForStyleId(doc, basedOn - kBuiltinStyleBase, true, alerts);
        if (IsNone(index))
            return std::nullopt;
        return index;
    }
    // Any other value must be kNoStyle or an existing index.
    return CheckedStyleLink(doc, basedOn);
}

} // namespace

std::optional<uint32_t> CheckedStyleLink(const KorvelDoc* doc, uint32_t value) {
    // The table pointer is checked before counting, so a document without a table accepts only
    // kNoStyle.
    if (value == kNoStyle || (doc->styles && value < doc->styles->count()))
        return value;
    return std::nullopt;
}

uint32_t StyleIndexForStyleId(KorvelDoc* doc, uint32_t id, bool create) {
    return detail::StyleIndexForStyleId(doc, id, create, true);
}

uint32_t detail::StyleIndexForStyleId(KorvelDoc* doc, uint32_t id, bool create, bool alerts) {
    // Normal is index 0 (readStyles forces the first entry's id to 0), so id 0 needs no search.
    if (id == 0)
        return 0;
    if (id >= kBuiltinStyleCount)
        return kNone;
    const uint32_t index = liveStyleWithId(doc, id);
    if (!IsNone(index) || !create)
        return index;
    // Ids 1-6 are character styles and 7 and above paragraph styles, the same split CompareStyles
    // uses for 4000 + id values.
    const uint32_t kind = id >= 7 ? kParaGroup : kCharGroup;
    StyleEntry entry;
    PropertyRecord own;
    PropertyRecord chr;
    GetBuiltinStyleDef(doc, kind, id, &entry, &own, &chr);
    return CreateStyle(doc, QString::fromUtf16(kBuiltinStyleNames[id]), id, entry.basedOn,
                       entry.next, own, chr, alerts);
}

uint32_t CreateStyle(KorvelDoc* doc, const QString& name, uint32_t id, uint32_t basedOn,
                     uint32_t next, const PropertyRecord& own, const PropertyRecord& chr,
                     bool alerts) {
    // Only the five style groups are accepted, and a paragraph style needs a character record for
    // its text.
    if (!isStyleKind(own.group) || (own.group == kParaGroup && chr.group != kCharGroup))
        return kNone;
    const std::optional<uint32_t> base = baseIndex(doc, basedOn, alerts);
    if (!base)
        return kNone;
    // The entry starts with no next style, idle copy state and no records; next and the records
    // are filled once the index is known.
    StyleEntry entry{id, own.group, *base, kNoStyle, kNoStyle, kNone, kNone};
    const uint64_t added = doc->styles->addEntry(&entry, name);
    if (IsNone(added))
        return kNone;
    const auto index = static_cast<uint32_t>(added);
    // The entry is added before the limit is checked, so the index is known; at kMaxStyles or
    // above it is taken back out.
    if (index >= kMaxStyles) {
        doc->styles->deleteEntryAtIndex(index);
        const QString message = QStringLiteral("Can't create style.");
        if (alerts)
            ShowEngineAlert(message, QStringLiteral("I can't create the new style. You have "
                                                    "exceeded the limit for the number of styles "
                                                    "in a document."));
        else
            LogString(message);
        return kNone;
    }
    bool stored;
    if (own.group == kParaGroup) {
        // For example, next 12 stays 12, kNoStyle becomes the new index so the style follows
        // itself, and 5003 becomes 0 (Normal).
        entry.next = next < kStyleHeaderBase ? next : next == kNoStyle ? index : 0;
        PropertyRecord para = own;
        // The paragraph record carries the new index; setOwnRecord stamps the other kinds the same
        // way.
        setRecordStyle(&para, index);
        stored = SetParaStyle(doc, &entry, para, chr) != kParaStyleFailed;
    } else {
        stored = setOwnRecord(doc, &entry, index, own);
    }
    // On failure the appended entry is removed, so the table keeps no entry without records.
    if (!stored) {
        doc->styles->deleteEntryAtIndex(index);
        return kNone;
    }
    // The entry is written back only now, with next, ownProps and charProps filled in.
    doc->styles->replaceEntryAtIndex(index, &entry);
    RebuildStyleList(doc);
    return index;
}

ParaStyleResult SetParaStyle(KorvelDoc* doc, StyleEntry* entry, const PropertyRecord& para,
                             const PropertyRecord& chr) {
    // The text record is stored neutral: style 0, with nolink and marked cleared; the paragraph
    // record below loses check.
    PropertyRecord text = chr;
    text.body.chr.style = 0;
    text.body.chr.nolink = 0;
    text.body.chr.marked = 0;
    const uint32_t charProps = IndexForProperties(doc, text);
    PropertyRecord own = para;
    own.body.para.check = 0;
    // The paragraph record is not interned when the text record already failed.
    const uint32_t ownProps = IsNone(charProps) ? kNone : IndexForProperties(doc, own);
    if (IsNone(charProps) || IsNone(ownProps))
        return kParaStyleFailed;
    // Changed when either interned index differs from what the entry held; the entry takes the new
    // indexes either way.
    const bool changed = charProps != entry->charProps || ownProps != entry->ownProps;
    entry->charProps = charProps;
    entry->ownProps = ownProps;
    return changed ? kParaStyleChanged : kParaStyleUnchanged;
}

StyleEntry StyleEntryAt(const KorvelDoc* doc, uint32_t index) {
    // The entry starts zeroed and is filled only when the document has a table.
    StyleEntry entry{};
    if (doc->styles)
        doc->styles->getEntry(&entry, index);
    return entry;
}

bool IsLiveStyle(const KorvelDoc* doc, uint32_t index) {
    return index < doc->styles->count() && StyleEntryAt(doc, index).kind != kDeletedStyle;
}

void GetBuiltinStyleDef(KorvelDoc* doc, uint32_t kind, uint32_t id, StyleEntry* entry,
                        PropertyRecord* own, PropertyRecord* chr) {
    *entry = {id, kind, id == 0 ? kNoStyle : 0, kNoStyle, kNoStyle, kNone, kNone};
    if (copyFromPreferences(doc, kind, id, entry, own, chr))
        return;
    // Everything but the Normal paragraph style starts from the document's default records.
    if (id != 0 || kind != kParaGroup) {
        SetDefaultProperties(doc, kind, own);
        if (kind == kParaGroup)
            SetDefaultProperties(doc, kCharGroup, chr);
        else
            SetBaseProperties(kEmptyRecordGroup, chr);
        // List 1 to list 9 (ids 21-29) step their left indent by 457200 per level. Id 21 gets 21 *
        // 457200 - 8686800 = 914400 and id 29 gets 4572000, each with a first-line indent of
        // -457200.
        if (id >= 21 && id <= 29) {
            own->body.para.indentl = static_cast<int32_t>(id) * 457200 - 8686800;
            own->body.para.indent1 = -457200;
        } else if (id == kLinkStyleId) {
            own->body.chr.color = 0x64D92B27;
            own->body.chr.underline = 1;
        }
        return;
    }
    // The Normal paragraph style starts from base records, is followed by Normal (next 0) and
    // takes the document's default font.
    entry->next = 0;
    SetBaseProperties(kParaGroup, own);
    SetBaseProperties(kCharGroup, chr);
    SetDefaultFont(doc, chr);
}

bool SetNormalStyleIndexes(KorvelDoc* doc) {
    // A list that already has entries is left as it is and counts as success.
    if (doc->styleList->count() != 0)
        return true;
    for (const uint32_t header : kListHeaders)
        if (IsNone(doc->styleList->addEntry(&header)))
            return false;
    return true;
}

// Orders first by group, then header before Normal before the rest, then by case-insensitive name.
// True means a sorts after b.
bool CompareStyles(uint32_t a, uint32_t b, const KorvelDoc* doc) {
    const auto groupOf = [doc](uint32_t v) -> uint32_t {
        if (v >= kStyleHeaderBase)
            return v - kStyleHeaderBase;
        if (v >= kBuiltinStyleBase)
            return v - kBuiltinStyleBase <= 6 ? kCharGroup : kParaGroup;
        return StyleEntryAt(doc, v).kind;
    };
    // Rank 0 is a header, 1 is Normal, 2 is any other style.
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
    // Two values of the same rank below 2 compare as neither after the other, so only ordinary
    // styles are ordered by name.
    if (ra != rb || ra < 2)
        return ra > rb;
    const QString na = nameOf(a);
    const QString nb = nameOf(b);
    // An empty name sorts first: an empty a never sorts after b, and any named a sorts after an
    // empty b.
    if (na.isEmpty())
        return false;
    if (nb.isEmpty())
        return true;
    return QString::compare(na, nb, Qt::CaseInsensitive) > 0;
}

bool RebuildStyleList(KorvelDoc* doc) {
    MKArray& list = *doc->styleList;
    // Rebuilt from nothing: headers first, then every live style from index 1, so Normal itself
    // never appears.
    list.deleteAllEntries();
    if (!SetNormalStyleIndexes(doc))
        return false;
    for (uint32_t i = 1; i < doc->styles->count(); ++i)
        if (StyleEntryAt(doc, i).kind != kDeletedStyle && IsNone(list.addEntry(&i)))
            return false;
    // The comparator answers 1 when a sorts after b, 0 otherwise.
    list.sortEntriesWithContext(
        const_cast<KorvelDoc*>(doc), [](const void* a, const void* b, void* context) {
            return CompareStyles(*static_cast<const uint32_t*>(a), *static_cast<const uint32_t*>(b),
                                 static_cast<const KorvelDoc*>(context))
                       ? 1
                       : 0;
        });
    return true;
}
