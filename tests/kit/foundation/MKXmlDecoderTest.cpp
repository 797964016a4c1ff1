/*
 * Drives the XML reader through whole texts and checks each step it reports. Trace turns every
 * getNextTag step into one line (name, whether the element closed, level, value, sorted
 * attributes) and ends with the error or "eof", so each row of the case table states a full parse,
 * including error offsets and the two reader switches. The other tests cover refusal at creation,
 * entity decoding, coalescing mixed content, key lookup through a shared or per-reader table,
 * number parsing with clamping, moving by skip, look-ahead and extraction, and files whose UTF-8
 * is split across read pieces. The key tests install a shared table that their fixture clears
 * after each test.
 */
#include "MKXmlDecoder.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Switches a trace case may turn on. Both start off, so a row that gives no options reads strictly
// and, for example, fails on a tag beginning with a digit.
struct ReaderOptions {
    bool numericTags = false;
    bool spaceInAttr = false;
};

// One line per step: name, "end" when the element closed, the level, the value
// after "=" and the attributes sorted by name; then the error or "eof".
QStringList Trace(const QString& xml, ReaderOptions options = {}) {
    // create gives null for text it won't read; Trace reports that as the lone step "refused"
    // instead of failing the test.
    const auto reader = MKXmlDecoder::create(xml);
    if (!reader)
        return {QStringLiteral("refused")};
    // The switches are set after create and before the first getNextTag, so they hold for every
    // step of the trace.
    reader->setAllowNumericTags(options.numericTags);
    reader->setAllowSpaceInAttr(options.spaceInAttr);
    QStringList steps;
    // getNextTag returns false both at the normal end and on an error; error() afterwards tells
    // the two apart.
    while (reader->getNextTag()) {
        QString step = reader->xmlTag();
        if (reader->endTag())
            step += QStringLiteral(" end");
        step += QStringLiteral(" L%1").arg(reader->level());
        // value() is null, not empty, for a step with no text: "<b/>" traces as "b end L2", while
        // "<a> </a>" traces as "a end L0 = ".
        if (!reader->value().isNull())
            step += QStringLiteral(" =") + reader->value();
        QStringList names = reader->attributes().keys();
        // attributes() has no fixed order, so the names are sorted to keep each line the same from
        // run to run.
        std::sort(names.begin(), names.end());
        for (const QString& name : names)
            step += QStringLiteral(" @%1=%2").arg(name, reader->attributes().value(name));
        steps << step;
    }
    // Whether the loop stopped at the end or on an error, the reader must then say it is done.
    EXPECT_TRUE(reader->isDone());
    // An error therefore becomes the last line, after the steps read before it, and takes the
    // place of "eof".
    steps << (reader->error().isEmpty() ? QStringLiteral("eof") : reader->error());
    return steps;
}

// One row of the table. Its name becomes the test's name, so it must be unique and usable as a
// gtest name; options default to strict reading.
struct TraceCase {
    const char* name;
    const char* xml;
    QStringList expected;
    ReaderOptions options = {};
};

class XmlDecoderTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(XmlDecoderTrace, ReadsTheStepsOfTheText) {
    const TraceCase& c = GetParam();
    // The text is read as UTF-8 so rows can hold non-ASCII literals.
    EXPECT_EQ(Trace(QString::fromUtf8(c.xml), c.options), c.expected);
}

