// The acronym marks of a field's text: every word that is a key of the
// journal's acronym table, compared exactly, with its expansion. Words are
// runs of acronym characters, so a key inside a longer word is no mark.
#pragma once

#include <QList>
#include <QString>

struct PimAcronymMark {
    qsizetype start = 0;
    qsizetype length = 0;
    QString expansion;
};

// The characters acronyms are made of: the alphanumeric ones (letters,
// combining marks, digits and other numbers, so a letter with a combining
// accent stays inside its word) and "&". Every other character ends one.
bool IsAcronymCharacter(QChar c);

// The marks of `text`; none for a text shorter than two characters.
QList<PimAcronymMark> AcronymMarks(const QString& text);
