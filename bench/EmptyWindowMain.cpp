// The yardstick of start-up: the least a Qt Widgets program does to show a
// window of the journal window's size, to the same idle moment. With
// "--version" it is the yardstick of the program's own "--version": a Qt
// program that prints a line and ends.
#include "IdleWindow.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--version") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%s 1\n", qPrintable(QCoreApplication::applicationName()));
        return 0;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(900, 700);
    PrintIdleAndEnd(ShowIdle(window));
}
