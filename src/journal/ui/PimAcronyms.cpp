/*
 * Marks the words of a text that are known acronyms: each maximal run of letters, digits and
 * ampersands is looked up whole in g_acronyms.
 */
#include "PimAcronyms.h"

#include "JournalState.h"

namespace {

bool isAcronymChar(QChar c) {
    return c.isLetterOrNumber() || c == u'&';
}

} // namespace

QList<PimAcronymMark> AcronymMarks(const QString& text) {
    QList<PimAcronymMark> marks;
    if (text.size() < 2 || g_acronyms.isEmpty())
        return marks;
    // Example: "Q&A" is one run and is looked up whole; a known acronym inside a longer run is
    // never marked.
    for (qsizetype at = 0; at < text.size();) {
        if (!isAcronymChar(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && isAcronymChar(text[end]))
            ++end;
        const auto found = g_acronyms.constFind(text.mid(at, end - at));
        if (found != g_acronyms.constEnd())
            marks.append({at, end - at, found.value()});
        at = end;
    }
    return marks;
}
