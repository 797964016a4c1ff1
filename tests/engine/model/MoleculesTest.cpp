/*
 * Checks molecules: packed sequences of atoms, where each atom changes one field of a property
 * record of one group. MoleculeWithDifferences builds the atoms that turn a base record into a
 * target. ApplyMoleculeToProps applies a molecule to a record, loading style records from the
 * document at a cp where a style atom needs them. AddAtomToMolecule packs atoms into one sorted
 * order, whatever order they are added in. The tests cover round trips on random records, flags,
 * tab stops, packing order, style and reset atoms, size steps, group filtering, font face changes
 * and lookup of enumerated words.
 */
#include "properties/Molecules.h"
#include "properties/AtomTables.h"
#include "EngineDocs.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "properties/Properties.h"
#include "properties/Styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Copies the molecule's used bytes so that packings can be compared.
std::vector<uint8_t> atomBytes(const Molecule& m) {
    return std::vector<uint8_t>(m.atoms, m.atoms + m.used);
}

// The (group, id) of every atom in order.
std::vector<std::pair<uint32_t, uint32_t>> atomIds(const Molecule& m) {
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    // Each atom opens with a 16-bit header. Its top 4 bits are the atom's byte length, used to
    // step to the next atom; bits 8 to 11 are the group and the low 8 bits the id.
    for (uint32_t offset = 0; offset < m.used;) {
        uint16_t header;
        std::memcpy(&header, m.atoms + offset, sizeof header);
        ids.emplace_back((header >> 8) & 0xF, header & 0xFF);
        offset += header >> 12;
    }
    return ids;
}

bool sameBody(const PropertyRecord& a, const PropertyRecord& b) {
    // Only the group's own body size is compared, so bytes past it are ignored.
    return a.group == b.group && std::memcmp(a.body.bytes, b.body.bytes, kPropSizes[a.group]) == 0;
}

TabWord tab(uint32_t points, uint32_t leader = 0, uint32_t type = 0) {
    // Packs the scaled position in the low bits, the leader from bit 26 and the type from bit 29.
    return points * kEmuPerPoint / 100 | leader << 26 | type << 29;
}

void setTabs(ParaBody* para, std::initializer_list<TabWord> tabs) {
    // Unused slots are zeroed so that records compare byte for byte.
    std::fill(std::begin(para->tabs), std::end(para->tabs), 0);
    std::copy(tabs.begin(), tabs.end(), para->tabs);
    para->tabCount = static_cast<uint16_t>(tabs.size());
}

// A record of `group` whose fields with atoms hold random values; flags
// are 0 or 1, the style is `style`, and unused tab and affix slots are 0.
PropertyRecord randomRecord(uint32_t group, uint16_t style, std::mt19937& random) {
    PropertyRecord record;
    SetBaseProperties(group, &record);
    // Each atom row gives a field's offset and length in the body. Rows without such a field, or
    // longer than 12 bytes, are skipped.
    for (uint32_t id = 0; id < atomCounts[group]; ++id) {
        const AtomDescriptor& row = atomTablePointers[group][id];
        if (row.offset < 0 || row.length == 0 || row.length > 12)
            continue;
        for (uint32_t i = 0; i < row.length; ++i)
            record.body.bytes[row.offset + i] = static_cast<uint8_t>(random());
        if (row.valueKind == kAtomFlag)
            record.body.bytes[row.offset] = random() % 2;
    }
    // The style goes into the body's first two bytes.
    std::memcpy(record.body.bytes, &style, sizeof style);
    if (group == kCharGroup) {
        record.body.chr.relsize = static_cast<int8_t>(random());
        // Font indexes fall between 1000 and 1999.
        record.body.chr.font = static_cast<uint16_t>(1000 + random() % 1000);
    }
    if (group == kParaGroup) {
        ParaBody& para = record.body.para;
        // Prefix and suffix are cleared first, so units past the random count of 0 to 4 stay 0.
        for (AffixText* affix : {&para.prefix, &para.suffix}) {
            *affix = {};
            affix->count = random() % 5;
            for (uint16_t i = 0; i < affix->count; ++i)
                affix->units[i] = static_cast<uint16_t>(random());
        }
        // 40 distinct positions, 5 to 200 in steps of 5. Shuffling them and then sorting the first
        // count gives distinct stops in ascending order, each with a leader and a type from 0 to
        // 3.
        std::array<uint32_t, 40> positions;
        for (uint32_t i = 0; i < positions.size(); ++i)
            positions[i] = (i + 1) * 5;
        std::shuffle(positions.begin(), positions.end(), random);
        const uint32_t count = random() % (kMaxTabs + 1);
        std::sort(positions.begin(), positions.begin() + count);
        std::fill(std::begin(para.tabs), std::end(para.tabs), 0);
        for (uint32_t i = 0; i < count; ++i)
            para.tabs[i] = tab(positions[i], random() % 4, random() % 4);
        para.tabCount = static_cast<uint16_t>(count);
    }
    return record;
}

