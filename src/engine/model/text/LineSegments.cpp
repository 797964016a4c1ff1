#include "text/LineSegments.h"

#include "properties/FontNames.h"
#include "Fonts.h"
#include "Kolor.h"
#include "MKCharacters.h"
#include "MKKernel.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr Kolor kOpaqueBlack = 0x64000000;
constexpr Kolor kLinkKolor = 0x64D92B27;
// The least contrast of text against its page that reads well (WCAG AA).
constexpr double kReadableContrast = 4.5;

struct DarkModeColors {
    QColor text;
    QColor link;
};

std::optional<DarkModeColors>& darkModeColors() {
    static std::optional<DarkModeColors> s_colors;
    return s_colors;
}

const DarkModeColors& cachedDarkModeColors() {
    if (!darkModeColors()) {
        const QColor text = QGuiApplication::palette().color(QPalette::Text);
        darkModeColors() = DarkModeColors{ColorFromKolor(KolorFromColorCore(text)),
                                          ColorFromKolor(KolorFromColorCore(LinkColor()))};
    }
    return *darkModeColors();
}

// The WCAG relative luminance of a colour.
double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text colours the dark appearance redraws, by their colour and the page's.
QHash<std::pair<Kolor, QRgb>, QColor>& darkColors() {
    static QHash<std::pair<Kolor, QRgb>, QColor> s_colors;
    return s_colors;
}

// A colour chosen for a light page, as the dark page shows it: its own when
// it reads well on the page, else its hue with the lightness turned over,
// made lighter still until it reads well.
QColor colorForDarkPage(Kolor kolor) {
    const QColor page = QGuiApplication::palette().color(QPalette::Base);
    const std::pair key{kolor, page.rgba()};
    const auto found = darkColors().constFind(key);
    if (found != darkColors().constEnd())
        return *found;
    QColor color = ColorFromKolor(kolor);
    if (contrast(color, page) < kReadableContrast) {
        float hue = 0;
        float saturation = 0;
        float lightness = 0;
        float alpha = 0;
        color.getHslF(&hue, &saturation, &lightness, &alpha);
        for (lightness = std::max(1.0f - lightness, lightness);
             lightness < 1.0f && contrast(color, page) < kReadableContrast;
             lightness = std::min(1.0f, lightness + 0.05f))
            color.setHslF(hue, saturation, lightness, alpha);
        if (contrast(color, page) < kReadableContrast)
            color = QGuiApplication::palette().color(QPalette::Text);
    }
    darkColors().insert(key, color);
    return color;
}

QColor textColor(const CharBody& chr) {
    if (chr.color == kOpaqueBlack)
        return chr.formatScratch ? cachedDarkModeColors().text : QColor();
    if (chr.color == kLinkKolor && chr.formatScratch)
        return cachedDarkModeColors().link;
    if (chr.formatScratch && IsKolorColor(chr.color))
        return colorForDarkPage(chr.color);
    return ColorFromKolor(chr.color);
}

