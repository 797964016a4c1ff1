// The field editor of a window: one text editor per window, placed over
// whichever field is being edited and handed to its owner for that edit. It
// offers completions only right after a typed character (as a list under the
// field or typed ahead in place), routes Return, Tab, Escape and the keypad
// Clear key to its delegate as commands, leaves page scrolling to the views
// behind it, and applies the text switches: spell checking while typing,
// smart quotes, smart dashes, smart insert and delete, spelling correction.
// A long line is laid out in paragraphs of bounded length, so that an open
// field costs the same while it sits idle whatever the length of its text,
// and a long text is checked and coloured where it shows first and in
// slices between the window's events after, so that it opens at once.
#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextEdit>

#include <functional>
#include <optional>

class MKCompletionFieldEditor;
class MKFieldEditorHighlighter;
class QListWidget;
class QMenu;

// What the editor asks of the view whose field it edits.
class MKFieldEditorDelegate {
public:
    virtual ~MKFieldEditorDelegate() = default;

    // Completions of the characters from `start` (`length` of them) to the
    // end of the text: each proposal is the text from `start` on. The editor
    // shows them in the order of the user's language (MKLanguageOrder.h);
    // `index` receives the proposal to select, counted in that order (0, the
    // first shown, as set before the call). None when there is nothing to offer.
    virtual std::optional<QStringList> completions(MKCompletionFieldEditor& editor, qsizetype start,
                                                   qsizetype length, int* index);
    // The first change of the edit, and every change the user makes.
    virtual void textDidBeginEditing(MKCompletionFieldEditor& editor);
    virtual void textDidChange(MKCompletionFieldEditor& editor);
    // Return, Tab or the focus leaving ended the edit.
    virtual void textDidEndEditing(MKCompletionFieldEditor& editor);
    // A command of the editor ("insertNewline:", "insertLineBreak:",
    // "insertTab:", "insertBacktab:", "cancelOperation:", "clearField:");
    // true when the delegate took it, false to let the editor do its own.
    virtual bool doCommand(MKCompletionFieldEditor& editor, const QString& command);
};

// A part of the text drawn in a colour of its own, such as a known acronym.
struct MKTextMark {
    qsizetype start = 0;
    qsizetype length = 0;
    QColor color;
};

class MKCompletionFieldEditor : public QTextEdit {
    Q_OBJECT
public:
    // The window's editor, made hidden on the first request; the window
    // owns it.
    static MKCompletionFieldEditor* completionFieldEditorForWindow(QWidget* window);
    // Forgets and deletes the window's editor.
    static void releaseCompletionFieldEditorForWindow(QWidget* window);
    // Releases every window's editor.
    static void resetState();

    MKFieldEditorDelegate* textDelegate() const { return m_delegate; }
    void setTextDelegate(MKFieldEditorDelegate* delegate);

    // The text, character for character as it was set and typed (no-break
    // spaces, line and paragraph separators and carriage returns included),
    // and replacing it without telling the delegate.
    QString text() const;
    // The length of text(), without reading it.
    qsizetype textLength() const;
    void setText(const QString& text);

    // Wraps the text at the editor's width, or keeps each paragraph on one
    // line that scrolls. Either way the paragraphs have the editor's whole
    // width to stand in, so that a right-to-left one aligned to its leading
    // side stands at the right edge, as it does when drawn.
    void setWrapsLines(bool wraps);

    // Completion may run: the last action was a typed character.
    bool allowCompletion() const { return m_allowCompletion; }
    void stopCompletion();
    // Shows the completions of the whole text in a list under the field.
    void complete();
    // Types the first completion of the text's last character ahead of the
    // caret, selected, when the caret sits at the end of the text.
    void typeAhead();
    // The list of completions, while it shows.
    QListWidget* completionList() const { return m_list; }
    bool isCompletionListVisible() const;

