/*
 * Classifies an installed font family in two steps. It first asks Qt's font database whether the
 * family is installed and fixed pitch. It then asks fontconfig's substitution rules for a generic
 * serif or sans-serif name.
 */
#include "FontFamilyClass.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace {

// The first generic name among the families fontconfig's substitution rules
// add after the family itself; the rules name serif and sans-serif faces
// that way.
FontFamilyClass genericClassFromFontconfig(const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return FontFamilyClass::Unknown;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FontFamilyClass result = FontFamilyClass::Unknown;
    FcChar8* value = nullptr;
    // Index 0 is the family itself, and fontconfig appends substitutes after it. The first generic
    // name found wins; others, such as "monospace", are passed over.
    for (int i = 1; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const char* generic = reinterpret_cast<const char*>(value);
        if (std::strcmp(generic, "serif") == 0) {
            result = FontFamilyClass::Serif;
            break;
        }
        if (std::strcmp(generic, "sans-serif") == 0) {
            result = FontFamilyClass::SansSerif;
            break;
        }
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

FontFamilyClass ClassOfFontFamily(const QString& family) {
    // The lookup ignores case, and an empty or unknown name never reaches fontconfig.
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return FontFamilyClass::Unknown;
    // Fixed pitch is checked first, so a monospaced family is never reported as serif or sans
    // serif.
    if (QFontDatabase::isFixedPitch(family))
        return FontFamilyClass::FixedPitch;
    return genericClassFromFontconfig(family);
}
