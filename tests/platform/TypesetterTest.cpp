#include "Typesetter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TypesetFormat dejaVu(double points, int length, bool bold = false) {
    TypesetFormat format;
    format.font = QFont(QStringLiteral("DejaVu Sans"));
    format.font.setBold(bold);
    format.points = points;
    format.length = length;
    return format;
}

double widthOf(const QString& text, const TypesetFormat& format) {
    TypesetFormat f = format;
    f.length = int(text.size());
    return Typesetter(text, {f}).createLine(0, int(text.size()))->typographicBounds();
}

QImage render(const TypesetLine& line) {
    QImage image(400, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    line.draw(painter, QPointF(5, 40));
    return image;
}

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

} // namespace

TEST(TypesetterTest, QuarterPointSizesMeasureExactly) {
    const QString text = QStringLiteral("The quick brown fox jumps");
    const double at48 = widthOf(text, dejaVu(12.0, 0));
    const double at49 = widthOf(text, dejaVu(12.25, 0));
    const double at50 = widthOf(text, dejaVu(12.5, 0));
    EXPECT_GT(at49, at48);
    EXPECT_GT(at50, at49);
    // Unhinted advances scale with the size.
    EXPECT_NEAR(at49 / at48, 12.25 / 12.0, 0.002);
    EXPECT_NEAR(widthOf(text, dejaVu(24.0, 0)), 2 * at48, 0.05);
}

TEST(TypesetterTest, WidthsIncludeTrailingWhiteSpaceAndReportIt) {
    const TypesetFormat format = dejaVu(12, 0);
    const double word = widthOf(QStringLiteral("Hello"), format);
    Typesetter typesetter(QStringLiteral("Hello  "), {dejaVu(12, 7)});
    std::unique_ptr<TypesetLine> line = typesetter.createLine(0, 7);
    double ascent = 0;
    double descent = 0;
    const double width = line->typographicBounds(&ascent, &descent);
    EXPECT_NEAR(line->trailingWhitespaceWidth(), width - word, 0.001);
    EXPECT_GT(line->trailingWhitespaceWidth(), 5);
    EXPECT_GT(ascent, 9);
    EXPECT_GT(descent, 2);
    EXPECT_NEAR(line->offsetForStringIndex(5), word, 0.001);
}

TEST(TypesetterTest, BreaksAfterSpacesOrInsideAWordTooWide) {
    const QString text = QStringLiteral("Hello wonderful world");
    Typesetter typesetter(text, {dejaVu(12, int(text.size()))});
    const double hello = widthOf(QStringLiteral("Hello "), dejaVu(12, 0));
    EXPECT_EQ(typesetter.suggestLineBreak(0, hello + 2), 6);
    EXPECT_EQ(typesetter.suggestLineBreak(0, 1000), text.size());
    const int inside = typesetter.suggestLineBreak(0, hello / 3);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, 5);
    const double wonderful = widthOf(QStringLiteral("wonderful "), dejaVu(12, 0));
    EXPECT_EQ(typesetter.suggestLineBreak(6, wonderful + 1), 10);
    Typesetter wide(QStringLiteral("W"), {dejaVu(100, 1)});
    EXPECT_EQ(wide.suggestLineBreak(0, 10), 0);
    EXPECT_EQ(wide.suggestLineBreak(0, 200), 1);
}

TEST(TypesetterTest, KernAndOutlineChangeTheRun) {
    const QString text = QStringLiteral("kerned");
    TypesetFormat kerned = dejaVu(12, 0);
    kerned.kern = 2;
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
            dark += qGray(filled.pixel(x, y)) < 60;
            strokedDark += qGray(stroked.pixel(x, y)) < 60;
        }
    }
    EXPECT_GT(dark, 0);
    EXPECT_LT(strokedDark, dark / 2);
}

TEST(TypesetterTest, JustificationMovesWordsAndCarets) {
    const QString text = QStringLiteral("one two three ");
    Typesetter typesetter(text, {dejaVu(12, int(text.size()))});
    std::unique_ptr<TypesetLine> line = typesetter.createLine(0, int(text.size()));
    const double natural = line->typographicBounds() - line->trailingWhitespaceWidth();
    const double threeBefore = line->offsetForStringIndex(8);
    const QImage before = render(*line);
    line->justify(natural + 20);
    EXPECT_NEAR(line->typographicBounds() - line->trailingWhitespaceWidth(), natural + 20, 0.001);
    EXPECT_NEAR(line->offsetForStringIndex(8), threeBefore + 20, 0.001);
    EXPECT_NEAR(line->offsetForStringIndex(4),
                typesetter.createLine(0, 14)->offsetForStringIndex(4) + 10, 0.001);
    for (int i = 0; i <= 13; ++i)
        EXPECT_EQ(line->stringIndexForPosition(line->offsetForStringIndex(i) + 0.1), i) << i;
    const QImage after = render(*line);
    EXPECT_NE(before, after);
    EXPECT_NEAR(inkColumns(after), inkColumns(before), 3);
    line->justify(natural - 5); // no room: nothing moves
    EXPECT_NEAR(line->offsetForStringIndex(8), threeBefore, 0.001);
}

TEST(TypesetterTest, UnderlineMetricsScaleWithTheSize) {
    double at12 = 0;
    double at24 = 0;
    const double thin =
        Typesetter::underlineThickness(QFont(QStringLiteral("DejaVu Sans")), 12, &at12);
    const double thick =
        Typesetter::underlineThickness(QFont(QStringLiteral("DejaVu Sans")), 24, &at24);
    EXPECT_GT(thin, 0);
    EXPECT_NEAR(thick, 2 * thin, 0.1);
    EXPECT_GT(at12, 0);
    EXPECT_NEAR(at24, 2 * at12, 0.1);
}
