#include "window/PimJournalWindow.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "toolbar/MKToolbarView.h"
#include "fields/MKWordDeleteKeys.h"
#include "list/PimScrollView.h"
#include "window/PimWindowController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

PimJournalWindow::PimJournalWindow(PimWindowController& controller) : m_controller(controller) {
    // "[*]" is where the edited mark shows.
    setWindowTitle(AppInfo::displayName() + QStringLiteral("[*]"));
    resize(900, 700);

    auto* content = new QWidget(this);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_toolbar = new MKToolbarView(&controller, content);
    auto* days = new QWidget(content);
    outer->addWidget(m_toolbar);
    outer->addWidget(days, 1);
    m_toolbar->setContainerView(days);

    m_header = new MKStatusLine(days);
    m_header->setObjectName(QStringLiteral("header"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    // The search runs with the whole text once the typing pauses: each
    // keystroke starts the wait again, so a search whose text is already
    // outdated never runs. Return searches at once.
    m_findTimer = new QTimer(this);
    m_findTimer->setSingleShot(true);
    m_findTimer->setInterval(kFindDelayMs);
    connect(m_findTimer, &QTimer::timeout, this, [this] {
        if (m_searchField)
            ActionRouter::sendAction(QStringLiteral("findQuick:"), m_searchField);
    });

    auto* layout = new QVBoxLayout(days);
    layout->addWidget(m_header);
    m_scrollView = new PimScrollView(days);
    m_scrollView->setWindowController(&controller);
    layout->addWidget(m_scrollView, 1);
    setCentralWidget(content);
    m_toolbar->awakeFromNib();
    attachSearchField();
}

void PimJournalWindow::attachSearchField() {
    auto* field = qobject_cast<QLineEdit*>(m_toolbar->viewForAction(QStringLiteral("findQuick:")));
    if (field == m_searchField)
        return;
    m_searchField = field;
    m_findTimer->stop();
    if (!field)
        return;
    field->setObjectName(QStringLiteral("search"));
    field->setToolTip(tr("Search all days in the journal for simple text"));
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, m_findTimer, qOverload<>(&QTimer::start));
    // Return sends the search through the toolbar at once; leaving the
    // field (a click into a day) runs a waiting search at once too, so it
    // never re-lays the list under a field edit.
    connect(field, &QLineEdit::returnPressed, m_findTimer, &QTimer::stop);
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (m_findTimer->isActive()) {
            m_findTimer->stop();
            ActionRouter::sendAction(QStringLiteral("findQuick:"), m_searchField);
        }
    });
}

bool PimJournalWindow::eventFilter(QObject* watched, QEvent* event) {
    // The search field deletes words itself.
    if (watched == m_searchField && TakeWordDeleteKey(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void PimJournalWindow::closeEvent(QCloseEvent* event) {
    // The close box asks anew; the close a Quit or the session's end makes
    // keeps the answer just given.
    if (event->spontaneous())
        m_controller.forgetDontSave();
    if (m_controller.windowShouldClose()) {
        m_controller.windowWillClose();
        event->accept();
    } else
        event->ignore();
}

void PimJournalWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            m_controller.windowDidBecomeMain();
            m_controller.windowDidBecomeKey();
        } else {
            m_controller.windowDidResignMain();
            m_controller.windowDidResignKey();
        }
    }
    QMainWindow::changeEvent(event);
}

void PimJournalWindow::resizeEvent(QResizeEvent* event) {
    m_controller.windowWillResize();
    QMainWindow::resizeEvent(event);
}
