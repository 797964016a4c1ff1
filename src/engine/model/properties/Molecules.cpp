/*
 * Builds, edits and applies molecules: packed byte runs of atoms kept sorted by group, then id,
 * then tab position for tab atoms. AddAtomToMolecule uses findPlace to locate each atom's slot,
 * grows the buffer when needed and shifts the later atoms up. MoleculeWithDifferences compares two
 * records field by field through the group's descriptor table and adds one atom per difference;
 * for paragraphs it also adds atoms that merge the tab lists. ApplyMoleculeToProps walks the atoms
 * in order and passes each atom of the record's group to applyAtom, which handles style loads,
 * resets, font traits, size steps and tab edits, and otherwise copies the value into the record's
 * field. A style atom replaces the whole record, so atoms applied before it are lost and atoms
 * after it change the loaded style.
 */
#include "properties/Molecules.h"

#include "properties/AtomTables.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "MKMemory.h"
#include "properties/Properties.h"
#include "properties/Styles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Slack added on top of the bytes needed whenever the atom buffer grows, so a run of additions
// does not reallocate each time.
constexpr uint32_t kAtomGrowth = 256;
// The header's 4-bit size field: values longer than this cannot form an atom.
constexpr uint32_t kMaxAtomValue = 12;

// The unpacked form of the u16 atom header. Size counts the header bytes too, since every walk
// advances by it.
struct AtomHeader {
    uint32_t id;
    uint32_t group;
    uint32_t size;
};

// The header is copied out with memcpy rather than cast, so the read makes no alignment
// assumption. The byte order is the host's, which matches the write in AddAtomToMolecule.
AtomHeader readHeader(const uint8_t* atom) {
    uint16_t word;
    std::memcpy(&word, atom, sizeof word);
    return {word & 0xFFu, (word >> 8) & 0xFu, (word >> 12) & 0xFu};
}

// The bytes taken by an atom whose value is `length` long: 2 header bytes plus the value, rounded
// up to even, and at least 4. For example, length 1 or 2 gives 4, length 4 gives 6, and length 12
// gives 14, which still fits the 4-bit size field.
uint32_t atomSize(uint32_t length) {
    return std::max<uint32_t>(4, (length + 2 + 1) & ~1u);
}

// Returns null for a group or id outside the atom tables, so a stray header is skipped rather than
// indexing past a table.
const AtomDescriptor* descriptorFor(uint32_t group, uint32_t id) {
    if (group >= kGroupCount || id >= atomCounts[group])
        return nullptr;
    return &atomTablePointers[group][id];
}

// Only these two paragraph atoms may appear more than once in a molecule. Their copies are told
// apart by the tab position in their value.
bool isTabAtom(uint32_t group, uint32_t id) {
    return group == kParaGroup && (id == kRemoveTabAtom || id == kSetTabAtom);
}

uint32_t readU32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint32_t tabPosition(uint32_t word) {
    return word & kTabPositionMask;
}

// Where an atom of (group, id, tab position) belongs: the first atom that
// does not sort before it. Sets `equal` when that atom is the same atom.
uint32_t findPlace(const Molecule& m, uint32_t group, uint32_t id, uint32_t position, bool* equal) {
    *equal = false;
    const bool tab = isTabAtom(group, id);
    uint32_t offset = 0;
    while (offset < m.used) {
        const AtomHeader h = readHeader(m.atoms + offset);
        // A zero size would never advance the walk, so the search stops and the new atom goes at
        // this offset.
        if (h.size == 0)
            break;
        // An atom with the same tab group and id sorts before the new one when its tab position is
        // smaller. That position is read from the u32 just after its header.
        const bool before = h.group < group || (h.group == group && h.id < id) ||
                            (tab && h.group == group && h.id == id &&
                             tabPosition(readU32(m.atoms + offset + 2)) < position);
        if (!before) {
            *equal = h.group == group && h.id == id &&
                     (!tab || tabPosition(readU32(m.atoms + offset + 2)) == position);
            return offset;
        }
        offset += h.size;
    }
    // Keeps the insertion point within the used bytes even if the sizes walked past the end.
    return std::min(offset, m.used);
}

