/*
 * Exercises the style table. It covers how RebuildStyleList orders it and how CompareStyles ranks
 * indices and values from 4000 up, and what GetBuiltinStyleDef gives with and without a view that
 * chooses a font. It also covers how CreateStyle and StyleIndexForStyleId resolve bases and next
 * styles, fill in records and refuse a full table. Entries go into doc->styles either directly
 * through addStyle or through CreateStyle, and are read back with stylesOf, StyleEntryAt and
 * PropertiesAt. AlertAndLogCapture installs handlers for engine alerts and log lines while it
 * lives, so tests can tell an alert from a log entry.
 */
#include "properties/Styles.h"
#include "document/EngineAlert.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "MKMemory.h"
#include "document/Pane.h"
#include "properties/Properties.h"

#include <QFont>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Copies doc->styleList into a vector, reading each entry as a uint32_t.
std::vector<uint32_t> stylesOf(const KorvelDoc* doc) {
    std::vector<uint32_t> values;
    for (uint64_t i = 0; i < doc->styleList->count(); ++i)
        values.push_back(*static_cast<const uint32_t*>(doc->styleList->entryAtIndex(i)));
    return values;
}

// Appends an entry with the given id and kind straight into doc->styles under `name`, without
// going through CreateStyle.
void addStyle(KorvelDoc* doc, const QString& name, uint32_t kind, uint32_t id = kUserStyleId) {
    const StyleEntry entry{id, kind, 0, kNoStyle, kNoStyle, kNone, kNone};
    doc->styles->addEntry(&entry, name);
}

} // namespace

// Indices 1 to 6 follow the document's style 0. The expected list puts 5000 first, then character
// style 3, then 5001 and the paragraph styles by name. Within those, nameless 6 comes first and
// "alpha" precedes "Beta", so case does not decide. Deleted 4 is left out, and table style 5 sits
// between 5004 and 5005.
TEST(StylesTest, TheStyleListSortsByGroupThenName) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    addStyle(doc.get(), QStringLiteral("Beta"), kParaGroup);     // 1
    addStyle(doc.get(), QStringLiteral("alpha"), kParaGroup);    // 2
    addStyle(doc.get(), QStringLiteral("emphasis"), kCharGroup); // 3
    addStyle(doc.get(), QStringLiteral("gone"), kDeletedStyle);  // 4
    addStyle(doc.get(), QStringLiteral("grid"), kTableGroup);    // 5
    addStyle(doc.get(), QString(), kParaGroup);                  // 6
    ASSERT_TRUE(RebuildStyleList(doc.get()));
    EXPECT_EQ(stylesOf(doc.get()),
              (std::vector<uint32_t>{5000, 3, 5001, 6, 2, 1, 5002, 5004, 5, 5005}));
}

// CompareStyles(a, b) is true when a sorts after b. A value of 4000 plus a built-in id ranks as
// that built-in, so Zebra (index 1) comes after 4006. A paragraph built-in comes after a character
// style, 5000 comes before index 1, and Normal comes before 4021.
TEST(StylesTest, BuiltinValuesCompareByTheirGroupAndName) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    addStyle(doc.get(), QStringLiteral("Zebra"), kCharGroup);
    EXPECT_TRUE(CompareStyles(1, 4006, doc.get())); // "Zebra" after "link"
    EXPECT_FALSE(CompareStyles(4006, 1, doc.get()));
    EXPECT_TRUE(CompareStyles(4007, 1, doc.get())); // paragraph after character
    EXPECT_TRUE(CompareStyles(1, 5000, doc.get())); // the header first
    EXPECT_TRUE(CompareStyles(4021, 0, doc.get())); // Normal first in its group
}

// A view that shows its documents in a font of the reader's choosing.
class FontChoosingView : public QObject, public DefaultFontSource {
public:
    explicit FontChoosingView(QFont font) : m_font(std::move(font)) {}
    // Returns the font given at construction; the test below reads Normal's character font and
    // size from it.
    QFont defaultTextFont() const override { return m_font; }

private:
    QFont m_font;
};

