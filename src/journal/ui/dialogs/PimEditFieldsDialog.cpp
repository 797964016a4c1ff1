/*
 * Lets the user edit a working copy of the journal's field configurations in a one-column table of
 * names, then commits it on OK. editFieldConfigurations builds the dialog with the window's mask
 * and runs it. It then sorts the copy by name and replaces g_configurations only when the copy
 * differs and the undo manager records the step. Inside the dialog, m_configurations and the table
 * rows stay index for index: each change to the list is followed by reloadTable, and the edit
 * guard writes an accepted name into both.
 */
#include "dialogs/PimEditFieldsDialog.h"

#include "HelpTopics.h"
#include "MKUndoManager.h"
#include "day/PimUndoKinds.h"
#include "dialogs/PimCellEditGuard.h"
#include "dialogs/PimDialogButtons.h"
#include "dialogs/PimHelp.h"
#include "dialogs/PimRunModal.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

bool PimEditFieldsDialog::editFieldConfigurations(uint32_t fieldMask) {
    PimEditFieldsDialog dialog(fieldMask, QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    QList<FieldConfiguration> sorted = dialog.configurations();
    // A stable sort keeps configurations that share a name in their dialog order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FieldConfiguration& a, const FieldConfiguration& b) {
                         return a.string < b.string;
                     });
    // OK without a change leaves the journal unchanged, with no undo step.
    const auto same = [](const FieldConfiguration& a, const FieldConfiguration& b) {
        return a.mask == b.mask && a.string == b.string;
    };
    // The four-iterator std::equal also compares lengths, so an added or deleted configuration
    // always counts as a change.
    if (std::equal(sorted.begin(), sorted.end(), g_configurations.begin(), g_configurations.end(),
                   same))
        return false;
    // When the undo step is refused, g_configurations stays as it was and the answer is no change.
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoConfigurations, kUndoConfigurationsName,
                                                       0))
        return false;
    g_configurations = sorted;
    return true;
}

PimEditFieldsDialog::PimEditFieldsDialog(uint32_t fieldMask, QWidget* parent)
    : QDialog(parent), m_configurations(g_configurations), m_fieldMask(fieldMask),
      m_configTable(new QTableWidget(0, 1, this)),
      m_deleteButton(new QPushButton(tr("&Delete"), this)),
      m_setButton(new QPushButton(tr("&Set"), this)) {
    setWindowTitle(tr("Field Configurations"));
    setWindowModality(Qt::ApplicationModal);

    m_configTable->setAccessibleName(tr("Field Configurations"));
    m_configTable->setHorizontalHeaderLabels({tr("Configuration")});
    m_configTable->horizontalHeader()->setStretchLastSection(true);
    m_configTable->verticalHeader()->hide();
    m_configTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_configTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first callback accepts only a non-empty name; the second stores an accepted name in the
    // list and in its row, and ignores a row outside the list.
    m_guard = new PimCellEditGuard(
        m_configTable, [](int, const QString& text) { return !text.isEmpty(); },
        [this](int row, int, const QString& text) {
            if (row < 0 || row >= m_configurations.size())
                return;
            m_configurations[row].string = text;
            m_configTable->item(row, 0)->setText(text);
        });
    // Delete and Set act on the selected row, so both are enabled only while a row is selected.
    connect(m_configTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool selected = selectedRow() >= 0;
        m_deleteButton->setEnabled(selected);
        m_setButton->setEnabled(selected);
    });

    auto* addButton = new QPushButton(tr("&Add"), this);
    m_deleteButton->setEnabled(false);
    m_setButton->setEnabled(false);
    m_setButton->setToolTip(tr("The selected configuration shows the fields shown now"));
    // Tab reaches the buttons in the order they read.
    setTabOrder(addButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_setButton);
    connect(addButton, &QPushButton::clicked, this, &PimEditFieldsDialog::addConfig);
    connect(m_deleteButton, &QPushButton::clicked, this, &PimEditFieldsDialog::deleteConfig);
    connect(m_setButton, &QPushButton::clicked, this, &PimEditFieldsDialog::setConfig);
    auto* buttons = MakeOkCancelHelpButtons(this);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addButton);
    rowButtons->addWidget(m_deleteButton);
    rowButtons->addWidget(m_setButton);
    rowButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_configTable);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(380, 340);
    reloadTable();
}

void PimEditFieldsDialog::reloadTable() {
    // setRowCount drops surplus rows and each remaining row gets a fresh item, so after a delete
    // the table shrinks to the list's size.
    m_configTable->setRowCount(int(m_configurations.size()));
    for (int row = 0; row < m_configurations.size(); ++row)
        m_configTable->setItem(row, 0, new QTableWidgetItem(m_configurations[row].string));
}

int PimEditFieldsDialog::selectedRow() const {
    const QModelIndexList rows = m_configTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void PimEditFieldsDialog::addConfig() {
    // An open edit is finished first; if the guard won't end it, nothing is added.
    if (!m_guard->endEditing())
        return;
    // The new entry goes first, so it is row 0 after the reload; it takes the window's current
    // mask and the placeholder name "?".
    m_configurations.prepend({m_fieldMask, QStringLiteral("?")});
    reloadTable();
    m_configTable->selectRow(0);
    // Editing opens on the new row's only cell at once, so the placeholder gets named straight
    // away.
    m_guard->startEditing(0, 0);
}

void PimEditFieldsDialog::deleteConfig() {
    const int row = selectedRow();
    if (row < 0 || row >= m_configurations.size())
        return;
    // The selected row number indexes m_configurations directly, which holds because the table is
    // rebuilt from the list after every change.
    m_configurations.removeAt(row);
    reloadTable();
}

void PimEditFieldsDialog::setConfig() {
    const int row = selectedRow();
    if (row >= 0 && row < m_configurations.size())
        m_configurations[row].mask = m_fieldMask;
}

void PimEditFieldsDialog::handleOK() {
    // If the guard won't end the open edit, the dialog stays open, so OK never accepts a
    // half-typed name.
    if (m_guard->endEditing())
        done(QDialog::Accepted);
}

void PimEditFieldsDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimEditFieldsDialog::showHelp() {
    showHelpTopic(HelpTopic::FieldConfigurations);
}