// On failure the old buffer and the counters are left as they were. The new buffer is cleared, so
// the bytes past `used` start as zero.
bool growAtoms(Molecule* m, uint32_t extra) {
    const uint32_t capacity = m->capacity + extra + kAtomGrowth;
    auto* atoms = static_cast<uint8_t*>(AllocateAndClearMemory(capacity));
    if (!atoms)
        return false;
    if (m->atoms) {
        std::memcpy(atoms, m->atoms, m->used);
        std::free(m->atoms);
    }
    m->atoms = atoms;
    m->capacity = capacity;
    return true;
}

// Compares one field of two records as its descriptor row describes. Flags are compared by truth
// value only, affix text by count and units, and anything else byte for byte over the row's
// length.
bool sameField(const PropertyRecord& target, const PropertyRecord& base,
               const AtomDescriptor& row) {
    const uint8_t* a = target.body.bytes + row.offset;
    const uint8_t* b = base.body.bytes + row.offset;
    if (row.valueKind == kAtomFlag)
        return (*a == 0) == (*b == 0);
    if (row.valueKind == kAtomAffixText) {
        AffixText ta;
        AffixText tb;
        std::memcpy(&ta, a, sizeof ta);
        std::memcpy(&tb, b, sizeof tb);
        // At most four units are compared, whatever the counts.
        const uint16_t count = std::min<uint16_t>(ta.count, 4);
        return ta.count == tb.count && std::equal(ta.units, ta.units + count, tb.units);
    }
    return std::memcmp(a, b, row.length) == 0;
}

// Merges two tab lists, each walked in position order, into remove-tab and set-tab atoms. Example:
// target {100, 200} and base {100, 150}. Both have 100, so that stop is skipped. 200 lies past
// 150, so 150 is removed. Base is then used up, so 200 is set.
bool addTabDifferences(Molecule* m, const ParaBody& target, const ParaBody& base) {
    // The counts are clamped to kMaxTabs so that a bad tabCount cannot read past the arrays.
    const uint32_t countA = std::min<uint32_t>(target.tabCount, kMaxTabs);
    const uint32_t countB = std::min<uint32_t>(base.tabCount, kMaxTabs);
    uint32_t a = 0;
    uint32_t b = 0;
    while (a < countA || b < countB) {
        if (a < countA && b < countB && target.tabs[a] == base.tabs[b]) {
            ++a;
            ++b;
        } else if (a < countA && b < countB &&
                   tabPosition(target.tabs[a]) > tabPosition(base.tabs[b])) {
            if (!AddAtomToMolecule(m, kParaGroup, kRemoveTabAtom, &base.tabs[b++]))
                return false;
        } else if (a < countA) {
            if (!AddAtomToMolecule(m, kParaGroup, kSetTabAtom, &target.tabs[a++]))
                return false;
        } else if (!AddAtomToMolecule(m, kParaGroup, kRemoveTabAtom, &base.tabs[b++])) {
            return false;
        }
    }
    return true;
}