// Each font must reach Normal's character record as a font index and a size in quarter points. 13
// points gives 52. A pixel size of 18 counts as 18 points and gives 72. An 11-point face with
// style name Bold gives 44, and its font name is the family joined with the style name.
TEST(StylesTest, NormalOfADocumentInAFontChoosingViewTakesTheViewsFont) {
    QFont pixels(QStringLiteral("DejaVu Sans Mono"));
    pixels.setPixelSize(18);
    QFont styled(QStringLiteral("DejaVu Sans"), 11);
    styled.setStyleName(QStringLiteral("Bold"));
    const struct {
        QFont font;
        QString name;
        uint16_t quarters;
    } cases[] = {{QFont(QStringLiteral("DejaVu Serif"), 13), QStringLiteral("DejaVu Serif"), 52},
                 {pixels, QStringLiteral("DejaVu Sans Mono"), 72},
                 {styled, QStringLiteral("DejaVu Sans Bold"), 44}};
    // Index 0 is the default font's, so a chosen font never lands there.
    ResetFontNames();
    // Checked first so that EXPECT_NE(font, 0) below shows that each chosen font got an entry of
    // its own.
    ASSERT_EQ(IndexOfFont(QString()), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        KorvelDocPtr doc = NewKorvelDoc(kHelpDoc);
        ASSERT_TRUE(doc);
        FontChoosingView view(c.font);
        // The document's own pane made at its creation gives way to the view's.
        FreeAllPanes(doc.get());
        // A failed ASSERT here ends the whole test, not just this case of the loop.
        ASSERT_TRUE(SetupPane(doc.get(), &view, kMainPane, 0));
        StyleEntry entry;
        PropertyRecord own;
        PropertyRecord chr;
        // Asks for Normal (paragraph group, id 0); only its character record is checked.
        GetBuiltinStyleDef(doc.get(), kParaGroup, 0, &entry, &own, &chr);
        EXPECT_EQ(chr.body.chr.size, c.quarters);
        EXPECT_EQ(chr.body.chr.font, IndexOfFont(c.name));
        EXPECT_NE(chr.body.chr.font, 0);
    }
    // Any other view leaves the default font.
    KorvelDocPtr doc = NewKorvelDoc(kHelpDoc);
    // A bare QObject as the view gives Normal 48 quarter points in font index 0.
    QObject plain;
    FreeAllPanes(doc.get());
    ASSERT_TRUE(SetupPane(doc.get(), &plain, kMainPane, 0));
    StyleEntry entry;
    PropertyRecord own;
    PropertyRecord chr;
    GetBuiltinStyleDef(doc.get(), kParaGroup, 0, &entry, &own, &chr);
    EXPECT_EQ(chr.body.chr.size, 48);
    EXPECT_EQ(chr.body.chr.font, 0);
}

