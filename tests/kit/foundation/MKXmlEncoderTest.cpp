/*
 * Checks the XML writer by the exact text it produces and, in the round trips, by what the reader
 * makes of that text. Attributes are queued before the tag they belong to, nested elements are
 * indented with tabs, and values are escaped by fixed rules. Text can be drained to a callback,
 * built in a separate writer and appended, or written at a saved insertion point. Prebuilt names
 * and batched leaves are held to the output of the string-based calls, and the block-wise escaping
 * is held to EscapedOneByOne, which applies the same rules one unit at a time.
 */
#include "MKXmlEncoder.h"
#include "MKXmlDecoder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The line every writer begins with, except the SVG writer, which starts empty.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

TEST(XmlEncoder, FreshWriterHoldsTheDeclarationOnly) {
    // A writer holding only the declaration counts as empty.
    const MKXmlEncoder writer(4096);
    EXPECT_EQ(writer.xml(), kDeclaration);
    EXPECT_TRUE(writer.isEmpty());
}

TEST(XmlEncoder, ContainerClosedAtOnceStandsOnOneLine) {
    MKXmlEncoder writer;
    // Attributes queued before openTag go on that tag in call order, with the quotes in their
    // values escaped. A container closed with nothing in it stays on one line as an open and close
    // pair, not a self-closed tag.
    writer.addAttribute(QStringLiteral("version"), 1);
    writer.addAttribute(QStringLiteral("app"), QStringLiteral("2.0 \"beta\""));
    writer.openTag(QStringLiteral("journal"));
    writer.closeTag(QStringLiteral("journal"));
    EXPECT_EQ(writer.xml(),
              kDeclaration + "<journal version=\"1\" app=\"2.0 &quot;beta&quot;\"></journal>\n");
    EXPECT_FALSE(writer.isEmpty());
}

TEST(XmlEncoder, TextHandedOnInPiecesIsTheWholeText) {
    // Each step writes to both writers; one of them hands its text on after
    // every step, also right after a container was opened.
    const std::function<void(MKXmlEncoder&)> steps[] = {
        [](MKXmlEncoder& w) { w.addAttribute(QStringLiteral("version"), 1); },
        [](MKXmlEncoder& w) { w.openTag(QStringLiteral("journal")); },
        [](MKXmlEncoder& w) { w.openTag(QStringLiteral("empty")); },
        [](MKXmlEncoder& w) { w.closeTag(QStringLiteral("empty")); },
        [](MKXmlEncoder& w) { w.addTag(QStringLiteral("date"), int32_t(20240305)); },
        [](MKXmlEncoder& w) { w.openTag(QStringLiteral("entries")); },
        [](MKXmlEncoder& w) { w.addTag(QStringLiteral("text"), QStringLiteral("a < b & é")); },
        [](MKXmlEncoder& w) { w.openAndCloseTag(QStringLiteral("leaf")); },
        [](MKXmlEncoder& w) { w.closeTag(QStringLiteral("entries")); },
        [](MKXmlEncoder& w) { w.closeTag(QStringLiteral("journal")); },
    };
    MKXmlEncoder whole;
    MKXmlEncoder pieces;
    QByteArray handedOn;
    // drain hands the text written so far to the callback as bytes and a length and removes it
    // from the writer, so the pieces plus what remains must equal the undrained text.
    const auto collect = [&](const char* data, size_t size) {
        handedOn.append(data, qsizetype(size));
    };
    for (const auto& step : steps) {
        step(whole);
        step(pieces);
        pieces.drain(collect);
    }
    EXPECT_EQ(handedOn + pieces.utf8(), whole.utf8());
    // Draining right after "empty" was opened still lets its close stay on the same line.
    EXPECT_TRUE(whole.utf8().contains("<empty></empty>"));

    // While an insertion point is saved the text stays whole.
    handedOn.clear();
    MKXmlEncoder inserting;
    inserting.openTag(QStringLiteral("a"));
    // Draining is held off while an insertion point is saved, so b can still be put before c, and
    // nothing is handed on.
    inserting.saveInsertionPoint();
    inserting.addTag(QStringLiteral("c"), int32_t(2));
    inserting.drain(collect);
    inserting.beginInsertion();
    inserting.addTag(QStringLiteral("b"), int32_t(1));
    inserting.endInsertion();
    EXPECT_EQ(handedOn, QByteArray());
    // b, written after c, lands at the saved point. a is never closed, so the text ends after c.
    EXPECT_EQ(inserting.xml(), kDeclaration + QStringLiteral("<a>\n\t<b>1</b>\n\t<c>2</c>\n"));
}

