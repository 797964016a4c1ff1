#include "dialogs/PimDateEdit.h"

#include "MKFocusNewsHold.h"
#include "PimPrefController.h"
#include "PimTypedDate.h"
#include "SystemBeep.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStringList>

#include <optional>
#include <utility>

namespace {

// The program's own English form, as the journal shows its dates.
QLocale dateEditLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

bool isPlainTyping(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// The keys that take the typed date: Return, Tab and the arrows.
bool endsTyping(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

PimDateEdit::PimDateEdit(QWidget* parent) : QDateEdit(parent), m_typed(new QLineEdit(this)) {
    setLocale(dateEditLocale());
    setDisplayFormat(QStringLiteral("MMMM d, yyyy"));
    setCalendarPopup(true);
    // The pop-up's calendar, made out of sight, gives its table a day at
    // once, which the table would tell a reader as if it had the keyboard.
    MKFocusNewsHold::unheard([this] { calendarWidget()->setLocale(dateEditLocale()); });
    // It follows the date while hidden, telling each new day the same way:
    // it keeps still until it shows.
    if (const auto* days = calendarWidget()->findChild<QAbstractItemView*>();
        days && days->selectionModel()) {
        days->selectionModel()->blockSignals(true);
        calendarWidget()->installEventFilter(this);
    }
    m_typed->setFrame(false);
    m_typed->hide();
    m_typed->installEventFilter(this);
    // A paste from the context menu or by the middle button is taken once
    // the line has put its text back.
    connect(lineEdit(), &QLineEdit::inputRejected, this, &PimDateEdit::takePaste,
            Qt::QueuedConnection);
}

bool PimDateEdit::isTyping() const {
    return m_typed->isVisible();
}

QString PimDateEdit::typedText() const {
    return isTyping() ? m_typed->text() : QString();
}

void PimDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        // The line pastes as from its menu; the keys' paste is taken at once.
        QDateEdit::keyPressEvent(event);
        takePaste();
        return;
    }
    const QScopedValueRollback typing(m_keyEditing, true);
    if (!isPlainTyping(*event)) {
        // Shift for a capital letter is part of typing; other keys start anew.
        if (!isModifierKey(event->key()))
            forgetKeys();
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (m_runKeys.isEmpty()) {
        m_runSection = currentSection();
        m_dateBeforeKeys = date();
        m_sectionKeys.clear();
    }
    const QString key = event->text();
    const QChar c = key.front();
    m_runKeys += key;
    if (c == u' ' || c == u',') {
        // The blank and the comma the field shows move on to the next
        // section once something was typed into this one.
        const int next = currentSectionIndex() + 1;
        if (!m_sectionKeys.isEmpty() && next < sectionCount())
            setSelectedSection(sectionAt(next));
        m_sectionKeys.clear();
        return;
    }
    // Any other separator belongs to a date typed whole ("3/14/2026").
    if (!c.isLetterOrNumber()) {
        startTyping(m_runKeys);
        return;
    }
    const Section section = currentSection();
    if (section == MonthSection && c.isDigit()) {
        typeMonthDigit(c);
        return;
    }
    QLineEdit* line = lineEdit();
    const QString text = line->text();
    const int cursor = line->cursorPosition();
    const QString selected = line->selectedText();
    QDateEdit::keyPressEvent(event);
    if (currentSection() == section && line->text() == text && line->cursorPosition() == cursor &&
        line->selectedText() == selected) {
        // The section refused the key: a whole date is being typed.
        startTyping(m_runKeys);
        return;
    }
    // A complete section stays until Tab or a separator moves on.
    if (currentSection() != section)
        setSelectedSection(section);
    m_sectionKeys += key;
}

QValidator::State PimDateEdit::validate(QString& input, int& pos) const {
    if (std::optional<QString> pasted = pastedText(input, pos)) {
        // The sections would refuse any text but their own form, and take a
        // piece of one as a change of one section: the line keeps its text,
        // and the paste goes in whole once the line is done.
        m_paste = std::move(pasted);
        return QValidator::Invalid;
    }
    return QDateEdit::validate(input, pos);
}

std::optional<QString> PimDateEdit::pastedText(const QString& input, int pos) const {
    // Only the person's edits can be undone: a text the control sets starts
    // the line's history anew.
    const QLineEdit* line = lineEdit();
    if (m_keyEditing || !line->isUndoAvailable())
        return std::nullopt;
    // Until the edit is taken the line shows the text from before it.
    const QString before = line->displayText();
    if (input == before)
        return std::nullopt;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        const QString text = clipboard->text(mode);
        // The text ends at the cursor and stands where a selection or
        // nothing stood before.
        const qsizetype start = pos - text.size();
        const qsizetype replaced = before.size() - (input.size() - text.size());
        if (text.isEmpty() || start < 0 || replaced < 0 || start + replaced > before.size())
            continue;
        if (QStringView(input).mid(start, text.size()) == text &&
            QStringView(input).left(start) == QStringView(before).left(start) &&
            QStringView(input).mid(pos) == QStringView(before).mid(start + replaced))
            return text;
    }
    return std::nullopt;
}

void PimDateEdit::takePaste() {
    if (!m_paste)
        return;
    // On one line, as the field shows it.
    const QString pasted = std::exchange(m_paste, std::nullopt)->simplified();
    if (pasted.isEmpty())
        return;
    m_runSection = currentSection();
    m_dateBeforeKeys = date();
    m_sectionKeys.clear();
    m_runKeys = pasted;
    startTyping(pasted);
    if (typedDate().isValid())
        takeTypedDate();
}

void PimDateEdit::forgetKeys() {
    m_runKeys.clear();
    m_sectionKeys.clear();
}

void PimDateEdit::focusInEvent(QFocusEvent* event) {
    forgetKeys();
    QDateEdit::focusInEvent(event);
}

void PimDateEdit::typeMonthDigit(QChar digit) {
    m_sectionKeys += digit;
    bool number = false;
    const int month = m_sectionKeys.toInt(&number);
    if (m_sectionKeys == QStringLiteral("0"))
        return; // the start of 01 to 09
    if (!number || month < 1 || month > 12) {
        startTyping(m_runKeys);
        return;
    }
    const QDate shown = date();
    const QDate first(shown.year(), month, 1);
    setDate(QDate(shown.year(), month, std::min(shown.day(), first.daysInMonth())));
    // The caret after the name, as after digits in any section: the next
    // digit goes on with the same number.
    setSelectedSection(MonthSection);
    lineEdit()->setCursorPosition(lineEdit()->selectionEnd());
}

void PimDateEdit::startTyping(const QString& text) {
    // What the sections took of these keys goes back: the text holds them.
    if (m_dateBeforeKeys.isValid())
        setDate(m_dateBeforeKeys);
    m_typed->setGeometry(lineEdit()->geometry());
    m_typed->setFont(lineEdit()->font());
    m_typed->setAlignment(lineEdit()->alignment());
    m_typed->setText(text);
    // A reader hears the typed date under the control's own name.
    if (QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this))
        m_typed->setAccessibleName(control->text(QAccessible::Name));
    m_typed->show();
    m_typed->raise();
    m_typed->setFocus(Qt::OtherFocusReason);
    m_typed->deselect();
    m_typed->end(false);
}

