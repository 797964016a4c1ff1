/*
 * Free functions over QString with no shared state beyond a few function-local constants.
 * Character classes come from TypeOfChar and IsNewlineChar, and case-insensitive search goes
 * through MKFoldedMatcher. Several helpers build on one another: extract ends with cleanUp,
 * titleCaseString and sortTitleString both ask isOnStopList, and stringBySubstitutingQuotes
 * decides each quote with quoteForCurrentChar. Functions that return text unchanged return `self`
 * itself, so the result shares its data.
 */
#include "MKStrings.h"

#include "MKCaseFolding.h"
#include "MKCharacters.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kLeftDouble = 0x201C;
constexpr char16_t kRightDouble = 0x201D;
constexpr char16_t kLeftSingle = 0x2018;
constexpr char16_t kRightSingle = 0x2019;

// isOnStopList binary-searches this array with a case-insensitive comparison, so the words must
// stay in ascending order and in lower case. A word inserted out of place makes lookups miss, and
// the count in the type must match the number of entries.
constexpr std::array<const char*, 48> kStopWords = {
    "a",       "above",      "after",  "against", "along", "amid",       "among",  "an",
    "and",     "as",         "at",     "behind",  "below", "beneath",    "beside", "besides",
    "between", "but",        "by",     "despite", "down",  "during",     "except", "for",
    "from",    "in",         "into",   "nor",     "of",    "on",         "onto",   "or",
    "over",    "per",        "since",  "than",    "the",   "throughout", "to",     "toward",
    "towards", "underneath", "unlike", "until",   "upon",  "versus",     "via",    "with"};

bool isWhiteSpace(char16_t unit) {
    return TypeOfChar(unit) == kCharSpace;
}

bool isPunctuation(char16_t unit) {
    return TypeOfChar(unit) == kCharPunctuation;
}

// The right single curly quote counts as well, so after stringBySubstitutingQuotes has turned the
// straight apostrophe of "it's" into a closing quote, titleCaseString still sees a contraction.
bool isApostrophe(char16_t unit) {
    return unit == kApostrophe || unit == kRightSingle;
}

// Caps a 64-bit index at the length so it can be narrowed to qsizetype without overflowing; any
// larger value, such as a not-found sentinel, becomes the length.
qsizetype clampedIndex(const QString& text, uint64_t index) {
    return static_cast<qsizetype>(std::min<uint64_t>(index, static_cast<uint64_t>(text.size())));
}

// The endings that stay lower case after an apostrophe: I'd, I'm, it's, don't,
// we'll, you're, I've.
bool isContractionEnding(const QString& lowerWord) {
    static const std::array<const char*, 7> endings = {"d", "m", "s", "t", "ll", "re", "ve"};
    return std::any_of(endings.begin(), endings.end(),
                       [&](const char* ending) { return lowerWord == QLatin1String(ending); });
}

} // namespace

bool isFuzzyEqualToString(const QString& self, const QString& other) {
    // An empty but non-null `other` still equals an empty `self`; only null is refused.
    return !other.isNull() && self.compare(other, Qt::CaseInsensitive) == 0;
}

bool hasFuzzyPrefix(const QString& self, const QString& prefix) {
    return !prefix.isNull() && self.startsWith(prefix, Qt::CaseInsensitive);
}

bool hasFuzzySuffix(const QString& self, const QString& suffix) {
    return !suffix.isNull() && self.endsWith(suffix, Qt::CaseInsensitive);
}

uint64_t indexOfString(const QString& self, const QString& string, uint64_t start) {
    // A start equal to the length also gives kNotFound, not a match at the end. A matcher is built
    // for each call.
    if (string.isEmpty() || start >= static_cast<uint64_t>(self.size()))
        return kNotFound;
    const qsizetype found =
        MKFoldedMatcher(string, Qt::CaseInsensitive).indexIn(self, static_cast<qsizetype>(start));
    return found < 0 ? kNotFound : static_cast<uint64_t>(found);
}

uint64_t numberOfOccurrencesOfString(const QString& self, const QString& string) {
    if (self.isEmpty() || string.isEmpty())
        return 0;
    uint64_t count = 0;
    // Each search resumes after the whole previous match, so "aaaa" holds "aa" twice, not three
    // times.
    for (qsizetype at = self.indexOf(string); at >= 0;
         at = self.indexOf(string, at + string.size()))
        ++count;
    return count;
}

int typeOfChar(const QString& self, uint64_t index) {
    if (index >= static_cast<uint64_t>(self.size()))
        return kCharOther;
    return TypeOfChar(self.at(static_cast<qsizetype>(index)).unicode());
}

