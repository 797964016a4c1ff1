// The Acronyms dialog: the user adds, renames, edits and deletes acronyms
// with their expansions in a copy of the journal's table; only OK replaces
// the journal's table, as one undoable change.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class PimCellEditGuard;
class QPushButton;
class QTableWidget;

class PimAcronymDialog : public QDialog {
public:
    // Runs the dialog modally; on OK the journal's table becomes the
    // dialog's, as the undo step "Acronyms" (unless the undo manager refuses).
    static void editAcronyms();

    explicit PimAcronymDialog(QWidget* parent = nullptr);

    // The working copy: acronym to expansion, and the acronyms in row order.
    const QMap<QString, QString>& acronyms() const { return m_acronyms; }
    const QStringList& acronymKeys() const { return m_acronymKeys; }
    QTableWidget* acronymTable() const { return m_acronymTable; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    PimCellEditGuard& editGuard() const { return *m_guard; }

    // Inserts a row "?" at the top and starts naming it; beeps while an
    // unnamed row is there already.
    void addAcronym();
    void deleteAcronym();
    // Ends an open edit first; a refused one keeps the dialog open. A row
    // left as it was added is dropped; one with an acronym but no expansion,
    // or the other way round, is named in an alert and opened for typing,
    // and the dialog stays open.
    void handleOK();
    void handleCancel();
    void showHelp();

    // The column of the expansions; the acronyms are in column 0.
    static constexpr int kExpansionColumn = 1;

private:
    void reloadTable();
    // Drops the rows left as added; false, with the row opened, when one
    // lacks its acronym or its expansion.
    bool rowsAreComplete();
    void storeCell(int row, int column, const QString& text);
    int selectedRow() const;

    QMap<QString, QString> m_acronyms;
    QStringList m_acronymKeys;
    QTableWidget* m_acronymTable;
    QPushButton* m_deleteButton;
    PimCellEditGuard* m_guard;
};
