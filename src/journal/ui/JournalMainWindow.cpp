/*
 * Builds the main window, titled with the program's display name, with a File menu whose Quit item
 * (Ctrl+Q) sends the "terminate:" action; the application delegate answers that action by quitting
 * the application.
 */
#include "JournalMainWindow.h"

#include "AppInfo.h"

#include <QApplication>
#include <QMenuBar>

JournalMainWindow::JournalMainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(AppInfo::displayName());
    resize(900, 700);
    buildMenus();
}

void JournalMainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    ActionRouter::addMenuAction(file, tr("Quit %1").arg(AppInfo::displayName()), QStringLiteral("terminate:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Q));
}

JournalApplicationDelegate::JournalApplicationDelegate() {
    setActionHandler(QStringLiteral("terminate:"), [](QObject*) { QApplication::quit(); });
}
