// The Field Names dialog: the user gives the 24 journal fields names of
// their own, which the journal then shows wherever it names a field. Only
// OK with a change renames the fields, as one undoable change.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class PimCellEditGuard;
class QTableWidget;

class PimFieldNameDialog : public QDialog {
public:
    // One row: a field's standard name, the user's name for it ("" for none)
    // and its number.
    struct FieldNameRow {
        QString standard;
        QString override;
        int field = 0;
    };

    // Runs the dialog modally; true when OK changed the names (recorded as
    // the undo step "Field Names"), false otherwise.
    static bool editFieldNames();

    explicit PimFieldNameDialog(QWidget* parent = nullptr);

    // The rows, sorted by standard name.
    const QList<FieldNameRow>& fieldNameDicts() const { return m_fieldNameDicts; }
    QTableWidget* nameTable() const { return m_nameTable; }
    PimCellEditGuard& editGuard() const { return *m_guard; }

    // Every field goes back to its standard name.
    void resetNames();
    void handleOK();
    void handleCancel();
    void showHelp();

    // The journal's names with the dialog's in their places; none when they
    // are the journal's names as they stand.
    std::optional<QStringList> newFieldNames() const;

    static constexpr int kOverrideColumn = 1;

private:
    void reloadTable();

    QList<FieldNameRow> m_fieldNameDicts;
    QTableWidget* m_nameTable;
    PimCellEditGuard* m_guard;
};
