/*
 * Exports small documents built in memory, and the built help guide, to RTF, then searches the
 * text that comes out. Each test makes a document with MakeDocument. Some place knots over marker
 * characters to form links, tables, pictures, bookmarks or chapters. The test then calls ExportRtf
 * or ExportRtfFlavour and checks the result. Every export must pass groupsBalance and isAscii, and
 * bodyOf cuts away the header tables so the paragraphs can be matched alone. The fixture resets
 * the font names around each test and registers one font first, so that font is always \f0.
 */
#include "export/RtfExport.h"
#include "EngineDocs.h"
#include "document/EngineSetUp.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "reading/NativeReader.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "export/RtfControlWords.h"
#include "properties/Styles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Walks the RTF's groups: a control symbol ("\{", "\}", "\\") is skipped
// whole, "{" opens and "}" closes. Answers whether no group closes that is
// not open and every group is closed at the end.
bool groupsBalance(const QString& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == u'\\') {
            // Skipping the character after a backslash keeps escaped braces and an escaped
            // backslash from counting. It also passes over the newline after a paragraph's
            // backslash.
            ++i;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            // A close with nothing open fails at once, so a later open cannot hide it.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

bool isAscii(const QString& text) {
    // Every character must be 7-bit, so anything else must have been escaped.
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Exports the main text from kMainStart to the user length; the default option leaves out the
// document-wide properties such as margins.
QString exportMain(KorvelDoc* doc, uint32_t options = kRtfLeaveOutDocument) {
    return ExportRtf({doc, kMainStart, static_cast<uint32_t>(doc->userLength)}, options);
}

// The text after the style sheet: the body.
QString bodyOf(const QString& rtf) {
    const qsizetype sheet = rtf.indexOf(QStringLiteral("{\\stylesheet"));
    // The search for the closing sequence starts at the style sheet, and +3 steps past its
    // newline, brace and newline. If the sequence is not found, the result is empty.
    const qsizetype end = rtf.indexOf(QStringLiteral("\n}\n"), sheet);
    return end < 0 ? QString() : rtf.mid(end + 3);
}

class RtfExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the font names and then adding one makes that font index 0, which the expected
        // fonttbl entry for \f0 relies on.
        ResetFontNames();
        IndexOfFont(QStringLiteral("DejaVu Serif"));
    }
    // Resetting again keeps this font out of later tests.
    void TearDown() override { ResetFontNames(); }
};

} // namespace

