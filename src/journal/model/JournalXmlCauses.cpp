// Why the XML stops where it stops: the parser's failure made into the
// rule broken, in plain words, at the place where the fault begins.
#include "JournalXmlReading.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace JournalFileInternal {

namespace {

// The character whose UTF-8 begins at `at`, and its length; none when no
// whole character does.
std::optional<std::pair<char32_t, int>> characterAt(QByteArrayView text, int64_t at) {
    const qsizetype length =
        ValidUtf8Length(text.sliced(at, std::min<int64_t>(4, text.size() - at)));
    if (length == 0)
        return std::nullopt;
    const auto first = static_cast<unsigned char>(text[at]);
    const int size = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
    if (size > length)
        return std::nullopt;
    const QList<uint> code = Utf8Characters(text.sliced(at, size)).toUcs4();
    return code.size() == 1 ? std::optional(std::pair(char32_t(code[0]), size)) : std::nullopt;
}

// The character `c` as text. (QString::fromUcs4 takes a U+FEFF at the start
// for a byte-order mark and gives nothing for it.)
QString characterText(char32_t c) {
    if (!QChar::requiresSurrogates(c))
        return QString(QChar(char16_t(c)));
    const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

// Whether `c` may begin a name, and may stand in one, by XML's fifth edition.
bool isNameStart(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}
bool isNameCharacter(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether the parser, which keeps to the names of XML's fourth edition,
// takes `c` in a name: as its first character, or after another.
bool parserTakesInName(char32_t c, bool first) {
    const QByteArray element =
        (first ? QByteArray("<") : QByteArray("<a")) + characterText(c).toUtf8() + "/>";
    const XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool taken =
        XML_Parse(parser, element.data(), int(element.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return taken;
}

// How far a name or a reference is looked for around a fault: longer than
// any a person writes, so that a text of many names is read once.
constexpr int64_t kLongestName = 256;

// White space as XML has it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether an attribute's value begins at `at` without a quote: after "="
// and blanks, inside a tag (a "<" after the last ">"; a ">" in a quoted
// value before it leaves the fault to the general words).
bool unquotedValueAt(QByteArrayView text, int64_t at) {
    if (at >= text.size() || static_cast<unsigned char>(text[at]) <= ' ' || text[at] == '&' ||
        text[at] == '<')
        return false;
    int64_t equals = at;
    while (equals > 0 && at - equals < kLongestName && isBlank(text[equals - 1]))
        --equals;
    if (equals == 0 || text[equals - 1] != '=')
        return false;
    const QByteArrayView before = text.first(equals);
    return before.lastIndexOf('<') > before.lastIndexOf('>');
}

// The first character of the name or reference around `at` that XML's
// fifth edition allows there and the parser does not; -1 when there is none.
// A name follows "<", "/", "?", "&", "%", a blank, or in a DOCTYPE "(", "|"
// or ","; a word anywhere else (after a quote, or where the text begins, a
// byte-order mark with it) is none, and a word after an "&" that no ";" ends
// is no reference: the "&" is the fault.
int64_t fifthEditionNameCharacterNear(QByteArrayView text, int64_t at) {
    const auto inName = [&](int64_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return c >= 0x80 || std::isalnum(c) || std::strchr("_:.-", c);
    };
    // The parser may stand on the "<", "&" or "/" before the name.
    int64_t start = at < text.size() && !inName(at) ? at + 1 : at;
    while (start > 0 && at - start < kLongestName && inName(start - 1))
        --start;
    if (start == 0 || text[start - 1] == '\0' || !std::strchr("</?&%(|, \t\r\n", text[start - 1]))
        return -1;
    if (text[start - 1] == '&' || text[start - 1] == '%') {
        int64_t end = start;
        while (end < text.size() && end - start < 2 * kLongestName && inName(end))
            ++end;
        if (end >= text.size() || text[end] != ';')
            return -1;
    }
    for (int64_t i = start; i < text.size() && i - start < 2 * kLongestName && inName(i); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0xc0)
            continue;
        const auto found = characterAt(text, i);
        if (!found)
            continue;
        const bool first = i == start;
        const char32_t c = found->first;
        if ((first ? isNameStart(c) : isNameCharacter(c)) && !parserTakesInName(c, first))
            return i;
    }
    return -1;
}

// Where the "&" stands that begins the reference the parser refused at
// `at` (a bare "&" before a word, say); -1 when none does.
int64_t referenceStart(QByteArrayView text, int64_t at) {
    for (int64_t i = at; i >= 0 && at - i < kLongestName; --i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&')
            return i;
        if (i < at && !(std::isalnum(c) || c >= 0x80 || std::strchr("_:.-#", c)))
            return -1;
    }
    return -1;
}

// What XML's rule broken at `at` is, in plain words.
QString brokenRule(XML_Error code) {
    switch (code) {
    case XML_ERROR_SYNTAX:
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("a character or a mark XML does not allow there");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("an attribute written twice in one tag");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("more after the journal's end tag");
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("a reference to a character XML does not allow");
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return QStringLiteral("an entity that refers to itself");
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return QStringLiteral("entities that grow the text far beyond what the file holds");
    case XML_ERROR_MISPLACED_XML_PI:
        return QStringLiteral("an XML declaration that is not at the file's start");
    case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL:
        return QStringLiteral("a damaged XML declaration");
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        return QStringLiteral("a reference to an entity that XML does not allow there");
    case XML_ERROR_PARAM_ENTITY_REF:
        return QStringLiteral("a parameter entity XML does not allow there");
    default:
        return QString::fromUtf8(XML_ErrorString(code));
    }
}

// Why a name holding `c`, which only XML's fifth edition allows in names,
// is not read.
QString fifthEditionNameWords(char32_t c) {
    return QStringLiteral("a name holding \"%1\" (U+%2), a character that only XML's fifth "
                          "edition allows in names: Duderud's reader takes names by XML's "
                          "fourth edition")
        .arg(characterText(c), QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

// The characters as text.
QString charactersText(const QList<uint>& characters) {
    QString text;
    for (const uint c : characters)
        text += characterText(char32_t(c));
    return text;
}

// The characters as text with their codes: "\"é\" (U+0065 U+0301)"; "nothing"
// for none.
QString charactersWithCodes(const QList<uint>& characters) {
    if (characters.isEmpty())
        return QStringLiteral("nothing");
    QStringList codes;
    for (const uint c : characters)
        codes.append(QStringLiteral("U+") +
                     QString::number(c, 16).toUpper().rightJustified(4, u'0'));
    return QStringLiteral("\"%1\" (%2)").arg(charactersText(characters), codes.join(u' '));
}

// Whether `c` shows nothing of its own: a character that only formats the
// text (a right-to-left mark, say), or one that only chooses how the
// character before it is drawn (U+034F, a variation selector).
bool showsNothing(char32_t c) {
    return QChar::category(c) == QChar::Other_Format || c == 0x034F || c == 0x115F || c == 0x1160 ||
           c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xE0100 && c <= 0xE01EF);
}

// The Latin letter a Cyrillic or Greek one is drawn as ("а", U+0430, as
// "a"); `c` itself for any other character.
char32_t latinLookAlike(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 47> kLookAlikes{{
        {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'},
        {0x039A, 'K'}, {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'},
        {0x03A5, 'Y'}, {0x03A7, 'X'}, {0x03BD, 'v'}, {0x03BF, 'o'}, {0x0405, 'S'}, {0x0406, 'I'},
        {0x0408, 'J'}, {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'},
        {0x041D, 'H'}, {0x041E, 'O'}, {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0423, 'Y'},
        {0x0425, 'X'}, {0x0430, 'a'}, {0x0435, 'e'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'},
        {0x0443, 'y'}, {0x0445, 'x'}, {0x0455, 's'}, {0x0456, 'i'}, {0x0458, 'j'}, {0x04AE, 'Y'},
        {0x04BB, 'h'}, {0x04CF, 'l'}, {0x0501, 'd'}, {0x051B, 'q'}, {0x051D, 'w'},
    }};
    const auto found =
        std::lower_bound(kLookAlikes.begin(), kLookAlikes.end(), c,
                         [](const auto& pair, char32_t key) { return pair.first < key; });
    return found != kLookAlikes.end() && found->first == c ? found->second : c;
}

// The text as it shows: composed, without the characters that show nothing
// of their own, every space as a space (a no-break space too), and the
// Cyrillic and Greek letters drawn as Latin ones as those.
QString shownText(QStringView text) {
    QList<uint> shown;
    for (const uint c : text.toString().normalized(QString::NormalizationForm_D).toUcs4()) {
        if (showsNothing(char32_t(c)))
            continue;
        shown.append(QChar::category(char32_t(c)) == QChar::Separator_Space
                         ? uint(' ')
                         : uint(latinLookAlike(char32_t(c))));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(shown.constData()), shown.size())
        .normalized(QString::NormalizationForm_C);
}

// Where the stray text the parser refused at `at` begins, before the
// journal's element and outside any markup: the parser stands where a
// word of it meets the markup after it ("abc<journal"), or on its first
// character. A byte-order mark that begins the text is no part of it.
// Inside markup (a "<" after the last ">": a DOCTYPE's name, an
// instruction's target, a keyword) the fault is where the parser stands.
int64_t strayTextStart(QByteArrayView text, int64_t at) {
    const int64_t first = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    if (const QByteArrayView before = text.first(std::min<int64_t>(at, text.size()));
        before.lastIndexOf('<') > before.lastIndexOf('>'))
        return at;
    const auto inWord = [&](int64_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return c >= 0x80 || std::isalnum(c) || std::strchr("_:.-", c);
    };
    int64_t start = std::min<int64_t>(at, text.size());
    while (start > first && at - start < kLongestName && inWord(start - 1))
        --start;
    return start;
}

// Whether `name` is one of the five entities XML declares itself.
bool isPredefinedEntity(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// The name that stands at `at` in the text, up to a blank, ";" or ">".
QString nameAt(QByteArrayView text, int64_t at) {
    int64_t end = at;
    while (end < text.size() && !std::strchr(" \t\r\n;>/", text[end]))
        ++end;
    return Utf8Characters(text.sliced(at, end - at));
}

} // namespace

std::optional<Reading::Cause> Reading::entityFault(const std::string& name,
                                                   std::vector<std::string>& through,
                                                   std::unordered_set<std::string>& fine,
                                                   bool inAttribute) const {
    // Entities nested deeper than any a person writes are not followed, so
    // that a hostile chain of them takes no more stack than this.
    constexpr size_t kDeepestEntity = 64;
    const auto found = m_entities.find(name);
    if (found == m_entities.end() || !found->second || fine.contains(name) ||
        through.size() >= kDeepestEntity)
        return std::nullopt;
    const auto said = [&](const QString& fault, bool fifthEditionName = false) {
        QString path;
        for (size_t i = 0; i + 1 < through.size(); ++i)
            path += (i == 0 ? QStringLiteral(" through \"") : QStringLiteral(", \"")) +
                    utf8Text(through[i]) + u'"';
        return Cause{QStringLiteral("the entity \"%1\" used there%2 %3")
                         .arg(utf8Text(through.back()), path, fault),
                     fifthEditionName};
    };
    if (std::find(through.begin(), through.end(), name) != through.end())
        return said(
            name == through.back()
                ? QStringLiteral("refers to itself")
                : QStringLiteral("refers to \"%1\", which refers to it").arg(utf8Text(name)));
    through.push_back(name);
    const std::string& text = *found->second;
    // The entities it refers to are looked at first, and read as nothing in
    // its own text, so that each fault is found where it is.
    // A reference's name is looked for within the longest name taken, so
    // that a text of many "&" is read once.
    std::string content;
    for (size_t i = 0; i < text.size();) {
        const size_t semicolon =
            text[i] == '&' ? std::string_view(text).substr(i, size_t(kLongestName) + 2).find(';')
                           : std::string_view::npos;
        const size_t end = semicolon == std::string_view::npos ? semicolon : i + semicolon;
        const std::string referred =
            end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
        const bool isName = !referred.empty() && referred[0] != '#' &&
                            referred.find_first_of(" \t\r\n&<") == std::string::npos;
        if (!isName || isPredefinedEntity(referred)) {
            content += text[i++];
            continue;
        }
        if (!m_entities.contains(referred))
            return said(QStringLiteral("holds \"&%1;\", an entity Duderud does not know")
                            .arg(utf8Text(referred)));
        if (inAttribute && !m_entities.at(referred))
            return said(QStringLiteral("holds \"&%1;\", an entity declared outside the file, "
                                       "which XML does not allow in an attribute's value")
                            .arg(utf8Text(referred)));
        if (std::optional<Cause> fault = entityFault(referred, through, fine, inAttribute))
            return fault;
        i = end + 1;
    }
    std::string document;
    if (inAttribute) {
        if (content.find('<') != std::string::npos)
            return said(
                QStringLiteral("holds \"<\", which XML does not allow in an attribute's value"));
        // A quote it holds is a character of the value.
        document = "<x a=\"";
        for (const char c : content)
            document += c == '"' ? std::string_view("&quot;") : std::string_view(&c, 1);
        document += "\"/>";
    } else {
        document = "<x>" + content + "</x>";
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    const bool wellFormed =
        XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    const XML_Error code = XML_GetErrorCode(parser);
    const int64_t at = XML_GetCurrentByteIndex(parser);
    XML_ParserFree(parser);
    if (wellFormed) {
        through.pop_back();
        fine.insert(name);
        return std::nullopt;
    }
    const int64_t fault = std::clamp<int64_t>(at, 0, int64_t(document.size()) - 1);
    if (code == XML_ERROR_INVALID_TOKEN && referenceStart(document, fault) >= 0)
        return said(QStringLiteral("holds an \"&\" that begins no reference"));
    // A name XML's fifth edition allows is no fault of the text, as where
    // the document holds it itself.
    if (const int64_t character =
            code == XML_ERROR_INVALID_TOKEN ? fifthEditionNameCharacterNear(document, fault) : -1;
        character >= 0)
        return said(QStringLiteral("holds ") +
                        fifthEditionNameWords(characterAt(document, character)->first),
                    true);
    if (code == XML_ERROR_TAG_MISMATCH || code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT ||
        code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_NO_ELEMENTS)
        return said(QStringLiteral("holds an element it does not close, or the end tag of one it "
                                   "did not open"));
    if (code == XML_ERROR_UNCLOSED_CDATA_SECTION)
        return said(QStringLiteral("holds a CDATA section it does not close"));
    QString rule = brokenRule(code);
    if (rule.endsWith(QStringLiteral(" there")))
        rule.chop(6);
    return said(QStringLiteral("holds ") + rule);
}

std::optional<Reading::Cause> Reading::referenceOrMarkCause(int64_t at) const {
    constexpr std::string_view kMark = "\xef\xbb\xbf";
    // Elsewhere U+FEFF is a character, and may stand in a name.
    if (at == int64_t(kMark.size()) && m_text.startsWith(kMark.data()) &&
        m_text.sliced(at).startsWith(kMark.data()))
        return Cause{QStringLiteral("the XML is not valid there (a second byte-order mark, "
                                    "U+FEFF: a file begins with one at most)")};
    if (at >= m_text.size() || m_text[at] != '&')
        return std::nullopt;
    int64_t end = at + 1;
    while (end < m_text.size() && !std::strchr(" \t\r\n;&<>", m_text[end]))
        ++end;
    std::vector<std::string> through;
    std::unordered_set<std::string> fine;
    std::optional<Cause> fault =
        entityFault(std::string(m_text.data() + at + 1, size_t(end - at - 1)), through, fine);
    if (fault && !fault->fifthEditionName)
        fault->words = QStringLiteral("the XML is not valid there (%1)").arg(fault->words);
    return fault;
}

std::optional<std::pair<QString, int64_t>> Reading::attributeReferenceCause(int64_t at) const {
    if (at + 1 >= m_text.size() || m_text[at] != '<' || std::strchr("!?/", m_text[at + 1]))
        return std::nullopt;
    const QByteArrayView text = m_text;
    int64_t i = at + 1;
    while (i < text.size() && !std::strchr(" \t\r\n/>", text[i]))
        ++i;
    const std::string tag(text.data() + at + 1, size_t(i - at - 1));
    // One look at each entity, however often the tag uses it.
    std::vector<std::string> through;
    std::unordered_set<std::string> fine;
    // Where the parser took the tag apart before it read the values, each is
    // quoted and each reference in one ends at a ";". A "<" shows a tag
    // broken before its end: the fault is the tag's, and what follows it
    // belongs to no value of it.
    while (i < text.size() && text[i] != '>') {
        const char quote = text[i++];
        if (quote == '<')
            return std::nullopt;
        if (quote != '"' && quote != '\'')
            continue;
        const int64_t close = text.indexOf(quote, i);
        if (close < 0 || text.sliced(i, close - i).contains('<'))
            return std::nullopt;
        for (; i < close; ++i) {
            if (text[i] != '&' || text[i + 1] == '#')
                continue;
            const int64_t end = text.indexOf(';', i);
            if (end < 0 || end > close)
                return std::nullopt;
            const std::string name(text.data() + i + 1, size_t(end - i - 1));
            if (isPredefinedEntity(name))
                continue;
            const auto found = m_entities.find(name);
            if (found == m_entities.end())
                return std::pair(unknownEntityCause(name, tag), i);
            if (!found->second)
                return std::pair(QStringLiteral("the XML is not valid there (%1)")
                                     .arg(brokenRule(XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF)),
                                 i);
            if (const std::optional<Cause> fault = entityFault(name, through, fine, true))
                return std::pair(
                    QStringLiteral("the XML is not valid there (%1)").arg(fault->words), i);
        }
        i = close + 1;
    }
    return std::nullopt;
}

void Reading::failure() {
    failed = true;
    const XML_Error code = XML_GetErrorCode(m_parser);
    int64_t at = std::clamp<int64_t>(place(), 0, m_text.size());
    if (const std::optional<Cause> cause = referenceOrMarkCause(at)) {
        damage(*cause, at);
        return;
    }
    // A reference in an attribute's value the parser refused where the tag begins.
    static constexpr std::array<XML_Error, 6> inValues{
        XML_ERROR_UNDEFINED_ENTITY,     XML_ERROR_INVALID_TOKEN,
        XML_ERROR_RECURSIVE_ENTITY_REF, XML_ERROR_BAD_CHAR_REF,
        XML_ERROR_BINARY_ENTITY_REF,    XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF};
    if (std::find(inValues.begin(), inValues.end(), code) != inValues.end()) {
        if (const auto reference = attributeReferenceCause(at)) {
            damage(reference->first, reference->second);
            return;
        }
    }
    QString cause;
    // A token or an element still open where the text ends.
    if (at >= m_text.size() || code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
        code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION) {
        cause = QStringLiteral("the file ends there, too early");
        at = m_text.size();
    } else if (code == XML_ERROR_TAG_MISMATCH) {
        // The parser stands on the end tag's name.
        while (at > 0 && m_text[at] != '<')
            --at;
        const QString open = m_open.empty() ? QString() : utf8Text(m_open.back().name);
        cause = QStringLiteral("</%1>, which does not close the <%2> open there")
                    .arg(nameAt(m_text, at + 2), open);
    } else if (code == XML_ERROR_UNDEFINED_ENTITY && m_text[at] == '&') {
        cause = QStringLiteral("\"&%1;\" in <%2>, an entity Duderud does not know")
                    .arg(nameAt(m_text, at + 1),
                         m_open.empty() ? QString() : utf8Text(m_open.back().name));
    } else if (code == XML_ERROR_INVALID_TOKEN && unquotedValueAt(m_text, at)) {
        cause = QStringLiteral("the XML is not valid there (an attribute's value without quotes; "
                               "XML writes it in quotes)");
    } else if (const int64_t name =
                   code == XML_ERROR_INVALID_TOKEN ? fifthEditionNameCharacterNear(m_text, at) : -1;
               name >= 0) {
        // XML's fifth edition allows names the fourth did not; the parser
        // keeps to the fourth's, and reading such a name by other rules of
        // this reader's own could change the text around it.
        damage(Cause{fifthEditionNameWords(characterAt(m_text, name)->first), true}, name);
        return;
    } else if (code == XML_ERROR_INVALID_TOKEN && at >= 2 && m_text.sliced(at - 2, 2) == "--") {
        // A "--" inside a comment: most often a later comment's start, in
        // a comment left open before it.
        at -= at >= 4 && m_text.sliced(at - 4, 2) == "<!" ? 4 : 2;
        cause = QStringLiteral("the XML is not valid there (\"--\" inside a comment: a comment "
                               "left open before it)");
    } else if (const int64_t reference = referenceStart(m_text, at);
               reference >= 0 && code == XML_ERROR_INVALID_TOKEN) {
        at = reference;
        cause = QStringLiteral("the XML is not valid there (an \"&\" that begins no reference; "
                               "XML writes it \"&amp;\")");
    } else {
        // Text before the journal's element, outside any markup, is told
        // where it begins.
        if (code == XML_ERROR_INVALID_TOKEN && document.rootName.isEmpty() && !m_inDoctype)
            at = strayTextStart(m_text, at);
        cause = QStringLiteral("the XML is not valid there (%1)").arg(brokenRule(code));
    }
    damage(cause, at);
}

void Reading::damage(const Cause& cause, int64_t at) {
    const bool first = !document.damage;
    damage(cause.words, at);
    if (first)
        document.damage->fifthEditionName = cause.fifthEditionName;
}

QString UnseenDifference(QStringView held, QStringView later) {
    if (held == later || shownText(held) != shownText(later))
        return QString();
    const QList<uint> first = held.toUcs4();
    const QList<uint> second = later.toUcs4();
    qsizetype same = 0;
    while (same < first.size() && same < second.size() && first[same] == second[same])
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < first.size() - same && sameAtEnd < second.size() - same &&
           first[first.size() - 1 - sameAtEnd] == second[second.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    const auto differing = [&](const QList<uint>& characters) {
        return charactersWithCodes(characters.mid(same, characters.size() - same - sameAtEnd));
    };
    const QString before =
        same == 0 ? QStringLiteral("at the start")
                  : QStringLiteral("after \"%1\"").arg(charactersText(first.first(same)));
    return QStringLiteral("%1 it has %2 where this one has %3")
        .arg(before, differing(first), differing(second));
}

QString LooksTheSame(QStringView held, QStringView later) {
    const QString unseen = UnseenDifference(held, later);
    return unseen.isEmpty() ? QString() : QStringLiteral(", which looks the same: ") + unseen;
}

} // namespace JournalFileInternal