// The record a style atom or a reset loads: the style's own record, or for
// style 0 the Normal record of the group (for characters: the character
// record of the paragraph style at cp). False when there is none.
bool styleRecord(KorvelDoc* doc, int64_t cp, uint32_t group, uint32_t style, PropertyRecord* out) {
    // kNoStyle, and any style whose link fails CheckedStyleLink, load nothing.
    if (!doc || !CheckedStyleLink(doc, style) || style == kNoStyle)
        return false;
    if (style == 0) {
        if (group == kCharGroup) {
            uint32_t paraStyle = 0;
            // A negative cp skips the lookup, and paragraph style 0 is used.
            if (cp >= 0) {
                PropertyRecord para;
                FetchParaProps(doc, nullptr, static_cast<uint32_t>(cp), nullptr, &para);
                paraStyle = para.body.para.style;
            }
            const StyleEntry entry =
                StyleEntryAt(doc, CheckedStyleLink(doc, paraStyle) ? paraStyle : 0);
            const PropertyRecord* chr = PropertiesAt(doc, entry.charProps);
            // The entry must be a paragraph style, and its character record must really be of the
            // character group.
            if (entry.kind != kParaGroup || !chr || chr->group != kCharGroup)
                return false;
            *out = *chr;
            return true;
        }
        // For groups other than paragraph and character, style 0 gives the document default from
        // SetDefaultProperties. Paragraphs fall through to style 0's own record below.
        if (group != kParaGroup) {
            SetDefaultProperties(doc, group, out);
            return out->group == group;
        }
    }
    const StyleEntry entry = StyleEntryAt(doc, style);
    const PropertyRecord* own = PropertiesAt(doc, entry.ownProps);
    if (entry.kind != group || !own || own->group != group)
        return false;
    *out = *own;
    return true;
}

// Replaces the record by the record of `style`, which it keeps naming;
// nothing when the style has no record of the record's group.
void loadStyle(KorvelDoc* doc, int64_t cp, PropertyRecord* record, uint16_t style) {
    PropertyRecord loaded;
    if (!styleRecord(doc, cp, record->group, style, &loaded))
        return;
    *record = loaded;
    // The style number is written into the first two bytes of the body, where the reset atoms in
    // applyAtom read it back. This way the record keeps naming the style after the copy.
    std::memcpy(record->body.bytes, &style, sizeof style);
}

// Inserts `word` before the first stop whose position is not smaller. With replaceEqual, a stop at
// the same position is overwritten instead. A full list drops its last stop to make room, and a
// word that sorts past every slot is dropped.
void setTab(ParaBody* para, uint32_t word, bool replaceEqual) {
    const uint32_t count = std::min<uint32_t>(para->tabCount, kMaxTabs);
    uint32_t i = 0;
    while (i < count && tabPosition(para->tabs[i]) < tabPosition(word))
        ++i;
    if (replaceEqual && i < count && tabPosition(para->tabs[i]) == tabPosition(word)) {
        para->tabs[i] = word;
        return;
    }
    if (i >= kMaxTabs)
        return;
    // Example with count = kMaxTabs and i = 2: kept is kMaxTabs - 1, so kMaxTabs - 3 stops shift
    // up one slot, the old last stop falls off, and the count stays at kMaxTabs.
    const uint32_t kept = std::min(count, kMaxTabs - 1);
    std::memmove(&para->tabs[i + 1], &para->tabs[i], (kept - std::min(i, kept)) * sizeof(TabWord));
    para->tabs[i] = word;
    para->tabCount = static_cast<uint16_t>(std::max(kept, i) + 1);
}

// Removes only the first stop at the word's position, ignoring the rest of the word. The freed
// last slot is zeroed.
void removeTab(ParaBody* para, uint32_t word) {
    const uint32_t count = std::min<uint32_t>(para->tabCount, kMaxTabs);
    for (uint32_t i = 0; i < count; ++i) {
        if (tabPosition(para->tabs[i]) == tabPosition(word)) {
            std::memmove(&para->tabs[i], &para->tabs[i + 1], (count - i - 1) * sizeof(TabWord));
            para->tabs[count - 1] = 0;
            para->tabCount = static_cast<uint16_t>(count - 1);
            return;
        }
    }
}