TEST_F(RtfExport, APlainParagraphWritesTheHeaderTablesAndItsEscapedText) {
    // The text holds braces, a backslash and a non-ASCII letter, so all three escapes show in the
    // body.
    KorvelDocPtr doc = MakeDocument(QStringLiteral("Hello {x} \u00f8 \\\n"));
    ASSERT_TRUE(doc);
    const QString rtf = exportMain(doc.get());
    EXPECT_TRUE(rtf.startsWith(QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\uc0{\\*\\generator TesslyWren Korvel 2.2.2}\n")))
        << qPrintable(rtf);
    const qsizetype fonts =
        rtf.indexOf(QStringLiteral("{\\fonttbl{\\f0\\froman DejaVu Serif;}}\n"));
    const qsizetype colors =
        rtf.indexOf(QStringLiteral("{\\colortbl;\\red255\\green255\\blue255;}\n"));
    const qsizetype styles = rtf.indexOf(QStringLiteral("{\\stylesheet"));
    // The tables must come in order: fonts, then colours, then styles.
    EXPECT_GT(fonts, 0) << qPrintable(rtf);
    EXPECT_GT(colors, fonts) << qPrintable(rtf);
    EXPECT_GT(styles, colors) << qPrintable(rtf);
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\s0\\sbasedon222\\snext0"))) << qPrintable(rtf);
    // The alpha word appears only for translucent colours, and this text has none.
    EXPECT_FALSE(rtf.contains(QStringLiteral("krvlalpha")));

    const QString body = bodyOf(rtf);
    const QRegularExpression paragraph(QStringLiteral(
        "^\\\\pard\\\\plain[^ ]*\\\\fs24 Hello \\\\\\{x\\\\\\} \\\\u248  \\\\\\\\\\\\\\n}\\n$"));
    EXPECT_TRUE(paragraph.match(body).hasMatch()) << qPrintable(body);
    EXPECT_TRUE(groupsBalance(rtf));
    EXPECT_TRUE(isAscii(rtf));
}

TEST_F(RtfExport, DocumentPropertiesAndChapterNamesOnlyWithoutTheClipboardOption) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("Text\n"));
    ASSERT_TRUE(doc);
    // Two inches of left margin is 2 × 1440 = 2880 twips.
    doc->docProps.left = 2 * kEmuPerInch;
    // With options 0 the document properties and the section are written.
    const QString whole = ExportRtf({doc.get(), 0, static_cast<uint32_t>(doc->userLength)}, 0);
    EXPECT_TRUE(whole.contains(QStringLiteral("\\margl2880"))) << qPrintable(whole);
    EXPECT_TRUE(whole.contains(QStringLiteral("\\sectd"))) << qPrintable(whole);
    EXPECT_TRUE(groupsBalance(whole));
    // The clipboard flavour leaves the margins out but still writes the text. It comes back as
    // bytes and is read as Latin-1.
    const QString flavour = QString::fromLatin1(
        ExportRtfFlavour({doc.get(), 0, static_cast<uint32_t>(doc->userLength)}));
    EXPECT_FALSE(flavour.contains(QStringLiteral("\\margl"))) << qPrintable(flavour);
    EXPECT_TRUE(flavour.contains(QStringLiteral("Text\\\n")));
}

TEST_F(RtfExport, LinkTargetsAndStyleNamesWithRtfSyntaxStayBalanced) {
    const QString target = QStringLiteral("https://x/\"}{\\\u00f8");
    const QString shown = QStringLiteral("see {it}");
    // A link is three markers: the target lies between the first and the middle, the shown text
    // between the middle and the last.
    const QString text =
        QChar(0x0000) + target + QChar(0x0000) + shown + QChar(0x0000) + QLatin1Char('\n');
    const auto m = static_cast<uint32_t>(target.size());
    const auto n = static_cast<uint32_t>(shown.size());
    // Knots sit on the three markers: at the start, after the target's m characters, and after the
    // shown text's n.
    KorvelDocPtr doc = MakeDocument(text, {{kMainStart, kLinkKnot, kFirstKink},
                                           {kMainStart + 1 + m, kLinkKnot, kMiddleKink},
                                           {kMainStart + 2 + m + n, kLinkKnot, kLastKink}});
    ASSERT_TRUE(doc);
    PropertyRecord para;
    PropertyRecord chr;
    SetDefaultProperties(doc.get(), kParaGroup, &para);
    SetDefaultProperties(doc.get(), kCharGroup, &chr);
    // The style name carries a quote, braces, a backslash and a non-ASCII letter; CreateStyle
    // answers kNone on failure.
    ASSERT_NE(CreateStyle(doc.get(), QStringLiteral("Q \"{}\\\u00f8 }"), kUserStyleId, 0, kNoStyle,
                          para, chr, false),
              kNone);

    const QString rtf = exportMain(doc.get());
    EXPECT_TRUE(groupsBalance(rtf)) << qPrintable(rtf);
    EXPECT_TRUE(isAscii(rtf));
    // The target is escaped for the quoted field argument and then for RTF, while the shown text
    // is escaped only for RTF.
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"https://x/\\\\\"\\}\\{\\\\\\\\\\u248\"}}"
                       "{\\fldrslt see \\{it\\}}}")))
        << qPrintable(rtf);
    // In the style sheet the name's last brace is escaped, and the entry closes with the ; and }
    // after it.
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Q \"\\{\\}\\\\\\u248  \\};}"))) << qPrintable(rtf);
}