// In a kPrefDoc, Normal has basedOn kNoStyle and next 0, with kBlackKolor for border and text and
// kNoKolor for background, at 48 quarter points in font 0. Built-in ids 21 and 29 are based on
// Normal, with first-line indent -457200 and their own left indents. The link style's own record
// is in the character group, and its second record is kEmptyRecordGroup.
TEST(StylesTest, BuiltinDefinitionsWithoutAPreferenceSource) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    StyleEntry entry;
    PropertyRecord own;
    PropertyRecord chr;
    GetBuiltinStyleDef(doc.get(), kParaGroup, 0, &entry, &own, &chr);
    EXPECT_EQ(entry.basedOn, kNoStyle);
    EXPECT_EQ(entry.next, 0u);
    EXPECT_EQ(own.group, kParaGroup);
    EXPECT_EQ(own.body.para.border.color, kBlackKolor);
    EXPECT_EQ(chr.group, kCharGroup);
    EXPECT_EQ(chr.body.chr.size, 48);
    EXPECT_EQ(chr.body.chr.font, 0);
    EXPECT_EQ(chr.body.chr.color, kBlackKolor);
    EXPECT_EQ(chr.body.chr.back, kNoKolor);

    const struct {
        uint32_t id;
        int32_t indentl;
    } lists[] = {{21, 914400}, {29, 4572000}};
    for (const auto& l : lists) {
        GetBuiltinStyleDef(doc.get(), kParaGroup, l.id, &entry, &own, &chr);
        EXPECT_EQ(entry.basedOn, 0u);
        EXPECT_EQ(own.body.para.indentl, l.indentl) << l.id;
        EXPECT_EQ(own.body.para.indent1, -457200) << l.id;
        EXPECT_EQ(chr.group, kCharGroup);
    }
    GetBuiltinStyleDef(doc.get(), kCharGroup, kLinkStyleId, &entry, &own, &chr);
    EXPECT_EQ(own.group, kCharGroup);
    EXPECT_EQ(own.body.chr.color, 0x64D92B27u);
    EXPECT_EQ(own.body.chr.underline, 1u);
    EXPECT_EQ(chr.group, kEmptyRecordGroup);
}

namespace {

PropertyRecord defaultRecord(KorvelDoc* doc, uint32_t group) {
    PropertyRecord record;
    SetDefaultProperties(doc, group, &record);
    return record;
}

// Gives the style the document's default records for `group` and for characters. `alerts` decides
// whether a refusal shows an alert or only writes to the log, as
// AFullStyleTableRefusesAnotherStyle checks.
uint32_t createUserStyle(KorvelDoc* doc, const QString& name, uint32_t group, uint32_t basedOn,
                         uint32_t next = kNoStyle, bool alerts = true) {
    return CreateStyle(doc, name, kUserStyleId, basedOn, next, defaultRecord(doc, group),
                       defaultRecord(doc, kCharGroup), alerts);
}

// Counts the alerts the engine shows and keeps the log lines written
// while the object lives.
class AlertAndLogCapture {
public:
    // Both hooks capture this, so the object must outlive every engine call made while they are
    // installed. The destructor calls ResetEngineAlert and clears the log sink.
    AlertAndLogCapture() {
        SetEngineAlertHandler(
            [this](const QString& message, const QString&) { alerts.push_back(message); });
        SetLogSink([this](const QString& line) { log += line; });
    }
    ~AlertAndLogCapture() {
        ResetEngineAlert();
        SetLogSink(nullptr);
    }
    QStringList alerts;
    QString log;
};

} // namespace

// The bases kNoStyle, 5001 and 0 all give basedOn 0 and a new index equal to the old count. 4040
// and 4035 name built-in ids that StyleIndexForStyleId refuses, and 1000 and 3999 lie past the
// table. Those four return kNone and add no entry.
TEST(StylesTest, CreateStyleResolvesItsBase) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    AlertAndLogCapture capture;
    const struct {
        uint32_t basedOn;
        bool creates;
    } cases[] = {{kNoStyle, true}, {5001, true},  {0, true},    {4040, false},
                 {4035, false},    {1000, false}, {3999, false}};
    for (const auto& c : cases) {
        const uint64_t before = doc->styles->count();
        const uint32_t index =
            createUserStyle(doc.get(), QStringLiteral("s"), kParaGroup, c.basedOn);
        if (c.creates) {
            ASSERT_EQ(index, before) << c.basedOn;
            EXPECT_EQ(StyleEntryAt(doc.get(), index).basedOn, 0u) << c.basedOn;
        } else {
            EXPECT_EQ(index, kNone) << c.basedOn;
            EXPECT_EQ(doc->styles->count(), before) << c.basedOn;
        }
    }
    // With alerts on, a refused base still shows no alert.
    EXPECT_TRUE(capture.alerts.isEmpty());

    // 4003 makes built-in style 3 first, then bases the new style on it.
    const uint32_t index = createUserStyle(doc.get(), QStringLiteral("t"), kCharGroup, 4003);
    ASSERT_NE(index, kNone);
    const uint32_t builtin = StyleIndexForStyleId(doc.get(), 3, false);
    ASSERT_NE(builtin, kNone);
    // The built-in is made first, so it sits just before the new style, at index - 1.
    EXPECT_EQ(builtin, index - 1);
    EXPECT_EQ(StyleEntryAt(doc.get(), index).basedOn, builtin);
    EXPECT_EQ(doc->styles->stringAtIndex(builtin), QStringLiteral("<Spare 6>"));
    EXPECT_EQ(StyleEntryAt(doc.get(), builtin).kind, kCharGroup);
}

