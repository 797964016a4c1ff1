// How the field editor's document holds a field's text: one document
// position for every character of the text, so that the text comes back
// character for character as it went in (no-break spaces, line and
// paragraph separators and carriage returns included), and a long line
// costs no more while the field sits idle than a short one.
#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

// Inserts `text` at `cursor` as one change, every character kept. Text
// without characters a document turns into paragraph breaks and no longer
// than one paragraph of a long line goes in as it is, so that typing on
// merges into one undo step.
void InsertKeptText(QTextCursor& cursor, const QString& text);
// The part of the text `document` holds from position `start` up to `end`.
QString KeptTextBetween(const QTextDocument& document, qsizetype start, qsizetype end);
// `text` with its lines ending in the field's own line break, a line feed,
// whatever ended them where they came from (CR LF, CR).
QString WithFieldLineBreaks(QString text);
// A cursor of `document` selecting the positions from `start` up to `end`.
QTextCursor KeptTextSelection(QTextDocument* document, qsizetype start, qsizetype end);
