// The journal's window: the toolbar with the quick search field, the header
// over the shown days and the list of the days. It passes its life-cycle events
// (closing, activation, resizing) to its controller, which decides what they
// mean. The search field searches once the typing pauses, or at Return.
#pragma once

#include "MKStatusLine.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>

class MKToolbarView;
class PimScrollView;
class PimWindowController;
class QTimer;

class PimJournalWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PimJournalWindow(PimWindowController& controller);

    MKStatusLine* header() const { return m_header; }
    MKToolbarView* toolbar() const { return m_toolbar; }
    // The toolbar's search field; null while the toolbar holds none.
    QLineEdit* searchField() const { return m_searchField; }
    // Connects the toolbar's search field, after the toolbar's tools changed.
    void attachSearchField();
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
    MKStatusLine* m_header = nullptr;
    MKToolbarView* m_toolbar = nullptr;
    QPointer<QLineEdit> m_searchField;
    QTimer* m_findTimer = nullptr;
    PimScrollView* m_scrollView = nullptr;
};
