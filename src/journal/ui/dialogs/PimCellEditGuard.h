// The item delegate of the dialogs' tables. A cell edit ends only with a
// text the dialog accepts: while it refuses the text, Return, Enter, Tab and
// the loss of the keyboard are swallowed and the cell stays in editing. A
// finished edit hands its text to the dialog, which decides what is stored,
// instead of writing the table's item. Tab and Shift+Tab in a cell being
// edited keep its text and open the row's next (previous) editable cell;
// on a cell not being edited they make that cell current; from the row's
// last (first) one they leave the table. Typing on a cell that takes no
// text opens the row's first cell that does.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QLineEdit;

class PimCellEditGuard : public QStyledItemDelegate {
public:
    // Whether `text` may end an edit in `column`.
    using Acceptor = std::function<bool(int column, const QString& text)>;
    // Stores the text of a finished edit of cell (row, column).
    using Storer = std::function<void(int row, int column, const QString& text)>;

    // Tells the person why a text was refused.
    using Refuser = std::function<void(int column, const QString& text)>;

    // Becomes the delegate of `view` and takes Tab off its cells.
    PimCellEditGuard(QAbstractItemView* view, Acceptor accept, Storer store);
    // Return, Enter, Tab and endEditing then explain a refused text with
    // `refuse` before the editor takes the keyboard back with the text
    // selected, ready to be typed over.
    void setRefuser(Refuser refuse) { m_refuse = std::move(refuse); }

    // The editor of the cell being edited; null when no edit is open.
    QLineEdit* openEditor() const;
    // Ends an open edit, storing its text: true when no edit is open
    // afterwards; false, with the keyboard back in the editor, when the text
    // is refused.
    bool endEditing();
    // Makes cell (row, column) current and opens its editor with the text selected.
    void startEditing(int row, int column);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool accepts(const QLineEdit& editor) const;
    // The first editable column of `row` after `column` in the direction
    // `step` (1 or -1); -1 when there is none.
    int editableColumn(int row, int column, int step) const;
    // Tab and typing on the table while no cell is edited; true when the
    // key was used.
    bool keyOnTable(const QKeyEvent& key);
    // The editor keeps the keyboard after a refusal, explained when it can be.
    void refused(QLineEdit* editor);

    QAbstractItemView* m_view;
    Acceptor m_accept;
    Storer m_store;
    Refuser m_refuse;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editing;
    // Set while the dialog stores a text; an alert it shows takes the
    // keyboard from the editor, which must not end the edit a second time.
    mutable bool m_storing = false;
};
