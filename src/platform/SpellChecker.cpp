#include "SpellChecker.h"

#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <vector>

namespace {

const char* const kDictionaryFolders[] = {"/usr/share/hunspell", "/usr/share/myspell/dicts",
                                          "/usr/share/myspell"};

// The stretches of `text` between its word boundaries that hold a letter or
// a digit, in order, cut at white space. The boundaries are Unicode's (marks
// stay in their word, letters beyond the Basic Multilingual Plane are read
// whole, an inner apostrophe joins), and Thai, written without blanks, is
// cut at its words; there the blank after a word falls inside its stretch,
// and a no-break space between two words too, but a blank is never part of
// a word.
QList<SpellChecker::Misspelling> wordsOf(const QString& text) {
    QList<SpellChecker::Misspelling> words;
    const auto addWord = [&text, &words](qsizetype from, qsizetype to) {
        const QList<uint> characters = QStringView(text).mid(from, to - from).toUcs4();
        if (std::any_of(characters.begin(), characters.end(),
                        [](char32_t c) { return QChar::isLetterOrNumber(c); }))
            words.append({from, to - from});
    };
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    for (qsizetype end = boundaries.toNextBoundary(); end > 0; end = boundaries.toNextBoundary()) {
        qsizetype from = start;
        for (qsizetype at = start; at < end; ++at) {
            if (text[at].isSpace()) {
                addWord(from, at);
                from = at + 1;
            }
        }
        addWord(from, end);
        start = end;
    }
    return words;
}

// The form a word is compared in: composed (NFC), as dictionaries are
// written, so that "Gru\u0308n" is the "Grün" of the word list.
QString composed(const QString& word) {
    return word.normalized(QString::NormalizationForm_C);
}

// Edits (insert, delete, change, swap of neighbours) between two short
// words, counted up to `limit` + 1.
int editDistance(const QString& a, const QString& b, int limit) {
    if (std::abs(a.size() - b.size()) > limit)
        return limit + 1;
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

bool isUtf8(const QByteArray& encoding) {
    return encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// The name Qt knows a hunspell encoding by ("ISO8859-2" is "ISO-8859-2",
// "microsoft-cp1251" is "windows-1251").
QByteArray codecName(QByteArray encoding) {
    if (encoding.startsWith("ISO8859"))
        encoding.insert(3, '-');
    if (encoding.startsWith("microsoft-cp"))
        encoding.replace(0, 12, "windows-");
    return encoding;
}

// How many words of the word list tell which scripts it holds.
constexpr int kSampledWords = 2000;

// The scripts of the letters of the affix file's TRY line (the letters of
// the language, most frequent first) and of the word list's first words.
QList<int> scriptsOfDictionary(const QString& affixFile, const QString& wordFile,
                               const QByteArray& encoding) {
    QSet<int> scripts;
    QStringDecoder decode(encoding.constData());
    if (!decode.isValid())
        decode = QStringDecoder(QStringDecoder::Latin1);
    const auto addLetters = [&scripts](const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            if (QChar::isLetter(c))
                scripts.insert(QChar::script(c));
        }
    };
    QFile affix(affixFile);
    if (affix.open(QIODevice::ReadOnly)) {
        while (!affix.atEnd()) {
            const QByteArray line = affix.readLine();
            if (line.startsWith("TRY "))
                addLetters(decode(line.mid(4)));
        }
    }
    QFile words(wordFile);
    if (words.open(QIODevice::ReadOnly)) {
        words.readLine(); // the count of words
        for (int n = 0; n < kSampledWords && !words.atEnd(); ++n) {
            // A word, then its affix flags after a slash and its
            // morphology after a blank, both of which may be absent.
            const QString line = decode(words.readLine());
            const auto end = std::find_if(line.begin(), line.end(),
                                          [](QChar c) { return c == u'/' || c.isSpace(); });
            addLetters(line.first(end - line.begin()));
        }
    }
    return scripts.values();
}

constexpr char16_t kStraightApostrophe = u'\'';
constexpr char16_t kCurlyApostrophe = u'\u2019';

// The apostrophe the dictionary writes its words with, when words must be
// given to it so: the one of the two its letters (the TRY and WORDCHARS
// lines) hold, unless it holds both or an input conversion (ICONV) of its
// own turns one into the other. The Turkish dictionary writes "Ankara'ya"
// and converts nothing; the English one converts the curly form itself.
std::optional<QChar> apostropheOfDictionary(const QString& affixFile, const QByteArray& encoding) {
    QFile affix(affixFile);
    if (!affix.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decode(encoding.constData());
    if (!decode.isValid())
        decode = QStringDecoder(QStringDecoder::Latin1);
    bool straight = false;
    bool curly = false;
    while (!affix.atEnd()) {
        const QByteArray line = affix.readLine();
        const bool letters = line.startsWith("TRY ") || line.startsWith("WORDCHARS ");
        if (!letters && !line.startsWith("ICONV "))
            continue;
        const QString text = decode(line.mid(line.indexOf(' ') + 1));
        const bool holdsStraight = text.contains(kStraightApostrophe);
        const bool holdsCurly = text.contains(kCurlyApostrophe);
        if (!letters && (holdsStraight || holdsCurly))
            return std::nullopt;
        straight = straight || holdsStraight;
        curly = curly || holdsCurly;
    }
    if (straight == curly)
        return std::nullopt;
    return QChar(straight ? kStraightApostrophe : kCurlyApostrophe);
}

// `word` with each apostrophe of either form written as `apostrophe`.
QString withApostrophe(QString word, QChar apostrophe) {
    for (QChar& c : word) {
        if (c == kStraightApostrophe || c == kCurlyApostrophe)
            c = apostrophe;
    }
    return word;
}

} // namespace

SpellChecker& SpellChecker::sharedInstance() {
    static SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker() {
    readPersonalDictionary();
    const QStringList languages{QLocale::system().name(), QStringLiteral("en_US")};
    for (const QString& language : languages) {
        for (const char* folder : kDictionaryFolders) {
            const QString base = QDir(QString::fromLatin1(folder)).filePath(language);
            const QString aff = base + QStringLiteral(".aff");
            const QString dic = base + QStringLiteral(".dic");
            if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
                continue;
            load(aff, dic);
            m_language = language;
            for (const QString& word : std::as_const(m_learned)) {
                if (const std::optional<std::string> encoded = encode(dictionaryForm(word)))
                    m_hunspell->add(*encoded);
            }
            return;
        }
    }
}

SpellChecker::SpellChecker(const QString& affixFile, const QString& wordFile) {
    load(affixFile, wordFile);
    m_language = QFileInfo(affixFile).completeBaseName();
}

void SpellChecker::load(const QString& affixFile, const QString& wordFile) {
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixFile).constData(),
                                            QFile::encodeName(wordFile).constData());
    m_encoding = codecName(QByteArray::fromStdString(m_hunspell->get_dict_encoding()));
    m_scripts = scriptsOfDictionary(affixFile, wordFile, m_encoding);
    m_apostrophe = apostropheOfDictionary(affixFile, m_encoding);
}

QString SpellChecker::dictionaryForm(const QString& word) const {
    return m_apostrophe ? withApostrophe(word, *m_apostrophe) : word;
}

SpellChecker::~SpellChecker() = default;

std::optional<std::string> SpellChecker::encode(const QString& text) const {
    if (isUtf8(m_encoding))
        return text.toStdString();
    QStringEncoder encoder(m_encoding.constData());
    if (!encoder.isValid())
        return std::nullopt;
    const QByteArray bytes = encoder(text);
    // A letter the encoding has no place for comes back as something else.
    if (encoder.hasError() || decode(bytes.toStdString()) != text)
        return std::nullopt;
    return bytes.toStdString();
}

QString SpellChecker::decode(const std::string& text) const {
    if (isUtf8(m_encoding))
        return QString::fromStdString(text);
    QStringDecoder decoder(m_encoding.constData());
    return decoder.isValid() ? decoder(QByteArrayView(text.data(), qsizetype(text.size())))
                             : QString::fromLatin1(text);
}

bool SpellChecker::coversScriptsOf(const QString& word) const {
    const QList<uint> characters = word.toUcs4();
    return std::all_of(characters.begin(), characters.end(), [this](char32_t c) {
        return !QChar::isLetter(c) || m_scripts.contains(QChar::script(c));
    });
}

bool SpellChecker::isCorrect(const QString& text) const {
    const QString word = composed(text);
    if (!m_hunspell || word.isEmpty() || m_ignored.contains(word) || m_learned.contains(word) ||
        !coversScriptsOf(word))
        return true;
    const std::optional<std::string> encoded = encode(dictionaryForm(word));
    return !encoded || m_hunspell->spell(*encoded);
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList found;
    const std::optional<std::string> encoded =
        m_hunspell && !word.isEmpty() ? encode(dictionaryForm(composed(word))) : std::nullopt;
    if (!encoded)
        return found;
    // A proposal comes with the apostrophe the word was typed with.
    const bool curly = m_apostrophe && word.contains(kCurlyApostrophe);
    const bool straight = m_apostrophe && word.contains(kStraightApostrophe);
    for (const std::string& suggestion : m_hunspell->suggest(*encoded)) {
        const QString proposal = decode(suggestion);
        found.append(curly != straight
                         ? withApostrophe(proposal, curly ? kCurlyApostrophe : kStraightApostrophe)
                         : proposal);
    }
    return found;
}

std::optional<QString> SpellChecker::correction(const QString& text) const {
    const QString word = composed(text);
    if (isCorrect(word))
        return std::nullopt;
    const QStringList proposals = suggestions(word);
    if (proposals.isEmpty())
        return std::nullopt;
    constexpr int kMostEdits = 2;
    if (editDistance(word.toLower(), proposals.front().toLower(), kMostEdits) > kMostEdits)
        return std::nullopt;
    return proposals.front();
}

SpellChecker::Misspelling SpellChecker::wordAt(const QString& text, qsizetype position) {
    const QList<Misspelling> words = wordsOf(text);
    const auto holds = [position](const Misspelling& word) {
        return word.start <= position && position < word.start + word.length;
    };
    const auto endsAt = [position](const Misspelling& word) {
        return word.start + word.length == position;
    };
    auto found = std::find_if(words.begin(), words.end(), holds);
    if (found == words.end())
        found = std::find_if(words.begin(), words.end(), endsAt);
    return found != words.end() ? *found : Misspelling{position, 0};
}

QList<SpellChecker::Misspelling> SpellChecker::misspellings(const QString& text) const {
    QList<Misspelling> found;
    if (!m_hunspell)
        return found;
    for (const Misspelling& word : wordsOf(text)) {
        const QString w = text.mid(word.start, word.length);
        const QList<uint> characters = w.toUcs4();
        const bool hasDigit = std::any_of(characters.begin(), characters.end(),
                                          [](char32_t c) { return QChar::isDigit(c); });
        if (!hasDigit && !isCorrect(w))
            found.append(word);
    }
    return found;
}

void SpellChecker::ignoreWord(const QString& text) {
    const QString word = composed(text);
    if (!word.isEmpty() && !m_ignored.contains(word))
        m_ignored.append(word);
}

QString SpellChecker::personalDictionaryPath() {
    return UserFolders::makerSupportFolder() + QStringLiteral("/Personal Dictionary.dic");
}

void SpellChecker::teach(const QString& text) {
    const QString word = composed(text);
    if (word.isEmpty() || m_learned.contains(word))
        return;
    m_learned.append(word);
    if (!m_hunspell)
        return;
    if (const std::optional<std::string> encoded = encode(dictionaryForm(word)))
        m_hunspell->add(*encoded);
}

void SpellChecker::readPersonalDictionary() {
    QFile file(personalDictionaryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        teach(line.trimmed());
}

void SpellChecker::learnWord(const QString& word) {
    const QString learned = composed(word.trimmed());
    if (learned.isEmpty() || learned.contains(u'\n') || m_learned.contains(learned))
        return;
    teach(learned);
    const QString path = personalDictionaryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write((learned + u'\n').toUtf8());
}

void SpellChecker::resetState() {
    m_ignored.clear();
    if (m_hunspell) {
        for (const QString& word : std::as_const(m_learned)) {
            if (const std::optional<std::string> encoded = encode(dictionaryForm(word)))
                m_hunspell->remove(*encoded);
        }
    }
    m_learned.clear();
    readPersonalDictionary();
}