TEST_F(RtfExport, ATableOfOneRowWritesItsGroupRowAndCells) {
    // Table begin, row begin, "left", closing marker, "right", last marker, table end.
    const QString text = QString(QChar(0x0000)) + QChar(0x0000) + QStringLiteral("left") +
                         QChar(0x0001) + QStringLiteral("right") + QChar(0x0001) + QChar(0x0001) +
                         QStringLiteral("\nafter\n");
    // Offsets in the text: table begin at 0, row begin at 1, the first cell's marker at 6, the
    // row's last marker at 12, table end at 13.
    const uint32_t t = kMainStart;
    KorvelDocPtr doc = MakeDocument(text, {{t, kTableKnot, kFirstKink},
                                           {t + 1, kRowKnot, kFirstKink},
                                           {t + 6, kRowKnot, kMiddleKink},
                                           {t + 12, kRowKnot, kLastKink},
                                           {t + 13, kTableKnot, kLastKink}});
    ASSERT_TRUE(doc);
    PropertyRecord table;
    SetBaseProperties(kTableGroup, &table);
    // Two columns 100 points wide with 5-point gaps. Five points is 100 twips, hence \trgaph100.
    // 2100 is 2000 twips of width plus one gap, and 4300 adds the next 2000 and two more gaps.
    table.body.table.cols = 2;
    table.body.table.cleft = table.body.table.cright = 5 * kEmuPerPoint;
    table.body.table.widths[0] = table.body.table.widths[1] = 100 * kEmuPerPoint;
    const uint32_t index = IndexForProperties(doc.get(), table);
    ASSERT_NE(index, kNone);
    // The table properties go onto the table's first knot.
    SetPropsOnKink(doc.get(), KnotIndexAtCp(doc.get(), t), index);

    const QString rtf = exportMain(doc.get());
    EXPECT_TRUE(groupsBalance(rtf)) << qPrintable(rtf);
    const QString body = bodyOf(rtf);
    const qsizetype group = body.indexOf(QStringLiteral("{\\*\\krvltable"));
    ASSERT_GE(group, 0) << qPrintable(body);
    const QStringList lines = body.split(QLatin1Char('\n'));
    QStringList rowLines;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("\\trowd")))
            rowLines << line;
    // One row gives one \trowd line.
    ASSERT_EQ(rowLines.size(), 1) << qPrintable(body);
    EXPECT_EQ(rowLines[0].toStdString(),
              std::string("\\trowd\\trql\\trleft0\\trrh0\\trgaph100\\cellx2100"
                          "\\cellx4300"));
    const qsizetype left = body.indexOf(QStringLiteral("left\\cell\n"));
    const qsizetype right = body.indexOf(QStringLiteral("right\\cell\n"));
    // The row closes with its own in-table paragraph after both cells.
    const qsizetype row = body.indexOf(QStringLiteral("\\pard\\intbl\\row\n"));
    EXPECT_GT(left, group) << qPrintable(body);
    EXPECT_GT(right, left);
    EXPECT_GT(row, right);
    EXPECT_GT(body.indexOf(QStringLiteral("after\\\n")), row);
    // Exactly two cells, so no marker inside the row writes an extra one.
    EXPECT_EQ(body.count(QStringLiteral("\\cell\n")), 2);
}

