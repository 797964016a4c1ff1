#include "dialogs/PimAcronymDialog.h"

#include "HelpTopics.h"
#include "JournalState.h"
#include "alerts/MKAlert.h"
#include "MKUndoManager.h"
#include "SystemBeep.h"
#include "day/PimAcronyms.h"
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

namespace {

// The name of a row added but not yet named. A row still so named at OK
// becomes the acronym "?": though "?" is a delimiter, such a key never
// matches a word of a text, so it does no harm.
const QString kUnnamed = QStringLiteral("?");

bool isAcronym(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsAcronymCharacter);
}

} // namespace

void PimAcronymDialog::editAcronyms() {
    PimAcronymDialog dialog(QApplication::activeWindow());
    dialog.raise();
    dialog.activateWindow();
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // OK without a change leaves the journal unchanged, with no undo step.
    if (dialog.acronyms() == g_acronyms)
        return;
    if (MKUndoManager::sharedInstance().setUndoAction(kUndoAcronyms, kUndoAcronymsName, 0))
        g_acronyms = dialog.acronyms();
}

PimAcronymDialog::PimAcronymDialog(QWidget* parent)
    : QDialog(parent), m_acronyms(g_acronyms), m_acronymKeys(g_acronyms.keys()),
      m_acronymTable(new QTableWidget(0, 2, this)),
      m_deleteButton(new QPushButton(tr("Delete"), this)) {
    setWindowTitle(tr("Acronyms"));
    setWindowModality(Qt::ApplicationModal);
    std::sort(m_acronymKeys.begin(), m_acronymKeys.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });

    m_acronymTable->setHorizontalHeaderLabels({tr("Acronym"), tr("Expansion")});
    m_acronymTable->horizontalHeader()->setStretchLastSection(true);
    m_acronymTable->verticalHeader()->hide();
    m_acronymTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_acronymTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_acronymTable->setColumnWidth(0, 120);
    // An empty text ends no edit; an acronym holds acronym characters only.
    m_guard = new PimCellEditGuard(
        m_acronymTable,
        [](int column, const QString& text) {
            return column == kExpansionColumn ? !text.isEmpty() : isAcronym(text);
        },
        [this](int row, int column, const QString& text) { storeCell(row, column, text); });
    m_guard->setRefuser([](int column, const QString& text) {
        if (column == kExpansionColumn)
            return;
        MKAlert::sharedInstance().giveAlertMessage(
            tr("Not a valid acronym"),
            text.isEmpty()
                ? tr("An acronym cannot be empty. It is one word made of letters, digits and "
                     "\u201C&\u201D only.")
                : tr("\u201C%1\u201D cannot be an acronym. An acronym is one word made of "
                     "letters, digits and \u201C&\u201D only, without spaces or other "
                     "punctuation.")
                      .arg(text));
    });
    connect(m_acronymTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_deleteButton->setEnabled(selectedRow() >= 0); });

    auto* addButton = new QPushButton(tr("Add"), this);
    addButton->setAutoDefault(false);
    m_deleteButton->setAutoDefault(false);
    m_deleteButton->setEnabled(false);
    connect(addButton, &QPushButton::clicked, this, &PimAcronymDialog::addAcronym);
    connect(m_deleteButton, &QPushButton::clicked, this, &PimAcronymDialog::deleteAcronym);
    auto* buttons = MakeOkCancelHelpButtons(this);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addButton);
    rowButtons->addWidget(m_deleteButton);
    rowButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_acronymTable);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(460, 360);
    reloadTable();
}

void PimAcronymDialog::reloadTable() {
    m_acronymTable->setRowCount(int(m_acronymKeys.size()));
    for (int row = 0; row < m_acronymKeys.size(); ++row) {
        const QString& acronym = m_acronymKeys[row];
        m_acronymTable->setItem(row, 0, new QTableWidgetItem(acronym));
        m_acronymTable->setItem(row, kExpansionColumn,
                                new QTableWidgetItem(m_acronyms.value(acronym)));
    }
}

int PimAcronymDialog::selectedRow() const {
    const QModelIndexList rows = m_acronymTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void PimAcronymDialog::addAcronym() {
    if (m_acronymKeys.contains(kUnnamed)) {
        SystemBeep();
        return;
    }
    if (!m_guard->endEditing())
        return;
    m_acronymKeys.prepend(kUnnamed);
    m_acronyms.insert(kUnnamed, kUnnamed);
    reloadTable();
    m_acronymTable->selectRow(0);
    m_guard->startEditing(0, 0);
}

void PimAcronymDialog::deleteAcronym() {
    const int row = selectedRow();
    if (row < 0 || row >= m_acronymKeys.size())
        return;
    m_acronyms.remove(m_acronymKeys.takeAt(row));
    reloadTable();
}

void PimAcronymDialog::storeCell(int row, int column, const QString& text) {
    if (row < 0 || row >= m_acronymKeys.size())
        return;
    const QString old = m_acronymKeys[row];
    if (column == kExpansionColumn) {
        m_acronyms[old] = text;
        m_acronymTable->item(row, column)->setText(text);
        return;
    }
    if (text == old)
        return;
    if (m_acronyms.contains(text)) {
        MKAlert::sharedInstance().giveAlertMessage(
            tr("Acronym already defined"),
            tr("The acronym \"%1\" is already present in the list. Please choose a different "
               "acronym.")
                .arg(text));
        return;
    }
    // Renamed in place: the list is not sorted again under the user's eyes.
    m_acronyms.insert(text, m_acronyms.take(old));
    m_acronymKeys[row] = text;
    m_acronymTable->item(row, column)->setText(text);
}

void PimAcronymDialog::handleOK() {
    if (m_guard->endEditing())
        done(QDialog::Accepted);
}

void PimAcronymDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimAcronymDialog::showHelp() {
    showHelpTopic(HelpTopic::Acronyms);
}