// Levels: a container's start step shows its own depth, and every step that closes an element
// shows its parent's, so "<j><e><a>v</a>" gives j L1, e L2, a end L2, and "</e>" then gives e end
// L1. A container's start carries the text before its first child ("=\n\t"), except in SVG text.
// Offsets are hex character positions in the text: 0xb in "<?xml?><a b = '1'>" is 11, the blank
// after b; 0x17 in the mixed-content row is 23, where "three" begins after "</b>"; 0x14 in the
// truncated row is the text's full length.
const TraceCase kTraceCases[] = {
    {"DeclarationThenLeafWithoutLineEnd",
     "<?xml version=\"1.0\"?><a>x</a>",
     {"a end L0 =x", "eof"}},
    {"WriterShapedContainers",
     "<?xml version=\"1.0\"?>\n<j>\n\t<e>\n\t\t<a>v</a>\n\t\t<b/>\n\t</e>\n</j>\n",
     {"j L1 =\n\t", "e L2 =\n\t\t", "a end L2 =v", "b end L2", "e end L1", "j end L0", "eof"}},
    {"ContainerClosedOnItsOwnLine",
     "<?xml?><r><e></e></r>",
     {"r L1", "e end L1", "r end L0", "eof"}},
    {"EndTagOfAnotherUnkeyedNameClosesTheLeaf", "<?xml?><a>x</b>", {"a end L0 =x", "eof"}},
    {"CommentsAndDeclarationsBeforeTheRoot",
     "<!-- made by hand -->\n<?xml version=\"1.0\"?>\n<!DOCTYPE j [<!ENTITY e \"x\">]>\n"
     "<!-- c --><j><a>1</a></j>",
     {"j L1", "a end L1 =1", "j end L0", "eof"}},
    {"CommentBetweenChildren",
     "<?xml?><j><a>1</a><!-- <b>2</b> --><c>3</c></j>",
     {"j L1", "a end L1 =1", "c end L1 =3", "j end L0", "eof"}},
    {"CommentAfterTextBeforeOwnEndTag",
     "<?xml?><j><a>1<!-- x --></a></j>",
     {"j L1", "a end L1 =1", "j end L0", "eof"}},
    {"SelfClosedTagWithTwoAttributes",
     "<?xml?><r><a b='1' c=\"two\"/></r>",
     {"r L1", "a end L1 @b=1 @c=two", "r end L0", "eof"}},
    {"AttributesOnAContainer",
     "<?xml?><r v=\"1\" w='&lt;x&gt;'><a>x</a></r>",
     {"r L1 @v=1 @w=<x>", "a end L1 =x", "r end L0", "eof"}},
    {"EmptyAttributeValue",
     "<?xml?><r v=\"\"><a>x</a></r>",
     {"r L1 @v=", "a end L1 =x", "r end L0", "eof"}},
    {"SpaceAroundEqualsFails",
     "<?xml?><a b = '1'>x</a>",
     {"this is not a valid XML file (offset 0xb)"}},
    {"UnquotedAttributeFails",
     "<?xml?><a b=1>x</a>",
     {"this is not a valid XML file (offset 0xb)"}},
    {"AttributeNameWithSpaceFailsByDefault",
     "<?xml?><a my attr='1'>x</a>",
     {"this is not a valid XML file (offset 0xc)"}},
    {"AttributeNameWithSpaceWhenAllowed",
     "<?xml?><a my attr='1'>x</a>",
     {"a end L0 =x @my attr=1", "eof"},
     {false, true}},
    {"TagBeginningWithDigitFailsByDefault",
     "<?xml?><r><3d>x</3d></r>",
     {"r L1", "this is not a valid XML file (offset 0xa)"}},
    {"TagBeginningWithDigitWhenAllowed",
     "<?xml?><r><3d>x</3d></r>",
     {"r L1", "3d end L1 =x", "r end L0", "eof"},
     {true, false}},
    {"EntitiesInValues",
     "<?xml?><a>&lt;&#x41;&#65;&#65 B&copy;&nbsp;&AMP;&amp;</a>",
     {"a end L0 =<AAAB &", "eof"}},
    {"CDataSectionIsTakenAsIs",
     "<?xml?><a>a<![CDATA[<b>&amp;]]>c</a>",
     {"a end L0 =a<b>&amp;c", "eof"}},
    {"UnterminatedCDataFails", "<?xml?><a>a<![CDATA[<b>c</a>", {"malformed CDATA at offset 0xb"}},
    {"MixedContentFailsAtTheText",
     "<?xml?><p>one<b>two</b>three</p>",
     {"p L1 =one", "b end L1 =two", "this is not a valid XML file (offset 0x17)"}},
    {"LeadingWhiteSpaceBelongsToTheValue", "<?xml?><a>  x </a>", {"a end L0 =  x ", "eof"}},
    {"WhiteSpaceOnlyValue", "<?xml?><a> </a>", {"a end L0 = ", "eof"}},
    {"MissingDeclarationEndFails", "<?xml <a>x</a>", {"this is not a valid XML file (offset 0x0)"}},
    {"DeclarationWithoutRootFails",
     "<?xml version=\"1.0\"?>\n",
     {"this is not a valid XML file (offset 0x16)"}},
    {"SlashNotFollowedByGreaterThanFails",
     "<?xml?><r><a/ ></r>",
     {"r L1", "this is not a valid XML file (offset 0xc)"}},
    {"LineEndsAfterTheRootAreNotAnError", "<?xml?><a>x</a>\n\n\r\n", {"a end L0 =x", "eof"}},
    {"CommentAfterTheRootIsNotAnError",
     "<?xml?><r><a/></r>\n<!-- end -->\n",
     {"r L1", "a end L1", "r end L0", "eof"}},
    {"TruncatedFileStillFails",
     "<?xml?><r><a>x</a>\n\n",
     {"r L1", "a end L1 =x", "this is not a valid XML file (offset 0x14)"}},
    {"UnterminatedValueFails",
     "<?xml?><r><a>xyz",
     {"r L1", "this is not a valid XML file (offset 0xf)"}},
    {"EmojiAndBidiTextInValues",
     "<?xml?><a>\u200F\u05E9\u05DC\u05D5\u05DD \U0001F468\u200D\U0001F469\u200D\U0001F467</a>",
     {"a end L0 =\u200F\u05E9\u05DC\u05D5\u05DD \U0001F468\u200D\U0001F469\u200D\U0001F467",
      "eof"}},
    {"ProcessingInstructionsAreReadPastWhereXmlAllowsThem",
     "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"j.xsl\"?>\n"
     "<j><?app x?><a>1</a><?app y?></j>\n<?app z?>\n",
     {"j L1", "a end L1 =1", "j end L0", "eof"}},
    {"CommentsAndInstructionsInsideTextAreReadPast",
     "<?xml?><a>one<!-- two -->three<?pi x?>four</a>",
     {"a end L0 =onethreefour", "eof"}},
    {"UnterminatedInstructionFails",
     "<?xml?><r><?pi x</r>",
     {"this is not a valid XML file (offset 0xa)"}},
    {"DoctypeWithMarkupInLiteralsCommentsAndInstructions",
     "<?xml?><!DOCTYPE j SYSTEM 'j>.dtd' [ <!ENTITY a \"->\"> <!-- a > b --> <?pi < ?> ]><j>"
     "<a>1</a></j>",
     {"j L1", "a end L1 =1", "j end L0", "eof"}},
    {"UnterminatedDoctypeFails",
     "<?xml?><!DOCTYPE j [ <!ENTITY a \"->]><j><a>1</a></j>",
     {"this is not a valid XML file (offset 0x34)"}},
    {"SvgDropsWhiteSpaceBeforeChildren",
     "<svg width='2'>\n<g>\n<rect x='1'/>\n</g>\n</svg>",
     {"svg L1 @width=2", "g L2", "rect end L2 @x=1", "g end L1", "svg end L0", "eof"}},
};