TEST(XmlEncoder, ChildrenWrittenApartAreTheTextWrittenInPlace) {
    // The children of "entries" in parts of one to three elements, or none;
    // each part is written by its own writer and put in, the drained writer
    // taking over a part whole.
    const QList<QStringList> cases = {{}, {"a"}, {"a", "b & c", "d"}, {"é", "f", "g", "h", "<i>"}};
    for (const QStringList& children : cases) {
        for (const bool drained : {false, true}) {
            MKXmlEncoder inPlace;
            MKXmlEncoder apart;
            QByteArray handedOn;
            const auto collect = [&](const char* data, size_t size) {
                handedOn.append(data, qsizetype(size));
            };
            for (MKXmlEncoder* writer : {&inPlace, &apart}) {
                writer->openTag(QStringLiteral("journal"));
                writer->openTag(QStringLiteral("entries"));
            }
            for (const QString& child : children)
                inPlace.addTag(QStringLiteral("entry"), child);
            // Parts of at most three children: five children go as the first three and then the
            // last two.
            for (qsizetype first = 0; first < children.size(); first += 3) {
                // The child writer indents at the depth of the open element, so its text fits in
                // place once appended.
                MKXmlEncoder part = apart.createForChildren(256);
                for (const QString& child : children.mid(first, 3))
                    part.addTag(QStringLiteral("entry"), child);
                // In drained mode everything written so far is handed on before each part, so the
                // append must fit onto text the writer no longer holds.
                if (drained)
                    apart.drain(collect);
                apart.appendChildren(QByteArray(part.utf8()));
            }
            // A part with no children must add nothing, even at the end.
            apart.appendChildren(QByteArray(apart.createForChildren().utf8()));
            for (MKXmlEncoder* writer : {&inPlace, &apart}) {
                writer->closeTag(QStringLiteral("entries"));
                writer->closeTag(QStringLiteral("journal"));
            }
            // The drained pieces followed by the writer's remainder must give the same bytes as
            // writing in place.
            EXPECT_EQ(handedOn + apart.utf8(), inPlace.utf8()) << children.join(u'|').toStdString();
        }
    }
    MKXmlEncoder empty;
    empty.openTag(QStringLiteral("entries"));
    empty.appendChildren(QByteArray(empty.createForChildren().utf8()));
    empty.closeTag(QStringLiteral("entries"));
    // An empty part appended to a freshly opened element still leaves the open and close tags on
    // one line.
    EXPECT_EQ(empty.xml(), kDeclaration + QStringLiteral("<entries></entries>\n"));
}