// Applies one atom to the record. Style and reset atoms replace the whole record. Relative-size,
// size-step and tab atoms edit fields in place and return. All other atoms, bold and italic
// included, end by copying their value bytes into the row's field.
void applyAtom(KorvelDoc* doc, int64_t cp, PropertyRecord* record, const AtomDescriptor& row,
               const uint8_t* value) {
    const uint32_t group = record->group;
    const bool styled = group == kCharGroup || group == kParaGroup || group == kChapterGroup ||
                        group == kTableGroup || group == kListGroup;
    // The style atom's value is the u16 style number.
    if (styled && row.code == kStyleAtom) {
        uint16_t style;
        std::memcpy(&style, value, sizeof style);
        loadStyle(doc, cp, record, style);
        return;
    }
    // A reset reloads the style that the record currently names.
    if ((group == kCharGroup && row.code == kCharResetAtom) ||
        (group == kParaGroup && row.code == kParaResetAtom)) {
        uint16_t style;
        std::memcpy(&style, record->body.bytes, sizeof style);
        loadStyle(doc, cp, record, style);
        return;
    }
    if (group == kCharGroup) {
        CharBody& chr = record->body.chr;
        switch (row.code) {
        case kCharBoldAtom:
        case kCharItalicAtom:
            // Turning bold or italic off also removes that trait from the font index. The flag
            // byte itself is still written by the copy at the end.
            if (*value == 0)
                chr.font = FontIndexWithoutTrait(
                    chr.font, row.code == kCharBoldAtom ? FontTrait::Bold : FontTrait::Italic);
            break;
        case kCharRelSizeAtom:
            chr.relsize = static_cast<int8_t>(value[0]);
            return;
        case kCharSizeStepAtom: {
            uint16_t step;
            std::memcpy(&step, value, sizeof step);
            // The size is divided by 4 for the step and multiplied back. For example, 48 gives 12,
            // one step up gives 14, and 56 is stored. A step value of 1 steps up; any other value
            // steps down.
            chr.size =
                static_cast<uint16_t>(StepOffsetFontSize(chr.size / 4, step == 1 ? 1 : -1) * 4);
            return;
        }
        default:
            break;
        }
    } else if (group == kParaGroup) {
        ParaBody& para = record->body.para;
        switch (row.code) {
        case kSetTabAtom:
            setTab(&para, readU32(value), true);
            return;
        case kInsertTabAtom:
            setTab(&para, readU32(value), false);
            return;
        case kRemoveTabAtom:
            removeTab(&para, readU32(value));
            return;
        case kClearTabsAtom:
            // Every slot is zeroed as well, so records without tabs match byte for byte when
            // IndexForProperties compares bodies.
            para.tabCount = 0;
            std::fill(std::begin(para.tabs), std::end(para.tabs), 0);
            return;
        default:
            break;
        }
    }
    // Rows with no value, no place in the record, or a value longer than an atom can carry are
    // left alone.
    if (row.valueKind == kAtomNoValue || row.offset < 0 || row.length == 0 ||
        row.length > kMaxAtomValue)
        return;
    std::memcpy(record->body.bytes + row.offset, value, row.length);
}

} // namespace

void FreeMolecule(Molecule* molecule) {
    if (!molecule)
        return;
    std::free(molecule->atoms);
    delete molecule;
}

MoleculePtr NewMolecule(uint32_t capacity) {
    // On any failure, the unique_ptr's deleter frees whatever was made. With capacity 0 no buffer
    // is made, and the first AddAtomToMolecule grows one.
    MoleculePtr molecule(new (std::nothrow) Molecule{});
    if (!molecule)
        return nullptr;
    if (capacity != 0) {
        molecule->atoms = static_cast<uint8_t*>(AllocateAndClearMemory(capacity));
        if (!molecule->atoms)
            return nullptr;
        molecule->capacity = capacity;
    }
    return molecule;
}

