// The journal's window: the header over the shown days, the quick search
// field above them and the list of the days. It passes its life-cycle events
// (closing, activation, resizing) to its controller, which decides what they
// mean. The search field searches once the typing pauses, or at Return.
#pragma once

#include <QMainWindow>

class PimScrollView;
class PimWindowController;
class QLabel;
class QLineEdit;
class QTimer;

class PimJournalWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PimJournalWindow(PimWindowController& controller);

    QLabel* header() const { return m_header; }
    QLineEdit* searchField() const { return m_searchField; }
    // How long the search field waits after a keystroke before it searches.
    static constexpr int kFindDelayMs = 200;
    // The list of the shown days.
    PimScrollView* scrollView() const { return m_scrollView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PimWindowController& m_controller;
    QLabel* m_header = nullptr;
    QLineEdit* m_searchField = nullptr;
    QTimer* m_findTimer = nullptr;
    PimScrollView* m_scrollView = nullptr;
};