TEST_F(RtfExport, APngPictureIsWrittenAsItsFileBytesInHex) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(40, 30, QImage::Format_RGB32);
    // Pixels vary with position, so the PNG file is large enough to fill several hex lines.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 0xFF));
    const QString path = folder.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(image.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // More than 120 bytes is more than 240 hex digits, which is at least three lines of 100.
    ASSERT_GT(bytes.size(), 120);

    KorvelDocPtr doc = MakeDocument(QChar(0x0000) + QStringLiteral("\n"),
                                    {{kMainStart, kPictureKnot, kSingleKink}});
    ASSERT_TRUE(doc);
    PictureEntry entry;
    entry.image = image;
    entry.path = path;
    doc->pictures.push_back(entry);

    const QString rtf = exportMain(doc.get());
    EXPECT_TRUE(groupsBalance(rtf)) << qPrintable(rtf);
    const qsizetype pict = rtf.indexOf(QStringLiteral("{\\pict\\pngblip\\picw40\\pich30"));
    ASSERT_GE(pict, 0) << qPrintable(rtf);
    // The hex starts on the line after the \pict words and runs up to the group's closing brace.
    const qsizetype dataStart = rtf.indexOf(QLatin1Char('\n'), pict) + 1;
    const qsizetype dataEnd = rtf.indexOf(QLatin1Char('}'), dataStart);
    const QStringList lines = rtf.mid(dataStart, dataEnd - dataStart).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    // The data ends with a newline, which leaves an empty last piece.
    EXPECT_TRUE(lines.last().isEmpty());
    QString hex;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // Every line of data but the last is exactly 100 digits wide.
        if (i + 2 < lines.size()) {
            EXPECT_EQ(lines[i].size(), 100) << i;
        }
        hex += lines[i];
    }
    // The hex must be the saved file's bytes, not some other encoding of the image.
    EXPECT_EQ(hex, QString::fromLatin1(bytes.toHex()));
}

TEST_F(RtfExport, AChapterWritesItsNameAndItsHeaderOnlyOutsideTheClipboardFlavour) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("Body\n"));
    ASSERT_TRUE(doc);
    // Part 1 of the chapter knot (after its second marker) is the header;
    // the segment before its first middle marker is the chapter's name.
    DocRange out;
    // cp 2 is filled before cp 1, so the first insertion does not move the position of the second.
    ASSERT_TRUE(ReplaceRangeSimpleWithString({doc.get(), 2, 2}, &out, QStringLiteral("Head {1}")));
    ASSERT_TRUE(ReplaceRangeSimpleWithString({doc.get(), 1, 1}, &out, QStringLiteral("Intro")));
    ASSERT_EQ(ChapterName(doc.get(), 0), QStringLiteral("Intro"));
    const DocRange whole{doc.get(), 0, static_cast<uint32_t>(doc->userLength)};

    const QString rtf = ExportRtf(whole, 0);
    EXPECT_TRUE(groupsBalance(rtf)) << qPrintable(rtf);
    // Expected order: section start with the name, the header group, the header text, then the
    // body.
    const qsizetype name = rtf.indexOf(QStringLiteral("\\sectd\n{\\*\\krvlchap Intro}"));
    const qsizetype header = rtf.indexOf(QStringLiteral("{\\header\n\\pard"));
    const qsizetype headerText = rtf.indexOf(QStringLiteral("Head \\{1\\}\\\n}\n"));
    const qsizetype body = rtf.indexOf(QStringLiteral("Body\\\n"));
    EXPECT_GT(name, 0) << qPrintable(rtf);
    EXPECT_GT(header, name) << qPrintable(rtf);
    EXPECT_GT(headerText, header) << qPrintable(rtf);
    EXPECT_GT(body, headerText) << qPrintable(rtf);
    // A single chapter writes no section break.
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\sect\\")));

    const QString flavour = QString::fromLatin1(ExportRtfFlavour(whole));
    // The flavour drops the chapter name but keeps the header.
    EXPECT_FALSE(flavour.contains(QStringLiteral("Intro"))) << qPrintable(flavour);
    EXPECT_TRUE(flavour.contains(QStringLiteral("{\\header"))) << qPrintable(flavour);
}

TEST_F(RtfExport, ABookmarkWritesItsTextWithoutItsName) {
    const QString text = QChar(0x0000) + QStringLiteral("anchor") + QChar(0x0000) +
                         QStringLiteral("Shown") + QChar(0x0000) + QStringLiteral(" text\n");
    // Markers at 0, 7 and 13 split the text into the anchor name and the shown text.
    KorvelDocPtr doc = MakeDocument(text, {{kMainStart, kBookmarkKnot, kFirstKink},
                                           {kMainStart + 7, kBookmarkKnot, kMiddleKink},
                                           {kMainStart + 13, kBookmarkKnot, kLastKink}});
    ASSERT_TRUE(doc);
    const QString body = bodyOf(exportMain(doc.get()));
    EXPECT_TRUE(body.contains(QStringLiteral("Shown text\\\n"))) << qPrintable(body);
    EXPECT_FALSE(body.contains(QStringLiteral("anchor"))) << qPrintable(body);
}