bool AddAtomToMolecule(Molecule* molecule, uint32_t group, uint32_t atomId, const void* value) {
    const AtomDescriptor* row = descriptorFor(group, atomId);
    if (!molecule || !row || row->length > kMaxAtomValue)
        return false;
    // For tab atoms the position comes from the first u32 of the value. Every other atom compares
    // at position 0.
    const uint32_t position = isTabAtom(group, atomId) && value
                                  ? tabPosition(readU32(static_cast<const uint8_t*>(value)))
                                  : 0;
    bool equal;
    const uint32_t offset = findPlace(*molecule, group, atomId, position, &equal);
    // An equal atom keeps its place and size. Only its value bytes change, and count stays the
    // same.
    if (equal) {
        if (value && row->length != 0)
            std::memcpy(molecule->atoms + offset + 2, value, row->length);
        return true;
    }
    const uint32_t size = atomSize(row->length);
    // growAtoms adds at least `size` bytes, so one call is enough.
    if (molecule->used + size > molecule->capacity && !growAtoms(molecule, size))
        return false;
    uint8_t* atom = molecule->atoms + offset;
    // The atoms from the insertion point move up by `size`, then the new slot is cleared so its
    // padding bytes are zero.
    std::memmove(atom + size, atom, molecule->used - offset);
    std::memset(atom, 0, size);
    // Packs the id into bits 0-7, the group into bits 8-11 and the size into bits 12-15.
    const auto header = static_cast<uint16_t>(atomId | group << 8 | size << 12);
    std::memcpy(atom, &header, sizeof header);
    if (value && row->length != 0)
        std::memcpy(atom + 2, value, row->length);
    molecule->count += 1;
    molecule->used += size;
    return true;
}

MoleculePtr MoleculeWithDifferences(const PropertyRecord& target, const PropertyRecord& base) {
    MoleculePtr molecule = NewMolecule();
    if (!molecule)
        return nullptr;
    const uint32_t group = target.group;
    // An unknown group gives an empty molecule, not null.
    if (group >= kGroupCount)
        return molecule;
    for (uint32_t id = 0; id < atomCounts[group]; ++id) {
        const AtomDescriptor& row = atomTablePointers[group][id];
        // A value longer than an atom can carry has no atom; the only such
        // field is never set, so records never differ in it.
        if (row.length == 0 || row.length > kMaxAtomValue || row.offset < 0 ||
            row.valueKind == kAtomNoValue || row.valueKind == kAtomTabWord)
            continue;
        // The value is taken from target's field, so applying the molecule to base yields target's
        // value.
        if (!sameField(target, base, row) &&
            !AddAtomToMolecule(molecule.get(), group, id, target.body.bytes + row.offset))
            return nullptr;
    }
    // Tab stops are handled here, apart from the other fields, because their rows are skipped
    // above.
    if (group == kParaGroup && !addTabDifferences(molecule.get(), target.body.para, base.body.para))
        return nullptr;
    return molecule;
}

void ApplyMoleculeToProps(KorvelDoc* doc, int64_t cp, PropertyRecord* record,
                          const Molecule& molecule) {
    const uint32_t group = record->group;
    uint32_t offset = 0;
    // The loop needs at least a header's worth of bytes left.
    while (offset + 2 <= molecule.used) {
        const AtomHeader h = readHeader(molecule.atoms + offset);
        // A malformed atom ends the walk. So does the first atom of a higher group: atoms sort by
        // group, so no later atom can belong to the record.
        if (h.size < 4 || offset + h.size > molecule.used || h.group > group)
            return;
        const AtomDescriptor* row = descriptorFor(h.group, h.id);
        // Atoms of lower groups, atoms with unknown ids, and atoms too short for their row's value
        // are skipped.
        if (h.group == group && row && h.size >= atomSize(row->length))
            applyAtom(doc, cp, record, *row, molecule.atoms + offset + 2);
        offset += h.size;
    }
}

uint32_t EnumAtomValueForString(QStringView string, const QStringView* words, uint32_t count) {
    // Words are tried in order, so the first of several equal words wins.
    for (uint32_t i = 0; i < count; ++i) {
        if (string.isNull()
                ? words[i].isNull()
                : !words[i].isNull() && string.compare(words[i], Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}