TEST(XmlEncoder, NestedContainersAreIndentedWithTabs) {
    MKXmlEncoder writer;
    writer.openTag(QStringLiteral("journal"));
    writer.addTag(QStringLiteral("day"), 17);
    writer.openTag(QStringLiteral("entry"));
    // 2^40 is 1099511627776, written in full.
    writer.addTag(QStringLiteral("big"), int64_t(1) << 40);
    writer.addTag(QStringLiteral("text"), QStringLiteral("a < b"));
    // nullopt writes no element at all, while an empty QString writes a self-closed one.
    writer.addTag(QStringLiteral("none"), std::nullopt);
    writer.addTag(QStringLiteral("empty"), QString());
    // An attribute with a null value is left out, so mark is written without one.
    writer.addAttribute(QStringLiteral("n"), QString());
    writer.openAndCloseTag(QStringLiteral("mark"));
    // With true the value is written as it stands, unescaped, and the element is closed on the
    // same line.
    writer.openTag(QStringLiteral("raw"), QStringLiteral("<b/>"), true);
    writer.closeTag(QStringLiteral("entry"));
    writer.closeTag(QStringLiteral("journal"));
    EXPECT_EQ(writer.xml(), kDeclaration + "<journal>\n"
                                           "\t<day>17</day>\n"
                                           "\t<entry>\n"
                                           "\t\t<big>1099511627776</big>\n"
                                           "\t\t<text>a &lt; b</text>\n"
                                           "\t\t<empty/>\n"
                                           "\t\t<mark/>\n"
                                           "\t\t<raw><b/></raw>\n"
                                           "\t</entry>\n"
                                           "</journal>\n");
}

TEST(XmlEncoder, ClosingMoreElementsThanWereOpenedKeepsTheIndentation) {
    // A close with nothing open is written at the left edge, and the next leaf is still written at
    // the left edge.
    MKXmlEncoder writer;
    writer.closeTag(QStringLiteral("stray"));
    writer.addTag(QStringLiteral("a"), 1);
    EXPECT_EQ(writer.xml(), kDeclaration + "</stray>\n<a>1</a>\n");
}

