#include "dialogs/PimCellEditGuard.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

PimCellEditGuard::PimCellEditGuard(QAbstractItemView* view, Acceptor accept, Storer store)
    : QStyledItemDelegate(view), m_view(view), m_accept(std::move(accept)),
      m_store(std::move(store)) {
    view->setItemDelegate(this);
    // Tab goes through the row's cells that take text, then leaves the
    // table for the dialog's buttons; the arrows move between cells, F2 or
    // typing opens one. In a cell being edited Tab keeps the text and opens
    // the row's next cell.
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == m_editor)
            m_editor = nullptr;
    });
}

QLineEdit* PimCellEditGuard::openEditor() const {
    // The view closes an editor by itself when the current cell changes; it
    // then no longer lists it as the cell's widget.
    if (!m_editor || !m_editing.isValid() || m_view->indexWidget(m_editing) != m_editor)
        return nullptr;
    return m_editor;
}

bool PimCellEditGuard::accepts(const QLineEdit& editor) const {
    return m_accept(m_editing.column(), editor.text());
}

bool PimCellEditGuard::endEditing() {
    QLineEdit* editor = openEditor();
    if (!editor)
        return true;
    if (!accepts(*editor)) {
        refused(editor);
        return false;
    }
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void PimCellEditGuard::refused(QLineEdit* editor) {
    const QPointer<QLineEdit> kept(editor);
    if (m_refuse) {
        // The explanation may take the keyboard for a while; the edit stays open.
        const QScopedValueRollback storing(m_storing, true);
        m_refuse(m_editing.column(), editor->text());
    }
    if (kept && kept == openEditor()) {
        kept->setFocus(Qt::OtherFocusReason);
        if (m_refuse) {
            kept->selectAll();
            // The keyboard may come back to the editor only after the
            // explanation's window has gone, which can clear the selection.
            QTimer::singleShot(0, kept, [kept] { kept->selectAll(); });
        }
    }
}

void PimCellEditGuard::startEditing(int row, int column) {
    const QModelIndex index = m_view->model()->index(row, column);
    m_view->setCurrentIndex(index);
    m_view->edit(index);
    if (QLineEdit* editor = openEditor()) {
        editor->setFocus(Qt::OtherFocusReason);
        editor->selectAll();
    }
}

QWidget* PimCellEditGuard::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_editor = qobject_cast<QLineEdit*>(editor);
    m_editing = index;
    return editor;
}

void PimCellEditGuard::setModelData(QWidget* editor, QAbstractItemModel*,
                                    const QModelIndex& index) const {
    // The view also commits on its own when the current cell changes under
    // an open editor; a refused text is then dropped and the cell keeps its value.
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || m_storing || !m_accept(index.column(), line->text()))
        return;
    const QScopedValueRollback storing(m_storing, true);
    m_store(index.row(), index.column(), line->text());
}

int PimCellEditGuard::editableColumn(int row, int column, int step) const {
    const QAbstractItemModel* model = m_view->model();
    for (int at = column + step; at >= 0 && at < model->columnCount(); at += step) {
        if (model->flags(model->index(row, at)).testFlag(Qt::ItemIsEditable))
            return at;
    }
    return -1;
}

bool PimCellEditGuard::keyOnTable(const QKeyEvent& key) {
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return false;
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        // Tab reaches the row's next cell that takes text before it leaves
        // the table, so that what is typed next goes there.
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool back =
            key.key() == Qt::Key_Backtab || key.modifiers().testFlag(Qt::ShiftModifier);
        const int column = editableColumn(current.row(), current.column(), back ? -1 : 1);
        if (column < 0)
            return false;
        m_view->setCurrentIndex(current.siblingAtColumn(column));
        return true;
    }
    // Typing opens the cell it reaches; on a cell that takes none it opens
    // the row's first cell that does, so that no typed letter is lost.
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint() ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (current.flags().testFlag(Qt::ItemIsEditable))
        return false;
    const int column = editableColumn(current.row(), -1, 1);
    if (column >= 0)
        m_view->setCurrentIndex(current.siblingAtColumn(column));
    return false;
}

bool PimCellEditGuard::eventFilter(QObject* object, QEvent* event) {
    // The table itself is watched for typing only: the delegate's own
    // filter would take it for an editor.
    if (object == m_view) {
        return event->type() == QEvent::KeyPress &&
               keyOnTable(*static_cast<QKeyEvent*>(event));
    }
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor || editor != m_editor)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::FocusOut) {
        // An editor the view has closed already loses the keyboard as it
        // goes: nothing of it is committed again.
        if (openEditor() != editor)
            return false;
        if (m_storing || !accepts(*editor))
            return true;
    } else if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Ends the edit here and now, so the key does not go on to press
            // the dialog's default button.
            endEditing();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            if (!accepts(*editor)) {
                refused(editor);
                return true;
            }
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->key() == Qt::Key_Backtab ||
                              key->modifiers().testFlag(Qt::ShiftModifier);
            const int row = m_editing.row();
            const int next = editableColumn(row, m_editing.column(), back ? -1 : 1);
            if (next >= 0) {
                // What was typed is kept and the row's next cell opens.
                if (endEditing())
                    startEditing(row, next);
                return true;
            }
            // From the row's last cell the edit ends and the key goes on to
            // the table, which hands the focus to the next control.
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
            endEditing();
            QCoreApplication::sendEvent(m_view, &forwarded);
            return true;
        }
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
