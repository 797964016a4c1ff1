// The view of one journal day in the list: its fields laid out in rows of
// the day-view grid with the picture and weather columns at the right, and
// drawn with the background that marks the current day, the focused field,
// the field names (a holiday's name over the Date field) and the find text.
// Its fields are edited in place with the window's field editor, and known
// acronyms in them show in colour with their expansion as tool tip.
#pragma once

#include "Responder.h"
#include "fields/MKCompletionFieldEditor.h"
#include "fields/MKDisclosureAnimation.h"
#include "fields/MKDisclosureCell.h"
#include "day/PimDateTextCell.h"
#include "day/PimDayLayout.h"
#include "list/PimBaseEntryView.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <optional>
#include <utility>

class PimDateEntry;
class PimPictureReading;
class QMimeData;
class PimScrollView;
class QMenu;
struct Notification;

class PimDayView : public PimBaseEntryView,
                   public Responder,
                   private MKFieldEditorDelegate,
                   private MKDisclosureAnimationDelegate {
public:
    explicit PimDayView(QWidget* parent = nullptr);
    ~PimDayView() override;

    // What a drawing pass depends on beyond the view itself.
    struct DrawState {
        bool printing = false;
        bool active = false;       // the application and its window are active
        bool externalDrag = false; // something from outside is dragged over the view
    };

    // Builds every slot for the view's day at the frame's width and sets the
    // view's height. A day without an entry leaves the view as it was.
    void layoutEntry() override;
    // Releases the slots and forgets the disclosure's state before the view
    // is given another day.
    void reset() override;
    void releaseFields();
    // The disclosure triangle's action: the triangle turns (for 0.2 s, or
    // 2 s with Shift held), and at once every row of the day shows, or the
    // window's filter applies again, and the list restacks.
    void revealAll();
    // How far the triangle has turned: 0 pointing right, 1 pointing down.
    double disclosurePosition() const { return m_disclosure.floatValue(); }
    // The triangle's turn while it runs; null otherwise.
    const MKDisclosureAnimation* disclosureAnimation() const { return m_reveal; }

    // Weather and Flags.
    // Pops the weather menu up at `globalPos` with the day's symbols checked
    // and switches the symbol chosen.
    void popUpWeatherMenu(const QPoint& globalPos);
    // Switches weather symbol `bit` as an undoable "Change Weather"; nothing
    // changes when the change cannot be recorded.
    void setWeather(int bit);
    // The Flags pull-down's choice (PimDayMenus.h): an item of a flag adds
    // its character, or removes every one of it when the day has it; the
    // last item clears the flags. Recorded as typing in Flags.
    void setCode(int item);
    // Checks the Flags menu's items of the characters the day has.
    void menuNeedsUpdate(QMenu& menu) const;
    // The day's own menu, for the keyboard as for the mouse: Weather and
    // Flags as submenus, and Picture…; made for each showing, the caller owns it.
    QMenu* makeDayMenu();
    // Pops the day's menu up at `globalPos` (the Menu key, Shift+F10 or a
    // right click on the day) and does what was chosen.
    void popUpDayMenu(const QPoint& globalPos);
    // The Flags pull-down; null or hidden while the day shows no Flags field.
    QToolButton* flagsButton() const { return m_flagsButton; }

    const PimDayLayout& layout() const { return m_layout; }
    // Where a printed day may go on to the next page, top to bottom: where
    // its rows but the first begin, and between two lines of a cell's text
    // where no line of another cell of its row is cut.
    std::pair<QList<int>, QList<int>> pageBreaks() const;
    int32_t focusField() const { return m_focusField; }
    void setFocusField(int32_t field) { m_focusField = field; }
    bool showAllFields() const { return m_showAllFields; }
    bool printing() const { return m_printing; }
    bool externalDrag() const { return m_externalDrag; }
    const PimDateTextCell& dateCell() const { return m_dateCell; }

    // Draws the part of the day inside `area`.
    void drawDay(QPainter& painter, const QRectF& area, const DrawState& state) const;
    // The name shown over a field: the holiday of the day over Date, the
    // catalogue fields in brackets while their catalogue was read.
    QString labelForField(int field) const;

    // Editing. A field is edited in place with the window's field editor;
    // ending the edit stores the new value as an undoable change.
    // Opens the field with all of its text selected.
    void editField(int32_t field);
    // Opens the focus field with the caret at the end of its text or at its start.
    void editFocusedField(bool atEnd);
    // Opens the next or the previous shown, editable field of the grid,
    // wrapping around.
    void tabForward();
    void tabBackward();
    // Ends the running edit, storing what was typed.
    void normalize();
    // Ends the running edit without storing (Escape). Text typed into the
    // field is not lost: Undo ("Undo Typing in <field>") puts it back.
    void cancelOperation();
    // Undo of an Escape: opens `field` again with the text Escape threw away,
    // the caret at its end, as if the edit had never ended; the editor's own
    // Undo takes the text away again. False when the field is not shown.
    bool resumeDiscardedEdit(int32_t field, const QString& text);
    // The field being edited; none when no edit runs.
    std::optional<int32_t> editingField() const;
    // The running edit holds typing that ending it would store: its text is
    // no longer the field's value (for the date, the date it began with).
    bool holdsChange() const;
    MKCompletionFieldEditor* fieldEditor() const { return m_fieldEditor; }
    // The field the running edit's Tab or Backtab opened; kNoFocusField when
    // the edit was opened or ended any other way.
    int32_t delayedTabField() const { return m_delayedTabField; }
    // The cursor over `pos`: the I-beam over a field that can be edited, the
    // sun over the weather column, the arrow elsewhere.
    QCursor cursorAt(const QPointF& pos) const;
    // The expansion of the acronym under `pos`, if a marked word is there.
    std::optional<QString> acronymToolTipAt(const QPointF& pos) const;

    // Pictures. A picture pasted or dropped on the day, or a file of one,
    // becomes the day's picture (an undoable "Change Picture"); a drop
    // makes its day the current day first. False when there is no picture
    // in `data` (an alert says why) or it cannot be stored (a beep). Only
    // local files are read: a remote address is refused.
    // A large picture, a file or pasted bytes (see IsLargePicture), is read
    // off the window's thread: true once its reading started, the picture or
    // its alert follows; Escape on the day abandons it.
    bool pasteImage(const QMimeData& data);
    bool isReadingPicture() const { return m_pictureReading != nullptr; }
    // The picture read from `path` to draw the day, when it is that file's
    // as it is now; null otherwise.
    QImage pictureReadFrom(const QString& path) const;
    // Whether `data` holds something pasteImage takes: an image type or file names.
    static bool hasPictureType(const QMimeData& data);
    // Whether a drag brings something pasteImage takes and its source lets
    // it be copied. A dropped file is always copied, never moved: a drag
    // offering only a move (a file manager with Shift held) is refused, so
    // a source that deletes after a move keeps the person's file.
    static bool offersPictureCopy(const QDropEvent& event);
    // Shows the entry's picture again in the picture column or the Picture field.
    void updateImageCell();
    // The picture sheet ended; on OK its change shows.
    void imageEditEnded(int returnCode);
    bool validateAction(const QString& action, QAction* item) override;

    // Marks the view, one field of it, or every day view beside it for redisplay.
    void redraw();
    void invalidateField(int field);
    void forceAllDateRedisplay();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Where the day's menu opens from the keyboard: below the marked field,
    // else below the date.
    QPoint dayMenuPosition() const;
    // Field-editor delegate.
    std::optional<QStringList> completions(MKCompletionFieldEditor& editor, qsizetype start,
                                           qsizetype length, int* index) override;
    void textDidBeginEditing(MKCompletionFieldEditor& editor) override;
    void textDidChange(MKCompletionFieldEditor& editor) override;
    void textDidEndEditing(MKCompletionFieldEditor& editor) override;
    bool doCommand(MKCompletionFieldEditor& editor, const QString& command) override;

    // Opens the focus field and types `typed` at its end.
    void typeIntoFocusField(const QString& typed);
    void beginEditing(int32_t field, QRectF rect, std::optional<QPointF> click, bool selectAll);
    // Takes the editor away; with `store`, what was typed is stored first.
    void finishEdit(bool store);
    // The day takes the keyboard back from the editor, which goes back
    // under the window, hidden.
    void releaseFieldEditor(MKCompletionFieldEditor& editor);
    // Stores the typed text of a field; false when nothing was stored.
    bool storeEdit(int32_t field, const QString& text);
    bool storeDate(const QString& text);
    // After a refused date, opens the Date field again with the typed text
    // selected, unless another edit has taken the field editor meanwhile.
    void correctTypedDate(const QString& text);
    // Records the text an Escape discarded from `field` for Undo to put back.
    void recordDiscardedEdit(int32_t field, const QString& text);
    void copySwitchesToSettings(const MKCompletionFieldEditor& editor, int32_t field) const;
    // The grid position of the focus field among the shown, editable
    // fields; otherwise the first of them is opened and none is answered.
    std::optional<size_t> findFocusFieldInGrid();
    void tab(bool forward);
    void resizeField();
    bool isShownAndEditable(int32_t field) const;
    // Where a shown field is edited: its cell, less the pull-down of Flags.
    QRectF editRect(int32_t field) const;
    // The field whose name (the label above its cell) holds `pos`, when it
    // takes typing; kNoFocusField otherwise.
    int32_t fieldNamedAt(const QPointF& pos) const;
    // The journal list the view is in; null outside one.
    PimScrollView* list() const;
    void ensureVisible();
    void makeCurrentDay();
    void externalUpdate(const Notification& note);
    void anniversaryUpdate(const Notification& note);
    // Whether the day's layout wraps `field`.
    bool wraps(int32_t field) const;
    // Reads the picture file unless it is the one read last and has not
    // changed since, so that laying out again (a resize, a keystroke) does
    // not decode the picture each time.
    void loadPicture(const QString& path);
    void forgetPicture();
    // Disclosure animation delegate.
    void setDisclosurePosition(float position) override;
    // Puts the Flags pull-down at the right end of the Flags field, making
    // it the first time; hides it while the day shows no Flags or prints.
    void placeFlagsPullDown();
    void registerPictureActions();
    void layoutAfterReveal();
    // After a save, which may have moved the picture file, a shown picture
    // is read again from the entry's path.
    void layoutAfterSave();

    void drawSlot(QPainter& painter, int field, const QRectF& area, const DrawState& state,
                  const QColor& textBack) const;
    void drawPictureColumn(QPainter& painter, const QRectF& r, const DrawState& state) const;
    void drawWeatherColumn(QPainter& painter, const QRectF& r, const PimDateEntry& entry) const;
    const PimDateEntry* entry() const;
    // Whether the keyboard focus is in the list, or nowhere, so that the
    // current day may take it.
    bool focusBelongsToTheList() const;

    int32_t m_focusField = kNoFocusField;
    int32_t m_delayedTabField = kNoFocusField;
    int32_t m_editField = kNoFocusField;
    bool m_editingBegun = false;
    bool m_completing = false;
    bool m_finishing = false;
    // The text of the edit being finished until it is in the journal.
    std::optional<std::pair<int32_t, QString>> m_unstoredEdit;
    // Tab is moving the edit to another field of the day.
    bool m_tabbing = false;
    // Set for a moment after an edit ends, so that the key that ended it
    // does not open a field again.
    bool m_suppressTyping = false;
    QPointer<MKCompletionFieldEditor> m_fieldEditor;
    bool m_showAllFields = false;
    bool m_printing = false;
    bool m_externalDrag = false;
    PimDayLayout m_layout;
    PimDateTextCell m_dateCell;
    MKDisclosureCell m_disclosure;
    QPointer<MKDisclosureAnimation> m_reveal;
    QPointer<QToolButton> m_flagsButton;
    std::unique_ptr<PimPictureReading> m_pictureReading;
    QImage m_picture;
    // The file m_picture was read from and its change time then.
    std::optional<std::pair<QString, QDateTime>> m_pictureSource;
};

// Whether a colour counts as a light fill: luminance 0.3 red + 0.59 green +
// 0.11 blue of at least a half. A colour without opacity counts as white.
bool IsLightFill(const QColor& color);
