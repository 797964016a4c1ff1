#include "SpellChecker.h"

#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <vector>

namespace {

const char* const kDictionaryFolders[] = {"/usr/share/hunspell", "/usr/share/myspell/dicts",
                                          "/usr/share/myspell"};

bool isWordChar(QChar c) {
    return c.isLetterOrNumber();
}

bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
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
            m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                    QFile::encodeName(dic).constData());
            m_language = language;
            m_utf8 = QString::fromStdString(m_hunspell->get_dict_encoding())
                         .compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0;
            for (const QString& word : std::as_const(m_learned))
                m_hunspell->add(encode(word));
            return;
        }
    }
}

SpellChecker::~SpellChecker() = default;

std::string SpellChecker::encode(const QString& text) const {
    return m_utf8 ? text.toStdString() : text.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string& text) const {
    return m_utf8 ? QString::fromStdString(text) : QString::fromLatin1(text);
}

bool SpellChecker::isCorrect(const QString& word) const {
    if (!m_hunspell || word.isEmpty() || m_ignored.contains(word) || m_learned.contains(word))
        return true;
    return m_hunspell->spell(encode(word));
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList found;
    if (!m_hunspell || word.isEmpty())
        return found;
    for (const std::string& suggestion : m_hunspell->suggest(encode(word)))
        found.append(decode(suggestion));
    return found;
}

std::optional<QString> SpellChecker::correction(const QString& word) const {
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
    const auto inWord = [&text](qsizetype i) {
        if (i < 0 || i >= text.size())
            return false;
        if (isWordChar(text[i]))
            return true;
        return isApostrophe(text[i]) && i > 0 && i + 1 < text.size() && isWordChar(text[i - 1]) &&
               isWordChar(text[i + 1]);
    };
    qsizetype start = std::clamp<qsizetype>(position, 0, text.size());
    if (!inWord(start) && inWord(start - 1))
        --start;
    if (!inWord(start))
        return {position, 0};
    qsizetype end = start;
    while (inWord(start - 1))
        --start;
    while (inWord(end))
        ++end;
    return {start, end - start};
}

QList<SpellChecker::Misspelling> SpellChecker::misspellings(const QString& text) const {
    QList<Misspelling> found;
    if (!m_hunspell)
        return found;
    for (qsizetype at = 0; at < text.size();) {
        if (!isWordChar(text[at])) {
            ++at;
            continue;
        }
        const Misspelling word = wordAt(text, at);
        const QString w = text.mid(word.start, word.length);
        const bool hasDigit = std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        if (!hasDigit && !isCorrect(w))
            found.append(word);
        at = word.start + word.length;
    }
    return found;
}

void SpellChecker::ignoreWord(const QString& word) {
    if (!word.isEmpty() && !m_ignored.contains(word))
        m_ignored.append(word);
}

QString SpellChecker::personalDictionaryPath() {
    return UserFolders::makerSupportFolder() + QStringLiteral("/Personal Dictionary.dic");
}

void SpellChecker::teach(const QString& word) {
    if (word.isEmpty() || m_learned.contains(word))
        return;
    m_learned.append(word);
    if (m_hunspell)
        m_hunspell->add(encode(word));
}

void SpellChecker::readPersonalDictionary() {
    QFile file(personalDictionaryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        teach(line.trimmed());
}

void SpellChecker::learnWord(const QString& word) {
    const QString learned = word.trimmed();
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
        for (const QString& word : std::as_const(m_learned))
            m_hunspell->remove(encode(word));
    }
    m_learned.clear();
    readPersonalDictionary();
}
