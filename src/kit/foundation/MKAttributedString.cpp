/*
 * Builds single-style attributed text from optional parts, falling back to the application font
 * and the palette's text colour. It also replaces occurrences of a substring inside that text,
 * folding case by the default locale's rules when case is ignored. stringByReplacing runs the same
 * replacement on a copy.
 */
#include "MKAttributedString.h"

#include "MKCaseFolding.h"

#include <QGuiApplication>
#include <QPalette>

std::optional<MKAttributedString>
attributedStringFromString(const std::optional<QString>& string, const std::optional<QFont>& font,
                           int alignment, const std::optional<QColor>& color,
                           LineBreakMode breakMode, double spaceAfter, double rightIndent) {
    if (!string)
        return std::nullopt;
    MKAttributedString result;
    result.string = *string;
    result.font = font.value_or(QGuiApplication::font());
    result.color = color.value_or(QGuiApplication::palette().color(QPalette::Text));
    result.paragraph.alignment = alignment == kAlignCenterCode  ? Qt::AlignHCenter
                                 : alignment == kAlignRightCode ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    result.paragraph.lineBreakMode = breakMode;
    result.paragraph.tighteningFactorForTruncation = 0.0;
    result.paragraph.paragraphSpacing = spaceAfter;
    // The indent is stored negative so that it is measured from the right edge.
    result.paragraph.tailIndent = -rightIndent;
    return result;
}

uint64_t replace(MKAttributedString& text, const QString& target, const QString& replacement,
                 bool ignoreCase) {
    if (target.isEmpty())
        return 0;
    const MKFoldedMatcher matcher(target, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    uint64_t count = 0;
    qsizetype from = 0;
    // The loop stops once the rest of the text is shorter than the target. from skips past each
    // inserted replacement, so a replacement holding the target is not searched again. For
    // example, "aaa" with a replaced by aa gives 3 replacements and "aaaaaa".
    while (text.string.size() - from >= target.size()) {
        const qsizetype found = matcher.indexIn(text.string, from);
        if (found < 0)
            break;
        text.string.replace(found, target.size(), replacement);
        from = found + replacement.size();
        ++count;
    }
    return count;
}

std::optional<MKAttributedString> stringByReplacing(const MKAttributedString& text,
                                                    const QString& target,
                                                    const QString& replacement, bool ignoreCase,
                                                    uint64_t* count) {
    MKAttributedString copy = text;
    const uint64_t replaced = replace(copy, target, replacement, ignoreCase);
    if (count)
        *count = replaced;
    // A non-empty target that never occurs also gives nothing.
    if (replaced == 0)
        return std::nullopt;
    return copy;
}
