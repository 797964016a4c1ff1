// The engine's font names: g_fontNames, the list that character records
// index; the sorted cache of every installed family and face name; the
// default font of character records; and the conversion of a point size
// into the quarter points that character records hold.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct KorvelDoc;
struct PropertyRecord;

// Character sizes a record may hold, in points.
inline constexpr double kMinCharPoints = 4;
inline constexpr double kMaxCharPoints = 2000;

// The names character records index by number; empty at start-up, grown
// by IndexOfFont. Main thread only.
extern QStringList g_fontNames;

// The installed families by name, each once: a family that several
// foundries make is one name here, without the foundry.
QStringList InstalledFontFamilies();
// Every installed family name and every face name ("family style"), sorted
// without regard to case; made on first use.
const QStringList& AvailableFontNames();
// The index of `name` in g_fontNames, appended when absent; an empty name
// means "Helvetica". 0 when the list cannot take another name.
uint32_t IndexOfFont(const QString& name);

struct FontFace {
    QString family;
    QString style;
};
// The family and style of a face name "family style" of an installed
// face; nullopt for a family name or any other name.
std::optional<FontFace> SplitFaceName(const QString& name);

// The name of g_fontNames that stands for `font` with its face: the family
// for the family's plain face, "family style" for another installed face
// (taken from the style name, or else from the weight and slant).
QString FontNameOf(const QFont& font);

enum class FontTrait { Bold, Italic };
// The font index of the same family's face without `trait`, when the font
// at `font` is a face with that trait and the family has such a face;
// otherwise `font` itself.
uint16_t FontIndexWithoutTrait(uint16_t font, FontTrait trait);

// Quarter points of a point size, truncated after clamping the size to
// 4-2000 points, so that no size wraps the record's 16-bit field.
uint16_t QuarterPointsForPointSize(double points);

// A document view that shows text in a font the reader chose (the help view)
// answers that font; the documents it shows take it as their default font.
class DefaultFontSource {
public:
    virtual ~DefaultFontSource() = default;
    virtual QFont defaultTextFont() const = 0;
};

// Fills the font index and size of a character record: the font of the
// document's first view when that view is a DefaultFontSource, else index 0
// and 48 quarter points (12 pt).
void SetDefaultFont(KorvelDoc* doc, PropertyRecord* chr);

// Empties g_fontNames and forgets the cache of installed names.
void ResetFontNames();