    // Types `text` as the keyboard does, with the substitutions switched on.
    void insertTypedText(const QString& text);
    // Replaces the whole text with `text` as one change that the editor's own
    // Undo takes back, telling the delegate as typing does (no completion,
    // no substitutions); the caret ends after it.
    void replaceTextUndoably(const QString& text);

    // The editor's own undo of what was typed since the edit began; both
    // stop completion first.
    bool canUndoTyping() const;
    bool canRedoTyping() const;
    void undoTyping();
    void redoTyping();

    // Text switches.
    bool continuousSpellChecking() const { return m_checkSpelling; }
    void setContinuousSpellChecking(bool on);
    bool smartInsertDelete() const { return m_smartInsertDelete; }
    void setSmartInsertDelete(bool on) { m_smartInsertDelete = on; }
    bool automaticQuoteSubstitution() const { return m_substituteQuotes; }
    void setAutomaticQuoteSubstitution(bool on) { m_substituteQuotes = on; }
    bool automaticDashSubstitution() const { return m_substituteDashes; }
    void setAutomaticDashSubstitution(bool on) { m_substituteDashes = on; }
    bool automaticSpellingCorrection() const { return m_correctSpelling; }
    void setAutomaticSpellingCorrection(bool on) { m_correctSpelling = on; }
    // Kept for the settings only: this system has no list of text
    // replacements to apply.
    bool automaticTextReplacement() const { return m_textReplacement; }
    void setAutomaticTextReplacement(bool on) { m_textReplacement = on; }

    // Colours parts of the text while it is edited; none by default.
    void setMarks(std::function<QList<MKTextMark>(const QString&)> marks);
    // The ranges of the text underlined as misspelled.
    QList<std::pair<qsizetype, qsizetype>> misspelledRanges() const;

    // The context menu for a click at `pos`: spelling suggestions for a
    // misspelled word there, the editing commands, and the spelling and
    // substitution switches.
    QMenu* createContextMenu(const QPoint& pos);
    // Selects the next misspelled word after the selection; false when there is none.
    bool checkSpelling();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // What is copied or dragged is the selected part of text(), so that
    // every character comes back as it is where it is pasted.
    QMimeData* createMimeDataFromSelection() const override;
    bool focusNextPrevChild(bool next) override;

private:
    explicit MKCompletionFieldEditor(QWidget* parent);

    // The part of text() from the document position `start` up to `end`;
    // each position of the document holds one character of the text.
    QString textBetween(qsizetype start, qsizetype end) const;
    // The character of text() at `position`; a null character outside it.
    QChar characterAtPosition(qsizetype position) const;
    // Routes a command to the delegate; false when it did not take it.
    bool sendCommand(const QString& command);
    void endEditing();
    bool handleListKey(QKeyEvent* event);
    void acceptCompletion();
    void hideCompletionList();
    void insertSubstituted(const QString& typed);
    void deleteSmartly(bool backward);
    void deleteWord(bool backward);
    // Extends the selection by a page of lines, to the start or the end of
    // the text when fewer lines are left.
    void selectPage(bool down);
    // Keeps the text as it now is from the document's report of a change,
    // and notes whether any character changed.
    void noteChange(int from, int removed, int added);
    void contentsChanged();

    MKFieldEditorDelegate* m_delegate = nullptr;
    MKFieldEditorHighlighter* m_highlighter = nullptr;
    QListWidget* m_list = nullptr;
    QString m_lastText; // the text after the last change
    bool m_textChanged = false;
    bool m_allowCompletion = false;
    bool m_changing = false; // the text is being set, not typed
    bool m_settingText = false; // setText() is putting its text in
    bool m_begun = false;
    bool m_wrapsLines = true;
    bool m_checkSpelling = false;
    bool m_smartInsertDelete = false;
    bool m_substituteQuotes = false;
    bool m_substituteDashes = false;
    bool m_correctSpelling = false;
    bool m_textReplacement = false;
};
