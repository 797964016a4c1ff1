/*
 * Keeps g_fontNames, the list whose positions character records store as font indexes, and
 * converts between QFont objects, installed family and face names, and those indexes, using Qt's
 * font database. IndexOfFont is the single place that grows the list. FontNameOf, SplitFaceName
 * and FontIndexWithoutTrait all work with the "family style" naming, in which a plain face goes by
 * the family name alone. The sorted list of installed names is built lazily in a function-local
 * cache, and ResetFontNames clears both it and g_fontNames.
 */
#include "properties/FontNames.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/PropertyRecord.h"

#include <QFontDatabase>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

// A record's font index is a position in this list. Names are never removed except by
// ResetFontNames.
QStringList g_fontNames;

namespace {

// An empty optional means the installed names have not been collected yet. ResetFontNames empties
// it again, so the next AvailableFontNames call rescans.
std::optional<QStringList>& availableNames() {
    static std::optional<QStringList> s_names;
    return s_names;
}

bool lessWithoutCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Collects each family name and each "family style" name, then sorts them without regard to case.
// std::unique drops only exact-equal neighbours.
QStringList collectFontNames() {
    QStringList names;
    const QStringList families = InstalledFontFamilies();
    for (const QString& family : families) {
        names.append(family);
        const QStringList styles = QFontDatabase::styles(family);
        for (const QString& style : styles)
            names.append(family + QLatin1Char(' ') + style);
    }
    std::sort(names.begin(), names.end(), lessWithoutCase);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Only the leading run of empty names and names starting with '.' is erased. Sorting places
    // the empty string first, and '.' sorts before letters and digits.
    const auto firstKept = std::find_if(names.begin(), names.end(), [](const QString& name) {
        return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
    });
    names.erase(names.begin(), firstKept);
    return names;
}

// Italic and oblique faces both count as italic.
bool isSlanted(const QString& family, const QString& style) {
    // Any face whose 12-point font is not StyleNormal counts, so an oblique face is treated the
    // same as an italic one.
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
}

} // namespace

// The check bracket > 0 requires a family name before the suffix. removeDuplicates merges foundry
// variants; for example, "Sans [A]" and "Sans [B]" both become "Sans" once.
QStringList InstalledFontFamilies() {
    QStringList families = QFontDatabase::families();
    for (QString& family : families) {
        // "Family [Foundry]" when more than one foundry makes the family.
        const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
        if (bracket > 0 && family.endsWith(QLatin1Char(']')))
            family.truncate(bracket);
    }
    families.removeDuplicates();
    return families;
}

// When the style name is missing or unknown to the family, this picks the face with the same slant
// that scores lowest on 2×|weight difference| plus 1 for a face without a plain name. At equal
// weight a plain face scores 0 and another face scores 1, so the plain face wins the tie. With
// strict <, the first candidate wins on equal scores. If no face has a matching slant, the family
// name alone is returned.
QString FontNameOf(const QFont& font) {
    // "Family [Foundry]" names the family alone.
    QString family = font.family();
    const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
    if (bracket > 0 && family.endsWith(QLatin1Char(']')))
        family.truncate(bracket);
    const QStringList styles = QFontDatabase::styles(family);
    const auto plain = [](const QString& style) {
        static const QStringList plainNames{QStringLiteral("Regular"), QStringLiteral("Normal"),
                                            QStringLiteral("Book"), QStringLiteral("Roman"),
                                            QStringLiteral("Plain")};
        return plainNames.contains(style, Qt::CaseInsensitive);
    };
    QString style = font.styleName();
    if (style.isEmpty() || !styles.contains(style)) {
        // The face of the family nearest the font's weight with its slant.
        style.clear();
        const bool slanted = font.style() != QFont::StyleNormal;
        int best = INT_MAX;
        for (const QString& candidate : styles) {
            if (isSlanted(family, candidate) != slanted)
                continue;
            const int distance = std::abs(QFontDatabase::weight(family, candidate) - font.weight()) * 2 +
                                 (plain(candidate) ? 0 : 1);
            if (distance < best) {
                best = distance;
                style = candidate;
            }
        }
    }
    // A plain face goes by its bare family name, matching how names are stored in g_fontNames.
    if (style.isEmpty() || plain(style))
        return family;
    return family + QLatin1Char(' ') + style;
}

