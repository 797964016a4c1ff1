#include "dialogs/PimFindDialog.h"

#include "HelpTopics.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "dialogs/PimDialogButtons.h"
#include "dialogs/PimHelp.h"
#include "dialogs/PimRunModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

PimPrefController& findPrefs() {
    return PimPrefController::sharedInstance();
}

} // namespace

bool PimFindDialog::getFindParams() {
    PimFindDialog dialog(QApplication::activeWindow());
    return RunModal(dialog) == QDialog::Accepted;
}

PimFindDialog::PimFindDialog(QWidget* parent)
    : QDialog(parent), m_findWhatField(new QLineEdit(this)), m_lookWhere(new QComboBox(this)),
      m_ignoreCase(new QCheckBox(tr("&Ignore case"), this)),
      m_findInCurrent(new QCheckBox(tr("Only in the &days shown"), this)) {
    setWindowTitle(tr("Find"));
    setWindowModality(Qt::ApplicationModal);
    const PimPrefController& settings = findPrefs();
    m_findWhatField->setText(settings.findString().value_or(QString()));
    // Selected, so that typing replaces the last search and an arrow key keeps it.
    m_findWhatField->selectAll();
    m_findWhatField->setMinimumWidth(260);
    m_ignoreCase->setChecked(settings.ignoreCase());
    m_findInCurrent->setChecked(settings.findInCurrent());

    const struct {
        const char* title;
        int32_t code;
    } groups[] = {
        {"All Fields", PimPrefController::kFindAllFields},
        {"Events", kFindEvents},
        {"Projects", kFindProjects},
        {"Concerts, Movies, Plays, Videos", kFindCultural},
        {"Meals", kFindMeals},
    };
    for (const auto& group : groups)
        m_lookWhere->addItem(tr(group.title), group.code);
    m_lookWhere->insertSeparator(m_lookWhere->count());
    struct Named {
        QString name;
        int field;
    };
    QList<Named> fields;
    for (int field = 0; field < kJournalFieldCount; ++field)
        fields.append({settings.fieldName(field), field});
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Named& a, const Named& b) { return a.name < b.name; });
    for (const Named& named : fields)
        m_lookWhere->addItem(named.name, named.field);
    // A group shares no number with a field, so the first item with the
    // stored code is the one, whether group or field.
    const int remembered = m_lookWhere->findData(settings.findField());
    m_lookWhere->setCurrentIndex(remembered >= 0 ? remembered : 0);
    if (m_lookWhere->currentData().toInt() == kFieldPicture)
        handleField();
    connect(m_lookWhere, &QComboBox::activated, this, &PimFindDialog::handleField);

    auto* buttons = MakeOkCancelHelpButtons(this);

    auto* form = new QFormLayout;
    form->addRow(tr("Find:"), m_findWhatField);
    // The label is the pop-up's buddy, and its name: a pop-up is otherwise
    // read by the item it shows.
    auto* lookIn = new QLabel(tr("Look in:"), this);
    lookIn->setBuddy(m_lookWhere);
    m_lookWhere->setAccessibleName(tr("Look in"));
    form->addRow(lookIn, m_lookWhere);
    form->addRow(QString(), m_ignoreCase);
    form->addRow(QString(), m_findInCurrent);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString PimFindDialog::findString() const {
    return m_findWhatField->text();
}

bool PimFindDialog::ignoreCase() const {
    return m_ignoreCase->isChecked();
}

bool PimFindDialog::findInCurrent() const {
    return m_findInCurrent->isChecked();
}

void PimFindDialog::handleField() {
    if (m_lookWhere->currentData().toInt() == kFieldPicture) {
        m_findWhatField->setText(QStringLiteral("?"));
        m_findWhatField->setEnabled(false);
        return;
    }
    // The keyboard stays where it is: taking it to the text field would
    // throw it out of the pop-up at each arrow key that steps through it.
    m_findWhatField->setEnabled(true);
    m_findWhatField->selectAll();
}

void PimFindDialog::handleOK() {
    PimPrefController& settings = findPrefs();
    settings.setFindString(findString());
    settings.setFindInCurrent(findInCurrent());
    settings.setIgnoreCase(ignoreCase());
    settings.setFindField(m_lookWhere->currentData().toInt());
    done(QDialog::Accepted);
}

void PimFindDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimFindDialog::showHelp() {
    showHelpTopic(HelpTopic::Find);
}
