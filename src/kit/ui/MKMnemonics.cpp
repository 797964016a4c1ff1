/*
 * Finds, strips and hands out the "&" marks that underline a letter in menu item and button texts.
 * mnemonicMarkIn finds the first single "&" and skips "&&" pairs; MnemonicOf and withoutMark build
 * on it. markFreeLetter marks the first letter or digit not yet in a shared lowercase `taken`
 * string, and adds that character to it. Both public givers make two passes: the first records the
 * marks already present and free, the second marks the rest, so marks that were already there win
 * over new ones.
 */
#include "MKMnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

// Where the "&" of `text` stands; absent when there is none ("&&" is an
// ampersand shown).
std::optional<qsizetype> mnemonicMarkIn(const QString& text) {
    // Stopping one short of the end means a trailing "&" is never a mark: "a&" has none, and
    // "&&x&y" skips the pair at 0 and returns 3.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return i;
    }
    return std::nullopt;
}

// The text with its "&" taken out.
QString withoutMark(const QString& text) {
    const std::optional<qsizetype> mark = mnemonicMarkIn(text);
    return mark ? QString(text).remove(*mark, 1) : text;
}

// `text` (without a mark) with its first letter not in `taken` marked;
// word starts first, the shortcut after a tab left out. Unchanged when
// every letter is taken.
QString markFreeLetter(const QString& text, QString& taken) {
    // Only the part before a tab is scanned, so "Save\tCtrl+S" can never be marked on a letter of
    // its shortcut.
    const qsizetype tab = text.indexOf(u'\t');
    const qsizetype end = tab < 0 ? text.size() : tab;
    // Word starts are tried before every other character: with "s" taken, "Save As" skips S and
    // becomes "Save &As"; only when no word start is free does a letter inside a word win.
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < end; ++i) {
            const QChar c = text[i];
            if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
                continue;
            if (wordStartsOnly && i > 0 && text[i - 1].isLetterOrNumber())
                continue;
            taken += c.toLower();
            return QString(text).insert(i, u'&');
        }
    }
    return text;
}

} // namespace

QChar MnemonicOf(const QString& text) {
    const std::optional<qsizetype> mark = mnemonicMarkIn(text);
    return mark ? text[*mark + 1] : QChar();
}

// The character after each "&" is kept as it is, so "A&&B" shows as "A&B", "&File" as "File", and
// a trailing "&" stays.
QString TextWithoutMnemonic(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

void GiveButtonMnemonics(QWidget* window) {
    if (!window)
        return;
    QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    // Push buttons choose first: a check box's title is the longer one.
    std::stable_partition(buttons.begin(), buttons.end(),
                          [](QAbstractButton* b) { return qobject_cast<QPushButton*>(b); });
    // `taken` holds lowercase letters and digits shared by all the window's buttons, so no two of
    // them end up on the same key.
    QString taken;
    QList<QAbstractButton*> unmarked;
    for (QAbstractButton* button : std::as_const(buttons)) {
        if (button->isHidden() || button->text().isEmpty())
            continue;
        const QChar letter = MnemonicOf(button->text()).toLower();
        // A duplicate is left for the second pass rather than re-marked at once, so that a later
        // button's own free mark is recorded before anything new is chosen.
        if (letter.isNull() || taken.contains(letter))
            unmarked << button;
        else
            taken += letter;
    }
    // An old duplicate mark is removed first; if every letter is taken, the button is left with no
    // mark at all.
    for (QAbstractButton* button : std::as_const(unmarked))
        button->setText(markFreeLetter(withoutMark(button->text()), taken));
}

void GiveMnemonics(QMenu* menu, const QList<QAction*>& last) {
    if (!menu)
        return;
    QString taken;
    QList<QAction*> unmarked;
    QList<QAction*> unmarkedLast;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || item->text().isEmpty())
            continue;
        const QChar letter = MnemonicOf(item->text()).toLower();
        if (letter.isNull() || taken.contains(letter))
            (last.contains(item) ? unmarkedLast : unmarked) << item;
        else
            taken += letter;
    }
    for (QAction* item : std::as_const(unmarked))
        item->setText(markFreeLetter(withoutMark(item->text()), taken));
    for (QAction* item : std::as_const(unmarkedLast)) {
        const QString text = withoutMark(item->text());
        QString marked = markFreeLetter(text, taken);
        // Digits are tried only when markFreeLetter found nothing, and the loop stops at the first
        // free one: "teh" with t, e and h taken and 1 free becomes "&1 teh".
        for (char16_t digit = u'1'; marked == text && digit <= u'9'; ++digit) {
            if (!taken.contains(QChar(digit))) {
                taken += QChar(digit);
                marked = QStringLiteral("&%1 %2").arg(QChar(digit), text);
            }
        }
        item->setText(marked);
    }
    // Each submenu starts with its own empty `taken` and no `last` items.
    for (QAction* item : menu->actions()) {
        if (item->menu())
            GiveMnemonics(item->menu());
    }
}