// The font a name of g_fontNames stands for when it is installed: a family
// name, or a face name "family style".
std::optional<QFont> lookUpFont(const QString& name) {
    const QStringList& names = AvailableFontNames();
    const auto found =
        std::lower_bound(names.begin(), names.end(), name, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    if (found == names.end() || QString::compare(*found, name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (QFontDatabase::hasFamily(name))
        return QFont(name);
    if (const std::optional<FontFace> face = SplitFaceName(name)) {
        QFont font(face->family);
        font.setStyleName(face->style);
        return font;
    }
    return std::nullopt;
}

// Fonts of names already looked up; asking the font database costs more
// than the rest of typesetting a short run.
QHash<QString, std::optional<QFont>>& fontCache() {
    static QHash<QString, std::optional<QFont>> s_fonts;
    return s_fonts;
}

std::optional<QFont> installedFont(const QString& name) {
    auto found = fontCache().constFind(name);
    if (found == fontCache().constEnd())
        found = fontCache().insert(name, lookUpFont(name));
    return *found;
}

// What the font database answers about installed families, kept as the
// fonts of names are: bold runs ask it on every line.
struct FamilyFacts {
    QHash<QString, bool> hasBoldFace;
    QHash<QString, QString> boldStyle[2];            // by italic
    QHash<QString, std::pair<bool, int>> faceTraits; // "family\nstyle": italic, weight
};

FamilyFacts& familyFacts() {
    static FamilyFacts s_facts;
    return s_facts;
}

bool familyHasBoldFace(const QString& family) {
    auto found = familyFacts().hasBoldFace.constFind(family);
    if (found == familyFacts().hasBoldFace.constEnd()) {
        const QStringList styles = QFontDatabase::styles(family);
        found = familyFacts().hasBoldFace.insert(
            family, std::any_of(styles.begin(), styles.end(), [&family](const QString& style) {
                return QFontDatabase::weight(family, style) >= QFont::Bold;
            }));
    }
    return *found;
}

QString boldMemberStyleOf(const QString& family, bool italic) {
    QHash<QString, QString>& styles = familyFacts().boldStyle[italic ? 1 : 0];
    auto found = styles.constFind(family);
    if (found == styles.constEnd())
        found = styles.insert(family, BoldMemberStyle(QFontDatabase::styles(family), italic));
    return *found;
}

std::pair<bool, int> faceTraits(const QString& family, const QString& style) {
    const QString key = family + QLatin1Char('\n') + style;
    auto found = familyFacts().faceTraits.constFind(key);
    if (found == familyFacts().faceTraits.constEnd()) {
        const QFont face = QFontDatabase::font(family, style, 12);
        found = familyFacts().faceTraits.insert(
            key, {face.style() != QFont::StyleNormal, int(face.weight())});
    }
    return *found;
}

int32_t pieceLimitIndex(const std::vector<LineSegmentPiece>& pieces, size_t piece,
                        uint32_t length) {
    return piece + 1 < pieces.size() ? int32_t(pieces[piece + 1].index) : int32_t(length);
}

bool isWordUnit(char16_t unit) {
    const int type = TypeOfChar(unit);
    return type >= kCharUpper && type <= kCharDigit;
}

// Lays out units [from, text's end) in rows of the segment's row width,
// broken between words where a row has room for one.
void addPieceRows(LineSegment* segment, const QString& text, const QList<TypesetFormat>& formats,
                  int from) {
    const Typesetter rest(text, formats);
    for (int start = from; start < text.size();) {
        int count = rest.suggestLineBreak(start, segment->rowWidth);
        if (count <= 0)
            count = text.at(start).isHighSurrogate() && start + 1 < text.size() ? 2 : 1;
        segment->rows.push_back(rest.createLine(start, count));
        start += count;
    }
}

} // namespace

QString BoldMemberStyle(const QStringList& styles, bool italic) {
    static const char* const boldKeys[] = {"semibold", "bold", "black", "demi"};
    static const char* const italicKeys[] = {"italic", "oblique", "slanted", "inclined", "semiita"};
    QString italicCandidate;
    for (const QString& style : styles) {
        const QString lower = style.toLower();
        const char* matched = nullptr;
        for (const char* key : boldKeys) {
            if (lower.contains(QLatin1String(key))) {
                matched = key;
                break;
            }
        }
        if (!matched || matched == boldKeys[0])
            continue;
        const bool slanted =
            std::any_of(std::begin(italicKeys), std::end(italicKeys),
                        [&lower](const char* key) { return lower.contains(QLatin1String(key)); });
        if (!slanted)
            return italic && !italicCandidate.isEmpty() ? italicCandidate : style;
        if (italicCandidate.isEmpty())
            italicCandidate = style;
    }
    return italic ? italicCandidate : QString();
}

QFont FontForProperties(const PropertyRecord& record) {
    const CharBody& chr = record.body.chr;
    const double points = chr.size * 0.25;
    std::optional<QFont> named;
    if (chr.font < g_fontNames.size())
        named = installedFont(g_fontNames.at(chr.font));
    QFont font = named ? *named : DefaultUserFontOfSize(points);
    SetFontPointSize(font, points);
    if (!chr.bold && !chr.italic)
        return font;
    const QString family = font.family();
    // Traits are asked of the family; a face's own style would override
    // them, so the face's own traits are asked for too.
    if (!font.styleName().isEmpty()) {
        const auto [italic, weight] = faceTraits(family, font.styleName());
        font.setItalic(italic);
        font.setWeight(QFont::Weight(weight));
        font.setStyleName(QString());
    }
    if (chr.italic)
        font.setItalic(true);
    if (chr.bold) {
        font.setBold(true);
        if (!familyHasBoldFace(family)) {
            const QString style = boldMemberStyleOf(family, chr.italic);
            if (!style.isEmpty())
                font.setStyleName(style);
        }
    }
    return font;
}

TypesetFormat CharPropertyFormat(const PropertyRecord& record) {
    const CharBody& chr = record.body.chr;
    TypesetFormat format;
    format.font = FontForProperties(record);
    format.points = chr.size * 0.25;
    format.kern = chr.expand != 0 ? double(chr.expand) / 12700.0 : 0;
    format.color = textColor(chr);
    format.outline = chr.outline != 0;
    return format;
}

float FontUnderlineMetrics(const PropertyRecord& record, float* position) {
    QFont font = FontForProperties(record);
    if (!font.styleName().isEmpty() &&
        QFontDatabase::weight(font.family(), font.styleName()) >= QFont::DemiBold)
        font.setStyleName(QString());
    font.setBold(false);
    double where = 0;
    const double thickness =
        Typesetter::underlineThickness(font, record.body.chr.size * 0.25, &where);
    if (position)
        *position = float(where);
    return float(thickness);
}

std::unique_ptr<LineSegment> NewLineSegment(int32_t firstCp, uint32_t sequence) {
    auto segment = std::make_unique<LineSegment>();
    segment->string.emplace();
    segment->pieces.emplace();
    segment->firstCp = firstCp;
    segment->sequence = sequence;
    return segment;
}

void AddRunToLineSegment(LineSegment* segment, const char16_t* text, uint32_t count,
                         int32_t firstCp, int32_t limitCp, const PropertyRecord& chr) {
    if (!segment || count == 0 || !text || !segment->string || !segment->pieces)
        return;
    SegmentString& string = *segment->string;
    segment->pieces->push_back({uint32_t(string.text.size()), firstCp, limitCp});
    TypesetFormat format = CharPropertyFormat(chr);
    format.start = int(string.text.size());
    format.length = int(count);
    string.text.append(QStringView(text, count));
    string.formats.append(format);
    if (segment->firstCp < 0 && firstCp >= 1)
        segment->firstCp = firstCp;
}

bool EndLineSegment(LineSegment* segment, int32_t lineStartCp, uint8_t* outFlag, float width) {
    if (outFlag)
        *outFlag = 0;
    if (!segment || !segment->string || segment->string->text.isEmpty())
        return false;
    SegmentString string = std::move(*segment->string);
    segment->string.reset();
    const std::vector<LineSegmentPiece> noPieces;
    const std::vector<LineSegmentPiece>& pieces = segment->pieces ? *segment->pieces : noPieces;
    const auto length = uint32_t(string.text.size());
    const bool atLineStart = segment->firstCp == lineStartCp;
    segment->rows.clear();
    segment->lineStart = 0;
    int rowsEnd = -1; // the end of a one-cp piece that goes on in rows

    // Kept for the line: when the whole segment fits, the layout its break
    // was found in is the line.
    std::optional<Typesetter> setter(std::in_place, string.text, string.formats);
    int n = setter->suggestLineBreak(0, width);
    if (n == 0) {
        if (segment->sequence != 0) {
            segment->fittedLength = 0;
            return false;
        }
        if (pieces.empty())
            return false;
        if (pieces[0].limitCp - pieces[0].firstCp > 1)
            n = 1;
        else
            n = pieceLimitIndex(pieces, 0, length);
    }
    if (n < int(length)) {
        size_t piece = 0;
        for (size_t i = 0; i < pieces.size() && pieces[i].index <= uint32_t(n); ++i)
            piece = i;
        if (!pieces.empty()) {
            const LineSegmentPiece& p = pieces[piece];
            const int32_t end = pieceLimitIndex(pieces, piece, length);
            if (p.limitCp - p.firstCp <= 1 && end - int32_t(p.index) >= 2 && n > int(p.index)) {
                const bool startsLine = (segment->sequence == 0 || atLineStart) && p.index == 0;
                // The piece moves whole to the next line; one that starts its
                // line and is still too long breaks between its words like
                // any text (a word wider than the line where it must) into
                // rows, of which the last stays on the line.
                if (segment->rowWidth > 0 && p.firstCp >= 0 && n < end && startsLine)
                    rowsEnd = end;
                else if (startsLine)
                    n = end;
                else
                    n = int(p.index);
            }
        }
    }
    if (rowsEnd < 0 && n < int(length) && n >= 3 && !atLineStart) {
        const char16_t after = string.text.at(n).unicode();
        const char16_t before = string.text.at(n - 1).unicode();
        if (after == 0x2013 || after == 0x2014 || (isWordUnit(before) && isWordUnit(after))) {
            for (int i = n - 1; i >= 1; --i) {
                if (TypeOfChar(string.text.at(i - 1).unicode()) == kCharSpace) {
                    n = i;
                    break;
                }
            }
        }
    }
    n = std::min(n, int(length));
    // A one-cp piece that cannot split leaves nothing on this line.
    if (n == 0) {
        segment->fittedLength = 0;
        return false;
    }

    QString& text = string.text;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        if (text.at(i) == QChar(0x2011)) {
            text[i] = QLatin1Char('-');
            changed = true;
        }
    }
    if (n > 0 && text.at(n - 1) == QChar(0x00AD)) {
        text[n - 1] = QLatin1Char('-');
        changed = true;
    }
    if (changed)
        setter.emplace(text, string.formats);
    segment->line = setter->createLine(0, n);
    if (rowsEnd > n) {
        // The piece's last row stands on the line, with as much of the text
        // after the piece as the line has room for; the rows before it
        // stand above.
        addPieceRows(segment, text.left(rowsEnd), string.formats, n);
        const int lastStart = rowsEnd - segment->rows.back()->stringLength();
        segment->rows.pop_back();
        segment->rows.insert(segment->rows.begin(), std::move(segment->line));
        const int count =
            std::max(setter->suggestLineBreak(lastStart, width), rowsEnd - lastStart);
        segment->line = setter->createLine(lastStart, count);
        segment->lineStart = uint32_t(lastStart);
    }

    double ascent = 0;
    double descent = 0;
    double leading = 0;
    segment->width = float(segment->line->typographicBounds(&ascent, &descent, &leading));
    segment->ascent = float(ascent);
    segment->descent = float(descent + 0.5 + (segment->noLeading ? 0 : leading));
    segment->trailingWhitespace = float(segment->line->trailingWhitespaceWidth());
    const int range = segment->line->stringLength();
    if (rowsEnd > n)
        segment->fittedLength = segment->lineStart + uint32_t(range);
    else
        segment->fittedLength = range != 0 ? uint32_t(range) : length;
    // What the typesetter gives when nothing fits is its first cluster or
    // word all the same; after other text on the line it waits for the next
    // line instead of running past the edge (white space at its end may
    // hang there). The first item of its line keeps it even where hidden
    // text (a heading's bookmark) lies between the line's start and it:
    // the next line would start with the same text.
    const bool overruns = segment->fittedLength == 1
                              ? segment->width > width
                              : segment->width - segment->trailingWhitespace > width + 0.5f;
    if (overruns && segment->firstCp > lineStartCp && segment->sequence != 0 &&
        segment->rows.empty())
        segment->fittedLength = 0;
    return segment->fittedLength == length;
}

void FreeLineSegment(LineSegment* segment) {
    if (!segment)
        return;
    segment->string.reset();
    segment->line.reset();
    segment->rows.clear();
    segment->pieces.reset();
}

float LineSegmentRowsWidth(const LineSegment& segment) {
    float widest = 0;
    for (const std::unique_ptr<TypesetLine>& row : segment.rows)
        widest = std::max(widest, float(row->typographicBounds() - row->trailingWhitespaceWidth()));
    return widest;
}

float PositionOfLineSegmentIndex(const LineSegment& segment, uint32_t index) {
    return PositionOfLineSegmentIndex(segment.line.get(),
                                      index > segment.lineStart ? index - segment.lineStart : 0);
}

float PositionOfLineSegmentIndex(const TypesetLine* line, uint32_t index) {
    if (!line || index == 0)
        return 0;
    if (index >= uint32_t(line->stringLength()))
        return float(line->typographicBounds());
    return float(line->offsetForStringIndex(int(index)));
}

std::unique_ptr<TypesetLine> CreateLineForSingleCharacter(char16_t character,
                                                          const PropertyRecord& chr) {
    TypesetFormat format = CharPropertyFormat(chr);
    format.length = 1;
    return Typesetter(QString(QChar(character)), {format}).createLine(0, 1);
}

void ResetLineSegments() {
    darkModeColors().reset();
    darkColors().clear();
    fontCache().clear();
    familyFacts() = FamilyFacts{};
}