uint64_t nextNonSpace(const QString& self, uint64_t index, char16_t* character) {
    const auto length = static_cast<uint64_t>(self.size());
    for (uint64_t at = index; at < length; ++at) {
        const char16_t unit = self.at(static_cast<qsizetype>(at)).unicode();
        if (!isWhiteSpace(unit)) {
            if (character)
                *character = unit;
            return at;
        }
    }
    if (character)
        *character = u' ';
    // Nothing found: "ab  " from 2 gives 4 (the length), and from 10 gives 10.
    return std::max(index, length);
}

QString substringFrom(const QString& self, uint64_t from, uint64_t to) {
    const auto length = static_cast<uint64_t>(self.size());
    // Both sentinels, and any `to` past the end, mean the end of the text.
    if (to == 0xFFFFFFFFu || to == kNotFound || to > length)
        to = length;
    if (from >= length || from >= to)
        return QString();
    return self.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
}

std::optional<QString> cleanUp(const QString& self, bool keepLineBreaks, bool stripPunctuation) {
    const auto isEdge = [](char16_t unit) {
        const int type = TypeOfChar(unit);
        return type == kCharSpace || type == kCharControl;
    };
    // The edges are trimmed before any other work, so a text made only of white space or control
    // units gives nothing without building a result.
    qsizetype first = 0;
    qsizetype last = self.size();
    while (first < last && isEdge(self.at(first).unicode()))
        ++first;
    while (last > first && isEdge(self.at(last - 1).unicode()))
        --last;
    if (first == last)
        return std::nullopt;

    QString result;
    result.reserve(last - first);
    // This seed is neither a blank nor a line feed, so the first kept unit is never taken as the
    // second of a run.
    char16_t previous = u'a';
    for (qsizetype at = first; at < last; ++at) {
        const char16_t unit = self.at(at).unicode();
        const int type = TypeOfChar(unit);
        // Newlines are tested before the white-space class, so they take this branch whatever
        // class TypeOfChar gives them. With `keepLineBreaks`, a run of them collapses to one line
        // feed.
        if (IsNewlineChar(unit)) {
            if (keepLineBreaks) {
                if (previous == u'\n')
                    continue;
                result.append(QChar(u'\n'));
                previous = u'\n';
            } else {
                result.append(QChar(u' '));
                previous = unit;
            }
        } else if (type == kCharSpace) {
            if (previous == u' ')
                continue;
            result.append(QChar(u' '));
            previous = u' ';
        } else if (type == kCharControl || (stripPunctuation && type == kCharPunctuation)) {
            continue;
        } else {
            result.append(QChar(unit));
            previous = unit;
        }
    }
    // Every inner unit may have been a control unit or stripped punctuation, leaving nothing even
    // after trimming.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

bool isOnStopList(const QString& self) {
    // lower_bound gives the first stop word that is not less than the text. The match is confirmed
    // only if that word compares equal, because lower_bound also returns a position for a missing
    // text.
    const auto found = std::lower_bound(
        kStopWords.begin(), kStopWords.end(), self, [](const char* word, const QString& text) {
            return QString::compare(QLatin1String(word), text, Qt::CaseInsensitive) < 0;
        });
    return found != kStopWords.end() &&
           QString::compare(QLatin1String(*found), self, Qt::CaseInsensitive) == 0;
}

QString titleCaseString(const QString& self) {
    QString result;
    result.reserve(self.size());
    bool firstWord = true;
    qsizetype at = 0;
    // A word is a maximal run of letters and digits. Every other unit is copied as it stands and
    // ends the current word.
    while (at < self.size()) {
        if (!self.at(at).isLetterOrNumber()) {
            result.append(self.at(at));
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < self.size() && self.at(at).isLetterOrNumber())
            ++at;
        // The word is lower-cased first and then its first unit is raised, so "iPHONE" becomes
        // "Iphone". In "it's" the "s" follows an apostrophe and is a contraction ending, so it
        // stays lower, giving "It's".
        const QString word = self.mid(start, at - start).toLower();
        const bool afterApostrophe = start > 0 && isApostrophe(self.at(start - 1).unicode());
        // The first word is capitalised even when it is a stop word: "the lord of the rings" gives
        // "The Lord of the Rings".
        const bool staysLower =
            (afterApostrophe && isContractionEnding(word)) || (!firstWord && isOnStopList(word));
        firstWord = false;
        if (staysLower) {
            result.append(word);
        } else {
            result.append(word.left(1).toUpper());
            result.append(word.mid(1));
        }
    }
    return result == self ? self : result;
}

QString sortTitleString(const QString& self) {
    // The cut happens only at a colon after the first unit, so a leading colon does not empty the
    // title. Worked example: "The Lord of the Rings: The Fellowship" becomes "the lord of the
    // rings", then "lord rings".
    QString title = self.toLower();
    const qsizetype colon = title.indexOf(QLatin1Char(':'));
    if (colon > 0)
        title.truncate(colon);

    QStringList kept;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = title.split(whiteSpace, Qt::SkipEmptyParts);
    for (QString word : words) {
        // split with SkipEmptyParts yields only non-empty words, so `back()` below is valid.
        if (std::all_of(word.begin(), word.end(),
                        [](QChar c) { return isPunctuation(c.unicode()); }))
            continue;
        if (isPunctuation(word.back().unicode()))
            word.chop(1);
        QString bare;
        for (const QChar c : word) {
            if (!isPunctuation(c.unicode()))
                bare.append(c);
        }
        // The trailing mark was already chopped, so any difference here comes from inner
        // punctuation. A word like "a.n" is kept as "an" even though "an" is a stop word.
        const bool hadInnerPunctuation = bare.size() != word.size();
        if (!hadInnerPunctuation && isOnStopList(bare))
            continue;
        kept << bare;
    }
    // When every word is dropped, the original text is returned with its case unchanged: "The"
    // gives "The".
    return kept.isEmpty() ? self : kept.join(QLatin1Char(' '));
}

char16_t quoteForCurrentChar(char16_t current, char16_t previous, char16_t next) {
    if (current != kApostrophe && current != kDoubleQuote)
        return current;
    // The units after which a quote opens: straight and curly quotes, opening brackets, "<", "="
    // and the left guillemet.
    static const std::u16string openers = u"\"'(<=[{\u00AB\u2018\u201C";
    // Nothing in front (the start of the text) opens, as white space does.
    bool opens =
        previous == 0 || isWhiteSpace(previous) || openers.find(previous) != std::u16string::npos;
    // The apostrophe of an abbreviated year ('90s) closes even after a blank.
    if (opens && current == kApostrophe && previous == u' ' && next >= u'0' && next <= u'9')
        opens = false;
    if (current == kApostrophe)
        return opens ? kLeftSingle : kRightSingle;
    return opens ? kLeftDouble : kRightDouble;
}

QString stringBySubstitutingQuotes(const QString& self, char16_t before) {
    // Each decision reads from `self`, never from `result`, so the unit in front of a quote is the
    // original one. Each quote is swapped one unit for one unit, which keeps every index the same
    // in both strings.
    QString result = self;
    for (qsizetype at = 0; at < self.size(); ++at) {
        const char16_t unit = self.at(at).unicode();
        if (unit != kApostrophe && unit != kDoubleQuote)
            continue;
        const char16_t previous = at > 0 ? self.at(at - 1).unicode() : before;
        const char16_t next = at + 1 < self.size() ? self.at(at + 1).unicode() : 0;
        result[at] = QChar(quoteForCurrentChar(unit, previous, next));
    }
    return result;
}

QString encodeIncludingPeriods(const QString& self, bool periods, bool returns) {
    // The flags widen what is encoded: "a b.c" gives "a%20b.c" without `periods` and "a%20b%2Ec"
    // with it.
    const auto keeps = [&](char16_t unit) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
               (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'~' || unit == u'_' ||
               (unit == u'.' && !periods) || (unit == u'\n' && !returns);
    };
    QString result;
    result.reserve(self.size());
    bool changed = false;
    qsizetype at = 0;
    while (at < self.size()) {
        const char16_t unit = self.at(at).unicode();
        if (keeps(unit)) {
            result.append(QChar(unit));
            ++at;
            continue;
        }
        // A surrogate pair is one character: its four UTF-8 bytes belong together.
        const qsizetype units = self.at(at).isHighSurrogate() && at + 1 < self.size() &&
                                        self.at(at + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
        // Each UTF-8 byte becomes two upper-case hex digits padded with zero: "é" gives "%C3%A9",
        // and a line feed gives "%0A".
        for (const char byte : QStringView(self).mid(at, units).toUtf8())
            result.append(QStringLiteral("%%1")
                              .arg(static_cast<uint8_t>(byte), 2, 16, QLatin1Char('0'))
                              .toUpper());
        at += units;
        changed = true;
    }
    return changed ? result : self;
}

QString decode(const QString& self) {
    // Decoding goes through the UTF-8 bytes of the text, so a percent-encoded UTF-8 sequence
    // becomes a single character.
    return QUrl::fromPercentEncoding(self.toUtf8());
}

QString extract(const QString& self, uint64_t keyStart, uint64_t keyLength, uint64_t maxLength,
                bool stripPunctuation) {
    const qsizetype length = self.size();
    const qsizetype key = clampedIndex(self, keyStart);
    // The key's length is capped at the text's length before it is added to the start.
    const qsizetype keyEnd = clampedIndex(self, keyStart + std::min<uint64_t>(keyLength, length));
    // A limit past the length never cuts, so it is capped to keep it in range.
    const auto limit = static_cast<qsizetype>(
        std::min<uint64_t>(maxLength == 0 ? 100 : maxLength, static_cast<uint64_t>(length) + 1));
    const auto unitAt = [&](qsizetype at) { return self.at(at).unicode(); };

    // Walks back to the line start, then over the rest of the key's word, the blanks before it and
    // the previous word. On the line "one two three four", with the key "three" at 8, the walk
    // stops at 4.
    qsizetype lineStart = key;
    while (lineStart > 0 && !IsNewlineChar(unitAt(lineStart - 1)))
        --lineStart;
    qsizetype start = key;
    while (start > lineStart && !isWhiteSpace(unitAt(start - 1)))
        --start;
    while (start > lineStart && isWhiteSpace(unitAt(start - 1)))
        --start;
    while (start > lineStart && !isWhiteSpace(unitAt(start - 1)))
        --start;
    qsizetype end = keyEnd;
    while (end < length && !IsNewlineChar(unitAt(end)))
        ++end;

    // With maxLength 10, the span 4..18 is too long. The search goes back from 13, finds the blank
    // there outside the key 8..13, and cuts at 13, giving "two three". If no blank is found, or
    // the blank lies inside the key, the cut is hard at start + limit.
    if (end - start > limit) {
        qsizetype blank = start + limit - 1;
        while (blank > start && unitAt(blank) != u' ')
            --blank;
        const bool blankFound = blank > start || unitAt(start) == u' ';
        end = (!blankFound || (blank >= key && blank < keyEnd)) ? start + limit : blank;
    }
    return cleanUp(self.mid(start, end - start), false, stripPunctuation).value_or(QString());
}

char16_t validateFirstUnicodeCharacter(const QString& self) {
    // An empty text, or a character needing two units, gives 0.
    return self.size() == 1 ? self.at(0).unicode() : 0;
}

bool startsWithPrintable(QStringView self) {
    if (self.isEmpty())
        return false;
    char32_t first = self.front().unicode();
    if (self.size() > 1 && self[0].isHighSurrogate() && self[1].isLowSurrogate())
        first = QChar::surrogateToUcs4(self[0], self[1]);
    return QChar::isPrint(first);
}

QString numberString(int32_t number) {
    return QString::number(number);
}

QString longNumberString(int64_t number) {
    return QString::number(number);
}

QString guidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void deleteCharactersFrom(QString& self, uint64_t from, uint64_t to) {
    // `from` equal to `to` passes this check but removes nothing.
    if (from >= static_cast<uint64_t>(self.size()) || from > to)
        return;
    const qsizetype end = clampedIndex(self, to);
    self.remove(static_cast<qsizetype>(from), end - static_cast<qsizetype>(from));
}

bool removeCamelCase(QString& self, bool lowerCase, uint64_t* firstSpace) {
    bool inserted = false;
    std::optional<qsizetype> first;
    // The scan starts at 1 because the first unit has no unit before it.
    for (qsizetype at = 1; at < self.size(); ++at) {
        const char16_t unit = self.at(at).unicode();
        if (unit == u' ' && !first)
            first = at;
        if (TypeOfChar(unit) != kCharUpper || TypeOfChar(self.at(at - 1).unicode()) != kCharLower)
            continue;
        // After the insertion, `at` points at the blank, the increment moves it to the capital,
        // and the loop's own increment steps past it. The new blank is therefore never visited
        // again.
        self.insert(at, QLatin1Char(' '));
        inserted = true;
        if (!first)
            first = at;
        ++at;
        // Only a capital followed by a lower-case letter is lowered: "camelCase" gives "camel
        // case", but "getURL" gives "get URL".
        if (lowerCase && at + 1 < self.size() &&
            TypeOfChar(self.at(at + 1).unicode()) == kCharLower)
            self[at] = QChar(LowerCaseChar(self.at(at).unicode()));
    }
    if (firstSpace)
        *firstSpace = static_cast<uint64_t>(first.value_or(0));
    return inserted;
}

QString reason(const ErrorText& error) {
    // An empty reason falls through to the description, and both empty give the fixed sentence.
    QString text = !error.failureReason.isEmpty() ? error.failureReason
                   : !error.localizedDescription.isEmpty()
                       ? error.localizedDescription
                       : QStringLiteral("An unknown error occurred.");
    // Curly quotes are made straight: a reason in curly double quotes comes back in straight ones.
    text.replace(QChar(kLeftSingle), QChar(kApostrophe));
    text.replace(QChar(kRightSingle), QChar(kApostrophe));
    text.replace(QChar(kLeftDouble), QChar(kDoubleQuote));
    text.replace(QChar(kRightDouble), QChar(kDoubleQuote));
    return text;
}
