/*
 * Checks the Typesetter's measuring, line breaking, justification, kerning, outlining and drawing
 * against expected numbers and against QTextLayout references. Small helpers build DejaVu Sans
 * formats, measure a string on one line, render a line into an image and count inked columns. The
 * last test reads the guide's paragraphs, breaks each one line by line at several widths, and
 * requires every break, metric, caret offset and drawn image to equal what an independent
 * QTextLayout of the same units gives. The layouts built here measure in units sixteen times a
 * point, so widths are multiplied by 16 going in and offsets divided by 16 coming out.
 */
#include "Typesetter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// A DejaVu Sans format of the given size that covers length units; bold is off unless asked.
TypesetFormat dejaVu(double points, int length, bool bold = false) {
    TypesetFormat format;
    format.font = QFont(QStringLiteral("DejaVu Sans"));
    format.font.setBold(bold);
    format.points = points;
    format.length = length;
    return format;
}

// The format is copied and its length widened to the whole text, so one format covers every unit
// and the single line spans all of it; the result is that line's full width, trailing white space
// included.
double widthOf(const QString& text, const TypesetFormat& format) {
    TypesetFormat f = format;
    f.length = int(text.size());
    return Typesetter(text, {f}).createLine(0, int(text.size()))->typographicBounds();
}

