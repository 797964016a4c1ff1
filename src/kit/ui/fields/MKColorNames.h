// A colour in words, for a screen reader to say: the nearest of a short list
// of everyday colour names, with its hexadecimal code.
#pragma once

#include <QColor>
#include <QString>

// "pale yellow (#FFF5C0)"; "no colour" for an invalid or fully clear colour;
// a partly clear colour adds its opacity in percent.
QString SpokenColorName(const QColor& color);
