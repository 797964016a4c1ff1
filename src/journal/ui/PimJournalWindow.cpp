#include "PimJournalWindow.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "PimScrollView.h"
#include "PimWindowController.h"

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
    m_header = new QLabel(content);
    m_header->setObjectName(QStringLiteral("header"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_searchField = new QLineEdit(content);
    m_searchField->setObjectName(QStringLiteral("search"));
    m_searchField->setPlaceholderText(tr("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setToolTip(tr("Search all days in the journal for simple text"));
    m_searchField->setMaximumWidth(240);
    m_searchField->installEventFilter(this);
    // The search runs with the whole text once the typing pauses: each
    // keystroke starts the wait again, so a search whose text is already
    // outdated never runs. Return searches at once.
    m_findTimer = new QTimer(this);
    m_findTimer->setSingleShot(true);
    m_findTimer->setInterval(kFindDelayMs);
    const auto find = [this] {
        m_findTimer->stop();
        ActionRouter::sendAction(QStringLiteral("findQuick:"), m_searchField);
    };
    connect(m_findTimer, &QTimer::timeout, this, find);
    connect(m_searchField, &QLineEdit::textEdited, m_findTimer, qOverload<>(&QTimer::start));
    // Return, or leaving the field (a click into a day), runs a waiting
    // search at once, so it never re-lays the list under a field edit.
    connect(m_searchField, &QLineEdit::editingFinished, this, [this, find] {
        if (m_findTimer->isActive())
            find();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(m_header, 1);
    top->addWidget(m_searchField);
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(top);
    m_scrollView = new PimScrollView(content);
    m_scrollView->setWindowController(&controller);
    layout->addWidget(m_scrollView, 1);
    setCentralWidget(content);
}

bool PimJournalWindow::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Backspace and Ctrl+Delete delete a word in the search field, as in
    // any text field, and never reach Delete Entry.
    if (watched == m_searchField && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            key->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PimJournalWindow::closeEvent(QCloseEvent* event) {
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
