/*
 * Edits a working copy of the acronyms, a map together with a key list that gives the order of the
 * rows. Every change is made to both of them before reloadTable rebuilds the rows, so both always
 * hold the same keys. Cell edits pass through PimCellEditGuard, which checks the text and hands it
 * to storeCell. Add puts a "?" placeholder row at the top. OK finishes the open edit, drops empty
 * rows and stops at the first half-filled one. editAcronyms copies the result into g_acronyms only
 * when it differs and the undo record is accepted.
 */
#include "dialogs/PimAcronymDialog.h"

#include "HelpTopics.h"
#include "JournalState.h"
#include "MKLanguageOrder.h"
#include "MKUndoManager.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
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

// The acronym and the expansion of a row added but not yet named or
// expanded. "?" is no acronym, and as an expansion it stands for none: OK
// never stores such a row.
const QString kUnnamed = QStringLiteral("?");

// The text must be non-empty, and every character must pass IsAcronymCharacter.
bool isAcronym(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsAcronymCharacter);
}

bool isExpansion(const QString& text) {
    return !text.isEmpty() && text != kUnnamed;
}

// There are two messages: one for empty text and one that quotes the text that was refused.
QString notAnAcronymText(const QString& text) {
    return text.isEmpty()
               ? QObject::tr("An acronym cannot be empty. It is one word made of letters, digits "
                             "and \u201C&\u201D only.")
               : QObject::tr("\u201C%1\u201D cannot be an acronym. An acronym is one word made "
                             "of letters, digits and \u201C&\u201D only, without spaces or other "
                             "punctuation.")
                     .arg(text);
}

} // namespace

// The undo record is opened first. If the manager refuses it, the changes are dropped and
// g_acronyms stays as it was.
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

// The key list starts as a copy of the map's keys, so the list and the map agree from the start.
PimAcronymDialog::PimAcronymDialog(QWidget* parent)
    : QDialog(parent), m_acronyms(g_acronyms), m_acronymKeys(g_acronyms.keys()),
      m_acronymTable(new QTableWidget(0, 2, this)),
      m_deleteButton(new QPushButton(tr("&Delete"), this)) {
    setWindowTitle(tr("Acronyms"));
    setWindowModality(Qt::ApplicationModal);
    // Listed in the order of the user's language, capitals among the small
    // letters and numbers by their value.
    SortInLanguageOrder(m_acronymKeys);

    m_acronymTable->setAccessibleName(tr("Acronyms"));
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
        MKAlert::sharedInstance().giveAlertMessage(tr("Not a valid acronym"),
                                                   notAnAcronymText(text));
    });
    connect(m_acronymTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_deleteButton->setEnabled(selectedRow() >= 0); });

    auto* addButton = new QPushButton(tr("&Add"), this);
    m_deleteButton->setEnabled(false);
    // Tab reaches the buttons in the order they read.
    setTabOrder(addButton, m_deleteButton);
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

// Every row is rebuilt from the key list. value() gives an empty expansion for a key that is
// missing from the map.
void PimAcronymDialog::reloadTable() {
    m_acronymTable->setRowCount(int(m_acronymKeys.size()));
    for (int row = 0; row < m_acronymKeys.size(); ++row) {
        const QString& acronym = m_acronymKeys[row];
        m_acronymTable->setItem(row, 0, new QTableWidgetItem(acronym));
        m_acronymTable->setItem(row, kExpansionColumn,
                                new QTableWidgetItem(m_acronyms.value(acronym)));
    }
}

// With single selection there is at most one row, and -1 means that none is selected.
int PimAcronymDialog::selectedRow() const {
    const QModelIndexList rows = m_acronymTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Only one placeholder can exist, because a second "?" key would collide in the map. If the guard
// refuses the open edit, nothing is added. The new row goes first and opens on its acronym cell.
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
    // takeAt removes the key from the list, and that same key is then removed from the map, which
    // keeps the two in step.
    m_acronyms.remove(m_acronymKeys.takeAt(row));
    reloadTable();
}

// An expansion is stored under the row's current key. A new acronym takes over the old key's
// value. For example, renaming the "?" row to "NASA" carries the expansion "?" with it, which
// rowsAreComplete later reports as missing. A name that already exists is refused with an alert,
// and the map is left unchanged.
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

// The open edit is stored first, so that the check sees it. If the check fails, the dialog stays
// open on the row that needs attention.
void PimAcronymDialog::handleOK() {
    if (m_guard->endEditing() && rowsAreComplete())
        done(QDialog::Accepted);
}

bool PimAcronymDialog::rowsAreComplete() {
    // A row left as it was added holds nothing: it goes.
    for (qsizetype row = m_acronymKeys.size() - 1; row >= 0; --row) {
        const QString& key = m_acronymKeys[row];
        if (!isAcronym(key) && !isExpansion(m_acronyms.value(key))) {
            m_acronyms.remove(key);
            m_acronymKeys.removeAt(row);
        }
    }
    // The table is rebuilt before any row is selected, so that the row numbers match the list
    // again.
    reloadTable();
    // A row with only one of the two is finished by the person or deleted.
    for (int row = 0; row < m_acronymKeys.size(); ++row) {
        const QString& key = m_acronymKeys[row];
        const bool named = isAcronym(key);
        if (named && isExpansion(m_acronyms.value(key)))
            continue;
        MKAlert& alert = MKAlert::sharedInstance();
        // A row with no valid acronym gets one of two messages. If the key is still "?", the
        // message quotes the expansion. Otherwise it says why the key is not an acronym.
        if (!named) {
            alert.giveAlertMessage(
                tr("Not a valid acronym"),
                (key == kUnnamed ? tr("The expansion \u201C%1\u201D has no acronym yet.")
                                       .arg(m_acronyms.value(key))
                                 : notAnAcronymText(key)) +
                    QLatin1Char(' ') + tr("Type the acronym, or delete the row."));
        } else {
            alert.giveAlertMessage(
                tr("Expansion missing"),
                tr("The acronym \u201C%1\u201D has no expansion yet. Type what it stands for, or "
                   "delete the row.")
                    .arg(key));
        }
        m_acronymTable->selectRow(row);
        // Editing opens on the missing cell: the expansion when the acronym is valid, otherwise
        // the acronym.
        m_guard->startEditing(row, named ? kExpansionColumn : 0);
        return false;
    }
    return true;
}

// Cancel leaves g_acronyms untouched, and the working copy is dropped along with the dialog.
void PimAcronymDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimAcronymDialog::showHelp() {
    showHelpTopic(HelpTopic::Acronyms);
}