TEST(XmlEncoder, EscapesMarkupAndWhatXmlCannotCarry) {
    // Markup characters are escaped, except the apostrophe. Control characters other than tab,
    // line feed and return, U+FFFE, U+FFFF and unpaired surrogates each become one blank. Every
    // other unit, format characters included, is kept.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"<&>\"'", u"&lt;&amp;&gt;&quot;'"},
        {u"a\vb\u0001c\uFFFEd", u"a b c d"},
        {u"tab\there\nline\r\n", u"tab\there\nline\r\n"},
        // Format characters are text: joiners, soft hyphens and direction marks stay.
        {u"zero\u200Bwidth \u00ADsoft \u200E\u202Bmarks\u202C \u2066iso\u2069",
         u"zero\u200Bwidth \u00ADsoft \u200E\u202Bmarks\u202C \u2066iso\u2069"},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {u"lone \xD83D high", u"lone   high"},
        {u"lone \xDE00 low", u"lone   low"},
        {u"plain", u"plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(createEscapedStringForHtml(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

TEST(XmlEncoder, NamesMadeBeforehandWriteWhatTheirStringsWrite) {
    // Names of one byte, of more than the 16 bytes copied at a time, and
    // beyond ASCII; values empty, short, escaped, beyond ASCII and long;
    // with an attribute queued for the first leaf and nested deeper than 16
    // tabs.
    const QStringList names = {QStringLiteral("a"), QStringLiteral("breakf"),
                               QStringLiteral("a-name-longer-than-thirty-two-bytes"),
                               QString::fromUtf16(u"n\u00E4me")};
    const QStringList values = {
        QString(),
        QStringLiteral("x"),
        QStringLiteral("71.9"),
        QStringLiteral("R&D <draft> \"quoted\""),
        QString::fromUtf16(u"\u2714"),
        QString::fromUtf16(u"caf\u00E9 \U0001F363 \u4E2D\u6587 \x01 \xD83D"),
        QStringLiteral("walked to the harbour and back in the rain").repeated(9)};
    for (const int depth : {0, 2, 17}) {
        for (const bool attribute : {false, true}) {
            MKXmlEncoder byString;
            MKXmlEncoder byName;
            MKXmlEncoder inOneStep;
            std::vector<MKXmlName> made;
            // made is filled before any leaf takes an element's address, so the pointers kept in
            // leaves stay valid.
            for (const QString& name : names)
                made.emplace_back(name);
            const MKXmlName box(QStringLiteral("box"));
            const MKXmlName day(QStringLiteral("day"));
            for (int level = 0; level < depth; ++level) {
                byString.openTag(QStringLiteral("box"));
                byName.openTag(box);
                inOneStep.openTag(box);
            }
            if (attribute) {
                // The queued attribute must land on the first leaf, whichever way the leaves are
                // written.
                byString.addAttribute(QStringLiteral("day"), 20240305);
                byName.addAttribute(day, 20240305);
                inOneStep.addAttribute(day, 20240305);
            }
            std::vector<MKXmlLeaf> leaves;
            for (qsizetype n = 0; n < names.size(); ++n) {
                for (const QString& value : values) {
                    byString.addTag(names[n], std::optional<QString>(value));
                    byName.addTag(made[size_t(n)], value);
                    leaves.push_back({&made[size_t(n)], value});
                }
            }
            // All leaves go out in one addTags call, which must equal the same leaves written one
            // by one.
            inOneStep.addTags(leaves);
            for (qsizetype n = 0; n < names.size(); ++n) {
                byString.addTag(names[n], int64_t(-1) << 40);
                byName.addTag(made[size_t(n)], int64_t(-1) << 40);
                inOneStep.addTag(made[size_t(n)], int64_t(-1) << 40);
            }
            for (int level = 0; level < depth; ++level) {
                byString.closeTag(QStringLiteral("box"));
                byName.closeTag(box);
                inOneStep.closeTag(box);
            }
            // Each way of writing must give the same bytes at every depth, with and without the
            // attribute.
            EXPECT_EQ(byName.utf8(), byString.utf8()) << depth << attribute;
            EXPECT_EQ(inOneStep.utf8(), byString.utf8()) << depth << attribute;
        }
    }
    MKXmlEncoder nothing;
    // An empty list writes nothing.
    nothing.addTags({});
    EXPECT_EQ(nothing.xml(), kDeclaration);
}

TEST(XmlEncoder, UnescapedCopyReplacesNamedEntities) {
    // Replacement is one pass: "&amp;amp;" becomes "&amp;", not "&".
    EXPECT_EQ(createUnescapedStringForHtml(QStringLiteral("&lt;a&gt; &amp;amp; &quot;&apos;")),
              QStringLiteral("<a> &amp; \"'"));
}

TEST(XmlEncoder, InsertionWritesAtTheSavedPlace) {
    // The point saved right after r opened keeps r's inner depth. a is written there with one tab,
    // before b, and endInsertion returns writing to the end, inside c.
    MKXmlEncoder writer;
    writer.openTag(QStringLiteral("r"));
    writer.saveInsertionPoint();
    writer.addTag(QStringLiteral("b"), 2);
    writer.openTag(QStringLiteral("c"));
    writer.beginInsertion();
    writer.addTag(QStringLiteral("a"), 1);
    writer.endInsertion();
    writer.addTag(QStringLiteral("d"), 3);
    writer.closeTag(QStringLiteral("c"));
    writer.closeTag(QStringLiteral("r"));
    EXPECT_EQ(writer.xml(), kDeclaration + "<r>\n"
                                           "\t<a>1</a>\n"
                                           "\t<b>2</b>\n"
                                           "\t<c>\n"
                                           "\t\t<d>3</d>\n"
                                           "\t</c>\n"
                                           "</r>\n");
    // With no point saved since then, beginInsertion writes at the end, at depth zero after
    // "</r>".
    writer.beginInsertion();
    writer.addTag(QStringLiteral("e"), 4);
    EXPECT_TRUE(writer.xml().endsWith(QStringLiteral("</r>\n<e>4</e>\n")));
}

TEST(XmlEncoder, CancelledInsertionPointIsForgotten) {
    MKXmlEncoder writer;
    writer.saveInsertionPoint();
    writer.addTag(QStringLiteral("a"), 1);
    // cancelInsertion drops the saved point, so the later beginInsertion writes after a rather
    // than before it.
    writer.cancelInsertion();
    writer.beginInsertion();
    writer.addTag(QStringLiteral("b"), 2);
    EXPECT_EQ(writer.xml(), kDeclaration + "<a>1</a>\n<b>2</b>\n");
}

TEST(XmlEncoder, SvgWriterDeclaresTheNamespaceOnTheFirstElement) {
    // The SVG writer starts without a declaration and puts the namespace attribute first, before
    // the queued width. The reader keeps that order.
    MKXmlEncoder writer = MKXmlEncoder::createForSvg();
    EXPECT_TRUE(writer.xml().isEmpty());
    writer.addAttribute(QStringLiteral("width"), 10);
    writer.openTag(QStringLiteral("svg"));
    writer.addAttribute(QStringLiteral("x"), 1);
    writer.openAndCloseTag(QStringLiteral("rect"));
    writer.closeTag(QStringLiteral("svg"));
    EXPECT_EQ(writer.xml(),
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\">\n"
                             "\t<rect x=\"1\"/>\n"
                             "</svg>\n"));
    const auto reader = MKXmlDecoder::create(writer.xml());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->orderedAttributes(),
              (QStringList{"xmlns", "http://www.w3.org/2000/svg", "width", "10"}));
}

