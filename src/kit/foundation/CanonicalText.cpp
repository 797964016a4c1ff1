#include "CanonicalText.h"

#include <QStringView>

#include <algorithm>

namespace {

// Below U+0300 no character combines with the one before it or changes
// when composed, so such a text is its own composed form.
constexpr char16_t kFirstCombining = 0x0300;

bool composedAlready(QStringView text) {
    // Latin-1 text, the most common, is told at once by Qt's vectorised test.
    return QtPrivate::isLatin1(text) || std::all_of(text.begin(), text.end(), [](QChar c) {
               return c.unicode() < kFirstCombining;
           });
}

// Whether composing may join the code point to the one before it: the
// marks, and Hangul's vowel and final jamo that make a syllable.
bool joinsThePreviousPoint(char32_t point) {
    return QChar::isMark(point) || (point >= 0x1161 && point <= 0x11C2);
}

bool pairAt(QStringView text, qsizetype at) {
    return at + 1 < text.size() && QChar::isHighSurrogate(text[at].unicode()) &&
           QChar::isLowSurrogate(text[at + 1].unicode());
}

char32_t codePointAt(QStringView text, qsizetype at) {
    return pairAt(text, at) ? QChar::surrogateToUcs4(text[at], text[at + 1])
                            : char32_t(text[at].unicode());
}

} // namespace

CanonicalText::CanonicalText(QStringView stored) : m_stored(stored) {
    // Most text is composed already: Latin-1 text is told at once by Qt's
    // vectorised test, any other by Qt's quick check of the composed form
    // (on the text where it lies, without a copy).
    if (QtPrivate::isLatin1(stored))
        return;
    const QString lying = QString::fromRawData(stored.data(), stored.size());
    if (lying.normalized(QString::NormalizationForm_C) == lying)
        return;
    m_composed = true;
    // Composed piece by piece, so that every piece's place in both texts is known.
    const qsizetype size = stored.size();
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = at;
        do
            end += pairAt(stored, end) ? 2 : 1;
        while (end < size && joinsThePreviousPoint(codePointAt(stored, end)));
        m_canonicalStarts.append(m_text.size());
        m_storedStarts.append(at);
        const QStringView piece = stored.mid(at, end - at);
        if (composedAlready(piece))
            m_text += piece;
        else
            m_text += piece.toString().normalized(QString::NormalizationForm_C);
        at = end;
    }
    m_canonicalStarts.append(m_text.size());
    m_storedStarts.append(size);
}

bool CanonicalText::joinsThePrevious(QStringView text, qsizetype at) {
    return at < text.size() && joinsThePreviousPoint(codePointAt(text, at));
}

qsizetype CanonicalText::canonicalIndex(qsizetype stored) const {
    if (!m_composed)
        return stored;
    const auto piece = std::lower_bound(m_storedStarts.begin(), m_storedStarts.end(), stored);
    if (piece == m_storedStarts.end())
        return text().size();
    return m_canonicalStarts[piece - m_storedStarts.begin()];
}

std::pair<qsizetype, qsizetype> CanonicalText::storedRange(qsizetype from, qsizetype length) const {
    if (!m_composed)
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
