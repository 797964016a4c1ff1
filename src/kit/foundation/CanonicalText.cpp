#include "CanonicalText.h"

#include <algorithm>

namespace {

// Below U+0300 no character combines with the one before it or changes
// when composed, so such a text is its own composed form.
constexpr char16_t kFirstCombining = 0x0300;

bool composedAlready(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < kFirstCombining; });
}

// Whether composing may join the code point to the one before it: the
// marks, and Hangul's vowel and final jamo that make a syllable.
bool joinsThePrevious(char32_t point) {
    return QChar::isMark(point) || (point >= 0x1161 && point <= 0x11C2);
}

bool pairAt(const QString& text, qsizetype at) {
    return at + 1 < text.size() && QChar::isHighSurrogate(text[at].unicode()) &&
           QChar::isLowSurrogate(text[at + 1].unicode());
}

char32_t codePointAt(const QString& text, qsizetype at) {
    return pairAt(text, at) ? QChar::surrogateToUcs4(text[at], text[at + 1])
                            : char32_t(text[at].unicode());
}

} // namespace

CanonicalText::CanonicalText(const QString& stored) {
    // Most text is composed already (checked quickly by Qt for the rest):
    // it is its own composed form, index for index.
    if (composedAlready(stored) || stored.normalized(QString::NormalizationForm_C) == stored) {
        m_text = stored;
        return;
    }
    // Composed piece by piece, so that every piece's place in both texts is known.
    const qsizetype size = stored.size();
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = at;
        do
            end += pairAt(stored, end) ? 2 : 1;
        while (end < size && joinsThePrevious(codePointAt(stored, end)));
        m_canonicalStarts.append(m_text.size());
        m_storedStarts.append(at);
        const QStringView piece = QStringView(stored).mid(at, end - at);
        if (composedAlready(piece))
            m_text += piece;
        else
            m_text += piece.toString().normalized(QString::NormalizationForm_C);
        at = end;
    }
    m_canonicalStarts.append(m_text.size());
    m_storedStarts.append(size);
}

qsizetype CanonicalText::canonicalIndex(qsizetype stored) const {
    if (m_storedStarts.isEmpty())
        return stored;
    const auto piece = std::lower_bound(m_storedStarts.begin(), m_storedStarts.end(), stored);
    if (piece == m_storedStarts.end())
        return m_text.size();
    return m_canonicalStarts[piece - m_storedStarts.begin()];
}

std::pair<qsizetype, qsizetype> CanonicalText::storedRange(qsizetype from, qsizetype length) const {
    if (m_canonicalStarts.isEmpty())
        return {from, length};
    // The piece that holds `from`, and the end of the piece that holds the last unit.
    const auto first =
        std::upper_bound(m_canonicalStarts.begin(), m_canonicalStarts.end(), from) - 1;
    const auto last = std::lower_bound(m_canonicalStarts.begin(), m_canonicalStarts.end(),
                                       from + std::max<qsizetype>(length, 0));
    const qsizetype start = m_storedStarts[first - m_canonicalStarts.begin()];
    const qsizetype end = last == m_canonicalStarts.end()
                              ? m_storedStarts.last()
                              : m_storedStarts[last - m_canonicalStarts.begin()];
    return {start, std::max<qsizetype>(end - start, 0)};
}