// One element the round trip writes and expects back.
struct Written {
    QString tag;
    std::optional<QString> value; // none: a container
    // Compared as a hash, so the order Write adds them in doesn't matter.
    QHash<QString, QString> attributes;
    // Used only when value is none.
    QList<Written> children;
};

void Write(MKXmlEncoder& writer, const Written& element) {
    // Attributes are queued first so they land on the element's own tag. A leaf goes out in one
    // addTag call, a container as open, children, close.
    for (auto it = element.attributes.cbegin(); it != element.attributes.cend(); ++it)
        writer.addAttribute(it.key(), it.value());
    if (element.value) {
        writer.addTag(element.tag, *element.value);
        return;
    }
    writer.openTag(element.tag);
    for (const Written& child : element.children)
        Write(writer, child);
    writer.closeTag(element.tag);
}

// Reads the element whose start tag the reader stands on and compares it.
void ExpectRead(MKXmlDecoder& reader, const Written& element, int64_t parentLevel,
                const MKXmlKeyTable& keys) {
    SCOPED_TRACE(element.tag.toStdString());
    EXPECT_EQ(reader.xmlTag(), element.tag);
    EXPECT_EQ(reader.key(), keys.value(element.tag));
    EXPECT_EQ(reader.attributes(), element.attributes);
    // A leaf is a single closing step at the parent's level.
    if (element.value) {
        EXPECT_TRUE(reader.endTag());
        EXPECT_EQ(reader.level(), parentLevel);
        EXPECT_EQ(reader.value(), *element.value);
        return;
    }
    // A container with no children may come back as one closing step at the parent's level, as
    // "<emptybox></emptybox>" does.
    if (reader.endTag()) {
        EXPECT_TRUE(element.children.isEmpty());
        EXPECT_EQ(reader.level(), parentLevel);
        return;
    }
    // Otherwise the start step is one level deeper, and each child is read at that level.
    EXPECT_EQ(reader.level(), parentLevel + 1);
    for (const Written& child : element.children) {
        // ASSERT returns from this call only; the failure still fails the test.
        ASSERT_TRUE(reader.getNextTag()) << reader.error().toStdString();
        ExpectRead(reader, child, parentLevel + 1, keys);
    }
    ASSERT_TRUE(reader.getNextTag()) << reader.error().toStdString();
    EXPECT_EQ(reader.xmlTag(), element.tag);
    EXPECT_TRUE(reader.endTag());
    // The end step brings the level back to the parent's.
    EXPECT_EQ(reader.level(), parentLevel);
}

