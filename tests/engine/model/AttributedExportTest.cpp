/*
 * Tests for exporting a document range to a QTextDocument, built from documents composed in a
 * temporary folder. Each test builds text, property records and knot markers with DocComposer,
 * reads them into a document, and exports either the main story or an empty range. Character,
 * paragraph, list, table and link formatting are then checked in the Qt result. The engine is set
 * up before each test and reset after it. Lengths are stored at 12700 units per point: a left
 * margin of 72 * 12700 exports as 72.0.
 */
#include "ComposedDocs.h"

#include "export/AttributedExport.h"
#include "document/EngineSetUp.h"
#include "text/KnotTypes.h"
#include "text/Lists.h"
#include "properties/Properties.h"
#include "ScopedLog.h"
#include "properties/StyleText.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

class AttributedExport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpEngine()); }
    void TearDown() override { ResetEngineSetUp(); }

    KorvelDocPtr read(const DocComposer& composer) { return ReadComposed(composer, m_dir.path()); }
    // Exports the whole main story, from kMainStart to the document's user length, at a scale of
    // 1.0 with no page attributes. plain selects the plain variant.
    static std::unique_ptr<QTextDocument> exportMain(KorvelDoc* doc, bool plain = false) {
        return ExportAttributedText({doc, kMainStart, uint32_t(doc->userLength)}, plain, nullptr,
                                    1.0);
    }
    // The format of the character at a position of the exported text.
    static QTextCharFormat formatAt(QTextDocument* out, int position) {
        QTextCursor cursor(out);
        // A QTextCursor reports the format of the character before its position, so position + 1
        // reads the character at position.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    // The composed documents are written here, and the folder is removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(AttributedExport, AnEmptyRangeGivesAnEmptyDocumentAndStillThePageAttributes) {
    DocComposer composer;
    composer.text(QStringLiteral("text\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    doc->docProps.left = 72 * 12700;
    doc->docProps.deftab = 36 * 12700;
    doc->docProps.back = MakeKolor(0, 0, 255);
    ExportDocumentAttributes attributes;
    // An empty range still fills the page attributes: 36 * 12700 becomes a 36.0 tab interval, and
    // the document background becomes the colour.
    const auto out =
        ExportAttributedText({doc.get(), kMainStart, kMainStart}, false, &attributes, 1.0);
    EXPECT_TRUE(out->isEmpty());
    EXPECT_DOUBLE_EQ(attributes.leftMargin, 72.0);
    EXPECT_DOUBLE_EQ(attributes.defaultTabInterval, 36.0);
    EXPECT_EQ(attributes.background, QColor(0, 0, 255));
}

TEST_F(AttributedExport, CharacterRunsKeepTheirLook) {
    DocComposer composer;
    const char* records[] = {
        "<color>{0, 0, 0}</color>", "<color>{255, 0, 0}</color>", "<underline>Dotted</underline>",
        "<sub>-38100</sub>",        "<sub>38100</sub>",           "<strike>1</strike>",
        "<expand>25400</expand>",
    };
    // A paragraph record with a green background; characters without their own background take
    // this one.
    const int border =
        composer.record(QStringLiteral("<prop type=\"para\"><back>{0, 255, 0}</back></prop>"));
    composer.paraRun(border);
    for (const char* record : records) {
        composer.charRun(
            composer.record(QStringLiteral("<prop type=\"char\"><size>48</size>%1</prop>")
                                .arg(QLatin1String(record))));
        composer.text(QStringLiteral("x"));
    }
    // Record 1 is passed for the closing newline, which is not part of the exported plain text.
    composer.charRun(1).text(QStringLiteral("\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const auto out = exportMain(doc.get());
    ASSERT_EQ(out->toPlainText(), QStringLiteral("xxxxxxx"));

    const QTextCharFormat black = formatAt(out.get(), 0);
    // Black text gets no foreground brush of its own.
    EXPECT_FALSE(black.hasProperty(QTextFormat::ForegroundBrush));
    // No background of its own: the paragraph border's.
    EXPECT_EQ(black.background().color(), QColor(0, 255, 0));
    EXPECT_EQ(formatAt(out.get(), 1).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(out.get(), 2).underlineStyle(), QTextCharFormat::DotLine);
    const QTextCharFormat raised = formatAt(out.get(), 3);
    EXPECT_EQ(raised.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_DOUBLE_EQ(raised.baselineOffset(), 12700.0);
    const QTextCharFormat lowered = formatAt(out.get(), 4);
    EXPECT_EQ(lowered.verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_DOUBLE_EQ(lowered.baselineOffset(), -12700.0);
    EXPECT_TRUE(formatAt(out.get(), 5).fontStrikeOut());
    // An expand of 25400 exports as a letter spacing of 2.0 (25400 / 12700).
    EXPECT_DOUBLE_EQ(formatAt(out.get(), 6).fontLetterSpacing(), 2.0);
}

TEST_F(AttributedExport, PlainParagraphsLoseAlignmentAndIndentsButKeepMultipleAndTabs) {
    DocComposer composer;
    const int para = composer.record(
        QStringLiteral("<prop type=\"para\"><align>right</align><indentl>254000</indentl>"
                       "<multiple>19050</multiple><tab x=\"127000\" align=\"left\"/></prop>"));
    composer.paraRun(para).text(QStringLiteral("text\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // Both variants are checked: plain drops the right alignment and the 254000 indent (20
    // points), but keeps a multiple of 19050 (1.5, exported as 150 percent proportional height)
    // and the tab at 127000 (10 points).
    for (const bool plain : {false, true}) {
        const auto out = exportMain(doc.get(), plain);
        const QTextBlockFormat format = out->firstBlock().blockFormat();
        EXPECT_EQ(format.alignment() & Qt::AlignHorizontal_Mask,
                  plain ? Qt::AlignLeft : Qt::AlignRight)
            << plain;
        EXPECT_DOUBLE_EQ(format.leftMargin(), plain ? 0.0 : 20.0) << plain;
        EXPECT_EQ(format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight)) << plain;
        EXPECT_DOUBLE_EQ(format.lineHeight(), 150.0) << plain;
        ASSERT_EQ(format.tabPositions().size(), 1) << plain;
        EXPECT_DOUBLE_EQ(format.tabPositions()[0].position, 10.0) << plain;
    }
}

TEST_F(AttributedExport, ListParagraphsJoinTheirLevelsList) {
    DocComposer composer;
    // Prefix and suffix are given to the record in base64, built here from the byte pairs.
    const QString paren = QString::fromLatin1(QByteArray("(\0", 2).toBase64());
    const QString close = QString::fromLatin1(QByteArray(")\0", 2).toBase64());
    const int list = composer.record(
        QStringLiteral("<prop type=\"list\"><mark type=\"#\" nof=\"ru\" prefix=\"%1\" "
                       "suffix=\"%2\"/></prop>")
            .arg(paren, close));
    composer.marker(kListKnot, kFirstKink, kMarker0, QStringLiteral("<prop>%1</prop>").arg(list));
    const uint32_t first = composer.cp();
    composer.text(QStringLiteral("one\n"));
    const uint32_t second = composer.cp();
    composer.text(QStringLiteral("two\n"));
    const uint32_t third = composer.cp();
    composer.text(QStringLiteral("three\n"))
        .marker(kListKnot, kLastKink, kMarker1)
        .text(QStringLiteral("after\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const uint32_t levels[] = {1, 3, 1};
    const uint32_t starts[] = {first, second, third};
    // Forces the paragraphs to list levels 1, 3 and 1; each call must report exactly one paragraph
    // changed.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ForceRangeToStyleId({doc.get(), starts[i], starts[i] + 1},
                                      kFirstListStyleId + levels[i] - 1),
                  1u);
    const auto out = exportMain(doc.get());
    ASSERT_EQ(out->toPlainText(), QStringLiteral("one\ntwo\nthree\nafter"));
    QTextBlock block = out->firstBlock();
    QTextList* top = block.textList();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->format().style(), QTextListFormat::ListUpperRoman);
    EXPECT_EQ(top->format().numberPrefix(), QStringLiteral("("));
    EXPECT_EQ(top->format().numberSuffix(), QStringLiteral(")"));
    block = block.next();
    ASSERT_TRUE(block.textList());
    // A paragraph at another level gets its own QTextList.
    EXPECT_NE(block.textList(), top);
    // Undefined deeper levels copy the level above.
    EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListUpperRoman);
    // The indent of the level-3 list equals its level.
    EXPECT_EQ(block.textList()->format().indent(), 3);
    block = block.next();
    EXPECT_EQ(block.textList(), top);
    // The third paragraph, back at level 1, joins the first paragraph's list, so that list holds 2
    // items, and the paragraph after the list's last marker is in no list.
    EXPECT_EQ(top->count(), 2);
    EXPECT_FALSE(block.next().textList());
}

TEST_F(AttributedExport, TablesBecomeTextTablesWithTheirColumnsAndPadding) {
    DocComposer composer;
    const int record = composer.record(QStringLiteral(
        "<prop type=\"table\"><cols>2</cols><c1>1270000</c1><c2>2540000</c2>"
        "<cleft>63500</cleft><cright>127000</cright><insideonly>1</insideonly></prop>"));
    composer.text(QStringLiteral("before\n"))
        .marker(kTableKnot, kFirstKink, kMarker0, QStringLiteral("<prop>%1</prop>").arg(record))
        .marker(kRowKnot, kFirstKink, kMarker0)
        .text(QStringLiteral("a"))
        .marker(kRowKnot, kMiddleKink, kMarker1, QStringLiteral("<color>{255, 0, 0}</color>"))
        .text(QStringLiteral("b1\nb2"))
        .marker(kRowKnot, kLastKink, kMarker1)
        .marker(kTableKnot, kLastKink, kMarker1)
        .text(QStringLiteral("after\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const auto out = exportMain(doc.get());
    QTextCursor cursor(out.get());
    // The first block is "before"; the next block is the first cell of the table.
    cursor.movePosition(QTextCursor::NextBlock);
    QTextTable* table = cursor.currentTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100.0);
    // Column widths of 1270000 and 2540000 become 100 and 200 points.
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200.0);
    const QTextTableCell a = table->cellAt(0, 0);
    const QTextTableCell b = table->cellAt(0, 1);
    QTextCursor inA = a.firstCursorPosition();
    inA.setPosition(a.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    EXPECT_EQ(inA.selectedText(), QStringLiteral("a"));
    QTextCursor inB = b.firstCursorPosition();
    inB.setPosition(b.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // A newline inside a cell stays in the cell as a paragraph separator in the selected text.
    EXPECT_EQ(inB.selectedText(), QStringLiteral("b1") + QChar(QChar::ParagraphSeparator) + "b2");
    // Interior spacing only: left padding in the first column, right in the last.
    EXPECT_DOUBLE_EQ(a.format().toTableCellFormat().leftPadding(), 5.0);
    EXPECT_DOUBLE_EQ(a.format().toTableCellFormat().rightPadding(), 0.0);
    EXPECT_DOUBLE_EQ(b.format().toTableCellFormat().leftPadding(), 0.0);
    EXPECT_DOUBLE_EQ(b.format().toTableCellFormat().rightPadding(), 10.0);
    // The colour given on the middle row marker becomes the second cell's background.
    EXPECT_EQ(b.format().background().color(), QColor(255, 0, 0));
    EXPECT_TRUE(out->toPlainText().endsWith(QStringLiteral("after")));
}

TEST_F(AttributedExport, ALinkKeepsItsShownTextAndPointsAtItsTarget) {
    DocComposer composer;
    composer.text(QStringLiteral("see "))
        .link(QStringLiteral("https://example.org/a"), QStringLiteral("here"))
        .text(QStringLiteral(" or "))
        .link(QStringLiteral("not a url"), QStringLiteral("there"))
        .text(QStringLiteral("\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    ScopedLog log;
    const auto out = exportMain(doc.get());
    EXPECT_EQ(out->toPlainText(), QStringLiteral("see here or there"));
    // Position 4 is the first character of the first link's shown text.
    const QTextCharFormat link = formatAt(out.get(), 4);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.org/a"));
    EXPECT_FALSE(formatAt(out.get(), 3).isAnchor());
    EXPECT_FALSE(formatAt(out.get(), 12).isAnchor());
    // A target that is not a URL keeps its shown text without an anchor and logs the failure.
    EXPECT_TRUE(log.text().contains("Can't export link: not a url"));
}

} // namespace