// kNoStyle as next makes a style its own next. 0, 1 and 4999 are kept as given, and 5000 and 32766
// fall back to Normal (0).
TEST(StylesTest, CreateStyleSetsTheNextStyleAndTheRecords) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    const struct {
        uint32_t next;
        uint32_t expected; // kNone: the new style's own index
    } cases[] = {{kNoStyle, kNone}, {0, 0}, {1, 1}, {4999, 4999}, {5000, 0}, {32766, 0}};
    for (const auto& c : cases) {
        const uint32_t index =
            createUserStyle(doc.get(), QStringLiteral("p"), kParaGroup, kNoStyle, c.next);
        ASSERT_NE(index, kNone) << c.next;
        EXPECT_EQ(StyleEntryAt(doc.get(), index).next, IsNone(c.expected) ? index : c.expected)
            << c.next;
    }

    // CreateStyle must set the paragraph record's style to the new index and clear check. In the
    // character record it must clear style, nolink and marked. Other fields, such as indentl 12700
    // and bold, stay as given.
    PropertyRecord para = defaultRecord(doc.get(), kParaGroup);
    para.body.para.check = 1;
    para.body.para.indentl = 12700;
    PropertyRecord chr = defaultRecord(doc.get(), kCharGroup);
    chr.body.chr.style = 9;
    chr.body.chr.nolink = 1;
    chr.body.chr.marked = 1;
    chr.body.chr.bold = 1;
    const uint32_t index =
        CreateStyle(doc.get(), QStringLiteral("q"), kUserStyleId, 0, kNoStyle, para, chr, true);
    ASSERT_NE(index, kNone);
    const StyleEntry entry = StyleEntryAt(doc.get(), index);
    EXPECT_EQ(entry.kind, kParaGroup);
    EXPECT_EQ(entry.copyState, kNoStyle);
    const PropertyRecord* own = PropertiesAt(doc.get(), entry.ownProps);
    const PropertyRecord* text = PropertiesAt(doc.get(), entry.charProps);
    ASSERT_TRUE(own && text);
    EXPECT_EQ(own->body.para.style, index);
    EXPECT_EQ(own->body.para.check, 0);
    EXPECT_EQ(own->body.para.indentl, 12700);
    EXPECT_EQ(text->body.chr.style, 0);
    EXPECT_EQ(text->body.chr.nolink, 0);
    EXPECT_EQ(text->body.chr.marked, 0);
    EXPECT_EQ(text->body.chr.bold, 1);

    // SetParaStyle reports kParaStyleUnchanged for the records already stored, and
    // kParaStyleChanged once indentl differs.
    StyleEntry again = entry;
    PropertyRecord ownCopy = *own;
    EXPECT_EQ(SetParaStyle(doc.get(), &again, ownCopy, *text), kParaStyleUnchanged);
    ownCopy.body.para.indentl = 0;
    EXPECT_EQ(SetParaStyle(doc.get(), &again, ownCopy, *text), kParaStyleChanged);

    // A character style made from a record with marked set gets its own index as chr.style and
    // marked cleared. It is passed next 0, yet its next stays kNoStyle.
    chr.body.chr.marked = 1;
    const uint32_t charStyle =
        CreateStyle(doc.get(), QStringLiteral("c"), kUserStyleId, 0, 0, chr, chr, true);
    ASSERT_NE(charStyle, kNone);
    const PropertyRecord* charOwn =
        PropertiesAt(doc.get(), StyleEntryAt(doc.get(), charStyle).ownProps);
    ASSERT_TRUE(charOwn);
    EXPECT_EQ(charOwn->body.chr.style, charStyle);
    EXPECT_EQ(charOwn->body.chr.marked, 0);
    EXPECT_EQ(StyleEntryAt(doc.get(), charStyle).next, kNoStyle);

    // A frame-group record is refused: the call returns kNone and the table does not grow.
    PropertyRecord frame;
    SetBaseProperties(kFrameGroup, &frame);
    const uint64_t before = doc->styles->count();
    EXPECT_EQ(CreateStyle(doc.get(), QStringLiteral("f"), kUserStyleId, 0, 0, frame, chr, true),
              kNone);
    EXPECT_EQ(doc->styles->count(), before);
}

