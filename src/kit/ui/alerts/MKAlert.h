// The one alert window through which every error and question reaches the
// user: a message, an optional explanatory sentence, one to three buttons and
// an optional "don't ask again" box. Answers the number of the pressed button.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The window of one alert. Buttons carry the numbers 0, 1 and 2 in button
// order; that number is the alert's result. Return, keypad Enter and Space
// press the button that has the focus; Return and Enter press the default
// button (button 0 unless changed) while no button has the focus. Escape
// presses button 1 (also when only one button shows), Ctrl with the first
// letter of the third button's title presses button 2.
class MKAlertController : public QDialog {
public:
    // `suppressPtr`, when not null, asks for the check box and receives its
    // state when a button is pressed.
    MKAlertController(const QString& message, const QString& moreInfo,
                      const QStringList& buttonStrings, bool* suppressPtr,
                      QWidget* parent = nullptr);

    // Presses button `tag`: writes the check box through the suppression
    // pointer and ends the dialog with `tag` as its result.
    void closeAlert(int tag);

    QPushButton* button(int tag) const;
    // Makes button `tag` the default button and gives it the focus.
    void setDefaultButton(int tag);
    int defaultButton() const { return m_defaultTag; }
    QCheckBox* suppressionButton() const { return m_suppressionButton; }
    QLabel* messageField() const { return m_messageField; }
    QLabel* infoField() const { return m_infoField; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing the window by other means counts as Escape.
    void reject() override;

private:
    // An alert taller than the screen's room shows its explanation in a
    // scrolled area, so that the whole window and its buttons are on the screen.
    void fitOnScreen(QVBoxLayout* layout);

    QPushButton* m_buttons[3] = {};
    QCheckBox* m_suppressionButton = nullptr;
    QLabel* m_messageField = nullptr;
    QLabel* m_infoField = nullptr;
    bool* m_suppressPtr = nullptr;
    int m_defaultTag = 0;
};

class MKAlert {
public:
    static MKAlert& sharedInstance();
    MKAlert(const MKAlert&) = delete;
    MKAlert& operator=(const MKAlert&) = delete;

    // Runs the alert modally; answers the pressed button's number (0, 1 or 2),
    // or kNoAnswer.
    // Empty `buttons` shows the single default button "OK". A non-null
    // `suppress` shows the check box; it holds false while the alert is up and
    // the box's state once it closes. `defaultButton` is the button that
    // has the focus when the alert opens.
    int64_t giveAlertMessage(const QString& message, const QString& moreInfo = QString(),
                             const QStringList& buttons = QStringList(), bool* suppress = nullptr,
                             int defaultButton = 0);

    // The sheet form: a window-modal alert on `hostWindow` that returns at
    // once; `completion` runs with the alert and its result when a button is
    // pressed, after which the alert is deleted. With `showSuppressButton` the
    // box's state lands in suppressFutureAlerts().
    using SheetCompletion = std::function<void(MKAlertController& alert, int result)>;
    void startAlertMessage(const QString& message, const QString& moreInfo,
                           const QStringList& buttons, bool showSuppressButton, QWidget* hostWindow,
                           SheetCompletion completion);

    // The form for news that comes later than the command that caused it (an
    // opener that failed after the person moved on): the alert is shown
    // aside (ShowAside), without taking the keyboard, so that the keys being
    // typed go on where they were meant, beside the window that has them,
    // and asks for the person's attention. It waits for an answer until the
    // person goes to it, with a click or by cycling through the windows, and
    // outlives the window it came over. Returns at once.
    void showAlertAside(const QString& message, const QString& moreInfo);

    // The answer of an alert no one answered.
    static constexpr int64_t kNoAnswer = -1;

    // While the program ends with no one to answer (a signal, the session's
    // end without interaction, the display gone), an alert shows nothing and
    // waits for nothing: it writes its message to the log and answers
    // kNoAnswer, and so does a modal one that was up when the ending began.
    static void setNoOneToAnswer(bool noOne) { s_noOneToAnswer = noOne; }
    static bool noOneToAnswer() { return s_noOneToAnswer; }
    // The program ends with no one to answer, for good: as setNoOneToAnswer,
    // and each alert up that will now never be answered (a modal one, a
    // sheet) goes to the log, on one line each, as an alert not shown does.
    static void endWithNoOneToAnswer();

    // True while a modal alert runs; alertNesting() counts nested ones.
    static bool isAlertActive() { return s_alertNesting != 0; }
    static int64_t alertNesting() { return s_alertNesting; }
    static bool suppressFutureAlerts() { return s_suppressFutureAlerts; }
    // Puts the counters back to their start-up values.
    static void resetState();

private:
    MKAlert() = default;

    static inline int64_t s_alertNesting = 0;
    static inline bool s_suppressFutureAlerts = false;
    static inline bool s_noOneToAnswer = false;
};

// Whether `window` is an alert (asked at once, as a sheet or shown aside)
// or another window shown aside: one that has the keyboard for a moment,
// after which the person goes on where they were.
bool IsAlertWindow(const QWidget* window);

// What an OK/Cancel question risks. A step that cannot be undone makes
// Cancel the default button, so that a hasty Return loses nothing.
enum class MKConsequence { Undoable, CannotUndo };

// Asks an OK/Cancel question; true exactly when the user chose OK.
bool OkToProceed(const QString& message, const QString& moreInfo = QString(),
                 MKConsequence consequence = MKConsequence::Undoable);
