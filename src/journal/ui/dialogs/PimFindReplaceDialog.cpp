/*
 * Runs a find-and-replace walk over the days the journal window shows, one match per Find. The
 * dialog keeps the walk's state itself. FindNextMatch takes m_position and leaves it at the next
 * match. m_started, m_foundInWalk and m_matchShown say whether a walk is under way, whether it has
 * found anything and whether a match is on screen. Find shows the matched field's text with the
 * match highlighted and takes the window to that day. Replace works only on the match Find last
 * showed: it records an undo step, edits the entry and posts a day-modified notification.
 */
#include "dialogs/PimFindReplaceDialog.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "HelpTopics.h"
#include "MKStatusLine.h"
#include "MKTextHelpers.h"
#include "MKUndoManager.h"
#include "MKXmlEncoder.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "SystemBeep.h"
#include "day/PimUndoKinds.h"
#include "dialogs/PimDialogButtons.h"
#include "dialogs/PimHelp.h"
#include "dialogs/PimRunModal.h"
#include "list/PimDayListSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

PimPrefController& findReplacePrefs() {
    return PimPrefController::sharedInstance();
}

} // namespace

// The result is not used: each Replace records its change as it happens.
void PimFindReplaceDialog::findAndReplace(PimDayListSource& controller) {
    PimFindReplaceDialog dialog(controller, QApplication::activeWindow());
    RunModal(dialog);
}

PimFindReplaceDialog::PimFindReplaceDialog(PimDayListSource& controller, QWidget* parent)
    : QDialog(parent), m_windowController(controller), m_findField(new QLineEdit(this)),
      m_replaceField(new QLineEdit(this)), m_ignoreCase(new QCheckBox(tr("&Ignore case"), this)),
      m_resultView(new QTextEdit(this)), m_whereFound(new MKStatusLine(this)),
      m_scope(new QLabel(this)) {
    setWindowTitle(tr("Find and Replace"));
    setWindowModality(Qt::ApplicationModal);
    const PimPrefController& settings = findReplacePrefs();
    // "?" is the find dialog's "any value", no text to look for here.
    if (settings.findString() && *settings.findString() != QStringLiteral("?"))
        m_findField->setText(*settings.findString());
    // Selected, as in Find…, so that typing replaces the last search.
    m_findField->selectAll();
    // The replace text comes back from the stored settings, or stays empty when none is stored.
    m_replaceField->setText(settings.replaceString().value_or(QString()));
    m_ignoreCase->setChecked(settings.ignoreCase());
    // Editing the find text ends the walk, so the next Find starts again at the first shown day
    // with the new text.
    connect(m_findField, &QLineEdit::textChanged, this, [this] { m_started = false; });

    m_resultView->setReadOnly(true);
    m_resultView->setTextInteractionFlags(Qt::NoTextInteraction);
    m_resultView->setFocusPolicy(Qt::NoFocus);
    m_resultView->setMinimumHeight(90);
    m_resultView->setAccessibleName(tr("Match"));
    m_whereFound->setTextInteractionFlags(Qt::NoTextInteraction);

    // Only Help sits in a button box: with Done, Replace and Find added to
    // one, its tab order closed a loop over those three that Tab never left.
    QDialogButtonBox* helpBox = MakeDialogButtons(this, QDialogButtonBox::Help);
    connect(helpBox, &QDialogButtonBox::helpRequested, this, &PimFindReplaceDialog::showHelp);
    auto* done = new QPushButton(tr("&Done"), this);
    m_replaceButton = new QPushButton(tr("&Replace"), this);
    m_findButton = new QPushButton(tr("&Find"), this);
    // Return in a text field finds; on a button it presses that button.
    m_findButton->setDefault(true);
    connect(done, &QPushButton::clicked, this, &PimFindReplaceDialog::handleDone);
    connect(m_replaceButton, &QPushButton::clicked, this, &PimFindReplaceDialog::replace);
    connect(m_findButton, &QPushButton::clicked, this, &PimFindReplaceDialog::find);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpBox, 1);
    buttons->addWidget(done);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_findButton);

    auto* form = new QFormLayout;
    form->addRow(tr("Find:"), m_findField);
    form->addRow(tr("Replace with:"), m_replaceField);
    form->addRow(QString(), m_ignoreCase);
    form->addRow(QString(), m_scope);
    // The scope line is filled now and again at the start of each walk, when the shown days may
    // have changed.
    showScope();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_whereFound);
    layout->addWidget(m_resultView, 1);
    layout->addLayout(buttons);
    resize(480, 300);
}

QString PimFindReplaceDialog::whereFound() const {
    return m_whereFound->text();
}

QString PimFindReplaceDialog::scopeText() const {
    return m_scope->text();
}

void PimFindReplaceDialog::showScope() {
    const qsizetype days = m_windowController.dayIndexes().size();
    if (days == 0)
        m_scope->setText(tr("The window shows no days to look through."));
    else if (days == 1)
        m_scope->setText(tr("Looks through the day the window shows."));
    else
        m_scope->setText(tr("Looks through the %1 days the window shows.").arg(days));
}

