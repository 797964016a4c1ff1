/*
 * Lets the user give each journal field a name of their own in a two-column table, with the
 * standard name beside the user's name. The constructor builds one row per field from g_fieldInfo
 * and g_fieldNames and sorts the rows by standard name; each row carries its field number. Edits
 * and Reset change only these rows. After OK, editFieldNames asks newFieldNames for the merged
 * list and replaces g_fieldNames only when that list changed and the undo step was recorded.
 */
#include "dialogs/PimFieldNameDialog.h"

#include "HelpTopics.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"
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

bool PimFieldNameDialog::editFieldNames() {
    PimFieldNameDialog dialog(QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const std::optional<QStringList> names = dialog.newFieldNames();
    if (!names ||
        !MKUndoManager::sharedInstance().setUndoAction(kUndoFieldNames, kUndoFieldNamesName, 0))
        return false;
    g_fieldNames = *names;
    return true;
}

PimFieldNameDialog::PimFieldNameDialog(QWidget* parent)
    : QDialog(parent), m_nameTable(new QTableWidget(0, 2, this)) {
    setWindowTitle(tr("Field Names"));
    setWindowModality(Qt::ApplicationModal);
    // g_fieldNames.value gives an empty string for a field past the end of the list, so a short
    // list still yields one row per field.
    for (int field = 0; field < kJournalFieldCount; ++field)
        m_fieldNameDicts.append(
            {g_fieldInfo[size_t(field)].name.toString(), g_fieldNames.value(field), field});
    // The field number travels with each row, so sorting by standard name keeps every row's link
    // to its field.
    std::sort(m_fieldNameDicts.begin(), m_fieldNameDicts.end(),
              [](const FieldNameRow& a, const FieldNameRow& b) { return a.standard < b.standard; });

    m_nameTable->setAccessibleName(tr("Field Names"));
    m_nameTable->setHorizontalHeaderLabels({tr("Field"), tr("Your Name")});
    m_nameTable->horizontalHeader()->setStretchLastSection(true);
    m_nameTable->verticalHeader()->hide();
    m_nameTable->setColumnWidth(0, 150);
    // Any name is accepted, the empty one included, which stands for no name of the user's.
    m_guard = new PimCellEditGuard(
        m_nameTable, [](int, const QString&) { return true; },
        [this](int row, int column, const QString& text) {
            // Only the second column belongs to the user; the standard-name items are also made
            // read-only.
            if (column != kOverrideColumn || row < 0 || row >= m_fieldNameDicts.size())
                return;
            m_fieldNameDicts[row].override = text;
            m_nameTable->item(row, column)->setText(text);
        });

    auto* resetButton = new QPushButton(tr("&Reset"), this);
    resetButton->setToolTip(tr("Give every field its standard name again"));
    connect(resetButton, &QPushButton::clicked, this, &PimFieldNameDialog::resetNames);
    auto* buttons = MakeOkCancelHelpButtons(this);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(resetButton);
    rowButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nameTable);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(420, 560);
    reloadTable();
}

void PimFieldNameDialog::reloadTable() {
    m_nameTable->setRowCount(int(m_fieldNameDicts.size()));
    for (int row = 0; row < m_fieldNameDicts.size(); ++row) {
        auto* standard = new QTableWidgetItem(m_fieldNameDicts[row].standard);
        // The standard name is shown but can't be edited.
        standard->setFlags(standard->flags() & ~Qt::ItemIsEditable);
        m_nameTable->setItem(row, 0, standard);
        m_nameTable->setItem(row, kOverrideColumn,
                             new QTableWidgetItem(m_fieldNameDicts[row].override));
    }
}

void PimFieldNameDialog::resetNames() {
    for (FieldNameRow& row : m_fieldNameDicts)
        row.override.clear();
    reloadTable();
}

void PimFieldNameDialog::handleOK() {
    if (m_guard->endEditing())
        done(QDialog::Accepted);
}

void PimFieldNameDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimFieldNameDialog::showHelp() {
    showHelpTopic(HelpTopic::FieldNames);
}

std::optional<QStringList> PimFieldNameDialog::newFieldNames() const {
    QStringList names = g_fieldNames;
    // Padding to kJournalFieldCount lets names[row.field] be written for every field, whatever
    // length g_fieldNames has.
    while (names.size() < kJournalFieldCount)
        names.append(QString());
    for (const FieldNameRow& row : m_fieldNameDicts)
        names[row.field] = row.override;
    // An unchanged list yields no value, so an OK without a change records no undo step.
    if (names == g_fieldNames)
        return std::nullopt;
    return names;
}
