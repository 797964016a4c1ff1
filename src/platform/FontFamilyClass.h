// The broad class of an installed font family (serif, sans serif, fixed
// pitch), as document formats that name a family with its class need it.
#pragma once

#include <QString>

enum class FontFamilyClass { Unknown, Serif, SansSerif, FixedPitch };

// Fixed pitch when the font database says so; otherwise the generic family
// that fontconfig's configuration gives the family ("serif" or
// "sans-serif"); Unknown for a family that is not installed or has neither.
FontFamilyClass ClassOfFontFamily(const QString& family);
