// Editing the fields of a day view: clicks and keys, the Tab order, the
// field editor's edit of one field at a time with completion and growing
// fields, and storing what was typed as an undoable change (a typed date
// moves the entry to that day).
#include "day/PimDayView.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "MKCaseFolding.h"
#include "MKStrings.h"
#include "MKUndoManager.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimTypedDate.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
#include "day/PimImageDialog.h"
#include "day/PimPictureReading.h"
#include "day/PimUndoKinds.h"
#include "day/SunCursor.h"
#include "list/PimDayListSource.h"
#include "list/PimScrollView.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

// How long after an edit ends typing cannot open a field again.
constexpr int kReleaseTypingMs = 250;

PimPrefController& prefs() {
    return PimPrefController::sharedInstance();
}

void postLayoutEntries(const QObject* sender) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification),
                                             sender);
}

} // namespace

std::optional<int32_t> PimDayView::editingField() const {
    return m_fieldEditor ? std::optional<int32_t>(m_editField) : std::nullopt;
}

bool PimDayView::holdsChange() const {
    if (!m_fieldEditor || !m_editingBegun)
        return false;
    if (m_editField == kFieldDate) {
        const QString text = m_fieldEditor->text();
        return !text.isEmpty() && text != m_dateCell.stringValue();
    }
    const PimDateEntry* day = entry();
    if (!day)
        return false;
    // Asked after every key: the text of a long value is read only when its
    // length alone does not tell.
    const QString stored = day->fieldValue(m_editField).value_or(QString());
    return m_fieldEditor->textLength() != stored.size() || m_fieldEditor->text() != stored;
}

bool PimDayView::wraps(int32_t field) const {
    return field >= 0 && field < kFieldSlotCount && m_layout.slots[size_t(field)] &&
           m_layout.slots[size_t(field)]->wraps;
}

bool PimDayView::isShownAndEditable(int32_t field) const {
    return field >= 0 && field < kJournalFieldCount && m_layout.slots[size_t(field)] &&
           m_layout.slots[size_t(field)]->editable;
}

QRectF PimDayView::editRect(int32_t field) const {
    QRectF rect = m_layout.slots[size_t(field)]->rect;
    if (field == kFieldFlags)
        rect.setRight(PopupRectForField(rect).left());
    return rect;
}

PimScrollView* PimDayView::list() const {
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* scrollView = qobject_cast<PimScrollView*>(above))
            return scrollView;
    }
    return nullptr;
}

void PimDayView::ensureVisible() {
    if (PimScrollView* scrollView = list())
        scrollView->ensureDayVisible(this);
}

void PimDayView::makeCurrentDay() {
    if (dayIndex() == g_dayIndex)
        return;
    if (PimDayListSource* controller = windowController())
        controller->setDayIndex(dayIndex());
    forceAllDateRedisplay();
}

// Keys and clicks

void PimDayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        PimBaseEntryView::mousePressEvent(event);
        return;
    }
    // Every edit ends first, this day's and another's: a date typed on
    // another day moves that day, and the list re-sorts under the click.
    // When this view then shows another day, or went, the click lands on
    // nothing.
    const QPointer<PimDayView> self(this);
    const int32_t clicked = dayIndex();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNormalizeNotification));
    if (!self || dayIndex() != clicked)
        return;
    // A click wins over a Tab still waiting to land after an anniversary.
    m_delayedTabField = kNoFocusField;
    // The keyboard and the mark go to the day clicked together.
    setFocus(Qt::MouseFocusReason);
    makeCurrentDay();
    const QPointF at = event->position();
    int field = 0;
    while (field < kFieldSlotCount &&
           !(m_layout.slots[size_t(field)] && m_layout.slots[size_t(field)]->rect.contains(at)))
        ++field;
    if (field == kFieldSlotCount) {
        // A click on a field's name marks the field: typing opens it.
        const int32_t named = fieldNamedAt(at);
        if (named != kNoFocusField && named != m_focusField) {
            m_focusField = named;
            update();
        }
        return;
    }
    if (field == kSlotDisclosure) {
        revealAll();
        return;
    }
    if (field == kSlotWeatherColumn) {
        popUpWeatherMenu(event->globalPosition().toPoint());
        return;
    }
    if (field == kFieldPicture || field == kSlotPictureColumn) {
        PimImageDialog::editImage(*this);
        return;
    }
    if (field >= kJournalFieldCount || !isShownAndEditable(field))
        return;
    const QRectF rect = editRect(field);
    // A click on the Flags pull-down opens no edit.
    if (field == kFieldFlags && at.x() >= rect.right())
        return;
    beginEditing(field, rect, at, false);
}