// The eight groups that the round-trip tests walk through.
constexpr uint32_t kRecordGroups[] = {kCharGroup,  kParaGroup, kChapterGroup, kFrameGroup,
                                      kTableGroup, kListGroup, kBorderGroup,  kDocGroup};

} // namespace

TEST(MoleculesTest, EqualRecordsGiveAnEmptyMoleculeThatChangesNothing) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    // A fixed seed keeps the random records the same on every run.
    std::mt19937 random(7);
    for (const uint32_t group : kRecordGroups) {
        const PropertyRecord record = randomRecord(group, 0, random);
        MoleculePtr m = MoleculeWithDifferences(record, record);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->count, 0u) << group;
        EXPECT_EQ(m->used, 0u) << group;
        PropertyRecord applied = record;
        ApplyMoleculeToProps(doc.get(), -1, &applied, *m);
        EXPECT_TRUE(sameBody(applied, record)) << group;
    }
}

TEST(MoleculesTest, TheDifferenceTurnsTheBaseIntoTheTarget) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    std::mt19937 random(11);
    for (const uint32_t group : kRecordGroups) {
        // 200 random target and base pairs per group; after the difference is applied, the whole
        // group body must equal the target.
        for (int round = 0; round < 200; ++round) {
            const PropertyRecord target = randomRecord(group, 0, random);
            const PropertyRecord base = randomRecord(group, 0, random);
            MoleculePtr m = MoleculeWithDifferences(target, base);
            ASSERT_TRUE(m);
            PropertyRecord applied = base;
            ApplyMoleculeToProps(doc.get(), -1, &applied, *m);
            ASSERT_TRUE(sameBody(applied, target)) << "group " << group << " round " << round;
        }
    }
}

TEST(MoleculesTest, FlagsDifferOnlyBetweenZeroAndNonZero) {
    PropertyRecord a;
    SetBaseProperties(kCharGroup, &a);
    PropertyRecord b = a;
    // 1 and 2 both count as on, so no atom is made. 1 against 0 gives one atom, group 0 and id 3.
    a.body.chr.bold = 1;
    b.body.chr.bold = 2;
    MoleculePtr same = MoleculeWithDifferences(a, b);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->count, 0u);
    b.body.chr.bold = 0;
    MoleculePtr differs = MoleculeWithDifferences(a, b);
    ASSERT_TRUE(differs);
    EXPECT_EQ(atomIds(*differs), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}}));
}

TEST(MoleculesTest, ANewLeaderRemovesAndSetsTheStop) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    PropertyRecord base;
    SetBaseProperties(kParaGroup, &base);
    setTabs(&base.body.para, {tab(36), tab(72, 0, 1), tab(144)});
    PropertyRecord target = base;
    // Only the second stop's leader changes.
    target.body.para.tabs[1] = tab(72, 2, 1);
    MoleculePtr m = MoleculeWithDifferences(target, base);
    ASSERT_TRUE(m);
    // The change is packed as removing the old stop and setting the new one, not as a plain field
    // write.
    EXPECT_EQ(atomIds(*m),
              (std::vector<std::pair<uint32_t, uint32_t>>{{1, kRemoveTabAtom}, {1, kSetTabAtom}}));
    PropertyRecord applied = base;
    ApplyMoleculeToProps(doc.get(), -1, &applied, *m);
    // The stop count stays 3, and the second slot holds the new leader.
    EXPECT_EQ(applied.body.para.tabCount, 3);
    EXPECT_EQ(applied.body.para.tabs[1], tab(72, 2, 1));
    EXPECT_TRUE(sameBody(applied, target));
}