// Each row's name becomes the name of its test instance, so a failure points straight at the row.
INSTANTIATE_TEST_SUITE_P(Cases, XmlDecoderTrace, testing::ValuesIn(kTraceCases),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(XmlDecoder, NamesAnEntityItDoesNotKnowAndWhereAnElementEnds) {
    // The DOCTYPE declares e, yet the reader doesn't expand it. "x&e;y&amp;" reads as "xy&" with
    // "&e;" in unknownReference, and an attribute holding "&e;" sets it the same way for b. The c
    // step shows it cleared again for the next element.
    const QString xml =
        QStringLiteral("<?xml?><!DOCTYPE r [<!ENTITY e \"x\">]><r><a>x&e;y&amp;</a><b "
                       "k=\"&e;\"/><c>&lt;</c></r>\n");
    const auto reader = MKXmlDecoder::create(xml);
    ASSERT_TRUE(reader);
    QStringList steps;
    while (reader->getNextTag()) {
        // Where an element read whole or an end tag ends: the next step's start.
        const QString end =
            reader->endTag() ? xml.mid(qsizetype(reader->position()) - 4, 4) : QString();
        steps << reader->xmlTag() + u' ' + reader->value() + u' ' + reader->unknownReference() +
                     u' ' + end;
    }
    EXPECT_EQ(steps,
              (QStringList{"r   ", "a xy& &e; </a>", "b  &e; ;\"/>", "c <  </c>", "r   </r>"}));
}

TEST(XmlDecoder, RefusesTextsThatAreNotXmlOrSvg) {
    // Refused: empty or blank text, only a comment, a root with no declaration, a comment left
    // open that swallows the declaration, and text before the declaration. Blanks and comments
    // before the declaration are accepted, as the last check shows.
    const char* const refused[] = {"",
                                   "  \n",
                                   "<!-- only a comment -->",
                                   "<a>x</a>",
                                   "<!-- unterminated <?xml?><a/>",
                                   "x<?xml?><a/>"};
    for (const char* text : refused)
        EXPECT_EQ(MKXmlDecoder::create(QString::fromUtf8(text)), nullptr) << text;
    EXPECT_NE(MKXmlDecoder::create(QStringLiteral(" <!-- c --> <?xml?><a/>")), nullptr);
}

TEST(XmlDecoder, DecodesCharacterReferencesAndEntities) {
    // decodeEscapes works in one pass: "&amp;lt;" gives "&lt;", not "<". A blank after a
    // reference's digits ends it too and is dropped ("&#65 x" gives "Ax"). Out-of-range or
    // malformed references give U+FFFD. Names are case-sensitive, so "&AMP;" is unknown. Unknown
    // names of up to 12 characters ("name12345678") vanish, while the 13-character "nametoolong13"
    // stays as text, as does an '&' with no ';' after its name.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&#x41;", "A"},
        {"&#65;", "A"},
        {"&#65 x", "Ax"},
        {"a&#x41", "a41"},
        {"&#x4a;&#x4A;", "JJ"},
        {"&copy;", ""},
        {"&nbsp;", " "},
        {"&AMP;", ""},
        {"&quot;&apos;&lt;&gt;&amp;", "\"'<>&"},
        {"&amp;lt;", "&lt;"},
        {"&#38;lt;", "&lt;"},
        {"&amp;#65;", "&#65;"},
        {"a & b", "a & b"},
        {"&lt", "&lt"},
        {"&nametoolong13;", "&nametoolong13;"},
        {"&name12345678;", ""},
        {"&#x1F600;", "\U0001F600"},
        {"&#128512;", "\U0001F600"},
        {"&#x110000;", "\uFFFD"},
        {"&#x12g;", "\uFFFD"},
        {"no entities", "no entities"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MKXmlDecoder::decodeEscapes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    }
}

// A code point above U+FFFF comes back as two UTF-16 units, high surrogate first, that recombine
// to the same value.
TEST(XmlDecoder, DecodesAFullWidthReferenceIntoASurrogatePair) {
    const QString decoded = MKXmlDecoder::decodeEscapes(u"&#x1F600;");
    ASSERT_EQ(decoded.size(), 2);
    EXPECT_TRUE(decoded[0].isHighSurrogate());
    EXPECT_EQ(decoded.toUcs4().value(0), 0x1F600u);
}

TEST(XmlDecoder, UnescapeForHtmlReplacesOnlyNamedEntities) {
    // Named entities are replaced in one pass, so "&amp;lt;" ends as "&lt;". The numeric "&#65;"
    // and the unknown "&bogus;" both vanish, which leaves the three blanks that stood between the
    // pieces.
    QString text = QStringLiteral("&lt;b&gt; &#65; &bogus; &amp;lt;");
    unescapeForHtml(text);
    EXPECT_EQ(text, QStringLiteral("<b>   &lt;"));
}

TEST(XmlDecoder, CoalescesMixedContentIntoOneValue) {
    // Plain stepping fails at "three" in this shape, as the trace table shows.
    // coalesceMixedContent, called on p's start, reads to p's end and joins its text runs with
    // single blanks. It then leaves the reader as if it had just read the whole element: same name
    // and attributes, endTag set and the level back to r's 1, so the next step is the sibling c.
    const auto reader = MKXmlDecoder::create(
        QStringLiteral("<?xml?><r><p k='v'>one<b>two</b>three</p><c>4</c></r>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("p"));
    EXPECT_EQ(reader->level(), 2);
    reader->coalesceMixedContent();
    EXPECT_EQ(reader->value(), QStringLiteral("one two three"));
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("p"));
    EXPECT_EQ(reader->stringAttributeForTag(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(reader->endTag());
    EXPECT_EQ(reader->level(), 1);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("c"));
    EXPECT_EQ(reader->value(), QStringLiteral("4"));
    EXPECT_TRUE(reader->error().isEmpty());
}

TEST(XmlDecoder, CoalescingReportsTextRunsAsTextNodes) {
    // The run " c" after "</b>" brings no second blank, so the runs join as "a b c". With p as the
    // root, nothing is left to read and no error is set.
    const auto reader = MKXmlDecoder::create(QStringLiteral("<?xml?><p>a<b>b</b> c</p>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    reader->coalesceMixedContent();
    EXPECT_EQ(reader->value(), QStringLiteral("a b c"));
    EXPECT_EQ(reader->key(), 0);
    EXPECT_FALSE(reader->getNextTag());
    EXPECT_TRUE(reader->error().isEmpty());
}

// The shared table is process-wide state reached through static calls, so it is cleared after each
// test here to keep it from reaching any other test.
class XmlDecoderKeys : public testing::Test {
protected:
    void TearDown() override { MKXmlDecoder::setSharedKeyDecoder(nullptr); }
};

TEST_F(XmlDecoderKeys, LooksNamesUpInTheSharedTable) {
    // With no shared table installed the key is dropped: the table stays null, and keys only take
    // effect once a table has been installed.
    MKXmlDecoder::addDecoderKey(7, QStringLiteral("ignored"));
    EXPECT_EQ(MKXmlDecoder::sharedKeyDecoder(), nullptr);
    MKXmlDecoder::setSharedKeyDecoder(std::make_shared<MKXmlKeyTable>());
    MKXmlDecoder::addDecoderKey(1, QStringLiteral("journal"));
    MKXmlDecoder::addDecoderKey(2, QStringLiteral("entry"));
    MKXmlDecoder::addDecoderKey(3, QStringLiteral("yes"));
    const auto reader = MKXmlDecoder::create(
        QStringLiteral("<?xml?><journal><entry>yes</entry><other>no</other></journal>"));
    ASSERT_TRUE(reader);
    QList<int32_t> keys;
    QList<int32_t> valueKeys;
    while (reader->getNextTag()) {
        keys << reader->key();
        valueKeys << reader->decodeValue();
    }
    // A name not in the table, like other, gets key 0; journal's closing step keeps its key 1.
    EXPECT_EQ(keys, (QList<int32_t>{1, 2, 0, 1}));
    // decodeValue looks the value up in the same table: "yes" gives 3, while journal's null value
    // and other's "no" give 0.
    EXPECT_EQ(valueKeys, (QList<int32_t>{0, 3, 0, 0}));
}

TEST_F(XmlDecoderKeys, ReaderTableIsUsedInsteadOfTheSharedOne) {
    // A reader's own table replaces the shared one entirely. b, mapped to 2 in the shared table,
    // gets 0 because the reader's table lacks it.
    MKXmlDecoder::setSharedKeyDecoder(
        std::make_shared<MKXmlKeyTable>(MKXmlKeyTable{{"a", 1}, {"b", 2}}));
    const auto reader = MKXmlDecoder::create(QStringLiteral("<?xml?><a><b>x</b></a>"));
    ASSERT_TRUE(reader);
    reader->setKeyDecoder(std::make_shared<const MKXmlKeyTable>(MKXmlKeyTable{{"a", 1000}}));
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->key(), 1000);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->key(), 0);
}

TEST_F(XmlDecoderKeys, EndTagOfAnotherNameWithTheSameKeyClosesTheLeaf) {
    // With a and b on the same key, "</b>" closes a as a leaf. With c on another key, a is
    // reported as a container at L2 holding x, and "</c>" then closes it, taking the level back to
    // 1.
    MKXmlDecoder::setSharedKeyDecoder(
        std::make_shared<MKXmlKeyTable>(MKXmlKeyTable{{"a", 1}, {"b", 1}, {"c", 2}}));
    EXPECT_EQ(Trace(QStringLiteral("<?xml?><r><a>x</b></r>")),
              (QStringList{"r L1", "a end L1 =x", "r end L0", "eof"}));
    EXPECT_EQ(Trace(QStringLiteral("<?xml?><r><a>x</c></r>")),
              (QStringList{"r L1", "a L2 =x", "c end L1", "r end L0", "eof"}));
}

TEST(XmlDecoder, ReadsNumbersAndChoicesFromValuesAndAttributes) {
    // Numbers are read after leading blanks up to the first non-digit (" -42x" gives -42) and
    // clamp at the type's limit: 99999999999 gives INT32_MAX as an int, while 12345678901 stays
    // whole as a long. A missing attribute reads as 0 or as nullopt.
    const auto reader = MKXmlDecoder::create(
        QStringLiteral("<?xml?><r n=' -42x' big='99999999999' w='GREEN'>\n 12345678901 </r>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->integerAttributeForTag(QStringLiteral("n")), -42);
    EXPECT_EQ(reader->integerAttributeForTag(QStringLiteral("big")), INT32_MAX);
    EXPECT_EQ(reader->integerAttributeForTag(QStringLiteral("missing")), 0);
    EXPECT_EQ(reader->stringAttributeForTag(QStringLiteral("missing")), std::nullopt);
    EXPECT_TRUE(reader->tagHasAttributes());
    EXPECT_EQ(reader->longValue(), 12345678901);
    EXPECT_EQ(reader->integerValue(), INT32_MAX);
    const QStringList colours = {"none", "red", "green"};
    // decodeAttribute matches without regard to case and returns the index in the list, so GREEN
    // gives 2. With a count of 2 only none and red are tried, and no match gives 0, the same as
    // the first entry.
    EXPECT_EQ(reader->decodeAttribute(QStringLiteral("w"), colours, 3), 2u);
    EXPECT_EQ(reader->decodeAttribute(QStringLiteral("w"), colours, 2), 0u);
    // The value "12345678901" matches no list entry, and a null value also gives 0.
    EXPECT_EQ(reader->decodeValueFromValues(colours, 3), 0u);
    EXPECT_EQ(MKXmlDecoder::decodeValue(QString(), colours, 3), 0u);
}

TEST(XmlDecoder, IntegerValuesSaturate) {
    // longValue clamps at both ends: -2^63 is read exactly, 2^63 becomes INT64_MAX, and a value
    // not starting with a sign or digit, or an empty element, gives 0.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"<v>+17</v>", 17},
        {"<v>-9223372036854775808</v>", INT64_MIN},
        {"<v>9223372036854775808</v>", INT64_MAX},
        {"<v>-99999999999999999999999</v>", INT64_MIN},
        {"<v>x1</v>", 0},
        {"<v/>", 0},
    };
    for (const auto& c : cases) {
        const auto reader = MKXmlDecoder::create(QStringLiteral("<?xml?>") + c.text);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->getNextTag());
        EXPECT_EQ(reader->longValue(), c.value) << c.text;
    }
}

TEST(XmlDecoder, SkipToTagJumpsIntoTheNamedElement) {
    // Before the first step skipToTag finds nothing. Standing on r, it does not match the leaf a,
    // but it does find list, leaving the reader on list's start at level 2 with a null value, so
    // the next step is the first i. Inside list no further list is found.
    const auto reader = MKXmlDecoder::create(
        QStringLiteral("<?xml?><r><a x='1'>1</a><list><i>2</i><i>3</i></list></r>"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->skipToTag(QStringLiteral("list")));
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_FALSE(reader->skipToTag(QStringLiteral("a")));
    ASSERT_TRUE(reader->skipToTag(QStringLiteral("list")));
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("list"));
    EXPECT_EQ(reader->level(), 2);
    EXPECT_FALSE(reader->endTag());
    EXPECT_TRUE(reader->value().isNull());
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->value(), QStringLiteral("2"));
    EXPECT_EQ(reader->level(), 2);
    EXPECT_FALSE(reader->skipToTag(QStringLiteral("list")));
}

TEST(XmlDecoder, SkipTagAndUnskipTagGoOverAnElementAndBack) {
    // skipTag returns a mark and moves past s, leaving the reader on s's closing step at level 1.
    // unskipTag(mark) puts it back inside s even after t was read, so the next step reads the
    // first i again.
    const auto reader =
        MKXmlDecoder::create(QStringLiteral("<?xml?><r><s><i>1</i><i>2</i></s><t>3</t></r>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->level(), 2);
    const MKXmlSkipMark mark = reader->skipTag();
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("s"));
    EXPECT_TRUE(reader->endTag());
    EXPECT_EQ(reader->level(), 1);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->value(), QStringLiteral("3"));
    reader->unskipTag(mark);
    EXPECT_EQ(reader->level(), 2);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->value(), QStringLiteral("1"));
}

TEST(XmlDecoder, FollowingTagLooksAheadWithoutMoving) {
    // followingTagWithAttributes reports the next element's name, attributes and value without
    // moving: before any step that is r, and standing on r it is a, yet xmlTag and level still
    // describe r afterwards. On text it can't read it gives nullopt and sets error(), but still
    // leaves the reader on r. Both out pointers may be null.
    const auto reader =
        MKXmlDecoder::create(QStringLiteral("<?xml?><r><a k='v'>1</a><b>2</b></r>"));
    ASSERT_TRUE(reader);
    QHash<QString, QString> attributes;
    QString value;
    EXPECT_EQ(reader->followingTagWithAttributes(&attributes, &value), QStringLiteral("r"));
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->followingTagWithAttributes(&attributes, &value), QStringLiteral("a"));
    EXPECT_EQ(attributes.value(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(value, QStringLiteral("1"));
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("r"));
    EXPECT_EQ(reader->level(), 1);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("a"));
    const auto broken = MKXmlDecoder::create(QStringLiteral("<?xml?><r><1/></r>"));
    ASSERT_TRUE(broken);
    ASSERT_TRUE(broken->getNextTag());
    EXPECT_EQ(broken->followingTagWithAttributes(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(broken->xmlTag(), QStringLiteral("r"));
    EXPECT_FALSE(broken->error().isEmpty());
}

TEST(XmlDecoder, ExtractTagGivesTheElementSource) {
    // extractTag gives nullopt for a self-closed element. On a container's start it returns the
    // source from the end of the previous step through the element's end tag, line end and tab
    // included, and leaves the reader past that element at level 1, so the next step is r's
    // closing one.
    const auto reader =
        MKXmlDecoder::create(QStringLiteral("<?xml?><r><c/>\n\t<p a='1'><b>x</b> y</p>\n</r>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("c"));
    EXPECT_EQ(reader->extractTag(), std::nullopt);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->level(), 2);
    EXPECT_EQ(reader->extractTag(), QStringLiteral("\n\t<p a='1'><b>x</b> y</p>"));
    EXPECT_EQ(reader->level(), 1);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->xmlTag(), QStringLiteral("r"));
    EXPECT_EQ(reader->level(), 0);
}

TEST(XmlDecoder, ForceDoneEndsReading) {
    // forceDone stops reading without setting an error, so every later getNextTag returns false.
    const auto reader = MKXmlDecoder::create(QStringLiteral("<?xml?><r><a>1</a></r>"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->isDone());
    ASSERT_TRUE(reader->getNextTag());
    reader->forceDone();
    EXPECT_TRUE(reader->isDone());
    EXPECT_FALSE(reader->getNextTag());
    EXPECT_TRUE(reader->error().isEmpty());
}

TEST(XmlDecoder, SvgModeKeepsAttributeOrder) {
    // Text starting with <svg needs no declaration. orderedAttributes keeps the attributes in
    // source order as alternating names and values, unlike the unordered attributes().
    const auto reader =
        MKXmlDecoder::create(QStringLiteral("<svg><path z='3' a='1' m=\"2\"/></svg>"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->orderedAttributes(), (QStringList{"z", "3", "a", "1", "m", "2"}));
}

TEST(XmlDecoder, ReadsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    // A UTF-8 byte order mark before the declaration is accepted, and é comes out decoded.
    ASSERT_TRUE(WriteFileBytes(good, "\xEF\xBB\xBF<?xml?>\n<a>\xC3\xA9t\xC3\xA9</a>\n"));
    QString error;
    const auto reader = MKXmlDecoder::createWithFile(good, &error);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->value(), QStringLiteral("\u00E9t\u00E9"));

    // A file read in pieces: characters cut across the pieces' edges come
    // out whole, wherever the edge falls.
    const QByteArray head("<?xml?>\n<a>");
    for (const qsizetype cut : {65535, 65536, 131071}) {
        SCOPED_TRACE(cut);
        // head is 11 bytes, so the x's fill the file to cut - 1 bytes and the four-byte character
        // takes bytes cut - 1 to cut + 2. For cut 65536 that is bytes 65535 to 65538, with the
        // two-byte character right after.
        QByteArray bytes = head + QByteArray(cut - head.size() - 1, 'x');
        bytes += "\xF0\x9F\x8D\xA3\xC3\xA9"; // a four-byte and a two-byte character
        bytes += QByteArray(70000, 'y') + "</a>";
        const QString big = dir.filePath(QStringLiteral("big.xml"));
        ASSERT_TRUE(WriteFileBytes(big, bytes));
        const auto pieces = MKXmlDecoder::createWithFile(big, &error);
        ASSERT_TRUE(pieces);
        ASSERT_TRUE(pieces->getNextTag());
        EXPECT_EQ(pieces->value(),
                  QString::fromUtf8(bytes.mid(head.size(), bytes.size() - head.size() - 4)));
    }

    const QString notXml = dir.filePath(QStringLiteral("plain.xml"));
    ASSERT_TRUE(WriteFileBytes(notXml, "<a>x</a>"));
    // Without a declaration the file is refused with this message.
    EXPECT_EQ(MKXmlDecoder::createWithFile(notXml, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("I don't understand the file format"));

    const QString latin1 = dir.filePath(QStringLiteral("latin1.xml"));
    ASSERT_TRUE(WriteFileBytes(latin1, "<?xml?><a>\xE9t\xE9</a>"));
    error.clear();
    // Bytes that aren't valid UTF-8 are refused with some other message. error is cleared first,
    // so a message left from the previous check can't satisfy the test.
    EXPECT_EQ(MKXmlDecoder::createWithFile(latin1, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, QStringLiteral("I don't understand the file format"));

    error.clear();
    EXPECT_EQ(MKXmlDecoder::createWithFile(dir.filePath(QStringLiteral("missing.xml")), &error),
              nullptr);
    EXPECT_FALSE(error.isEmpty());
    // createWithStringOrData refuses bytes that aren't valid UTF-8, as the file path does, and
    // accepts the same text in plain ASCII.
    EXPECT_EQ(MKXmlDecoder::createWithStringOrData(QByteArray("<?xml?><a>\xE9</a>")), nullptr);
    EXPECT_NE(MKXmlDecoder::createWithStringOrData(QByteArray("<?xml?><a>x</a>")), nullptr);
}

} // namespace
