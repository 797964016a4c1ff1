// The Find dialog: collects what to look for, where (every field, a group of
// fields or one field), with or without regard to case, and in every day or
// only the shown ones, into the settings' find parameters. The window
// controller then runs the search.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

class PimFindDialog : public QDialog {
public:
    // Runs the dialog modally; true when the user pressed OK, and the
    // settings' find parameters then hold the new values.
    static bool getFindParams();

    explicit PimFindDialog(QWidget* parent = nullptr);

    QString findString() const;
    bool ignoreCase() const;
    bool findInCurrent() const;
    QLineEdit* findWhatField() const { return m_findWhatField; }
    // Where to look: the field groups (their codes as item data), a
    // separator, then the 24 fields by name (their numbers as item data).
    QComboBox* lookWhere() const { return m_lookWhere; }
    QCheckBox* ignoreCaseBox() const { return m_ignoreCase; }
    QCheckBox* findInCurrentBox() const { return m_findInCurrent; }

    // Picture is looked for as "?", any picture, with the text field off.
    void handleField();
    void handleOK();
    void handleCancel();
    void showHelp();

private:
    QLineEdit* m_findWhatField;
    QComboBox* m_lookWhere;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_findInCurrent;
};