TEST(MoleculesTest, TabAtomsKeepAtMostTwentyFiveStops) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    PropertyRecord full;
    SetBaseProperties(kParaGroup, &full);
    // 25 stops, at 10 to 250 in steps of 10, fill every slot.
    for (uint32_t i = 0; i < kMaxTabs; ++i)
        full.body.para.tabs[i] = tab(10 * (i + 1));
    full.body.para.tabCount = kMaxTabs;

    const struct {
        uint32_t atom;
        TabWord word;
        TabWord first;
        TabWord last;
    } cases[] = {
        {kSetTabAtom, tab(5), tab(5), tab(240)},            // a 26th stop: the last is dropped
        {kSetTabAtom, tab(10, 1), tab(10, 1), tab(250)},    // same position: replaced
        {kInsertTabAtom, tab(10, 1), tab(10, 1), tab(240)}, // inserted beside the equal one
        {kSetTabAtom, tab(300), tab(10), tab(250)},         // past the last of 25: no room
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh molecule and a copy of the full record.
        MoleculePtr m = NewMolecule();
        ASSERT_TRUE(m);
        ASSERT_TRUE(AddAtomToMolecule(m.get(), kParaGroup, c.atom, &c.word));
        PropertyRecord applied = full;
        ApplyMoleculeToProps(doc.get(), -1, &applied, *m);
        // Whatever the atom, the count stays at kMaxTabs.
        EXPECT_EQ(applied.body.para.tabCount, kMaxTabs) << c.word;
        EXPECT_EQ(applied.body.para.tabs[0], c.first) << c.word;
        EXPECT_EQ(applied.body.para.tabs[kMaxTabs - 1], c.last) << c.word;
    }

    MoleculePtr clear = NewMolecule();
    ASSERT_TRUE(clear);
    const TabWord gone = tab(30);
    // Removing the stop at 30, the third, shifts the later stops down one slot and zeroes the last
    // slot.
    ASSERT_TRUE(AddAtomToMolecule(clear.get(), kParaGroup, kRemoveTabAtom, &gone));
    PropertyRecord removed = full;
    ApplyMoleculeToProps(doc.get(), -1, &removed, *clear);
    EXPECT_EQ(removed.body.para.tabCount, kMaxTabs - 1);
    EXPECT_EQ(removed.body.para.tabs[2], tab(40));
    EXPECT_EQ(removed.body.para.tabs[kMaxTabs - 1], 0u);
    // The clear atom joins the remove atom in the same molecule; applied again, the molecule
    // leaves no stops.
    ASSERT_TRUE(AddAtomToMolecule(clear.get(), kParaGroup, kClearTabsAtom, nullptr));
    ApplyMoleculeToProps(doc.get(), -1, &removed, *clear);
    EXPECT_EQ(removed.body.para.tabCount, 0);
    EXPECT_EQ(removed.body.para.tabs[0], 0u);
}