int32_t PimDayView::fieldNamedAt(const QPointF& pos) const {
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (slot && isShownAndEditable(field) && field != kFieldPicture &&
            LabelRectForField(slot->rect, g_smallLineHeight).contains(pos))
            return field;
    }
    return kNoFocusField;
}

QCursor PimDayView::cursorAt(const QPointF& pos) const {
    for (int field = 0; field < kFieldSlotCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (!slot || !slot->rect.contains(pos))
            continue;
        if (field == kSlotWeatherColumn)
            return g_sunCursor;
        if (field != kFieldPicture && isShownAndEditable(field))
            return Qt::IBeamCursor;
    }
    return Qt::ArrowCursor;
}

void PimDayView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(cursorAt(event->position()));
    PimBaseEntryView::mouseMoveEvent(event);
}

void PimDayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_pictureReading) {
        m_pictureReading.reset();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        tabForward();
        return;
    case Qt::Key_Backtab:
        tabBackward();
        return;
    case Qt::Key_Enter:
        if (PimDayListSource* controller = windowController())
            controller->addEntryOffset(-1);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!startsWithPrintable(typed) || command) {
        // Return, arrows and paging belong to the list.
        PimBaseEntryView::keyPressEvent(event);
        return;
    }
    typeIntoFocusField(typed);
}

void PimDayView::inputMethodEvent(QInputMethodEvent* event) {
    // A character an input method commits (a dead key, a composed one) is
    // typed on the day as a key's would be.
    if (!event->commitString().isEmpty())
        typeIntoFocusField(event->commitString());
    event->accept();
}

void PimDayView::typeIntoFocusField(const QString& typed) {
    // Typing on a day opens its focus field and goes on at its end; a
    // marked field that takes no typing refuses it audibly.
    if (m_suppressTyping)
        return;
    if (!isShownAndEditable(m_focusField)) {
        SystemBeep();
        return;
    }
    editField(m_focusField);
    if (!m_fieldEditor)
        return;
    m_fieldEditor->moveCursor(QTextCursor::End);
    m_fieldEditor->insertTypedText(typed);
}

void PimDayView::focusInEvent(QFocusEvent* event) {
    // The window coming back (after an alert) hands the keyboard to the
    // field being edited rather than ending its edit.
    if (event->reason() == Qt::ActiveWindowFocusReason && m_fieldEditor &&
        m_fieldEditor->isVisible()) {
        m_fieldEditor->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    normalize();
    PimBaseEntryView::focusInEvent(event);
}

bool PimDayView::focusNextPrevChild(bool) {
    // Tab moves between the day's fields.
    return false;
}

// Tab order

std::optional<size_t> PimDayView::findFocusFieldInGrid() {
    const std::span<const PimGridCell> grid = prefs().gridArray();
    std::optional<size_t> first;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (!isShownAndEditable(grid[i].field))
            continue;
        if (grid[i].field == m_focusField)
            return i;
        if (!first)
            first = i;
    }
    if (first)
        editField(grid[*first].field);
    return std::nullopt;
}

void PimDayView::tab(bool forward) {
    const std::optional<size_t> from = findFocusFieldInGrid();
    if (!from)
        return;
    const std::span<const PimGridCell> grid = prefs().gridArray();
    const size_t n = grid.size();
    size_t at = *from;
    do {
        at = forward ? (at + 1) % n : (at + n - 1) % n;
        if (at == *from) {
            SystemBeep();
            return;
        }
    } while (!isShownAndEditable(grid[at].field));
    // Ending the edit here clears the Tab target; only then is the new
    // one set, for an anniversary update to land on.
    const int32_t target = grid[at].field;
    // The editor goes straight on to the next field with the keyboard, so
    // that a reader hears one focus move: the day never has it between.
    MKCompletionFieldEditor* editor = m_fieldEditor;
    m_tabbing = true;
    normalize();
    m_tabbing = false;
    m_delayedTabField = target;
    editField(target);
    if (editor && !m_fieldEditor)
        releaseFieldEditor(*editor);
}

void PimDayView::tabForward() {
    tab(true);
}

void PimDayView::tabBackward() {
    tab(false);
}

// Beginning and ending an edit

