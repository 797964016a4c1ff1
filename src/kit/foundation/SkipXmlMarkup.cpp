#include "SkipXmlMarkup.h"

#include <QChar>

#include <vector>

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Letters, "_" and ":" begin a name; beyond ASCII every character is taken
// as XML's name characters mostly are, so that a name in another script is
// never broken.
bool IsNameStart(QChar c) {
    const char16_t u = c.unicode();
    return ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

// The end of the name that begins at `at`; `at` itself when none does.
qsizetype NameEnd(QStringView text, qsizetype at) {
    if (at >= text.size() || !IsNameStart(text[at]))
        return at;
    qsizetype end = at + 1;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return end;
}

qsizetype SkipBlanks(QStringView text, qsizetype at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// Just past `close` found from `from` on; none when it is not there.
std::optional<qsizetype> PastNext(QStringView text, qsizetype from, QStringView close) {
    const qsizetype found = text.indexOf(close, from);
    if (found < 0)
        return std::nullopt;
    return found + close.size();
}

// The end of the start tag whose name ends at `at`: just past its ">", and
// whether it closed itself ("/>"). None when its attributes break the rules.
std::optional<std::pair<qsizetype, bool>> StartTagEnd(QStringView text, qsizetype at) {
    for (;;) {
        const qsizetype blank = at;
        at = SkipBlanks(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (text[at] == u'>')
            return std::pair{at + 1, false};
        if (text[at] == u'/')
            return at + 1 < text.size() && text[at + 1] == u'>'
                       ? std::optional(std::pair{at + 2, true})
                       : std::nullopt;
        const qsizetype nameEnd = NameEnd(text, at);
        if (nameEnd == at || blank == at)
            return std::nullopt;
        at = SkipBlanks(text, nameEnd);
        if (at >= text.size() || text[at] != u'=')
            return std::nullopt;
        at = SkipBlanks(text, at + 1);
        if (at >= text.size() || (text[at] != u'"' && text[at] != u'\''))
            return std::nullopt;
        const qsizetype close = text.indexOf(text[at], at + 1);
        if (close < 0 || text.sliced(at + 1, close - at - 1).contains(u'<'))
            return std::nullopt;
        at = close + 1;
    }
}

} // namespace

std::optional<qsizetype> XmlDeclarationEnd(QStringView text, qsizetype at) {
    if (text.sliced(at).startsWith(u"<!--"))
        return PastNext(text, at + 4, u"-->");
    if (text.sliced(at).startsWith(u"<![CDATA["))
        return PastNext(text, at + 9, u"]]>");
    // Declarations nest in a DOCTYPE's internal subset: each "<" opens one
    // and each ">" outside literals, comments and instructions closes one.
    int depth = 1;
    qsizetype p = at + 2;
    while (p < text.size()) {
        const QChar c = text[p];
        std::optional<qsizetype> next = p + 1;
        if (c == u'"' || c == u'\'') {
            next = PastNext(text, p + 1, QStringView(&c, 1));
        } else if (c == u'<' && text.sliced(p).startsWith(u"<!--")) {
            next = PastNext(text, p + 4, u"-->");
        } else if (c == u'<' && text.sliced(p).startsWith(u"<?")) {
            next = PastNext(text, p + 2, u"?>");
        } else if (c == u'<') {
            ++depth;
        } else if (c == u'>' && --depth == 0) {
            return p + 1;
        }
        if (!next)
            return std::nullopt;
        p = *next;
    }
    return std::nullopt;
}

std::optional<qsizetype> XmlInstructionEnd(QStringView text, qsizetype at) {
    const qsizetype target = at + 2;
    const qsizetype targetEnd = NameEnd(text, target);
    if (targetEnd == target ||
        text.sliced(target, targetEnd - target).compare(u"xml", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (text.sliced(targetEnd).startsWith(u"?>"))
        return targetEnd + 2;
    if (targetEnd >= text.size() || !IsBlank(text[targetEnd]))
        return std::nullopt;
    return PastNext(text, targetEnd, u"?>");
}

XmlElementEnd FindXmlElementEnd(QStringView text, qsizetype from, QStringView name) {
    std::vector<QStringView> open{name};
    qsizetype p = from;
    const auto broken = [&](qsizetype at) { return XmlElementEnd{at, false, {}, {}}; };
    while (p < text.size()) {
        const qsizetype tag = text.indexOf(u'<', p);
        const QStringView chars = text.sliced(p, (tag < 0 ? text.size() : tag) - p);
        if (const qsizetype cdataEnd = chars.indexOf(u"]]>"); cdataEnd >= 0)
            return broken(p + cdataEnd);
        if (tag < 0)
            break;
        const QStringView rest = text.sliced(tag);
        std::optional<qsizetype> next;
        if (rest.startsWith(u"<!--") || rest.startsWith(u"<![CDATA[")) {
            next = XmlDeclarationEnd(text, tag);
        } else if (rest.startsWith(u"<?")) {
            next = XmlInstructionEnd(text, tag);
        } else if (rest.startsWith(u"</")) {
            const qsizetype nameEnd = NameEnd(text, tag + 2);
            const QStringView endName = text.sliced(tag + 2, nameEnd - tag - 2);
            const qsizetype close = SkipBlanks(text, nameEnd);
            if (endName.isEmpty() || close >= text.size() || text[close] != u'>')
                return broken(tag);
            if (endName != open.back())
                return XmlElementEnd{tag, false, endName, open.back()};
            open.pop_back();
            if (open.empty())
                return XmlElementEnd{close + 1, true, {}, {}};
            next = close + 1;
        } else {
            const qsizetype nameEnd = NameEnd(text, tag + 1);
            const auto end = nameEnd == tag + 1 ? std::nullopt : StartTagEnd(text, nameEnd);
            if (end) {
                if (!end->second)
                    open.push_back(text.sliced(tag + 1, nameEnd - tag - 1));
                next = end->first;
            }
        }
        if (!next)
            return broken(tag);
        p = *next;
    }
    return broken(text.size());
}