TEST(MoleculesTest, AtomsAddedInAnyOrderPackTheSame) {
    struct Atom {
        uint32_t group;
        uint32_t id;
        uint32_t value;
    };
    std::vector<Atom> atoms = {{kCharGroup, 15, 0x64FF0000},
                               {kCharGroup, 3, 1},
                               {kParaGroup, kSetTabAtom, tab(300)},
                               {kParaGroup, kSetTabAtom, tab(100)},
                               {kParaGroup, kRemoveTabAtom, tab(200)},
                               {kParaGroup, 18, 12700},
                               {kDocGroup, 1, 457200}};
    // All 7! = 5040 orders of the seven atoms are tried.
    std::vector<size_t> order(atoms.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<uint8_t> first;
    int orders = 0;
    do {
        MoleculePtr m = NewMolecule(8); // small, so that adding grows the buffer
        ASSERT_TRUE(m);
        for (const size_t i : order)
            ASSERT_TRUE(AddAtomToMolecule(m.get(), atoms[i].group, atoms[i].id, &atoms[i].value));
        EXPECT_EQ(m->count, atoms.size());
        if (first.empty())
            first = atomBytes(*m);
        else
            ASSERT_EQ(atomBytes(*m), first) << "order " << orders;
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 5040);

    MoleculePtr m = NewMolecule();
    ASSERT_TRUE(m);
    for (const Atom& a : atoms)
        ASSERT_TRUE(AddAtomToMolecule(m.get(), a.group, a.id, &a.value));
    // Atoms are sorted by group, then by id. The remove-tab atom comes before the two set-tab
    // atoms, and both set atoms are kept.
    EXPECT_EQ(atomIds(*m), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3},
                                                                       {0, 15},
                                                                       {1, 18},
                                                                       {1, kRemoveTabAtom},
                                                                       {1, kSetTabAtom},
                                                                       {1, kSetTabAtom},
                                                                       {8, 1}}));
    // Sizes: a flag and a colour take 4 and 6 bytes; the molecule holds
    // 4 + 6 + 6 + 6 + 6 + 6 + 6 bytes.
    EXPECT_EQ(m->used, 40u);
    const uint32_t blue = 0x640000FF;
    // Adding the colour atom again replaces its value, so the count does not change.
    ASSERT_TRUE(AddAtomToMolecule(m.get(), kCharGroup, 15, &blue));
    EXPECT_EQ(m->count, atoms.size());
    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    // Applied with no document, both colour and bold land.
    ApplyMoleculeToProps(nullptr, -1, &chr, *m);
    EXPECT_EQ(chr.body.chr.color, blue);
    EXPECT_EQ(chr.body.chr.bold, 1);
}

