/*
 * Fills a property record of one group from the child elements of the group's XML element.
 * ReadPropsFromXml first gives the record the group's base properties. It then takes each child in
 * turn and looks up the child's key in the group's field table, which gives an offset, a width and
 * a kind within the record body; readField parses the value into those bytes. The tables are built
 * with offsetof on PropertyRecord, so each field's place follows the record's layout. Keyword
 * fields store a word's position in a fixed list, and tab and marker elements fill arrays in the
 * paragraph or list body.
 */
#include "reading/PropertiesXml.h"

#include "MKEncryption.h"
#include "MKXmlDecoder.h"
#include "properties/Properties.h"
#include "SkipXmlElement.h"

#include <QStringList>

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

namespace {

// Tells readField how to parse a child's value and how to store it at the field's offset.
enum class FieldKind : uint8_t {
    Integer, // flags and numbers, stored in the field's width
    Kolor,
    Keyword,
    CharAttribute, // the paragraph's first-line character attribute
    Affix,         // Base64 of up to four UTF-16 units
    Tab,
    Marker,
};

// Index into the word lists that keywords() returns, so the enum order and the order of those
// lists must stay the same.
enum KeywordList : uint8_t {
    kNoList,
    kUnderlineWords,
    kCapsWords,
    kAlignWords,
    kBorderTypeWords,
    kBorderLineWords,
    kChapterStartWords,
    kPagePositionWords,
    kNumberFormatWords,
    kWrapWords,
    kFrameBaseWords,
    kFrameXWords,
    kFrameYWords,
};

// A field of a record's body; a field of `count` elements takes `count`
// successive keys from `key` on, one element each.
struct Field {
    // The first key of the field; a field of several elements answers to this key and the keys
    // after it.
    uint16_t key;
    // Byte offset from the start of the record body, not from the start of the record.
    uint16_t offset; // within the body
    // Bytes per element; Tab and Marker fields carry 0 because their readers append to arrays and
    // ignore it.
    uint8_t width;
    FieldKind kind;
    KeywordList words = kNoList;
    // Number of successive keys and elements, such as 10 column widths for a chapter and 25 for a
    // table.
    uint8_t count = 1;
};

// The word list that a keyword field's stored number indexes; kNoList gives an empty list, and a
// list added to the enum needs its words at the same position in this array.
const QStringList& keywords(KeywordList list) {
    static const QStringList lists[] = {
        {},
        {"None", "Single", "Word", "Double", "Dotted", "Dashed", "Thick"},
        {"none", "upper", "lower", "small", "first"},
        {"left", "center", "justify", "right"},
        {"None", "Left", "Right", "Left+right", "Top", "Bottom", "Top+bottom", "Box", "Between",
         "Box+between", "Box+row1", "Box+column1", "Box+row1+column1", "Row1", "Row1box+between",
         "Row1+columns"},
        {"Single", "Double", "Dots", "Dashes", "Serrated", "Scallops", "Gradient"},
        {"page", "column", "even", "odd", "same"},
        {"none", "tl", "tc", "tr", "ti", "to", "bl", "bc", "br", "bi", "bo"},
        {"1", "ru", "rl", "au", "al", "o", "ot", "c", "s", "16", "8", "2"},
        {"overlap", "underlay", "avoid", "wider", "left", "right", "inside", "outside"},
        {"Margin", "Page"},
        {"Left", "Center", "Right", "Absolute", "Inside", "Outside"},
        {"Top", "Center", "Bottom", "Absolute"},
    };
    // The enum value is used directly as the array index.
    return lists[list];
}

// In these three lists a word's position is the number written into the tab word or the marker.
const QStringList kTabAlignWords = {"left", "right", "center", "decimal", "bar"};
const QStringList kTabLeaderWords = {"None", "Dots", "Hyphens", "Equals", "Line", "Thick line"};
const QStringList kMarkerTypeWords = {"undef", "bullet", "check", "#", "pic"};

// The display words of the character attributes a paragraph's first line
// may take, with the attribute numbers stored for them.
struct CharAttributeWord {
    const char* word;
    uint8_t number;
};
// Word matching is case-insensitive, and a word not found here leaves the stored byte as it was.
constexpr CharAttributeWord kCharAttributeWords[] = {
    {"bold", 3},           {"italic", 4},  {"underline", 5}, {"outline", 8},
    {"strike-through", 9}, {"shadow", 17}, {"no link", 18},  {"no leading", 21},
};

// XML keys of the property names.
enum : uint16_t {
    // These values are the keys the decoder reports, so each name follows the one before it unless
    // a value is given explicitly.
    kMark = 1032,
    kAfter = 1088,
    kAlign,
    kLevels,
    kAutofit,
    kBack,
    kBackup,
    kBalance,
    kBtcolor,
    kBefore,
    kBetween,
    kBold,
    kBookmark,
    kBline,
    kBoff,
    kBthick,
    kBtype,
    kBwidth,
    kPagebot,
    kBottom,
    kCaps,
    kCleft,
    kCright,
    kChapstart,
    kCheck,
    kC1,
    kC10 = kC1 + 9,
    kC11,
    // The value is set explicitly after kC11, so keys 1123 to 1136 stand for columns 12 to 25 and
    // have no names of their own.
    kColor = 1137,
    kColline,
    kCols,
    kCustom,
    kDeftab,
    kDrop,
    kEndch,
    kExpand,
    kFill,
    kBig1,
    kFormat1,
    kIndent1,
    kSize,
    kFont,
    kFoff,
    kFpush,
    kFramesTB,
    kGutter,
    kHoff,
    kHpush,
    kHdrtab,
    kHeight,
    kHidebmk,
    kUnleaded,
    kIgnorem,
    kIndent,
    kIncolor,
    kInsideonly,
    kItalic,
    kKeepnext,
    kKeep,
    kLead,
    kIndentl,
    kLeft,
    kMultiple,
    kMirrorh,
    kMirrorl,
    kMirrorp,
    kHdrempty,
    kNolink,
    kNopreview,
    kNixprint,
    kNospell,
    kNowrap,
    kNof,
    // The explicit value leaves key 1182 unused between kNof and kOpacity.
    kOpacity = 1183,
    kOutline,
    kPageanchor,
    kPagenum,
    kPagepos,
    kImage,
    kPrefix,
    kRelsize,
    kRes,
    kIndentr,
    kRight,
    kScale,
    kShadow,
    kHeader1,
    kStrike,
    kStripe,
    kStripecolor,
    kStyle,
    kSub,
    kSuffix,
    kNoback,
    kNoconv,
    kNoquotes,
    kTab,
    kTabdel,
    kTb,
    kTight,
    kTile,
    kTitle,
    kTitlerow,
    kPagetop,
    kTop,
    kUnderline,
    kWidow,
    kWidth,
    kWrap,
    kXbase,
    kXoff,
    kX,
    kYbase,
    kY,
    kYpos,
};
// Pins key values that the files depend on, so adding or removing a name in the enum stops the
// build instead of moving every later key.
static_assert(kC11 == 1122 && kColor == 1137 && kLead == 1168 && kNof == 1181 && kYpos == 1224);

// Keys c1 to c25 name the widths of a table's first 25 columns (a chapter
// uses the first ten); later columns have no key.
constexpr uint8_t kColumnKeys = 25;
// The 25 column keys must end right before kColor, or table widths would take the keys of other
// properties.
static_assert(kC1 + kColumnKeys == kColor);

// Subtracted by AT so that every offset in the tables is relative to the body.
constexpr size_t kBodyOffset = offsetof(PropertyRecord, body);

// Offset of a body member within the body, narrowed to 16 bits for Field.
#define AT(member) uint16_t(offsetof(PropertyRecord, body.member) - kBodyOffset)
// Stores an integer in the member's own size, for example 1 byte for a flag and 4 bytes for a
// 32-bit number.
#define INT(key, member)                                                                           \
    Field {                                                                                        \
        key, AT(member), sizeof(PropertyRecord::body.member), FieldKind::Integer                   \
    }
// The width is the size of one array element, so fieldFor can step from one element to the next.
#define INTS(key, member, count)                                                                   \
    Field {                                                                                        \
        key, AT(member), sizeof(PropertyRecord::body.member[0]), FieldKind::Integer, kNoList,      \
            count                                                                                  \
    }
// Colours and keyword positions are always stored as 4 bytes.
#define KOLOR(key, member)                                                                         \
    Field {                                                                                        \
        key, AT(member), 4, FieldKind::Kolor                                                       \
    }
#define WORDS(key, member, list)                                                                   \
    Field {                                                                                        \
        key, AT(member), 4, FieldKind::Keyword, list                                               \
    }

// The eight border fields shared by paragraphs, frames, tables and the border group, each placed
// at the given border member.
#define BORDER_FIELDS(b)                                                                           \
    WORDS(kBtype, b.btype, kBorderTypeWords), WORDS(kBline, b.bline, kBorderLineWords),            \
        INT(kBwidth, b.bwidth), INT(kBoff, b.boff), KOLOR(kColor, b.color), KOLOR(kBack, b.back),  \
        INT(kBthick, b.bthick), KOLOR(kIncolor, b.incolor)

// Within one table each key should appear once, because fieldFor uses the first field that
// matches.
const Field kCharFields[] = {
    INT(kStyle, chr.style),
    INT(kBold, chr.bold),
    INT(kItalic, chr.italic),
    WORDS(kUnderline, chr.underline, kUnderlineWords),
    WORDS(kCaps, chr.caps, kCapsWords),
    INT(kOutline, chr.outline),
    INT(kStrike, chr.strike),
    INT(kRelsize, chr.relsize),
    INT(kFont, chr.font),
    INT(kSize, chr.size),
    INT(kExpand, chr.expand),
    INT(kSub, chr.sub),
    KOLOR(kColor, chr.color),
    KOLOR(kBack, chr.back),
    INT(kShadow, chr.shadow),
    INT(kNolink, chr.nolink),
    INT(kUnleaded, chr.unleaded),
};

// kTabdel and kTab both use the Tab kind, so each element of either key appends one tab.
const Field kParaFields[] = {
    INT(kStyle, para.style),
    WORDS(kAlign, para.align, kAlignWords),
    INT(kDrop, para.drop),
    INT(kPagetop, para.pagetop),
    INT(kPagebot, para.pagebot),
    INT(kKeep, para.keep),
    INT(kKeepnext, para.keepnext),
    INT(kBig1, para.big1),
    Field{kFormat1, AT(para.format1), 1, FieldKind::CharAttribute},
    INT(kHdrtab, para.hdrtab),
    Field{kPrefix, AT(para.prefix), sizeof(AffixText), FieldKind::Affix},
    Field{kSuffix, AT(para.suffix), sizeof(AffixText), FieldKind::Affix},
    INT(kIndent1, para.indent1),
    INT(kIndentl, para.indentl),
    INT(kIndentr, para.indentr),
    INT(kBefore, para.before),
    INT(kAfter, para.after),
    INT(kHeight, para.height),
    Field{kTabdel, AT(para.tabCount), 0, FieldKind::Tab},
    Field{kTab, AT(para.tabCount), 0, FieldKind::Tab},
    BORDER_FIELDS(para.border),
    INT(kNospell, para.nospell),
    INT(kMultiple, para.multiple),
    INT(kCheck, para.check),
};

// Chapters cover c1 to c10 only, so keys c11 to c25 find no field in this group and are skipped.
const Field kChapterFields[] = {
    INT(kStyle, chapter.style),
    WORDS(kChapstart, chapter.chapstart, kChapterStartWords),
    INT(kTitle, chapter.title),
    INT(kBalance, chapter.balance),
    WORDS(kPagepos, chapter.pagepos, kPagePositionWords),
    WORDS(kNof, chapter.nof, kNumberFormatWords),
    INT(kPagenum, chapter.pagenum),
    INT(kCols, chapter.cols),
    INT(kColline, chapter.colline),
    INT(kCustom, chapter.custom),
    INT(kBetween, chapter.between),
    INTS(kC1, chapter.c, 10),
    INT(kHoff, chapter.hoff),
    INT(kFoff, chapter.foff),
    INT(kHeader1, chapter.header1),
    INT(kMirrorp, chapter.mirrorp),
    INT(kFramesTB, chapter.framesTB),
};

// Frame positions use four keyword lists, and kXbase and kYbase share the same list of bases.
const Field kFrameFields[] = {
    INT(kImage, frame.image),
    WORDS(kWrap, frame.wrap, kWrapWords),
    INT(kTight, frame.tight),
    INT(kY, frame.y),
    INT(kXoff, frame.xoff),
    INT(kPageanchor, frame.pageanchor),
    INT(kBookmark, frame.bookmark),
    INT(kTop, frame.top),
    INT(kLeft, frame.left),
    INT(kHeight, frame.height),
    INT(kWidth, frame.width),
    WORDS(kXbase, frame.xbase, kFrameBaseWords),
    WORDS(kX, frame.x, kFrameXWords),
    WORDS(kYbase, frame.ybase, kFrameBaseWords),
    WORDS(kYpos, frame.ypos, kFrameYWords),
    BORDER_FIELDS(frame.border),
    INT(kOpacity, frame.opacity),
};

// The table's column count is read as one byte into its low byte.
const Field kTableFields[] = {
    INT(kStyle, table.style),
    INT(kTitlerow, table.titlerow),
    INT(kKeep, table.keep),
    WORDS(kAlign, table.align, kAlignWords),
    Field{kCols, AT(table.cols), 1, FieldKind::Integer},
    INT(kTop, table.top),
    INT(kLeft, table.left),
    INT(kBottom, table.bottom),
    INT(kRight, table.right),
    INT(kBefore, table.before),
    INT(kCleft, table.cleft),
    INT(kAfter, table.after),
    INT(kCright, table.cright),
    INT(kHeight, table.height),
    INTS(kC1, table.widths, kColumnKeys),
    BORDER_FIELDS(table.border),
    INT(kInsideonly, table.insideonly),
    INT(kAutofit, table.autofit),
    INT(kStripe, table.stripe),
    KOLOR(kStripecolor, table.stripecolor),
};

// Each mark element fills the next free marker slot rather than a fixed offset.
const Field kListFields[] = {
    INT(kStyle, list.style),
    INT(kLevels, list.levels),
    INT(kLeft, list.left),
    INT(kIndent, list.indent),
    Field{kMark, AT(list.mark), 0, FieldKind::Marker},
};

// The border group keeps its border at body.border and has no other fields.
const Field kBorderFields[] = {BORDER_FIELDS(border)};

// Document-wide settings, such as margins, page numbering and background.
const Field kDocFields[] = {
    INT(kDeftab, doc.deftab),     INT(kGutter, doc.gutter),
    INT(kPagenum, doc.pagenum),   INT(kMirrorh, doc.mirrorh),
    INT(kMirrorl, doc.mirrorl),   INT(kIgnorem, doc.ignorem),
    INT(kWidow, doc.widow),       INT(kNoconv, doc.noconv),
    INT(kNixprint, doc.nixprint), INT(kNoback, doc.noback),
    KOLOR(kBtcolor, doc.btcolor), INT(kNoquotes, doc.noquotes),
    INT(kBackup, doc.backup),     INT(kHdrempty, doc.hdrempty),
    INT(kNowrap, doc.nowrap),     INT(kTop, doc.top),
    INT(kLeft, doc.left),         INT(kBottom, doc.bottom),
    INT(kRight, doc.right),       INT(kHpush, doc.hpush),
    INT(kFpush, doc.fpush),       INT(kNopreview, doc.nopreview),
    KOLOR(kBack, doc.back),       INT(kImage, doc.image),
    INT(kTile, doc.tile),         INT(kFill, doc.fill),
    INT(kOpacity, doc.opacity),   INT(kNospell, doc.nospell),
    INT(kScale, doc.scale),       INT(kHidebmk, doc.hidebmk),
};

#undef BORDER_FIELDS
#undef WORDS
#undef KOLOR
#undef INTS
#undef INT
#undef AT

// A group with no table gives an empty span, so every key in it is skipped and the record keeps
// only its base properties.
std::span<const Field> fieldsOf(uint32_t group) {
    switch (group) {
    case kCharGroup:
        return kCharFields;
    case kParaGroup:
        return kParaFields;
    case kChapterGroup:
        return kChapterFields;
    case kFrameGroup:
        return kFrameFields;
    case kTableGroup:
        return kTableFields;
    case kListGroup:
        return kListFields;
    case kBorderGroup:
        return kBorderFields;
    case kDocGroup:
        return kDocFields;
    default:
        return {};
    }
}

// The field, or the element of a field of several, that `key` sets.
std::optional<Field> fieldFor(uint32_t group, int32_t key) {
    // A linear scan in table order, in which the first field whose key range holds the key wins.
    for (Field field : fieldsOf(group)) {
        if (key >= field.key && key < field.key + field.count) {
            // For example, table key kC1 + 2 (1114) lands at the widths offset plus 2 element
            // widths; the result is returned as a single element.
            field.offset = uint16_t(field.offset + (key - field.key) * field.width);
            field.count = 1;
            return field;
        }
    }
    return std::nullopt;
}

// The low `width` bytes of the value, little-endian as the record is.
void storeInteger(uint8_t* at, uint8_t width, int32_t value) {
    // Widening first sign-extends negatives, so -1 stored with width 2 becomes 0xFF 0xFF, and 300
    // stored with width 1 keeps only 0x2C.
    const int64_t wide = value;
    // A width above eight copies nothing rather than reading past the 64-bit copy.
    std::memcpy(at, &wide, width <= sizeof(wide) ? width : 0);
}

// Base64 of UTF-16 text, read as little-endian units whatever the machine.
QList<char16_t> decodeUnits(const QString& base64) {
    QList<char16_t> units;
    // Blank text gives no units without calling the decoder, and so does text that fails to
    // decode.
    if (base64.trimmed().isEmpty())
        return units;
    const std::optional<QByteArray> bytes = NewDataFromBase64String(base64);
    if (!bytes)
        return units;
    // Bytes are paired low then high, so the bytes 0x41 0x00 give 'A', and an odd final byte is
    // dropped.
    for (qsizetype i = 0; i + 1 < bytes->size(); i += 2)
        units << char16_t(uint8_t(bytes->at(i)) | uint8_t(bytes->at(i + 1)) << 8);
    return units;
}

void readAffix(const QString& text, AffixText* affix) {
    const QList<char16_t> units = decodeUnits(text);
    // Only the first four units are kept, and units past the new count keep whatever the record
    // already held.
    affix->count = uint16_t(std::min<qsizetype>(units.size(), 4));
    for (uint16_t i = 0; i < affix->count; ++i)
        affix->units[i] = units[i];
}

void readCharAttribute(const QString& text, uint8_t* at) {
    for (const CharAttributeWord& entry : kCharAttributeWords) {
        if (text.compare(QLatin1String(entry.word), Qt::CaseInsensitive) == 0) {
            *at = entry.number;
            return;
        }
    }
}

void readTab(const MKXmlDecoder& decoder, ParaBody* para) {
    // Once kMaxTabs tabs are stored, further tab elements are read past without effect.
    if (para->tabCount >= kMaxTabs)
        return;
    TabWord tab = 0;
    // The position takes bits 0 to 24 and is 0 when the x attribute is absent; bit 25 is never set
    // here.
    if (decoder.stringAttributeForTag(QStringLiteral("x")))
        tab |= uint32_t(decoder.integerAttributeForTag(QStringLiteral("x"))) & 0x1FFFFFF;
    // The leader's list position takes bits 26 to 28.
    tab |= uint32_t(decoder.decodeAttribute(QStringLiteral("lead"), kTabLeaderWords,
                                            kTabLeaderWords.size()) &
                    7)
           << 26;
    // The alignment's list position takes bits 29 to 31; for example, x 720 with leader and
    // alignment positions of 1 gives 720 | 1 << 26 | 1 << 29.
    tab |= uint32_t(decoder.decodeAttribute(QStringLiteral("align"), kTabAlignWords,
                                            kTabAlignWords.size()) &
                    7)
           << 29;
    para->tabs[para->tabCount++] = tab;
}

void readMarker(const MKXmlDecoder& decoder, ListBody* list) {
    ListMarker* slot = nullptr;
    // A slot whose type is 0 counts as free, so a marker whose type stays 0 leaves its slot free
    // for the next marker element.
    for (ListMarker& marker : list->mark) {
        if (marker.type == 0) {
            slot = &marker;
            break;
        }
    }
    // When all slots are in use, the element is ignored.
    if (!slot)
        return;
    // Each attribute is applied only when present, so absent ones keep the slot's current values.
    if (decoder.stringAttributeForTag(QStringLiteral("type")))
        slot->type = uint32_t(decoder.decodeAttribute(QStringLiteral("type"), kMarkerTypeWords,
                                                      kMarkerTypeWords.size()));
    if (decoder.stringAttributeForTag(QStringLiteral("nof"))) {
        const QStringList& words = keywords(kNumberFormatWords);
        slot->nof = uint32_t(decoder.decodeAttribute(QStringLiteral("nof"), words, words.size()));
    }
    // Only the first UTF-16 unit of the decoded text is kept; text that decodes to nothing stores
    // 0.
    const auto firstUnit = [&](const QString& name, uint16_t* out) {
        if (const std::optional<QString> text = decoder.stringAttributeForTag(name)) {
            const QList<char16_t> units = decodeUnits(*text);
            *out = units.isEmpty() ? 0 : units.first();
        }
    };
    firstUnit(QStringLiteral("prefix"), &slot->prefix);
    firstUnit(QStringLiteral("suffix"), &slot->suffix);
}

void readField(const MKXmlDecoder& decoder, const Field& field, PropertyRecord* record) {
    // Every field's bytes are reached from the start of the body plus the offset from the table.
    uint8_t* at = record->body.bytes + field.offset;
    switch (field.kind) {
    case FieldKind::Integer:
        // The element's value is read as an integer and cut to the field's width by storeInteger.
        storeInteger(at, field.width, decoder.integerValue());
        break;
    case FieldKind::Kolor: {
        // Copying the whole Kolor through memcpy writes its bytes without assuming the offset is
        // aligned for the type.
        const Kolor kolor = KolorFromString(decoder.value());
        std::memcpy(at, &kolor, sizeof(kolor));
        break;
    }
    case FieldKind::Keyword: {
        const QStringList& words = keywords(field.words);
        // The word's position in the field's list is stored as a 32-bit number, matching the width
        // of 4 that WORDS gives.
        const auto index = uint32_t(decoder.decodeValueFromValues(words, words.size()));
        std::memcpy(at, &index, sizeof(index));
        break;
    }
    case FieldKind::CharAttribute:
        readCharAttribute(decoder.value(), at);
        break;
    case FieldKind::Affix: {
        AffixText affix{};
        // The affix goes through a local copy, so that its old units can be kept without reading
        // the body bytes through an AffixText pointer.
        std::memcpy(&affix, at, sizeof(affix));
        readAffix(decoder.value(), &affix);
        std::memcpy(at, &affix, sizeof(affix));
        break;
    }
    case FieldKind::Tab:
        // Tab and marker readers work on the paragraph or list body as a whole, so the field's
        // offset is not used.
        readTab(decoder, &record->body.para);
        break;
    case FieldKind::Marker:
        readMarker(decoder, &record->body.list);
        break;
    }
}

} // namespace

// The decoder must be on the group's start tag; on return it is on that element's closing tag, or
// at the end of the input if getNextTag runs out first.
void ReadPropsFromXml(MKXmlDecoder& decoder, PropertyRecord* record, uint32_t group) {
    // Properties that no child sets keep the group's base values.
    SetBaseProperties(group, record);
    // A start tag that is also an end tag has no children, so the record keeps only its base
    // properties.
    if (decoder.endTag())
        return;
    // The level recorded at the group's start tag, against which a closing tag is recognised.
    const int64_t inner = decoder.level();
    while (decoder.getNextTag()) {
        // A self-closing child is both a start and an end tag, so only a pure end tag below this
        // level closes the group.
        if (decoder.endTag() && !decoder.startTag() && decoder.level() < inner)
            return;
        // Children whose key has no field in this group are not read, but the skip below still
        // applies to them.
        if (const std::optional<Field> field = fieldFor(group, decoder.key()))
            readField(decoder, *field, record);
        // Moves past the rest of the child, so tags nested inside it are never taken as fields of
        // the group.
        SkipXmlElement(decoder);
    }
}
