// Text drawn with one set of attributes: a font, a colour and a paragraph
// style (alignment, line breaking or truncation, spacing after, right
// indent), as the library's labels and cells show it, with replacing of
// text inside it.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

// How a line that does not fit is broken or shortened.
enum class LineBreakMode {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// Alignment codes callers pass; any other code aligns left.
inline constexpr int kAlignCenterCode = 101;
inline constexpr int kAlignRightCode = 102;

struct ParagraphStyle {
    Qt::Alignment alignment = Qt::AlignLeft;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    double tighteningFactorForTruncation = 0.0;
    double paragraphSpacing = 0.0; // after the paragraph
    double tailIndent = 0.0;       // negative: measured from the right edge
    bool operator==(const ParagraphStyle&) const = default;
};

struct MKAttributedString {
    QString string;
    QFont font;
    QColor color;
    ParagraphStyle paragraph;
};

// The text with a font (the application font when absent), a colour (the
// palette's text colour when absent) and a paragraph style made from the
// other arguments; nothing for an absent text.
std::optional<MKAttributedString>
attributedStringFromString(const std::optional<QString>& string, const std::optional<QFont>& font,
                           int alignment, const std::optional<QColor>& color,
                           LineBreakMode breakMode = LineBreakMode::TruncateTail,
                           double spaceAfter = 0.0, double rightIndent = 0.0);

// Replaces every occurrence of `target` in place, searching on after each
// inserted replacement; the count of replacements, 0 for an empty target.
// Case is ignored by the rules of the default locale's language.
uint64_t replace(MKAttributedString& text, const QString& target, const QString& replacement,
                 bool ignoreCase);
// The same on a copy; nothing (count 0) when the target is empty or absent.
std::optional<MKAttributedString> stringByReplacing(const MKAttributedString& text,
                                                    const QString& target,
                                                    const QString& replacement, bool ignoreCase,
                                                    uint64_t* count = nullptr);
