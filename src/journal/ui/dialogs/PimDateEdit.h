// The date control of the Go to Date dialog: a QDateEdit showing the date in
// the program's English form ("March 3, 2020"), whose sections are typed
// into and stepped as in any QDateEdit, and which also reads a whole date
// typed at once. Typing that a section cannot take (a digit over the
// month's name, a slash, a dash) goes on as a whole date, read as the day's
// date field reads one (PimTypedDate) when Return, Tab or a click ends it.
// A number or a month name typed alone sets the section it began in. A
// paste, by the keys, the context menu or the middle button, goes in as a
// whole date typed at once and is taken when it names one.
//
// Tab moves from section to section and from the year on to the buttons;
// a section never moves on by itself once it is complete.
#pragma once

#include <QDate>
#include <QDateEdit>
#include <QString>

#include <optional>

class QLineEdit;

class PimDateEdit : public QDateEdit {
public:
    explicit PimDateEdit(QWidget* parent = nullptr);

    // Whether a whole date is being typed, and its text so far.
    bool isTyping() const;
    QString typedText() const;
    // Ends the typing of a whole date: true when none is under way or the
    // text names a date, which the control then shows; false, with a beep
    // and the text selected to be typed over, when it names none.
    bool takeTypedDate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every edit of the sections passes here, a paste by any way among
    // them: one is refused, to be taken as a whole date by takePaste.
    QValidator::State validate(QString& input, int& pos) const override;

private:
    // A digit typed into the month's name: the month's number.
    void typeMonthDigit(QChar digit);
    void startTyping(const QString& text);
    // The text an edit of the sections pasted: a person's edit, not made by
    // a typed key, that put the clipboard's or the selection's text at the
    // cursor. None for any other edit.
    std::optional<QString> pastedText(const QString& input, int pos) const;
    // The paste validate refused, as a whole date typed at once, taken when
    // it names one.
    void takePaste();
    // Hides the typed text and gives the keyboard back to the sections.
    void stopTyping();
    // Escape: the typed text goes, the date stays as it was.
    void cancelTyping();
    // Forgets the keys typed so far: a click, Tab or an arrow key starts anew.
    void forgetKeys();
    // The date the typed text names: a whole date, or the one section it
    // began in changed; invalid when it names none.
    QDate typedDate() const;
    // Ends typing by Tab or Backtab: on to the next section after a single
    // section typed, on to the next control after a whole date.
    bool tabFromTyping(bool forward);

    QLineEdit* m_typed;
    // The keys typed since the last click, Tab or arrow key, the section
    // the first of them went to and the date before it; the keys typed into
    // the current section.
    QString m_runKeys;
    Section m_runSection = NoSection;
    QDate m_dateBeforeKeys;
    QString m_sectionKeys;
    // A key other than a paste's is being handled: its edit is typing.
    bool m_keyEditing = false;
    // The text of a paste refused by validate, until takePaste takes it.
    mutable std::optional<QString> m_paste;
};