// A leaf with text, possibly empty, and no children.
Written Leaf(const char* tag, const QString& value, QHash<QString, QString> attributes = {}) {
    return {QString::fromUtf8(tag), value, std::move(attributes), {}};
}

TEST(XmlRoundTrip, ReaderReadsBackWhatTheWriterWrote) {
    // Texts that stress escaping and Unicode: markup and entity-like text that must come back
    // literally, blanks at the edges or alone, line ends, joiner sequences, direction controls,
    // format characters, NEL and the no-break space. Each one goes in as a leaf's value and as an
    // attribute's value.
    const QString texts[] = {
        QStringLiteral("plain text"),
        QStringLiteral("<tag> & \"quoted\" 'single' &amp; &#65; &lt; ]]> &bogus;"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral(" "),
        QStringLiteral("line one\nline two\r\n\ttabbed"),
        QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 family, "
                           u"\U0001F44D\U0001F3FD thumbs, \u2764\uFE0F heart"),
        QString::fromUtf16(u"\u200F\u05E9\u05DC\u05D5\u05DD \u202Bembedded\u202C "
                           u"\u2067\u0645\u0631\u062D\u0628\u0627\u2069 \u200Emark"),
        QString::fromUtf16(u"soft\u00ADhyphen zero\u200Bwidth no\u2060break \uFEFFbom"),
        QString::fromUtf16(u"\u00A0non-breaking lead and \u0085next line"),
        QStringLiteral("\u00E9t\u00E9 \u4E2D\u6587 \u00DF \u0416"),
        QStringLiteral("&"),
        QStringLiteral("a;b&c;d"),
    };
    Written root{QStringLiteral("journal"), std::nullopt, {{"version", "1"}, {"app", "1.0"}}, {}};
    Written entry{QStringLiteral("entry"), std::nullopt, {{"day", "20260101"}}, {}};
    for (const QString& text : texts) {
        entry.children << Leaf("note", text);
        entry.children << Leaf("tagged", QStringLiteral("x"), {{"label", text}});
    }
    entry.children << Written{QStringLiteral("emptybox"), std::nullopt, {}, {}};
    entry.children << Written{QStringLiteral("box"), std::nullopt, {}, {Leaf("inner", "1")}};
    root.children << entry << Leaf("empty", QString()) << Leaf("after", QStringLiteral("end"));

    MKXmlEncoder writer;
    Write(writer, root);

    const MKXmlKeyTable keys{{"journal", 1}, {"entry", 2}, {"note", 3}, {"tagged", 4}, {"box", 5}};
    const auto reader = MKXmlDecoder::create(writer.xml());
    ASSERT_TRUE(reader);
    // The table is set before the first step, so every element, the root included, is looked up in
    // it.
    reader->setKeyDecoder(std::make_shared<const MKXmlKeyTable>(keys));
    ASSERT_TRUE(reader->getNextTag()) << reader->error().toStdString();
    ExpectRead(*reader, root, 0, keys);
    // After the root's end nothing is left to read and no error is set.
    EXPECT_FALSE(reader->getNextTag());
    EXPECT_TRUE(reader->error().isEmpty()) << reader->error().toStdString();
    EXPECT_TRUE(reader->isDone());
}

TEST(XmlRoundTrip, TextXmlCannotCarryComesBackWithBlanks) {
    MKXmlEncoder writer;
    // U+0007 and U+FFFF can't be carried in XML, so the writer writes blanks and the reader gets
    // those blanks back.
    writer.addTag(QStringLiteral("a"), QString::fromUtf16(u"x\u0007y\uFFFFz"));
    const auto reader = MKXmlDecoder::create(writer.xml());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->getNextTag());
    EXPECT_EQ(reader->value(), QStringLiteral("x y z"));
}

