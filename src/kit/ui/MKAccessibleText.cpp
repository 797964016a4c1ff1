/*
 * Answers accessibility text queries by finding the span of a unit around an offset: characters
 * directly, words and sentences through Qt's boundary finder, and lines by newlines. The before
 * and after queries find the current unit first, then step just past its edge and ask again.
 */
#include "MKAccessibleText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

std::pair<int, int> boundariesAround(const QString& text, int offset,
                                     QTextBoundaryFinder::BoundaryType type) {
    const int length = int(text.size());
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    // At a boundary the offset opens the unit; inside one, the previous boundary does.
    const int start = finder.isAtBoundary() ? offset : int(finder.toPreviousBoundary());
    // Reset because toPreviousBoundary moved the finder.
    finder.setPosition(offset);
    const int end = int(finder.toNextBoundary());
    // A failed search gives -1, so start falls back to 0 and end to the text's length.
    return {std::max(start, 0), end < 0 ? length : end};
}

QString unitText(const QString& text, std::pair<int, int> unit, int* startOffset, int* endOffset) {
    *startOffset = unit.first;
    *endOffset = unit.second;
    return text.mid(unit.first, unit.second - unit.first);
}

} // namespace

std::pair<int, int> AccessibleUnitAt(const QString& text, int offset,
                                     QAccessible::TextBoundaryType unit, MKTextUnits units) {
    const int length = int(text.size());
    offset = std::clamp(offset, 0, length);
    switch (unit) {
    case QAccessible::CharBoundary:
        // At the text's end this is the empty span {length, length}.
        return {offset, std::min(offset + 1, length)};
    case QAccessible::WordBoundary:
        return boundariesAround(text, offset, QTextBoundaryFinder::Word);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        if (units == MKTextUnits::WholeLines) {
            // A line runs from just past the previous newline up to and including its own: for
            // "ab\ncd" at offset 4 that is {3, 5}.
            const int start = offset == 0 ? 0 : int(text.lastIndexOf(u'\n', offset - 1)) + 1;
            const int newline = int(text.indexOf(u'\n', offset));
            return {start, newline < 0 ? length : newline + 1};
        }
        break;
    case QAccessible::SentenceBoundary:
        if (units == MKTextUnits::WholeLines)
            return boundariesAround(text, offset, QTextBoundaryFinder::Sentence);
        break;
    default:
        break;
    }
    // Units a one-line field does not split, and any other boundary type, span the whole text.
    return {0, length};
}

QString AccessibleTextRange(const QString& text, int startOffset, int endOffset) {
    startOffset = std::clamp(startOffset, 0, int(text.size()));
    endOffset = std::clamp(endOffset, startOffset, int(text.size()));
    return text.mid(startOffset, endOffset - startOffset);
}

QString AccessibleUnitBefore(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                             MKTextUnits units, int* startOffset, int* endOffset) {
    const auto [start, end] = AccessibleUnitAt(text, offset, unit, units);
    // The first unit has nothing before it.
    if (start <= 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The character just before the current unit lies in the previous one.
    return unitText(text, AccessibleUnitAt(text, start - 1, unit, units), startOffset, endOffset);
}

QString AccessibleUnitAtOffset(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                               MKTextUnits units, int* startOffset, int* endOffset) {
    return unitText(text, AccessibleUnitAt(text, offset, unit, units), startOffset, endOffset);
}

QString AccessibleUnitAfter(const QString& text, int offset, QAccessible::TextBoundaryType unit,
                            MKTextUnits units, int* startOffset, int* endOffset) {
    const auto [start, end] = AccessibleUnitAt(text, offset, unit, units);
    // A unit reaching the text's end has nothing after it.
    if (end >= text.size()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The current unit's end is the first character of the next unit.
    return unitText(text, AccessibleUnitAt(text, end, unit, units), startOffset, endOffset);
}