TEST_F(RtfExport, AHelpDocumentWritesNothingOfItsHiddenBookmarks) {
    // A guide's heading: the bookmark holds a copy of the heading that
    // follows it in the open.
    const QString text = QChar(0x0000) + QStringLiteral("anchor") + QChar(0x0000) +
                         QStringLiteral("Heading") + QChar(0x0000) + QStringLiteral("Heading\n");
    // Made as kHelpDoc, the bookmark's shown copy of the heading is not written, so Heading
    // appears only once.
    KorvelDocPtr doc = MakeDocument(text,
                                    {{kMainStart, kBookmarkKnot, kFirstKink},
                                     {kMainStart + 7, kBookmarkKnot, kMiddleKink},
                                     {kMainStart + 15, kBookmarkKnot, kLastKink}},
                                    kHelpDoc);
    ASSERT_TRUE(doc);
    const QString body = bodyOf(exportMain(doc.get()));
    EXPECT_EQ(body.count(QStringLiteral("Heading")), 1) << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("Heading\\\n"))) << qPrintable(body);
    EXPECT_FALSE(body.contains(QStringLiteral("anchor"))) << qPrintable(body);
}

TEST_F(RtfExport, APictureReferenceEscapesItsPath) {
    KorvelDocPtr doc = MakeDocument(QChar(0x0000) + QStringLiteral("\n"),
                                    {{kMainStart, kPictureKnot, kSingleKink}});
    ASSERT_TRUE(doc);
    PictureEntry entry;
    entry.path = QStringLiteral("/pics/a}{\\b\u00f8.png");
    entry.guid = QStringLiteral("G1");
    // The entry has a path, guid and source but no image.
    entry.source = 2;
    doc->pictures.push_back(entry);

    // With kRtfPictureReferences the picture is written as a reference: a 32 by 32 size and a
    // starred group holding the guid and the path, with the path's braces and backslash escaped.
    const QString rtf = exportMain(doc.get(), kRtfLeaveOutDocument | kRtfPictureReferences);
    EXPECT_TRUE(groupsBalance(rtf)) << qPrintable(rtf);
    EXPECT_TRUE(isAscii(rtf));
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("{\\pict\\krvlrefpic\\picw32\\pich32\\krvlpict\\picscalex100\\picscaley100"
                       "{\\*\\krvlref G1//pics/a\\}\\{\\\\b\\u248 .png}}")))
        << qPrintable(rtf);
    // Without the option a picture that has no image is left out.
    EXPECT_FALSE(exportMain(doc.get()).contains(QStringLiteral("\\pict")));
}

TEST_F(RtfExport, TranslucentColoursGetTheirOpacityGroup) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("Tinted\n"));
    ASSERT_TRUE(doc);
    PropertyRecord chr;
    FetchCharProps(doc.get(), kMainStart, nullptr, &chr);
    // An alpha of 40 makes the colour translucent.
    chr.body.chr.color = MakeKolor(10, 20, 30, 40);
    // IndexForProperties gives the record an index, and the next line writes that index straight
    // into the first character run, so the text takes the colour.
    const uint32_t index = IndexForProperties(doc.get(), chr);
    ASSERT_NE(index, kNone);
    *static_cast<uint32_t*>(doc->charRuns->entryAtIndex(0)) = index;

    const QString rtf = exportMain(doc.get());
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\red10\\green20\\blue30;")));
    // The colour table holds the plain RGB. A starred group pairs the colour's index with its
    // alpha, so a reader that skips the group still gets the colour.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\*\\krvlalpha \\cf2\\krvlalpha40;}\n")))
        << qPrintable(rtf);
    EXPECT_TRUE(bodyOf(rtf).contains(QStringLiteral("{\\cf2 Tinted\\\n}"))) << qPrintable(rtf);
    EXPECT_TRUE(groupsBalance(rtf));
}

