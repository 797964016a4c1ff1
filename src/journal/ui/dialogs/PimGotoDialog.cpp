/*
 * Asks for a day between 1900 and 2100 in a modal dialog and turns the answer back into a day
 * index. getGotoDay builds the dialog, seeds the date edit through setDate with the date of the
 * given day index, and after OK converts the edited date back with DayIndexForDate. The date edit
 * is the only state, read and written through date and setDate. OK goes through accept, which
 * first lets the date edit take any text typed whole.
 */
#include "dialogs/PimGotoDialog.h"

#include "DayIndex.h"
#include "HelpTopics.h"
#include "MKDialogMnemonics.h"
#include "dialogs/PimDateEdit.h"
#include "dialogs/PimHelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The date edit's range: setDateRange keeps the chosen date between these two, inclusive.
const QDate kFirstDate(1900, 1, 1);
const QDate kLastDate(2100, 12, 31);
} // namespace

int32_t PimGotoDialog::getGotoDay(int32_t day, QWidget* parent) {
    PimGotoDialog dialog(parent);
    dialog.setDate(DateForDayIndex(day).date());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The date is paired with a midday time to build the QDateTime that DayIndexForDate takes.
    // Cancel, or any other close but OK, answers 0 instead.
    return DayIndexForDate(QDateTime(dialog.date(), QTime(12, 0)));
}

PimGotoDialog::PimGotoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Go to Date"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Go to the day:"), this);
    layout->addWidget(label);
    m_dateEdit = new PimDateEdit(this);
    m_dateEdit->setDateRange(kFirstDate, kLastDate);
    label->setBuddy(m_dateEdit);
    layout->addWidget(m_dateEdit);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    GiveStandardMnemonics(buttons);
    m_helpButton = buttons->button(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { showHelpTopic(HelpTopic::GoTo); });
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PimGotoDialog::accept() {
    // A false answer leaves the dialog open, so exec keeps running until a typed date is taken or
    // the user cancels.
    if (m_dateEdit->takeTypedDate())
        QDialog::accept();
}

QDate PimGotoDialog::date() const {
    return m_dateEdit->date();
}

void PimGotoDialog::setDate(const QDate& date) {
    m_dateEdit->setDate(date);
}
