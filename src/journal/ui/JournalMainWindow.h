// The journal's main window: titled with the program's name, with the menu
// bar whose items send their actions through the responder chain.
#pragma once

#include "ActionRouter.h"

#include <QMainWindow>

class JournalMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit JournalMainWindow(QWidget* parent = nullptr);

private:
    void buildMenus();
};

// The application delegate: answers the application-wide actions.
class JournalApplicationDelegate : public Responder {
public:
    JournalApplicationDelegate();
};
