// Spelling over hunspell: whether a word is spelled right, the suggestions
// for one that is not, and the misspelled words of a text. The dictionary is
// the user's language when one is installed, else American English, with the
// words the user taught it from the personal dictionary in $XDG_DATA_HOME.
// Words of a script the dictionary does not hold (Japanese with an English
// dictionary) are not checked, and words reach the dictionary in its own
// encoding, their apostrophes written as its words write them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Hunspell;

class SpellChecker {
public:
    // A word of a text that the dictionary does not know.
    struct Misspelling {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // The checker of the process, made on first use.
    static SpellChecker& sharedInstance();
    // A checker of its own, reading the dictionaries as they are now; the
    // program uses the shared one.
    SpellChecker();
    // A checker of the dictionary in these two files.
    SpellChecker(const QString& affixFile, const QString& wordFile);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Whether a dictionary was found; without one every word counts as right.
    bool isAvailable() const { return m_hunspell != nullptr; }
    // The dictionary's name, such as "en_US"; empty without one.
    const QString& language() const { return m_language; }

    // True as well for a word the dictionary cannot judge: one with a
    // letter of a script it does not hold, or that its encoding cannot write.
    // Words are compared composed (NFC), however their marks were typed, and
    // a straight or a curly apostrophe in them is read as the dictionary's.
    bool isCorrect(const QString& word) const;
    // The dictionary's proposals for the word, best first, with the
    // apostrophe the word was typed with.
    QStringList suggestions(const QString& word) const;
    // The proposal an automatic correction takes: the first suggestion, when
    // the word is misspelled and differs from it only in its letters' case,
    // order or a letter or two; none otherwise.
    std::optional<QString> correction(const QString& word) const;
    // The misspelled words of the text, in order. Words lie between Unicode's
    // word boundaries and hold a letter or digit: their marks stay with them,
    // an inner apostrophe joins, Thai is cut at its words, and white space is
    // never part of one. Words with digits are not checked.
    QList<Misspelling> misspellings(const QString& text) const;
    // The word around `position` (a caret index) as a range; empty when none.
    static Misspelling wordAt(const QString& text, qsizetype position);

    // Words the user chose to accept for the rest of the run.
    void ignoreWord(const QString& word);
    // Teaches the dictionary a word for good: it goes into the personal
    // dictionary file, which every later start reads.
    void learnWord(const QString& word);
    // The personal dictionary: one word a line, UTF-8.
    static QString personalDictionaryPath();
    // Forgets the ignored words, and reads the personal dictionary again
    // from where it is now.
    void resetState();

private:
    void load(const QString& affixFile, const QString& wordFile);
    void readPersonalDictionary();
    void teach(const QString& word);
    // None when the dictionary's encoding cannot write the text.
    std::optional<std::string> encode(const QString& text) const;
    QString decode(const std::string& text) const;
    bool coversScriptsOf(const QString& word) const;
    // The word with its apostrophes as the dictionary writes them.
    QString dictionaryForm(const QString& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    // The dictionary's encoding ("UTF-8", "ISO-8859-2", "KOI8-R").
    QByteArray m_encoding;
    // The scripts (QChar::Script) of the dictionary's letters.
    QList<int> m_scripts;
    // The apostrophe the dictionary's words are written with, when words
    // must reach it so; none when it takes either or converts them itself.
    std::optional<QChar> m_apostrophe;
    QStringList m_ignored;
    QStringList m_learned;
};