void PimDateEdit::stopTyping() {
    forgetKeys();
    // Emptied first, the text is not taken when the keyboard leaves it.
    m_typed->clear();
    if (m_typed->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_typed->hide();
}

QDate PimDateEdit::typedDate() const {
    const QString text = WithoutFormatCharacters(m_typed->text()).trimmed();
    const int thisYear = QDate::currentDate().year();
    const bool dayFirst = PimPrefController::sharedInstance().britishDates();
    if (const std::optional<int32_t> day = ParseTypedDate(text, dayFirst, thisYear))
        return QDate(*day / 10000, *day / 100 % 100, *day % 100);
    // One number or month name sets the section the typing began in.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    const QDate shown = date();
    QDate changed;
    switch (m_runSection) {
    case MonthSection: {
        const int month = isNumber ? number : MonthOfTypedName(text);
        if (month >= 1 && month <= 12)
            changed = QDate(shown.year(), month,
                            std::min(shown.day(), QDate(shown.year(), month, 1).daysInMonth()));
        break;
    }
    case DaySection:
        if (isNumber)
            changed = QDate(shown.year(), shown.month(), number);
        break;
    case YearSection:
        if (isNumber && text.size() <= 2)
            changed = QDate(thisYear / 100 * 100 + number, shown.month(), 1);
        else if (isNumber)
            changed = QDate(number, shown.month(), 1);
        if (changed.isValid())
            changed.setDate(changed.year(), changed.month(),
                            std::min(shown.day(), changed.daysInMonth()));
        break;
    default:
        break;
    }
    if (!changed.isValid() || changed < minimumDate() || changed > maximumDate())
        return {};
    return changed;
}

bool PimDateEdit::takeTypedDate() {
    if (!isTyping())
        return true;
    const QDate typed = typedDate();
    if (!typed.isValid()) {
        SystemBeep();
        m_typed->setFocus(Qt::OtherFocusReason);
        m_typed->selectAll();
        return false;
    }
    setDate(typed);
    stopTyping();
    return true;
}

void PimDateEdit::cancelTyping() {
    const Section began = m_runSection;
    stopTyping();
    setSelectedSection(began);
}

bool PimDateEdit::tabFromTyping(bool forward) {
    const bool wholeDate =
        ParseTypedDate(m_typed->text(), PimPrefController::sharedInstance().britishDates(),
                       QDate::currentDate().year())
            .has_value();
    const Section began = m_runSection;
    if (!takeTypedDate())
        return true;
    if (wholeDate)
        return QAbstractSpinBox::focusNextPrevChild(forward);
    // On from the section typed into, as a Tab from it would go.
    setSelectedSection(began);
    return focusNextPrevChild(forward);
}

void PimDateEdit::mousePressEvent(QMouseEvent* event) {
    // A click in the sections leaves a typed text that names no date.
    if (isTyping() && !takeTypedDate())
        stopTyping();
    forgetKeys();
    QDateEdit::mousePressEvent(event);
}

bool PimDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == calendarWidget() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        if (const auto* days = calendarWidget()->findChild<QAbstractItemView*>())
            days->selectionModel()->blockSignals(event->type() == QEvent::Hide);
    }
    if (watched != m_typed)
        return QDateEdit::eventFilter(watched, event);
    // Taking the typed date moves the hidden calendar of the pop-up and
    // hands the keyboard back to the sections before it goes on; a reader
    // hears only where it ends.
    std::optional<MKFocusNewsHold> quiet;
    if (isTyping() && (event->type() == QEvent::FocusOut || endsTyping(event)))
        quiet.emplace();
    if (event->type() == QEvent::FocusOut && isTyping()) {
        // Leaving takes a date; a text that names none stays for OK to show.
        const QDate typed = typedDate();
        if (typed.isValid()) {
            setDate(typed);
            forgetKeys();
            m_typed->hide();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken, the key goes on to press the dialog's default button.
        return !takeTypedDate();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        tabFromTyping(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Escape:
        // The sections come back as they were, and the key goes on to the
        // dialog, which closes: one Escape, as in every dialog.
        cancelTyping();
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (takeTypedDate())
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
        return true;
    default:
        return false;
    }
}