void PimDayView::editField(int32_t field) {
    normalize();
    if (field < 0 || field >= kJournalFieldCount || !m_layout.slots[size_t(field)])
        return;
    beginEditing(field, editRect(field), std::nullopt, true);
}

void PimDayView::editFocusedField(bool atEnd) {
    editField(m_focusField);
    if (m_fieldEditor)
        m_fieldEditor->moveCursor(atEnd ? QTextCursor::End : QTextCursor::Start);
}

void PimDayView::beginEditing(int32_t field, QRectF rect, std::optional<QPointF> click,
                              bool selectAll) {
    normalize();
    if (field != m_focusField) {
        m_focusField = field;
        update();
    }
    PimDayListSource* controller = windowController();
    MKCompletionFieldEditor* editor = controller ? controller->fieldEditor() : nullptr;
    if (!editor || !m_layout.slots[size_t(field)])
        return;
    // The undo record of the edit saves the current day's entry.
    makeCurrentDay();
    const PimFieldSlot& slot = *m_layout.slots[size_t(field)];
    const PimPrefController& settings = prefs();

    m_fieldEditor = editor;
    m_editField = field;
    m_editingBegun = false;
    editor->setParent(this);
    editor->setAccessibleName(labelForField(field));
    editor->setGeometry(CellTextRect(rect).toAlignedRect());
    editor->setFont(settings.font());
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base,
                     field == kFieldDate ? settings.dateBackColor() : settings.textBackColor());
    editor->setPalette(palette);
    editor->setWrapsLines(slot.wraps);
    // The line wrap mode lives in the same text option: a fresh option would
    // wrap a single-line field at every word. Each paragraph starts at the
    // side of its own direction, as the field draws it.
    QTextOption option = editor->document()->defaultTextOption();
    option.setAlignment(slot.centred ? Qt::AlignHCenter : Qt::AlignLeading);
    editor->document()->setDefaultTextOption(option);
    if (field == kFieldDate) {
        m_dateCell.setStringValue(QString());
        editor->setText(m_dateCell.stringValue());
    } else {
        // The slot may show only the start of a long value; the edit has it whole.
        const PimDateEntry* day = entry();
        editor->setText(day ? day->fieldValue(field).value_or(QString()) : slot.text);
    }
    if (settings.showAcronyms() && g_fieldInfo[size_t(field)].acronyms) {
        const QColor color = settings.acronymColor();
        editor->setMarks([color](const QString& text) {
            QList<MKTextMark> marks;
            for (const PimAcronymMark& mark : AcronymMarks(text))
                marks.append({mark.start, mark.length, color});
            return marks;
        });
    } else {
        editor->setMarks({});
    }
    if (field == kFieldFlags)
        editor->setAutomaticQuoteSubstitution(false);
    editor->setTextDelegate(this);
    editor->show();
    if (editor->hasFocus()) {
        // Tab moved the editor on with the keyboard: no widget took the
        // focus, so the reader is told of the field the editor now is.
        QAccessibleEvent moved(editor, QAccessible::Focus);
        QAccessible::updateAccessibility(&moved);
    }
    editor->setFocus(Qt::OtherFocusReason);
    if (selectAll || field == kFieldDate) {
        editor->selectAll();
    } else if (click) {
        editor->setTextCursor(editor->cursorForPosition(editor->mapFrom(this, click->toPoint())));
    }
    ensureVisible();
    editor->document()->clearUndoRedoStacks();
}

void PimDayView::finishEdit(bool store) {
    // Storing makes X requests (the Undo menu, the window's mark): once the
    // X server has gone, the program's ending begins at one and asks every
    // edit to end. The interrupted end never resumes, so the text it was
    // storing goes into the journal here, plainly, with no further request.
    if (m_finishing && store && m_unstoredEdit) {
        const auto [field, text] = *std::exchange(m_unstoredEdit, std::nullopt);
        if (PimDateEntry* entry = dateEntries().findDay(dayIndex())) {
            entry->setValue(text, field);
            g_dirty = true;
        }
    }
    if (!m_fieldEditor || m_finishing)
        return;
    m_finishing = true;
    // An edit ended in any way but by Tab (which sets its target again)
    // leaves no Tab waiting to land.
    m_delayedTabField = kNoFocusField;
    MKCompletionFieldEditor* editor = m_fieldEditor;
    const int32_t field = m_editField;
    const QString text = editor->text();
    const bool begun = m_editingBegun;
    m_fieldEditor = nullptr;
    m_editField = kNoFocusField;
    m_editingBegun = false;
    // The text is in the journal before the editor lets go of it: that makes
    // X requests, and once the X server has gone the program's ending may
    // begin at one, finding no editor left to store.
    if (store) {
        if (begun && field != kFieldDate)
            m_unstoredEdit.emplace(field, text);
        if (!(begun && storeEdit(field, text)))
            invalidateField(field);
        m_unstoredEdit.reset();
        copySwitchesToSettings(*editor, field);
    }
    editor->setTextDelegate(nullptr);
    editor->setAccessibleName(QString());
    if (!m_tabbing)
        releaseFieldEditor(*editor);
    // Hidden under the window, the editor still stands in a screen reader's
    // tree: it keeps no text of the field it left.
    editor->clear();
    m_finishing = false;
}

