// The Find and Replace dialog: walks through the text fields of the days the
// journal window shows, one match at a time, shows each match highlighted in
// its field's text with where it was found, and replaces it on request, as
// an undoable change of that day's entry.
#pragma once

#include "PimFindWalk.h"

#include <QDialog>
#include <QString>

class MKStatusLine;
class PimDayListSource;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class PimFindReplaceDialog : public QDialog {
public:
    // Runs the dialog modally over the days `controller` shows, until Done.
    static void findAndReplace(PimDayListSource& controller);

    explicit PimFindReplaceDialog(PimDayListSource& controller, QWidget* parent = nullptr);

    QLineEdit* findField() const { return m_findField; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QCheckBox* ignoreCaseBox() const { return m_ignoreCase; }
    QTextEdit* resultView() const { return m_resultView; }
    // "Found in <field> of <year> <month> <day>"; after the last match
    // "No more matches in the days shown…", or "Not found in the days shown."
    // when a walk found nothing; empty before the first Find.
    QString whereFound() const;
    // Which days Find looks through: those the window shows, counted.
    QString scopeText() const;
    // Whether a match is shown, and where it stands.
    bool matchShown() const { return m_matchShown; }
    const PimFindPosition& position() const { return m_position; }

    // The next match after the shown one; past the last, a beep and a line
    // saying so, and the next Find starts again at the first shown day.
    void find();
    // Replaces the shown match; without one, a beep and no change.
    void replace();
    void handleDone();
    void showHelp();

private:
    void showFoundText(const QString& value);
    void showScope();

    PimDayListSource& m_windowController;
    QLineEdit* m_findField;
    QLineEdit* m_replaceField;
    QCheckBox* m_ignoreCase;
    QTextEdit* m_resultView;
    MKStatusLine* m_whereFound;
    QLabel* m_scope;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    // Set while a walk through the shown days is under way; a changed find
    // text ends it.
    bool m_started = false;
    // Whether the walk under way has shown a match.
    bool m_foundInWalk = false;
    // A walk that ran past the last day leaves its position there, so a
    // replacement needs a match actually shown, not just a position.
    bool m_matchShown = false;
    PimFindPosition m_position;
    QString m_foundText;
};