TEST(MoleculesTest, StyleAtomsLoadTheStyleRecord) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("One\nTwo\n"));
    ASSERT_TRUE(doc);
    PropertyRecord listPara;
    PropertyRecord listChr;
    StyleEntry entry;
    // Loads builtin style 21's definition, gives it a character size of 56 and creates it as "list
    // 1".
    GetBuiltinStyleDef(doc.get(), kParaGroup, 21, &entry, &listPara, &listChr);
    listChr.body.chr.size = 56;
    const uint32_t list1 =
        CreateStyle(doc.get(), QStringLiteral("list 1"), 21, 0, kNoStyle, listPara, listChr, false);
    ASSERT_NE(list1, kNone);
    const uint32_t paraIndex = StyleEntryAt(doc.get(), list1).ownProps;
    // A paragraph run appended from kMainStart+4, the start of Two, makes that paragraph use list
    // 1.
    doc->paraRuns->insertEntry(&paraIndex, doc->paraRuns->count(),
                               static_cast<int32_t>(kMainStart + 4));

    PropertyRecord emphasis;
    SetDefaultProperties(doc.get(), kCharGroup, &emphasis);
    emphasis.body.chr.italic = 1;
    const uint32_t charStyle = CreateStyle(doc.get(), QStringLiteral("emphasis"), kUserStyleId, 0,
                                           0, emphasis, emphasis, false);
    ASSERT_NE(charStyle, kNone);

    MoleculePtr normalChars = NewMolecule();
    const uint16_t zero = 0;
    // Style index 0, Normal, is requested in the same molecule that sets bold.
    ASSERT_TRUE(AddAtomToMolecule(normalChars.get(), kCharGroup, kStyleAtom, &zero));
    const uint8_t bold = 1;
    ASSERT_TRUE(AddAtomToMolecule(normalChars.get(), kCharGroup, kCharBoldAtom, &bold));
    MoleculePtr styled = NewMolecule();
    const auto style = static_cast<uint16_t>(charStyle);
    ASSERT_TRUE(AddAtomToMolecule(styled.get(), kCharGroup, kStyleAtom, &style));

    // At +5, inside the list 1 paragraph, style 0 loads that paragraph style's character size of
    // 56. At +1, in One, and with cp -1, it loads 48. The emphasis style gives its own size of 48
    // and italic at +5. Bold set by the molecule survives the style load.
    const struct {
        const Molecule* molecule;
        int64_t cp;
        uint16_t size;
        uint16_t style;
        uint8_t italic;
    } cases[] = {{normalChars.get(), kMainStart + 5, 56, 0, 0},
                 {normalChars.get(), kMainStart + 1, 48, 0, 0},
                 {normalChars.get(), -1, 48, 0, 0},
                 {styled.get(), kMainStart + 5, 48, style, 1}};
    for (const auto& c : cases) {
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        // A size of 200 shows whether the style load overwrote the record.
        chr.body.chr.size = 200;
        ApplyMoleculeToProps(doc.get(), c.cp, &chr, *c.molecule);
        EXPECT_EQ(chr.body.chr.size, c.size) << c.cp;
        EXPECT_EQ(chr.body.chr.style, c.style) << c.cp;
        EXPECT_EQ(chr.body.chr.italic, c.italic) << c.cp;
        EXPECT_EQ(chr.body.chr.bold, c.molecule == normalChars.get() ? 1 : 0) << c.cp;
    }

    // A reset reloads the record's own style; a style that is not in the
    // table leaves the record alone.
    MoleculePtr reset = NewMolecule();
    ASSERT_TRUE(AddAtomToMolecule(reset.get(), kCharGroup, kCharResetAtom, nullptr));
    PropertyRecord chr = emphasis;
    chr.body.chr.style = style;
    chr.body.chr.italic = 0;
    chr.body.chr.size = 100;
    // The reset loads emphasis again, which restores italic 1 and size 48.
    ApplyMoleculeToProps(doc.get(), -1, &chr, *reset);
    EXPECT_EQ(chr.body.chr.italic, 1);
    EXPECT_EQ(chr.body.chr.size, 48);
    MoleculePtr paraReset = NewMolecule();
    ASSERT_TRUE(AddAtomToMolecule(paraReset.get(), kParaGroup, kParaResetAtom, nullptr));
    PropertyRecord para = *PropertiesAt(doc.get(), paraIndex);
    para.body.para.indentl = 0;
    // The paragraph reset restores list 1's indent of 914400 and keeps the style.
    ApplyMoleculeToProps(doc.get(), -1, &para, *paraReset);
    EXPECT_EQ(para.body.para.indentl, 914400);
    EXPECT_EQ(para.body.para.style, list1);

    MoleculePtr missing = NewMolecule();
    const uint16_t past = 77;
    // Index 77 is not in the style table.
    ASSERT_TRUE(AddAtomToMolecule(missing.get(), kCharGroup, kStyleAtom, &past));
    PropertyRecord kept = chr;
    ApplyMoleculeToProps(doc.get(), -1, &kept, *missing);
    EXPECT_TRUE(sameBody(kept, chr));
}

TEST(MoleculesTest, SizeStepsAndRelativeSizes) {
    // A size step of 1 raises 48 to 56, and 0xFFFF, minus one, lowers it to 40. The relative size
    // reads the low byte as a signed value, 0xFE as -2 and 0x03 as 3, and leaves the size at 48.
    const struct {
        uint32_t atom;
        uint16_t value;
        uint16_t size;
        int16_t relsize;
    } cases[] = {{kCharSizeStepAtom, 1, 56, 0},
                 {kCharSizeStepAtom, 0xFFFF, 40, 0},
                 {kCharRelSizeAtom, 0x00FE, 48, -2},
                 {kCharRelSizeAtom, 0x7F03, 48, 3}};
    for (const auto& c : cases) {
        MoleculePtr m = NewMolecule();
        ASSERT_TRUE(AddAtomToMolecule(m.get(), kCharGroup, c.atom, &c.value));
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.size = 48;
        ApplyMoleculeToProps(nullptr, -1, &chr, *m);
        EXPECT_EQ(chr.body.chr.size, c.size) << c.atom << " " << c.value;
        EXPECT_EQ(chr.body.chr.relsize, c.relsize) << c.atom << " " << c.value;
    }
}