void PimFindReplaceDialog::find() {
    // Starting a walk stores the find text (none when empty), the replace text and the case
    // setting, and resets the position to the start; while the walk runs, these settings are not
    // written again.
    if (!m_started) {
        PimPrefController& settings = findReplacePrefs();
        const QString text = m_findField->text();
        settings.setFindString(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        settings.setReplaceString(m_replaceField->text());
        settings.setIgnoreCase(m_ignoreCase->isChecked());
        m_position = {};
        m_started = true;
        m_foundInWalk = false;
        showScope();
    }
    // Each Find clears the last match first, so a failed Find leaves no match for Replace to act
    // on.
    m_whereFound->clear();
    m_resultView->clear();
    m_resultView->setExtraSelections({});
    m_foundText.clear();
    m_matchShown = false;

    const QString text = m_findField->text();
    const QList<int32_t>& days = m_windowController.dayIndexes();
    // FindNextMatch leaves m_position at the next match in the shown days; false means no match is
    // left.
    if (!FindNextMatch(dateEntries(), days, text, m_ignoreCase->isChecked(), m_position)) {
        SystemBeep();
        // The message tells a walk that ran out after finding matches apart from one that found
        // nothing at all.
        m_whereFound->setStatus(m_foundInWalk
                                    ? tr("No more matches in the days shown. The next Find starts "
                                         "again at the first.")
                                    : tr("Not found in the days shown."));
        // Ending the walk makes the next Find reset the position and start again at the first
        // shown day.
        m_started = false;
        return;
    }
    m_foundInWalk = true;
    // dayPosition indexes the shown days and fieldIndex indexes g_allFields; together with range
    // they locate the match.
    const int32_t day = days[qsizetype(m_position.dayPosition)];
    const int field = g_allFields[m_position.fieldIndex];
    const PimDateEntry* entry = dateEntries().findDay(day);
    showFoundText(entry->fieldValue(field).value_or(QString()));
    m_matchShown = true;
    // The field is named by the name the settings give it, followed by the year, the month's name
    // and the day of the month.
    m_whereFound->setStatus(tr("Found in %1 of %2 %3 %4")
                                .arg(findReplacePrefs().fieldName(field))
                                .arg(YearOfDayIndex(day))
                                .arg(monthName(MonthOfDayIndex(day)))
                                .arg(DayOfDayIndex(day)));
    m_windowController.setDayIndex(day);
    m_windowController.ensureDayVisible();
}

void PimFindReplaceDialog::showFoundText(const QString& value) {
    // The shown text is kept so that Replace can check it is still the field's text.
    m_foundText = value;
    m_resultView->setPlainText(value);
    // The match is a selection drawn behind the text, not a format of it: a
    // change of format splits the text where it is shaped, and a match inside
    // a word would break its joining or leave a vowel sign on its own.
    const auto [from, to] =
        WholeClusters(value, m_position.range.location,
                      qsizetype(m_position.range.location) + m_position.range.length);
    QTextEdit::ExtraSelection found;
    found.cursor = QTextCursor(m_resultView->document());
    found.cursor.setPosition(int(from));
    // The anchor at from and the position at to select the match; QTextCursor takes int positions.
    found.cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    found.format.setBackground(findReplacePrefs().findColor());
    m_resultView->setExtraSelections({found});
}

void PimFindReplaceDialog::replace() {
    const QList<int32_t>& days = m_windowController.dayIndexes();
    // Without a shown match, or with a position past the shown days, there is no entry and Replace
    // only beeps.
    PimDateEntry* entry = m_matchShown && m_position.dayPosition < uint64_t(days.size())
                              ? dateEntries().findDay(days[qsizetype(m_position.dayPosition)])
                              : nullptr;
    const qsizetype end = qsizetype(m_position.range.location) + m_position.range.length;
    // The match must still fit inside the shown text: a match at 4 of length 3 ends at 7 and needs
    // at least 7 characters.
    if (!entry || m_position.fieldIndex >= g_allFields.size() || end > m_foundText.size()) {
        SystemBeep();
        return;
    }
    const int32_t day = entry->dayIndex();
    const int field = g_allFields[m_position.fieldIndex];
    // A title a catalogue added comes back as it is at the next read: only
    // the journal's own text is replaced, so that what shows is what is saved.
    if (entry->fieldValue(field).value_or(QString()) != m_foundText) {
        SystemBeep();
        return;
    }
    // The entry decides whether the matched range may be replaced; a refusal is explained in the
    // status line as well as beeped.
    if (!entry->canReplaceText(field, m_position.range.location, m_position.range.length)) {
        m_whereFound->setStatus(tr("Titles from a catalogue can't be replaced here."));
        SystemBeep();
        return;
    }
    // The undo record keeps the current day's entry as it was.
    m_windowController.setDayIndex(day);
    // The field number goes with the undo step; when the step can't be recorded, the entry is left
    // unchanged.
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoReplace,
                                                       uint64_t(field)))
        return;
    // What the journal file cannot hold never enters a field.
    const QString replacement = stringWithXmlCharactersOnly(m_replaceField->text());
    entry->replaceText(field, m_position.range.location, m_position.range.length, replacement);
    // The match now covers the replacement, so the redrawn text highlights what was put in.
    m_position.range.length = int32_t(replacement.size());
    showFoundText(entry->fieldValue(field).value_or(QString()));
    // Other views learn which field of which day changed.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDayModifiedNotification), this,
        {{QStringLiteral("field"), field}, {QStringLiteral("day"), numberWithDayIndex(day)}});
}

void PimFindReplaceDialog::handleDone() {
    // Done closes the dialog as rejected; replacements already made stay, each with its own undo
    // step.
    done(QDialog::Rejected);
}

void PimFindReplaceDialog::showHelp() {
    showHelpTopic(HelpTopic::FindAndReplace);
}