// The line is drawn at (5, 40) on a 400 by 60 white image, which leaves room above and below for
// ascent and descent at the sizes used here.
QImage render(const TypesetLine& line) {
    QImage image(400, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    line.draw(painter, QPointF(5, 40));
    return image;
}

// A column counts once, at its first non-white pixel, so the result is the horizontal extent of
// ink and ignores how much ink a column holds.
int inkColumns(const QImage& image) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// The paragraphs of the user guide's chapters, each cut at 512 units as the
// engine cuts the text of one line.
QStringList guideParagraphs() {
    QStringList paragraphs;
    const QDir folder(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide"));
    for (const QString& name : folder.entryList({QStringLiteral("*.md")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // An unreadable file is skipped rather than failing the test; the size check in the test
        // catches a guide that reads short.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString paragraph;
        // Blank or white-space-only lines end a paragraph, and the other lines are joined with
        // single spaces, so a paragraph wrapped over three source lines becomes one string.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                paragraph += paragraph.isEmpty() ? line : QLatin1Char(' ') + line;
                continue;
            }
            if (!paragraph.isEmpty())
                paragraphs.append(paragraph.left(512));
            paragraph.clear();
        }
        // The last paragraph of a file has no blank line after it and is kept here.
        if (!paragraph.isEmpty())
            paragraphs.append(paragraph.left(512));
    }
    return paragraphs;
}

// A layout of units [start, start + length) of the text with a character
// format for every look.
std::unique_ptr<QTextLayout> formattedLayout(const QString& text,
                                             const QList<TypesetFormat>& formats, int start,
                                             int length, QTextOption::WrapMode wrap) {
    auto layout = std::make_unique<QTextLayout>(text.mid(start, length));
    QList<QTextLayout::FormatRange> ranges;
    for (const TypesetFormat& f : formats) {
        // Each format is clipped to the window; one wholly outside gives from >= to and is
        // dropped. For a format at 30 of length 37 and a window at 50 of length 20, from is 50 and
        // to is 67, giving the range (0, 17).
        const int from = std::max(f.start, start);
        const int to = std::min(f.start + f.length, start + length);
        if (from < to) {
            QTextCharFormat chars;
            chars.setFont(Typesetter::layoutFont(f), QTextCharFormat::FontPropertiesAll);
            // An unset colour draws black, so rendered references match lines whose format leaves
            // colour unset.
            chars.setForeground(f.color.isValid() ? f.color : QColor(Qt::black));
            ranges.append({from - start, to - from, chars});
        }
    }
    layout->setFormats(ranges);
    QTextOption option;
    option.setWrapMode(wrap);
    // Design metrics keep the reference unhinted, like the fractional widths the first test
    // expects.
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    return layout;
}

// Where Qt breaks the first line of the whole rest of the text from start.
int wholeRestBreak(const QString& text, const QList<TypesetFormat>& formats, int start,
                   double width) {
    auto layout = formattedLayout(text, formats, start, int(text.size()) - start,
                                  QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // Width is in points, the layout in sixteenths, so 120 points becomes a line width of 1920.
    line.setLineWidth(width * 16);
    // The first line's length is the number of units Qt fits, which is the break the Typesetter
    // must suggest.
    const int fitted = line.textLength();
    layout->endLayout();
    return fitted;
}

// The caret offsets of the line of units [start, start + length), in points.
std::vector<double> formattedOffsets(const QString& text, const QList<TypesetFormat>& formats,
                                     int start, int length) {
    auto layout = formattedLayout(text, formats, start, length, QTextOption::NoWrap);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // With NoWrap and a practically unlimited width every unit lands on this one line.
    line.setLineWidth(1e7);
    layout->endLayout();
    std::vector<double> offsets;
    // There are length + 1 offsets, one per caret position including the one after the last unit.
    for (int i = 0; i <= length; ++i)
        offsets.push_back(line.cursorToX(i) / 16);
    return offsets;
}

// Every comparison is exact, not near, so two paths to the same line must agree to the last bit.
// The length is asserted first because the caret loop relies on both lines having the same number
// of positions; a failed ASSERT here returns from this helper only.
void expectSameLine(const TypesetLine& made, const TypesetLine& fresh, const QString& where) {
    double ascent[2] = {};
    double descent[2] = {};
    double leading[2] = {};
    ASSERT_EQ(made.stringLength(), fresh.stringLength()) << qPrintable(where);
    EXPECT_EQ(made.typographicBounds(&ascent[0], &descent[0], &leading[0]),
              fresh.typographicBounds(&ascent[1], &descent[1], &leading[1]))
        << qPrintable(where);
    EXPECT_EQ(ascent[0], ascent[1]) << qPrintable(where);
    EXPECT_EQ(descent[0], descent[1]) << qPrintable(where);
    EXPECT_EQ(leading[0], leading[1]) << qPrintable(where);
    EXPECT_EQ(made.trailingWhitespaceWidth(), fresh.trailingWhitespaceWidth()) << qPrintable(where);
    for (int i = 0; i <= made.stringLength(); ++i) {
        ASSERT_EQ(made.offsetForStringIndex(i), fresh.offsetForStringIndex(i))
            << qPrintable(where) << " at " << i;
        // Hit-testing 0.3 past each caret checks both lines round a position inside a unit the
        // same way.
        const double x = made.offsetForStringIndex(i) + 0.3;
        ASSERT_EQ(made.stringIndexForPosition(x), fresh.stringIndexForPosition(x))
            << qPrintable(where) << " at " << i;
    }
}

} // namespace

TEST(TypesetterTest, QuarterPointSizesMeasureExactly) {
    const QString text = QStringLiteral("The quick brown fox jumps");
    // 12, 12.25 and 12.5 points must give three different widths, so sizes are not rounded to
    // whole points.
    const double at48 = widthOf(text, dejaVu(12.0, 0));
    const double at49 = widthOf(text, dejaVu(12.25, 0));
    const double at50 = widthOf(text, dejaVu(12.5, 0));
    EXPECT_GT(at49, at48);
    EXPECT_GT(at50, at49);
    // Unhinted advances scale with the size.
    EXPECT_NEAR(at49 / at48, 12.25 / 12.0, 0.002);
    // Doubling the size doubles the width to within 0.05 points.
    EXPECT_NEAR(widthOf(text, dejaVu(24.0, 0)), 2 * at48, 0.05);
}

TEST(TypesetterTest, WidthsIncludeTrailingWhiteSpaceAndReportIt) {
    const TypesetFormat format = dejaVu(12, 0);
    const double word = widthOf(QStringLiteral("Hello"), format);
    // Two trailing spaces, seven units in all, with one format covering them.
    Typesetter typesetter(QStringLiteral("Hello  "), {dejaVu(12, 7)});
    std::unique_ptr<TypesetLine> line = typesetter.createLine(0, 7);
    double ascent = 0;
    double descent = 0;
    const double width = line->typographicBounds(&ascent, &descent);
    // The full width includes the spaces, and the reported trailing width is exactly the part
    // beyond the word.
    EXPECT_NEAR(line->trailingWhitespaceWidth(), width - word, 0.001);
    EXPECT_GT(line->trailingWhitespaceWidth(), 5);
    EXPECT_GT(ascent, 9);
    EXPECT_GT(descent, 2);
    // The caret after the word, at index 5, sits at the word's own width.
    EXPECT_NEAR(line->offsetForStringIndex(5), word, 0.001);
}

TEST(TypesetterTest, BreaksAfterSpacesOrInsideAWordTooWide) {
    const QString text = QStringLiteral("Hello wonderful world");
    Typesetter typesetter(text, {dejaVu(12, int(text.size()))});
    const double hello = widthOf(QStringLiteral("Hello "), dejaVu(12, 0));
    // Two points more than "Hello " fits the word and its space but not the next word, so the
    // break falls at 6, after the space.
    EXPECT_EQ(typesetter.suggestLineBreak(0, hello + 2), 6);
    EXPECT_EQ(typesetter.suggestLineBreak(0, 1000), text.size());
    // A width a third of the word's fits no whole word, so the break falls inside it, past at
    // least one unit.
    const int inside = typesetter.suggestLineBreak(0, hello / 3);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, 5);
    const double wonderful = widthOf(QStringLiteral("wonderful "), dejaVu(12, 0));
    // From 6, "wonderful " is ten units, so the break is 10 units on.
    EXPECT_EQ(typesetter.suggestLineBreak(6, wonderful + 1), 10);
    Typesetter wide(QStringLiteral("W"), {dejaVu(100, 1)});
    // A 100-point W does not fit 10 points, and the break is 0 rather than a forced single unit.
    EXPECT_EQ(wide.suggestLineBreak(0, 10), 0);
    EXPECT_EQ(wide.suggestLineBreak(0, 200), 1);
}

TEST(TypesetterTest, KernAndOutlineChangeTheRun) {
    const QString text = QStringLiteral("kerned");
    TypesetFormat kerned = dejaVu(12, 0);
    kerned.kern = 2;
    // Kern adds its amount after every unit: six units at 2 points make the run 12 points wider.
    EXPECT_NEAR(widthOf(text, kerned) - widthOf(text, dejaVu(12, 0)), 2.0 * text.size(), 0.01);

    TypesetFormat plain = dejaVu(30, 1);
    TypesetFormat outlined = plain;
    outlined.outline = true;
    const QImage filled = render(*Typesetter(QStringLiteral("O"), {plain}).createLine(0, 1));
    const QImage stroked = render(*Typesetter(QStringLiteral("O"), {outlined}).createLine(0, 1));
    // The outline leaves the inside of the strokes unpainted.
    int dark = 0;
    int strokedDark = 0;
    for (int y = 0; y < filled.height(); ++y) {
        for (int x = 0; x < filled.width(); ++x) {
            // A pixel is dark below grey 60; the filled O has many, the outlined one fewer than
            // half as many.
            dark += qGray(filled.pixel(x, y)) < 60;
            strokedDark += qGray(stroked.pixel(x, y)) < 60;
        }
    }
    EXPECT_GT(dark, 0);
    EXPECT_LT(strokedDark, dark / 2);
}

TEST(TypesetterTest, JustificationMovesWordsAndCarets) {
    // Fourteen units whose two inner spaces, at 3 and 7, are where justification puts extra room.
    const QString text = QStringLiteral("one two three ");
    Typesetter typesetter(text, {dejaVu(12, int(text.size()))});
    std::unique_ptr<TypesetLine> line = typesetter.createLine(0, int(text.size()));
    // Natural width leaves out the trailing space, which takes no part in justification.
    const double natural = line->typographicBounds() - line->trailingWhitespaceWidth();
    const double threeBefore = line->offsetForStringIndex(8);
    const QImage before = render(*line);
    // Twenty extra points shared by the two inner spaces give 10 each, so "two" at 4 moves 10 and
    // "three" at 8 moves 20.
    line->justify(natural + 20);
    EXPECT_NEAR(line->typographicBounds() - line->trailingWhitespaceWidth(), natural + 20, 0.001);
    EXPECT_NEAR(line->offsetForStringIndex(8), threeBefore + 20, 0.001);
    EXPECT_NEAR(line->offsetForStringIndex(4),
                typesetter.createLine(0, 14)->offsetForStringIndex(4) + 10, 0.001);
    // Every caret from 0 to 13 must hit-test back to itself after the words move.
    for (int i = 0; i <= 13; ++i)
        EXPECT_EQ(line->stringIndexForPosition(line->offsetForStringIndex(i) + 0.1), i) << i;
    const QImage after = render(*line);
    EXPECT_NE(before, after);
    // The words move but keep their glyphs, so the inked extent stays within 3 columns.
    EXPECT_NEAR(inkColumns(after), inkColumns(before), 3);
    // Justifying after an earlier justify starts from the natural layout, so a width below natural
    // puts "three" back where it began.
    line->justify(natural - 5); // no room: nothing moves
    EXPECT_NEAR(line->offsetForStringIndex(8), threeBefore, 0.001);
}

TEST(TypesetterTest, UnderlineMetricsScaleWithTheSize) {
    double at12 = 0;
    double at24 = 0;
    // The pointer receives a second metric; both it and the returned thickness must double from 12
    // to 24 points.
    const double thin =
        Typesetter::underlineThickness(QFont(QStringLiteral("DejaVu Sans")), 12, &at12);
    const double thick =
        Typesetter::underlineThickness(QFont(QStringLiteral("DejaVu Sans")), 24, &at24);
    EXPECT_GT(thin, 0);
    EXPECT_NEAR(thick, 2 * thin, 0.1);
    EXPECT_GT(at12, 0);
    EXPECT_NEAR(at24, 2 * at12, 0.1);
}

// Breaks are looked for in a part of the rest of a long paragraph, the line
// that holds all the rest is taken from the layout its break was found in,
// and a run of one look is laid out without formats; all must be what
// laying out the whole rest, and a line of its own with a format for every
// look, give.
TEST(TypesetterTest, GuideBreaksAndLinesMatchWholeLayouts) {
    QStringList paragraphs = guideParagraphs();
    // Over 200 paragraphs guarantee the line counts checked at the end.
    ASSERT_GT(paragraphs.size(), 200);
    // Right-to-left text is placed by the line's width; white space past the
    // width still belongs to the line.
    paragraphs << QString::fromUtf8("שלום עולם, זהו יומן. ").repeated(12)
               << QString::fromUtf8("Mixed שלום and עולם text ").repeated(10)
               << QStringLiteral("Spaces") + QString(60, QLatin1Char(' '));
    struct Case {
        const char* name;
        bool mixed;
        double width;
    };
    const Case cases[] = {
        {"plain, 120 points", false, 120}, {"plain, 300 points", false, 300},
        {"plain, 500 points", false, 500}, {"plain, 777.5 points", false, 777.5},
        {"mixed, 150 points", true, 150},  {"mixed, 500 points", true, 500},
    };
    QImage image(900, 60, QImage::Format_ARGB32);
    // One image is reused for every drawing, so each result is copied before the next drawing
    // overwrites it.
    const auto render = [&image](const TypesetLine& line) {
        image.fill(Qt::white);
        QPainter painter(&image);
        line.draw(painter, QPointF(5, 40));
        painter.end();
        return image.copy();
    };
    int lines = 0;
    int longRests = 0;
    for (const Case& c : cases) {
        for (const QString& text : paragraphs) {
            QList<TypesetFormat> formats;
            if (!c.mixed) {
                // One red format over the whole paragraph.
                formats.append(dejaVu(12.25, int(text.size())));
                formats.back().color = QColor(170, 30, 20);
            } else {
                // Runs of 37 units: regular, bold, and larger kerned italic.
                for (int at = 0, k = 0; at < text.size(); at += 37, ++k) {
                    TypesetFormat f = dejaVu(k % 3 == 2 ? 14.5 : 12, 0, k % 3 == 1);
                    f.font.setItalic(k % 3 == 2);
                    f.kern = k % 3 == 2 ? 0.5 : 0;
                    f.start = at;
                    f.length = std::min(37, int(text.size()) - at);
                    formats.append(f);
                }
            }
            for (int start = 0; start < text.size();) {
                const QString where = QStringLiteral("%1, units %2 of \"%3\"")
                                          .arg(QLatin1String(c.name))
                                          .arg(start)
                                          .arg(text.left(40));
                // A new Typesetter for each line, so made comes from the one that just searched
                // for the break while fresh comes from one that never did.
                Typesetter typesetter(text, formats);
                const int n = typesetter.suggestLineBreak(start, c.width);
                ASSERT_EQ(n, wholeRestBreak(text, formats, start, c.width)) << qPrintable(where);
                // A break of 0 would stop the walk from advancing, so it fails here.
                ASSERT_GT(n, 0) << qPrintable(where);
                // Rests longer than 2 * width / 12 + 24 units, 44 at 120 points, are counted so
                // the last check proves many breaks came from long rests.
                longRests += text.size() - start > 2 * c.width / 12 + 24;
                const std::unique_ptr<TypesetLine> made = typesetter.createLine(start, n);
                const std::unique_ptr<TypesetLine> fresh =
                    Typesetter(text, formats).createLine(start, n);
                expectSameLine(*made, *fresh, where);
                // Caret offsets must also equal those of a reference layout with a format for
                // every look.
                const std::vector<double> offsets = formattedOffsets(text, formats, start, n);
                for (int i = 0; i <= n; ++i)
                    ASSERT_EQ(made->offsetForStringIndex(i), offsets[size_t(i)])
                        << qPrintable(where) << " at " << i;
                // Drawing is costly, so only each paragraph's last line and lines whose length is
                // a multiple of 7 are drawn.
                if (start + n == text.size() || n % 7 == 0) {
                    const QImage drawn = render(*made);
                    ASSERT_EQ(drawn, render(*fresh)) << qPrintable(where);
                    auto reference = formattedLayout(text, formats, start, n, QTextOption::NoWrap);
                    reference->beginLayout();
                    QTextLine line = reference->createLine();
                    line.setLineWidth(1e7);
                    reference->endLayout();
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    painter.translate(5, 40);
                    painter.scale(1.0 / 16, 1.0 / 16);
                    // The reference is scaled to points and drawn with its top placed an ascent
                    // above (5, 40), which puts its baseline where the line is drawn.
                    reference->draw(&painter, QPointF(0, -line.ascent()));
                    painter.end();
                    ASSERT_EQ(drawn, image) << qPrintable(where);
                }
                ++lines;
                start += n;
            }
        }
    }
    // The totals show the walk covered many lines and many long rests.
    EXPECT_GT(lines, 5000);
    EXPECT_GT(longRests, 1000);
}
