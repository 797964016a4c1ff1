// The reading half of the accessibility text interface over a whole plain
// text: a range of it, and the character, word, line or sentence before, at
// or after an offset. A field of one line answers every unit larger than a
// word with the whole text; a page of text (`WholeLines`) answers lines,
// paragraphs and sentences too.
#pragma once

#include <QAccessible>
#include <QString>

#include <utility>

enum class MKTextUnits { UpToWords, WholeLines };

// The span of the unit holding `offset` (clamped into the text).
std::pair<int, int> AccessibleUnitAt(const QString& text, int offset,
                                     QAccessible::TextBoundaryType unit, MKTextUnits units);

// The units [startOffset, endOffset), clamped into the text.
QString AccessibleTextRange(const QString& text, int startOffset, int endOffset);
// The unit before, at or after the one holding `offset`, with its span; an
// empty text and a span of -1 when there is none before or after.
QString AccessibleUnitBefore(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                             MKTextUnits units, int* startOffset, int* endOffset);
QString AccessibleUnitAtOffset(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                               MKTextUnits units, int* startOffset, int* endOffset);
QString AccessibleUnitAfter(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                            MKTextUnits units, int* startOffset, int* endOffset);
