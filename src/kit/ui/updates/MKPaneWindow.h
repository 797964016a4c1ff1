// The dialog of the update and news checks: one window that shows one pane
// at a time and fits its height to it. Each pane is a text with up to two
// buttons, and a Help button once the window is given a chapter; the
// checkers wire the buttons and add what else a pane needs.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <span>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class MKPaneWindow : public QDialog {
public:
    struct Pane {
        QWidget* view = nullptr;
        QLabel* text = nullptr;
        QVBoxLayout* body = nullptr;    // extra controls go here, below the text
        QPushButton* proceed = nullptr; // null for an empty proceed title
        QPushButton* cancel = nullptr;  // null for an empty cancel title
    };

    explicit MKPaneWindow(const QString& title, QWidget* parent = nullptr);

    // A pane showing `text` above its buttons; proceed is the default button.
    Pane addPane(const QString& text, const QString& proceedTitle,
                 const QString& cancelTitle = QString());
    // Shows `pane` and fits the window's height to it, keeping the top edge.
    void setPane(QWidget* pane);
    QWidget* currentPane() const;
    // The index in `panes` of the pane shown; 0 when it is none of them.
    int shownIndex(std::span<const Pane> panes) const;
    // Sends the clicks on the panes' proceed and cancel buttons to `proceed`
    // and `cancel`, and a close by Escape or the close button to `closed`,
    // each called in `context`.
    void connectButtons(std::span<const Pane> panes, QObject* context,
                        const std::function<void()>& proceed, const std::function<void()>& cancel,
                        const std::function<void()>& closed);
    // Centres the window on its screen and runs it modally; it is hidden when the run ends.
    void runModal();
    // Shows the window aside (ShowAside), for an answer the person did not
    // ask for at that moment; a reader hears `told` of it. Returns at once.
    void showAside(const QString& told);
    // Gives every pane a Help button, at the left of its buttons, that opens
    // the guide's chapter `topic` (MKContextHelp); once.
    void addHelpButton(int topic);
    // The Help button of `pane`; null until addHelpButton.
    QPushButton* helpButton(QWidget* pane) const;

private:
    QStackedWidget* m_stack;
    QList<QHBoxLayout*> m_buttonRows; // each pane's, in the order added
};

// In each label directly inside `view`, from the last to the first,
// replaces the first "***" by `name`.
void SetAppName(QWidget* view, const QString& name);