namespace {

// The guide the build makes, beside the test programs' build folder.
QString builtGuide() {
    // The path is relative to the folder holding the test program.
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../../../share/duderud/Help.TWwrite");
}

} // namespace

TEST(RtfExportOfTheGuide, EveryChapterExportsBalancedAsciiWithItsTablesAndName) {
    // The engine is set up before the guide is read, and reset only after the document is
    // released.
    ASSERT_TRUE(SetUpEngine());
    const QString path = builtGuide();
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(ReadNativeDocument(path, doc.get()).ok);
    const uint64_t chapters = doc->chapterStarts->count();
    ASSERT_GE(chapters, 34u);
    uint64_t rowsWritten = 0;
    // Matches a group made only of control words, such as {\b\i0}, with no text inside.
    const QRegularExpression emptyGroup(QStringLiteral("\\{(\\\\[a-z]+-?[0-9]*)+\\}"));
    for (uint64_t c = 0; c < chapters; ++c) {
        const auto start = static_cast<uint32_t>(doc->chapterStarts->cpAtIndex(c));
        // The limit is the next chapter's start, capped at the user length.
        const auto limit = std::min(static_cast<uint32_t>(doc->chapterStarts->cpAtIndex(c + 1)),
                                    static_cast<uint32_t>(doc->userLength));
        const QString rtf = ExportRtf({doc.get(), start, limit}, 0);
        EXPECT_TRUE(groupsBalance(rtf)) << c;
        EXPECT_TRUE(isAscii(rtf)) << c;
        // A formatting group with nothing in it is text that went missing
        // (a cross-reference that wrote nothing, say).
        EXPECT_FALSE(emptyGroup.match(rtf).hasMatch())
            << c << qPrintable(emptyGroup.match(rtf).captured());
        const QString name = ChapterName(doc.get(), static_cast<uint32_t>(c));
        if (!name.isEmpty()) {
            RtfWriter escaped;
            // With delimiter set, the escaped name starts with the space that follows \krvlchap.
            escaped.delimiter = true;
            EmitEscapedText(escaped, name);
            EXPECT_TRUE(
                rtf.contains(QStringLiteral("{\\*\\krvlchap") + escaped.output + QLatin1Char('}')))
                << c << qPrintable(name);
        }
        // Every row of the chapter's tables is written once.
        uint64_t rows = 0;
        // Counts row knots of the first kink that start inside this chapter; each must write one
        // \row line.
        for (uint64_t k = 0; k < doc->knots->count(); ++k) {
            const KnotEntry& entry = KnotEntryAt(doc.get(), k);
            const uint32_t cp = KnotCpAt(doc.get(), k);
            if (entry.type == kRowKnot && entry.kink == kFirstKink && cp >= start && cp < limit)
                ++rows;
        }
        EXPECT_EQ(static_cast<uint64_t>(rtf.count(QStringLiteral("\\row\n"))), rows) << c;
        rowsWritten += rows;
        const QString flavour = QString::fromLatin1(ExportRtfFlavour({doc.get(), start, limit}));
        EXPECT_TRUE(groupsBalance(flavour)) << c;
        EXPECT_FALSE(flavour.contains(QStringLiteral("\\krvlchap"))) << c;
    }
    EXPECT_GT(rowsWritten, 0u);
    const QString whole = ExportRtf({doc.get(), 0, static_cast<uint32_t>(doc->userLength)}, 0);
    EXPECT_TRUE(groupsBalance(whole));
    // Every chapter after the first opens with a section break, so chapters - 1 breaks.
    EXPECT_EQ(static_cast<uint64_t>(whole.count(QStringLiteral("\\sect\\sectd"))), chapters - 1);
    // The document is released while the engine it was read with is still set up.
    doc.reset();
    ResetEngineSetUp();
}
