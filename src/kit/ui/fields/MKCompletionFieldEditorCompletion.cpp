// Completion in the field editor: the list of proposals under the field,
// its keys, and the proposal typed ahead in place.
#include "fields/MKCompletionFieldEditor.h"

#include "MKLanguageOrder.h"
#include "fields/MKFieldEditorText.h"

#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace {

constexpr int kListRows = 8;

} // namespace

bool MKCompletionFieldEditor::isCompletionListVisible() const {
    return m_list && m_list->isVisible();
}

void MKCompletionFieldEditor::complete() {
    if (!m_allowCompletion || !m_delegate)
        return;
    int index = 0;
    const std::optional<QStringList> proposals =
        m_delegate->completions(*this, 0, text().size(), &index);
    if (!proposals || proposals->isEmpty()) {
        hideCompletionList();
        return;
    }
    if (!m_list) {
        m_list = new QListWidget(this);
        m_list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_list->setAttribute(Qt::WA_ShowWithoutActivating);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setObjectName(QStringLiteral("completions"));
        connect(m_list, &QListWidget::itemClicked, this, [this] { acceptCompletion(); });
    }
    // The list reads in the order of the user's language, and the delegate's
    // choice counts in that order: the row highlighted is the one Return takes.
    QStringList shown = *proposals;
    SortInLanguageOrder(shown);
    m_list->clear();
    m_list->addItems(shown);
    m_list->setCurrentRow(index >= 0 && index < shown.size() ? index : 0);
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
    const int rows = int(std::min<qsizetype>(proposals->size(), kListRows));
    m_list->resize(std::max(width(), 160), rows * rowHeight + 2 * m_list->frameWidth());
    m_list->move(mapToGlobal(QPoint(0, height())));
    m_list->show();
}

void MKCompletionFieldEditor::hideCompletionList() {
    if (m_list)
        m_list->hide();
}

bool MKCompletionFieldEditor::handleListKey(QKeyEvent* event) {
    if (!isCompletionListVisible())
        return false;
    const int count = m_list->count();
    const int row = m_list->currentRow();
    const int page =
        std::max(1, m_list->viewport()->height() / std::max(m_list->sizeHintForRow(0), 1));
    switch (event->key()) {
    case Qt::Key_Up:
        m_list->setCurrentRow(std::max(row - 1, 0));
        return true;
    case Qt::Key_Down:
        m_list->setCurrentRow(std::min(row + 1, count - 1));
        return true;
    case Qt::Key_PageUp:
        m_list->setCurrentRow(std::max(row - page, 0));
        return true;
    case Qt::Key_PageDown:
        m_list->setCurrentRow(std::min(row + page, count - 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        acceptCompletion();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Right:
        // The list goes away and the typed text stays as it is.
        hideCompletionList();
        stopCompletion();
        return true;
    default:
        hideCompletionList();
        return false;
    }
}

void MKCompletionFieldEditor::acceptCompletion() {
    const QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    hideCompletionList();
    stopCompletion();
    if (!item)
        return;
    // The list completes the whole text, so its choice replaces all of it.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    InsertKeptText(cursor, item->text());
    setTextCursor(cursor);
}

void MKCompletionFieldEditor::typeAhead() {
    if (!m_delegate || !m_allowCompletion)
        return;
    const qsizetype n = textLength();
    QTextCursor cursor = textCursor();
    if (n == 0 || cursor.hasSelection() || cursor.position() != n)
        return;
    int index = 0;
    std::optional<QStringList> proposals = m_delegate->completions(*this, n - 1, 1, &index);
    if (!proposals || proposals->isEmpty())
        return;
    // The word typed ahead is the one the list would highlight.
    SortInLanguageOrder(*proposals);
    if (index < 0 || index >= proposals->size())
        index = 0;
    const QString& proposal = proposals->at(index);
    if (proposal.size() < 2)
        return;
    m_changing = true;
    InsertKeptText(cursor, proposal.mid(1));
    m_changing = false;
    cursor.setPosition(int(n));
    cursor.setPosition(int(n + proposal.size() - 1), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