TEST(MoleculesTest, AtomsOfOtherGroupsAreNotApplied) {
    MoleculePtr m = NewMolecule();
    const uint32_t indent = 12700;
    const uint8_t on = 1;
    ASSERT_TRUE(AddAtomToMolecule(m.get(), kCharGroup, kCharBoldAtom, &on));
    // Only the paragraph atom applies to the paragraph record below; the character and table atoms
    // are skipped.
    ASSERT_TRUE(AddAtomToMolecule(m.get(), kParaGroup, 18, &indent));
    ASSERT_TRUE(AddAtomToMolecule(m.get(), kTableGroup, 7, &indent));
    // An unknown character id and kNoGroup are refused, and nothing is added.
    EXPECT_FALSE(AddAtomToMolecule(m.get(), kCharGroup, 23, &on));
    EXPECT_FALSE(AddAtomToMolecule(m.get(), kNoGroup, 1, &on));
    PropertyRecord para;
    SetBaseProperties(kParaGroup, &para);
    const PropertyRecord before = para;
    ApplyMoleculeToProps(nullptr, -1, &para, *m);
    EXPECT_EQ(para.body.para.indentl, 12700);
    // With the indent put back, the body matches its starting state.
    para.body.para.indentl = 0;
    EXPECT_TRUE(sameBody(para, before));
}

TEST(MoleculesTest, TurningBoldOrItalicOffPicksTheFamilysPlainerFace) {
    // IndexOfFont appends names to the global list, so the list is reset before and after.
    ResetFontNames();
    const uint16_t bold = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans Bold")));
    const uint16_t boldOblique =
        static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans Bold Oblique")));
    const uint16_t family = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
    // Turning bold off moves to the face name without Bold, and turning italic off to the one
    // without Oblique. Bold on for a face that is already bold, or bold off for the plain family,
    // keeps the name.
    const struct {
        uint16_t font;
        uint32_t atom;
        uint8_t value;
        QString expected;
    } cases[] = {
        {bold, kCharBoldAtom, 0, QStringLiteral("DejaVu Sans")},
        {boldOblique, kCharBoldAtom, 0, QStringLiteral("DejaVu Sans Oblique")},
        {boldOblique, kCharItalicAtom, 0, QStringLiteral("DejaVu Sans Bold")},
        {bold, kCharItalicAtom, 0, QStringLiteral("DejaVu Sans Bold")},
        {bold, kCharBoldAtom, 1, QStringLiteral("DejaVu Sans Bold")},
        {family, kCharBoldAtom, 0, QStringLiteral("DejaVu Sans")},
    };
    for (const auto& c : cases) {
        MoleculePtr m = NewMolecule();
        ASSERT_TRUE(AddAtomToMolecule(m.get(), kCharGroup, c.atom, &c.value));
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.font = c.font;
        ApplyMoleculeToProps(nullptr, -1, &chr, *m);
        // The new index must fall inside the list.
        ASSERT_LT(chr.body.chr.font, g_fontNames.size());
        EXPECT_EQ(g_fontNames.at(chr.body.chr.font), c.expected)
            << g_fontNames.at(c.font).toStdString() << " atom " << c.atom;
    }
    ResetFontNames();
}

TEST(MoleculesTest, EnumeratedWordsMatchWithoutCase) {
    // The null view at index 2 matches a null string.
    const QStringView words[] = {u"none", u"single", QStringView(), u"Double"};
    const struct {
        QStringView string;
        uint32_t index;
    } cases[] = {{u"SINGLE", 1}, {u"double", 3}, {QStringView(), 2}, {u"none", 0}, {u"thick", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EnumAtomValueForString(c.string, words, 4), c.index)
            << c.string.toString().toStdString();
}
