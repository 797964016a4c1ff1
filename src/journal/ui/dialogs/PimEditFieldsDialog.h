// The Field Configurations dialog: the user names, adds, deletes and re-sets
// the saved field masks listed in the Fields menu, in a copy of the
// journal's list; only OK replaces the journal's list, as one undoable change.
#pragma once

#include "JournalState.h"

#include <QDialog>
#include <QList>

#include <cstdint>

class PimCellEditGuard;
class QPushButton;
class QTableWidget;

class PimEditFieldsDialog : public QDialog {
public:
    // Runs the dialog modally with the window's field mask; on OK the
    // journal's list becomes the dialog's, sorted by name, as the undo step
    // "Field Configurations", and the answer is true: the caller rebuilds the
    // Fields menu. An OK that changed nothing records nothing.
    static bool editFieldConfigurations(uint32_t fieldMask);

    explicit PimEditFieldsDialog(uint32_t fieldMask, QWidget* parent = nullptr);

    const QList<FieldConfiguration>& configurations() const { return m_configurations; }
    QTableWidget* configTable() const { return m_configTable; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* setButton() const { return m_setButton; }
    PimCellEditGuard& editGuard() const { return *m_guard; }

    // Inserts a configuration "?" with the dialog's mask at the top and
    // starts naming it.
    void addConfig();
    void deleteConfig();
    // The selected configuration takes the dialog's mask.
    void setConfig();
    // Ends an open edit first; an empty name keeps the dialog open.
    void handleOK();
    void handleCancel();
    void showHelp();

private:
    void reloadTable();
    int selectedRow() const;

    QList<FieldConfiguration> m_configurations;
    uint32_t m_fieldMask;
    QTableWidget* m_configTable;
    QPushButton* m_deleteButton;
    QPushButton* m_setButton;
    PimCellEditGuard* m_guard;
};