void PimDayView::releaseFieldEditor(MKCompletionFieldEditor& editor) {
    if (editor.hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor.hide();
    // The window keeps its editor between edits.
    if (QWidget* owner = window(); owner != this) {
        editor.setParent(owner);
        editor.hide();
    }
}

void PimDayView::normalize() {
    finishEdit(true);
}

void PimDayView::cancelOperation() {
    const int32_t field = m_editField;
    const bool grew = wraps(field);
    const bool begun = m_editingBegun && m_fieldEditor;
    const QString discarded = begun ? m_fieldEditor->text() : QString();
    m_editingBegun = false;
    finishEdit(false);
    if (begun)
        recordDiscardedEdit(field, discarded);
    setFocus(Qt::OtherFocusReason);
    if (grew) {
        layoutEntry();
        postLayoutEntries(this);
    } else {
        invalidateField(field);
    }
}

bool PimDayView::resumeDiscardedEdit(int32_t field, const QString& text) {
    if (!isShownAndEditable(field))
        return false;
    setFocus(Qt::OtherFocusReason);
    editField(field);
    if (!m_fieldEditor)
        return false;
    m_fieldEditor->replaceTextUndoably(text);
    m_editingBegun = true;
    return true;
}

void PimDayView::copySwitchesToSettings(const MKCompletionFieldEditor& editor,
                                        int32_t field) const {
    PimPrefController& settings = prefs();
    // The editor took every switch from the settings when the edit began:
    // only one the person turned in its menu differs, and only that one is
    // stored, so that a setting nobody chose keeps following its default.
    const auto keep = [&settings](PimPref pref, bool on) {
        if (settings.boolValue(pref) != on)
            settings.setBoolValue(pref, on);
    };
    keep(PimPref::CheckSpelling, editor.continuousSpellChecking());
    keep(PimPref::SmartEdit, editor.smartInsertDelete());
    if (field != kFieldFlags)
        keep(PimPref::SubstituteQuotes, editor.automaticQuoteSubstitution());
    keep(PimPref::SubstituteDashes, editor.automaticDashSubstitution());
    keep(PimPref::AutoSpellingCorrections, editor.automaticSpellingCorrection());
    keep(PimPref::AutoTextReplacement, editor.automaticTextReplacement());
}

void PimDayView::recordDiscardedEdit(int32_t field, const QString& text) {
    // A typed date is no text of the entry: nothing to give back.
    if (field < 0 || field >= kJournalFieldCount || field == kFieldDate || field == kFieldPicture)
        return;
    PimDateEntry* entry = dateEntries().findDay(dayIndex());
    PimDayListSource* controller = windowController();
    if (!entry || !controller || entry->fieldValue(field).value_or(QString()) == text)
        return;
    g_dayIndex = dayIndex();
    const bool wasDirty = g_dirty;
    if (MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoTyping,
                                                      uint64_t(field)))
        controller->noteEditDiscarded(field, text, wasDirty);
}

// Storing

bool PimDayView::storeEdit(int32_t field, const QString& text) {
    if (field == kFieldDate)
        return storeDate(text);
    PimDateEntry* entry = dateEntries().findDay(dayIndex());
    if (!entry)
        return false;
    // An empty field and empty text are the same value.
    if (entry->fieldValue(field).value_or(QString()) == text)
        return false;
    g_dayIndex = dayIndex();
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoTyping,
                                                       uint64_t(field)))
        return false;
    entry->setValue(text, field);
    layoutEntry();
    update();
    postLayoutEntries(this);
    if (field == kFieldAnniversaries && g_viewMode == kViewSameDay) {
        NotificationQueue::defaultQueue().enqueue(
            {QString::fromLatin1(kAnniversaryNotification),
             this,
             {{QStringLiteral("day"), numberWithDayIndex(dayIndex())}}});
    }
    return true;
}

