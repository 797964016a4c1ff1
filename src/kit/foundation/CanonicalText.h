// A text in Unicode's composed form (NFC) for comparing, with the way back
// to the text it was made from. "Grüne" typed on a keyboard and the same
// word with the dots as a combining mark (as some PDFs and file names give
// it) are canonically equivalent: both read the same here, while the text
// as stored stays as it was typed.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

class CanonicalText {
public:
    // `stored` must outlive the object: a composed text is read where it lies.
    explicit CanonicalText(QStringView stored);

    // The composed text.
    QStringView text() const { return m_composed ? QStringView(m_text) : m_stored; }
    // The place in the composed text of the stored index `stored`; an index
    // inside a character and its marks gives the place after them.
    qsizetype canonicalIndex(qsizetype stored) const;
    // The stored range that holds the composed range [from, from + length):
    // whole characters with all their marks. Returns the stored start and
    // length.
    std::pair<qsizetype, qsizetype> storedRange(qsizetype from, qsizetype length) const;

    // Whether composing may join the character at `at` to the one before it
    // (a mark, or a Hangul vowel or final consonant).
    static bool joinsThePrevious(QStringView text, qsizetype at);

private:
    QStringView m_stored;
    // The composed text when it differs from the stored one.
    bool m_composed = false;
    QString m_text;
    // Empty when the stored text is composed already. Otherwise the start
    // of each piece (a character and the marks that follow it) in the
    // composed and in the stored text, each ended by the text's length.
    QList<qsizetype> m_canonicalStarts;
    QList<qsizetype> m_storedStarts;
};