// Accepts `name` only when it is an installed family, then one space, then a non-empty style that
// the family actually has. For example, "Sans Bold" splits to {Sans, Bold} only if "Bold" is one
// of Sans's styles. The first family that matches, in database order, wins.
std::optional<FontFace> SplitFaceName(const QString& name) {
    const QStringList families = InstalledFontFamilies();
    for (const QString& family : families) {
        if (name.size() <= family.size() + 1 || !name.startsWith(family) ||
            name.at(family.size()) != QLatin1Char(' '))
            continue;
        const QString style = name.mid(family.size() + 1);
        if (QFontDatabase::styles(family).contains(style))
            return FontFace{family, style};
    }
    return std::nullopt;
}

const QStringList& AvailableFontNames() {
    if (!availableNames())
        availableNames() = collectFontNames();
    return *availableNames();
}

// The lookup is an exact, case-sensitive match. Appending is allowed only while the list holds at
// most 65535 names, so any appended index still fits the record's 16-bit field. When the list is
// full, an unknown name maps to 0, which is whichever name was added first.
uint32_t IndexOfFont(const QString& name) {
    const QString wanted = name.isEmpty() ? QStringLiteral("Helvetica") : name;
    qsizetype index = g_fontNames.indexOf(wanted);
    if (index < 0 && g_fontNames.size() <= UINT16_MAX) {
        g_fontNames.append(wanted);
        index = g_fontNames.indexOf(wanted);
    }
    return index < 0 ? 0 : static_cast<uint32_t>(index);
}

// Returns `font` unchanged when the index is out of range, when the name is a bare family name or
// not an installed face, or when the face lacks `trait`. Otherwise it looks for a face of the same
// family without that trait that keeps the other trait. For example, removing Bold from "Sans Bold
// Italic" looks for a non-bold italic face such as "Sans Italic". The name found may be appended
// to g_fontNames through IndexOfFont.
uint16_t FontIndexWithoutTrait(uint16_t font, FontTrait trait) {
    if (font >= g_fontNames.size())
        return font;
    const std::optional<FontFace> face = SplitFaceName(g_fontNames.at(font));
    if (!face)
        return font;
    const bool bold = QFontDatabase::bold(face->family, face->style);
    const bool italic = isSlanted(face->family, face->style);
    if (!(trait == FontTrait::Bold ? bold : italic))
        return font;
    const bool wantBold = trait == FontTrait::Bold ? false : bold;
    const bool wantItalic = trait == FontTrait::Italic ? false : italic;
    const QStringList styles = QFontDatabase::styles(face->family);
    for (const QString& style : styles) {
        if (style == face->style || QFontDatabase::bold(face->family, style) != wantBold ||
            isSlanted(face->family, style) != wantItalic)
            continue;
        // The plain face goes by its family's name.
        const QString name =
            wantBold || wantItalic ? face->family + QLatin1Char(' ') + style : face->family;
        return static_cast<uint16_t>(IndexOfFont(name));
    }
    return font;
}

// NaN is treated as the minimum size. Example: 12.3 pt gives 49.2, which truncates to 49 quarter
// points. 2000 pt gives 8000, which fits in uint16_t.
uint16_t QuarterPointsForPointSize(double points) {
    if (std::isnan(points))
        points = kMinCharPoints;
    return static_cast<uint16_t>(
        std::trunc(std::clamp(points, kMinCharPoints, kMaxCharPoints) * 4));
}

// A null document, a document with no panes, or a first view that is not a DefaultFontSource all
// leave font index 0 and 48 quarter points. Only the font and size fields of `chr` are written.
void SetDefaultFont(KorvelDoc* doc, PropertyRecord* chr) {
    const auto* source = doc && doc->paneCount > 0
                             ? dynamic_cast<const DefaultFontSource*>(doc->panes[0].view)
                             : nullptr;
    if (!source) {
        chr->body.chr.font = 0;
        chr->body.chr.size = 48;
        return;
    }
    const QFont font = source->defaultTextFont();
    // The program's own fonts carry their size in pixels, one pixel a point.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const QString style = font.styleName();
    chr->body.chr.font = static_cast<uint16_t>(
        IndexOfFont(style.isEmpty() ? font.family() : font.family() + QLatin1Char(' ') + style));
    chr->body.chr.size = QuarterPointsForPointSize(points);
}

// After this call, the next IndexOfFont starts again at index 0.
void ResetFontNames() {
    g_fontNames.clear();
    availableNames().reset();
}
