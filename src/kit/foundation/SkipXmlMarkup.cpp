#include "SkipXmlMarkup.h"

#include <QChar>

namespace {

// Just past `close` found from `from` on; none when it is not there.
std::optional<qsizetype> PastNext(QStringView text, qsizetype from, QStringView close) {
    const qsizetype found = text.indexOf(close, from);
    if (found < 0)
        return std::nullopt;
    return found + close.size();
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