// Deleted entries fill the table to kMaxStyles - 1, leaving room for one more. That style takes
// index 3999 and fills the table, so kMaxStyles is 4000 here.
TEST(StylesTest, AFullStyleTableRefusesAnotherStyle) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    AlertAndLogCapture capture;
    while (doc->styles->count() < kMaxStyles - 1)
        addStyle(doc.get(), QStringLiteral("gone"), kDeletedStyle);
    EXPECT_EQ(createUserStyle(doc.get(), QStringLiteral("last"), kParaGroup, 0), 3999u);
    EXPECT_EQ(doc->styles->count(), kMaxStyles);

    // With alerts off, the refusal writes "Can't create style." to the log and shows no alert.
    EXPECT_EQ(createUserStyle(doc.get(), QStringLiteral("more"), kParaGroup, 0, kNoStyle, false),
              kNone);
    EXPECT_EQ(doc->styles->count(), kMaxStyles);
    EXPECT_TRUE(capture.alerts.isEmpty());
    EXPECT_TRUE(capture.log.contains(QStringLiteral("Can't create style.")))
        << capture.log.toStdString();

    // Base 4013 would need built-in 13 to be made first, and the full table refuses that too,
    // still without an alert.
    EXPECT_EQ(createUserStyle(doc.get(), QStringLiteral("more"), kCharGroup, 4013, kNoStyle, false),
              kNone);
    EXPECT_TRUE(capture.alerts.isEmpty());
    // The same refusal with alerts on shows exactly one alert, with the text that went to the log.
    EXPECT_EQ(createUserStyle(doc.get(), QStringLiteral("more"), kCharGroup, 0), kNone);
    EXPECT_EQ(doc->styles->count(), kMaxStyles);
    EXPECT_EQ(capture.alerts, QStringList{QStringLiteral("Can't create style.")});
    EXPECT_EQ(StyleIndexForStyleId(doc.get(), 13, true), kNone);
    EXPECT_EQ(doc->styles->count(), kMaxStyles);
}

