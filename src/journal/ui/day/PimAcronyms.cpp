/*
 * Marks the words of a text that are keys of g_acronyms and pairs each with its expansion. It
 * scans the text once, one run of acronym characters at a time.
 */
#include "day/PimAcronyms.h"

#include "JournalState.h"

bool IsAcronymCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'&';
}

QList<PimAcronymMark> AcronymMarks(const QString& text) {
    QList<PimAcronymMark> marks;
    if (text.size() < 2 || g_acronyms.isEmpty())
        return marks;
    for (qsizetype at = 0; at < text.size();) {
        if (!IsAcronymCharacter(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && IsAcronymCharacter(text[end]))
            ++end;
        // For "see AT&T now" the run is "AT&T", with start 4 and length 4. It is marked only if
        // that exact string is a key.
        const auto found = g_acronyms.constFind(text.mid(at, end - at));
        if (found != g_acronyms.constEnd())
            marks.append({at, end - at, found.value()});
        at = end;
    }
    return marks;
}