bool PimDayView::storeDate(const QString& text) {
    if (text.isEmpty())
        return false;
    const bool british = prefs().britishDates();
    const std::optional<int32_t> day = ParseTypedDate(text, british, QDate::currentDate().year());
    MKAlert& alert = MKAlert::sharedInstance();
    if (!day) {
        alert.giveAlertMessage(
            tr("Not a valid date."),
            tr("The date you typed, \"%1\", is not correct. It should be in the form %2, "
               "yyyy-mm-dd or as the field shows it (%3). You may omit the year to indicate the "
               "current year.\n\nYears may range from 1900 to 2100, months from 1 to 12. The "
               "day must be a valid day for the month and year.")
                .arg(text, british ? QStringLiteral("dd/mm/yy") : QStringLiteral("mm/dd/yy"),
                     m_dateCell.dateText()));
        correctTypedDate(text);
        return false;
    }
    if (*day == dayIndex())
        return false;
    if (dateEntries().findDay(*day)) {
        alert.giveAlertMessage(
            tr("Date already in use."),
            tr("The date you typed, \"%1\", already exists in the journal.").arg(text));
        correctTypedDate(text);
        return false;
    }
    PimDateEntry* entry = dateEntries().findDay(dayIndex());
    if (!entry)
        return false;
    g_dayIndex = dayIndex();
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoTyping,
                                                       uint64_t(kFieldDate)))
        return false;
    const int32_t oldDay = dayIndex();
    entry->setDayIndex(*day);
    setDayIndex(*day);
    m_dateCell.setDayIndex(*day);
    layoutEntry();
    forceAllDateRedisplay();
    // Last: the list re-sorts its days and may give this view another one.
    if (PimDayListSource* controller = windowController()) {
        controller->noteEntryMoved(*day);
        controller->updateDayIndex(oldDay, *day);
    }
    return true;
}

void PimDayView::correctTypedDate(const QString& text) {
    QTimer::singleShot(0, this, [this, text] {
        PimDayListSource* controller = windowController();
        MKCompletionFieldEditor* editor = controller ? controller->fieldEditor() : nullptr;
        if (!editor || !isVisible() || !dateEntries().findDay(dayIndex()))
            return;
        // A field of another day, or one typed in already, keeps the editor.
        if ((editor->textDelegate() && editor->textDelegate() != this) ||
            (m_fieldEditor && m_editingBegun))
            return;
        editField(kFieldDate);
        if (!m_fieldEditor)
            return;
        m_fieldEditor->setText(text);
        m_fieldEditor->selectAll();
        // Left as it is, the text is not offered again: only typing stores.
        m_editingBegun = false;
    });
}

// Field-editor delegate