// A fresh document holds only Normal, at 0. Id 21 is not found without create. With create it is
// appended at index 1 as "list 1", based on Normal and its own next, and a second call returns the
// same index. The link id goes next, at index 2.
TEST(StylesTest, StyleIndexForStyleIdFindsOrMakesBuiltinStyles) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(StyleIndexForStyleId(doc.get(), 0, false), 0u);
    EXPECT_EQ(StyleIndexForStyleId(doc.get(), 21, false), kNone);
    const uint32_t list1 = StyleIndexForStyleId(doc.get(), 21, true);
    ASSERT_EQ(list1, 1u);
    EXPECT_EQ(StyleIndexForStyleId(doc.get(), 21, true), list1);
    EXPECT_EQ(doc->styles->stringAtIndex(list1), QStringLiteral("list 1"));
    const StyleEntry entry = StyleEntryAt(doc.get(), list1);
    EXPECT_EQ(entry.id, 21u);
    EXPECT_EQ(entry.kind, kParaGroup);
    EXPECT_EQ(entry.basedOn, 0u);
    EXPECT_EQ(entry.next, list1);
    EXPECT_EQ(PropertiesAt(doc.get(), entry.ownProps)->body.para.indentl, 914400);

    const uint32_t link = StyleIndexForStyleId(doc.get(), kLinkStyleId, true);
    ASSERT_EQ(link, 2u);
    EXPECT_EQ(StyleEntryAt(doc.get(), link).kind, kCharGroup);

    // A deleted entry with the id does not count.
    addStyle(doc.get(), QStringLiteral("toc 1"), kDeletedStyle, 17);
    EXPECT_EQ(StyleIndexForStyleId(doc.get(), 17, false), kNone);

    // Ids without a built-in definition, the user id and the deleted kind are all refused, and the
    // table is left untouched.
    for (const uint32_t id : {35u, 40u, 999u, kUserStyleId, kDeletedStyle}) {
        const uint64_t before = doc->styles->count();
        EXPECT_EQ(StyleIndexForStyleId(doc.get(), id, true), kNone) << id;
        EXPECT_EQ(doc->styles->count(), before) << id;
    }
}

// After addStyle only indices 0 and 1 exist, so 2 and 3999 are rejected, and so are 4003 and 5001,
// which CreateStyle accepts as bases. kNoStyle passes as a link; kNone does not.
TEST(StylesTest, StyleLinksAreCheckedAgainstTheTable) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    addStyle(doc.get(), QStringLiteral("one"), kParaGroup);
    const struct {
        uint32_t value;
        bool valid;
    } cases[] = {{0, true},     {1, true},     {2, false},       {3999, false},
                 {4003, false}, {5001, false}, {kNoStyle, true}, {kNone, false}};
    for (const auto& c : cases) {
        const std::optional<uint32_t> link = CheckedStyleLink(doc.get(), c.value);
        EXPECT_EQ(link.has_value(), c.valid) << c.value;
        EXPECT_EQ(link.value_or(kNone), c.valid ? c.value : kNone) << c.value;
    }
}

// A fresh document lists five values of 5000 and up. beta (1) and Alpha (3) go between 5001 and
// 5002, sorted by name. The deleted Aardvark (2) is left out even though it would sort first.
TEST(StylesTest, UserStylesListByNameAfterTheirHeader) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(stylesOf(doc.get()), (std::vector<uint32_t>{5000, 5001, 5002, 5004, 5005}));
    ASSERT_EQ(createUserStyle(doc.get(), QStringLiteral("beta"), kParaGroup, 0), 1u);
    addStyle(doc.get(), QStringLiteral("Aardvark"), kDeletedStyle); // 2
    ASSERT_EQ(createUserStyle(doc.get(), QStringLiteral("Alpha"), kParaGroup, 0), 3u);
    EXPECT_EQ(stylesOf(doc.get()), (std::vector<uint32_t>{5000, 5001, 3, 1, 5002, 5004, 5005}));
}

// The size is points times four with the fraction dropped, so 12.3 gives 49 and 10.24 gives 40,
// then held between 16 and 8000. 80000, 16384 and anything from 2000 up hit the top. 4 or less,
// negative values and NaN all give 16.
TEST(StylesTest, PointSizesBecomeClampedQuarterPoints) {
    const struct {
        double points;
        uint16_t quarters;
    } cases[] = {{80000, 8000}, {1, 16},        {12, 48},      {12.3, 49}, {4, 16},
                 {2000, 8000},  {2000.1, 8000}, {16384, 8000}, {-5, 16},   {std::nan(""), 16},
                 {10.24, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(QuarterPointsForPointSize(c.points), c.quarters) << c.points;
}