// The escaping rules one unit at a time, to hold the writer's block-wise scan against.
QString EscapedOneByOne(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate is kept only when paired: a high one followed by a low one, or a low one
        // preceded by a high one.
        const bool pairedHigh =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate();
        // The apostrophe falls through to the last branch and is kept.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF ||
            (QChar::isSurrogate(c) && !pairedHigh && !pairedLow))
            out += u' ';
        else if (c == '&')
            out += u"&amp;";
        else if (c == '<')
            out += u"&lt;";
        else if (c == '>')
            out += u"&gt;";
        else if (c == '"')
            out += u"&quot;";
        else
            out += QChar(c);
    }
    return out;
}

} // namespace

TEST(XmlEncoder, EscapingFindsSpecialUnitsAtEveryPlaceOfALongText) {
    // Single units of each kind, a surrogate pair, lone surrogates, and a two-unit special of NEL
    // followed by a control character. Each one is put at every position of texts from 1 to 30
    // units long.
    const char16_t* const specials[] = {
        u"&",      u"<",      u">",      u"\"",     u"\v",         u"\t",        u"\uFFFE",
        u"\uFFFF", u"\xD83D", u"\xDE00", u"\u00E9", u"\U0001F600", u"\u0085\x1F"};
    // Texts of a whole number of the 8 units read at a time and of more or
    // fewer, so that the last 8 overlap those before them by every amount.
    for (const qsizetype length : {30, 1, 7, 8, 9, 15, 16, 17, 23}) {
        for (const char16_t* const special : specials) {
            const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123").left(length);
            for (qsizetype at = 0; at <= plain.size(); ++at) {
                QString text = plain;
                text.insert(at, QString::fromUtf16(special));
                EXPECT_EQ(createEscapedStringForHtml(text), EscapedOneByOne(text))
                    << length << ' ' << at;
                MKXmlEncoder writer;
                // The same text goes through the writer's attribute path and its element path, and
                // each must follow the rules.
                writer.addAttribute(QStringLiteral("a"), text);
                writer.addTag(QStringLiteral("v"), std::optional<QString>(text));
                // An attribute keeps its tab as a reference: a reader turns a raw one into a blank.
                const QString expected =
                    kDeclaration + "<v a=\"" +
                    EscapedOneByOne(text).replace(u'\t', QStringLiteral("&#9;")) + "\">" +
                    EscapedOneByOne(text) + "</v>\n";
                EXPECT_EQ(writer.xml(), expected) << length << ' ' << at;
                // utf8() must equal the UTF-8 of xml() byte for byte.
                EXPECT_EQ(writer.utf8(), expected.toUtf8()) << length << ' ' << at;
            }
        }
    }
}

TEST(XmlEncoder, BytesAreTheUtf8OfTheText) {
    // A value written as it stands keeps what UTF-8 cannot carry; its bytes
    // are those QString::toUtf8() makes of it.
    const QString raw = QString::fromUtf16(u"\u00E9\xD83D\u4E2D\U0001F600\xDE00 end");
    MKXmlEncoder writer;
    // A non-ASCII attribute name and an emoji value are written whole.
    writer.addAttribute(QStringLiteral("n\u00E4me"), QString::fromUtf16(u"\u00E9\U0001F600"));
    // raw is written as it stands and keeps its lone surrogates. t's value is escaped, so each
    // lone surrogate there becomes a blank, giving "é 中😀  end".
    writer.openTag(QStringLiteral("r\u00E9"), raw, true);
    writer.addTag(QStringLiteral("t"), std::optional<QString>(raw));
    const QString expected =
        kDeclaration + QString::fromUtf16(u"<r\u00E9 n\u00E4me=\"\u00E9\U0001F600\">") + raw +
        QString::fromUtf16(u"</r\u00E9>\n<t>\u00E9 \u4E2D\U0001F600  end</t>\n");
    EXPECT_EQ(writer.utf8(), expected.toUtf8());
}