std::optional<QStringList> PimDayView::completions(MKCompletionFieldEditor& editor, qsizetype start,
                                                   qsizetype length, int* index) {
    Q_UNUSED(start);
    const QString text = editor.text();
    const QStringList* list = AutoCompleteList(m_editField);
    if (length == 0 || text.isEmpty() || !list)
        return std::nullopt;
    // Case folds as a search folds it, by the rules of the locale's
    // language: in Turkish "iz" begins "İzmir" and "ılg" begins "Ilgaz". The
    // list is sorted by the common folding, in which such words need not
    // stand together, so every word is read. A folded text keeps its length.
    const MKCaseRules rules = CaseRulesOf();
    const QString folded = FoldedCase(text, rules);
    QStringList found;
    for (const QString& word : *list) {
        if (word.size() >= text.size() &&
            FoldedCase(QStringView(word).first(text.size()), rules) == folded)
            found.append(word.mid(text.size() - length));
    }
    if (index)
        *index = 0;
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

void PimDayView::textDidBeginEditing(MKCompletionFieldEditor&) {
    m_editingBegun = true;
}

void PimDayView::textDidChange(MKCompletionFieldEditor& editor) {
    if (wraps(m_editField)) {
        resizeField();
        return;
    }
    const int32_t style = prefs().autoCompleteStyle();
    if (AutoCompleteList(m_editField) && style != 0 && !m_completing) {
        ensureVisible();
        m_completing = true;
        if (style == 1)
            editor.complete();
        else
            editor.typeAhead();
        m_completing = false;
        return;
    }
    ensureVisible();
}

void PimDayView::textDidEndEditing(MKCompletionFieldEditor&) {
    finishEdit(true);
    // Return leaves the keyboard on the day, or on the day a typed date
    // moved; an edit ended by another widget taking the keyboard (a click
    // on another day) leaves it there, with the mark on that day.
    if (!QApplication::focusWidget())
        setFocus(Qt::OtherFocusReason);
    m_suppressTyping = true;
    QTimer::singleShot(kReleaseTypingMs, this, [this] { m_suppressTyping = false; });
}

bool PimDayView::doCommand(MKCompletionFieldEditor& editor, const QString& command) {
    if (command == QLatin1String("cancelOperation:")) {
        cancelOperation();
        return true;
    }
    if (command == QLatin1String("insertTab:")) {
        tabForward();
        return true;
    }
    if (command == QLatin1String("insertBacktab:")) {
        tabBackward();
        return true;
    }
    if (command == QLatin1String("insertLineBreak:"))
        return !wraps(m_editField);
    if (command == QLatin1String("clearField:")) {
        editor.setText(QString());
        m_editingBegun = true;
        textDidChange(editor);
        return true;
    }
    return false;
}

void PimDayView::resizeField() {
    if (!m_fieldEditor || !m_layout.slots[size_t(m_editField)])
        return;
    PimFieldSlot& slot = *m_layout.slots[size_t(m_editField)];
    // A field shows no more than kMostShownHeight of its text. The text is
    // laid out only as far as that height: the height of the whole of a long
    // value would lay out all of it at the first key, while it opens.
    QTextDocument* document = m_fieldEditor->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const int beyond = layout->hitTest(QPointF(0, kMostShownHeight), Qt::FuzzyHit);
    const bool cut = beyond >= 0 && layout->blockBoundingRect(document->findBlock(beyond)).bottom() >=
                                        kMostShownHeight;
    const double used = cut ? kMostShownHeight : std::ceil(document->size().height());
    const double height = used + 2 * kCellInset;
    const double d = height - slot.rect.height();
    if (used <= 0 || d == 0)
        return;
    const double top = slot.rect.top();
    slot.rect.setHeight(height);
    slot.height = height;
    m_fieldEditor->setGeometry(CellTextRect(slot.rect).toAlignedRect());
    for (int field = 0; field < kFieldSlotCount; ++field) {
        std::optional<PimFieldSlot>& other = m_layout.slots[size_t(field)];
        if (!other || field == m_editField)
            continue;
        if (other->rect.top() > top)
            other->rect.translate(0, d);
        else if (other->rect.bottom() > top)
            other->rect.setHeight(other->rect.height() + d);
    }
    m_layout.height += d;
    resize(width(), int(std::ceil(m_layout.height)));
    update();
    if (PimScrollView* scrollView = list())
        scrollView->layoutEntries(false);
}

// Changes from elsewhere

void PimDayView::externalUpdate(const Notification& note) {
    const int32_t day = dayIndexValue(note.userInfo.value(QStringLiteral("day")));
    const int32_t field = note.userInfo.value(QStringLiteral("field")).toInt();
    if (day != dayIndex() || field < 0 || field >= kJournalFieldCount ||
        !m_layout.slots[size_t(field)])
        return;
    layoutEntry();
    if (wraps(field))
        postLayoutEntries(this);
    else
        invalidateField(field);
}

void PimDayView::anniversaryUpdate(const Notification& note) {
    const int32_t day = dayIndexValue(note.userInfo.value(QStringLiteral("day")));
    if (MonthOfDayIndex(day) != MonthOfDayIndex(dayIndex()) ||
        DayOfDayIndex(day) != DayOfDayIndex(dayIndex()) || !m_layout.slots[kFieldAnniversaries])
        return;
    layoutEntry();
    postLayoutEntries(this);
    // The edit a Tab out of Anniversaries opened goes on where its field
    // lies once the days show the new text, keeping what was typed since.
    if (note.object != this || m_delayedTabField == kNoFocusField)
        return;
    const int32_t field = m_delayedTabField;
    m_delayedTabField = kNoFocusField;
    if (!m_fieldEditor || m_editField != field || !m_layout.slots[size_t(field)])
        return;
    m_fieldEditor->setGeometry(CellTextRect(editRect(field)).toAlignedRect());
    if (wraps(field))
        resizeField();
}
