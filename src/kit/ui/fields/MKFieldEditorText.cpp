#include "fields/MKFieldEditorText.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// A text document turns these characters into paragraph breaks and hands
// a line feed back for each. The editor keeps each one as a line separator
// whose format names the character, so that the text comes back as it went
// in. Line feeds stay paragraph breaks.
constexpr int kKeptCharacter = QTextFormat::UserProperty + 1;

// A text document lays out, and on every blink of the caret measures, a
// paragraph whole: a long line of pasted text would cost in proportion to
// its length while the field sits idle. The editor breaks a line longer than
// kSoftBreakAfter characters at a blank into paragraphs of bounded length;
// the paragraph break takes the blank's place, its format names the blank,
// and the text reads the blank back there. So the document keeps one
// position for every character of the text, and deleting the break deletes
// the blank. A line without blanks stays whole.
constexpr int kSoftBreak = QTextFormat::UserProperty + 2;
constexpr qsizetype kSoftBreakAfter = 4096;

bool breaksParagraph(QChar c) {
    return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The character the paragraph break before `block` stands for: a line feed,
// or the blank a long line was broken at.
QChar breakBefore(const QTextBlock& block) {
    const QVariant blank = block.charFormat().property(kSoftBreak);
    return blank.isValid() ? QChar(char16_t(blank.toInt())) : QChar(u'\n');
}

} // namespace

void InsertKeptText(QTextCursor& cursor, const QString& text) {
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(kKeptCharacter);
    plain.clearProperty(kSoftBreak);
    if (text.size() <= kSoftBreakAfter && std::none_of(text.begin(), text.end(), breaksParagraph)) {
        cursor.insertText(text, plain);
        return;
    }
    cursor.beginEditBlock();
    qsizetype from = 0;
    qsizetype line = 0; // characters since the last paragraph break
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            const QChar c = text[i];
            if (c == u'\n') {
                line = 0;
                continue;
            }
            if (!breaksParagraph(c) && !(isBlank(c) && line >= kSoftBreakAfter)) {
                ++line;
                continue;
            }
        }
        if (i > from)
            cursor.insertText(text.mid(from, i - from), plain);
        if (i < text.size()) {
            const QChar c = text[i];
            if (breaksParagraph(c)) {
                QTextCharFormat kept = plain;
                kept.setProperty(kKeptCharacter, int(c.unicode()));
                cursor.insertText(QString(QChar::LineSeparator), kept);
                ++line;
            } else {
                QTextCharFormat blank = plain;
                blank.setProperty(kSoftBreak, int(c.unicode()));
                cursor.insertBlock(cursor.blockFormat(), blank);
                line = 0;
            }
        }
        from = i + 1;
    }
    cursor.endEditBlock();
}

QString KeptTextBetween(const QTextDocument& document, qsizetype start, qsizetype end) {
    QString all;
    all.reserve(end - start);
    for (QTextBlock block = document.findBlock(int(start));
         block.isValid() && block.position() <= end; block = block.next()) {
        if (block.position() > start)
            all += breakBefore(block);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qsizetype from = std::max<qsizetype>(fragment.position(), start);
            const qsizetype to = std::min<qsizetype>(fragment.position() + fragment.length(), end);
            if (from >= to)
                continue;
            QString part = fragment.text().mid(from - fragment.position(), to - from);
            const QVariant kept = fragment.charFormat().property(kKeptCharacter);
            if (kept.isValid())
                part.replace(QChar::LineSeparator, QChar(char16_t(kept.toInt())));
            all += part;
        }
    }
    return all;
}

// A carriage return a field holds is one it was given, which the journal
// file keeps as it is; typed and pasted lines end in line feeds.
QString WithFieldLineBreaks(QString text) {
    if (text.contains(u'\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text;
}

QTextCursor KeptTextSelection(QTextDocument* document, qsizetype start, qsizetype end) {
    QTextCursor cursor(document);
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    return cursor;
}
