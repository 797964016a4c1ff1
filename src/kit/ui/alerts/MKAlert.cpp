#include "alerts/MKAlert.h"

#include "AppInfo.h"
#include "MKMemory.h"
#include "MKMnemonics.h"
#include "UserFolders.h"
#include "alerts/MKAside.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kAlertWidth = 420;

// Button titles come from callers; a "&" in them is text, not a mnemonic:
// each button gets the first free letter of its title.
QString buttonText(const QString& title) {
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The caller's text as it is, wrapped at the alert's width.
QLabel* textField(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(kAlertWidth);
    return label;
}

// An alert that no one will see: what it would have said goes to the log,
// on one line.
void logUnshownAlert(const QString& message, const QString& moreInfo) {
    LogString(
        QStringLiteral("Not shown, no one to answer: %1 %2").arg(message, moreInfo).simplified());
}

// The alerts up and waiting for an answer, oldest first, each with what it
// says on one line.
std::vector<std::pair<const QObject*, QString>>& alertsUp() {
    static std::vector<std::pair<const QObject*, QString>> up;
    return up;
}

void noteAlertUp(const QObject* alert, const QString& message, const QString& moreInfo) {
    alertsUp().emplace_back(alert, QStringLiteral("%1 %2").arg(message, moreInfo).simplified());
}

void noteAlertDown(const QObject* alert) {
    std::erase_if(alertsUp(), [alert](const auto& up) { return up.first == alert; });
}

} // namespace

MKAlertController::MKAlertController(const QString& message, const QString& moreInfo,
                                     const QStringList& buttonStrings, bool* suppressPtr,
                                     QWidget* parent)
    : QDialog(parent), m_suppressPtr(suppressPtr) {
    setWindowTitle(AppInfo::displayName());

    // A folder reached through a descriptor is named as the person knows it.
    m_messageField = textField(UserFolders::readablePaths(message), this);
    QFont bold = m_messageField->font();
    bold.setBold(true);
    m_messageField->setFont(bold);

    m_infoField = textField(UserFolders::readablePaths(moreInfo), this);
    m_infoField->setVisible(!moreInfo.isEmpty());

    m_suppressionButton = new QCheckBox(
        buttonStrings.size() <= 1 ? tr("Don't show this message again") : tr("Don't ask me again"),
        this);
    m_suppressionButton->setVisible(suppressPtr != nullptr);

    const QStringList defaultTitles{tr("OK"), QString(), QString()};
    auto* buttonRow = new QHBoxLayout;
    for (int tag = 0; tag < 3; ++tag) {
        auto* button = new QPushButton(this);
        button->setText(
            buttonText(tag < buttonStrings.size() ? buttonStrings[tag] : defaultTitles[tag]));
        // The focused button is the one Return presses, and shows it.
        button->setAutoDefault(true);
        button->setVisible(tag == 0 || tag < buttonStrings.size());
        connect(button, &QPushButton::clicked, this, [this, tag] { closeAlert(tag); });
        m_buttons[tag] = button;
    }
    buttonRow->addWidget(m_buttons[2]);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_buttons[1]);
    buttonRow->addWidget(m_buttons[0]);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(12);
    layout->addWidget(m_messageField);
    layout->addWidget(m_infoField);
    layout->addWidget(m_suppressionButton);
    layout->addLayout(buttonRow);
    // Tab goes through the buttons as they stand, left to right.
    setTabOrder(m_suppressionButton, m_buttons[2]);
    setTabOrder(m_buttons[2], m_buttons[1]);
    setTabOrder(m_buttons[1], m_buttons[0]);
    GiveButtonMnemonics(this);
    setDefaultButton(0);
    fitOnScreen(layout);
}

void MKAlertController::fitOnScreen(QVBoxLayout* layout) {
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A fifth of the screen is left for the window's frame and title, which
    // the window manager adds.
    const int room = screen->availableGeometry().height() * 4 / 5;
    const int excess = layout->totalSizeHint().height() - room;
    if (excess <= 0)
        return;
    // The explanation scrolls, the message and the buttons staying in view.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The item that held the explanation is the caller's to free.
    const std::unique_ptr<QLayoutItem> replaced(layout->replaceWidget(m_infoField, scroller));
    const int height = std::max(m_infoField->sizeHint().height() - excess, 0);
    scroller->setWidget(m_infoField);
    scroller->setFixedSize(kAlertWidth + scroller->verticalScrollBar()->sizeHint().width(), height);
}

QPushButton* MKAlertController::button(int tag) const {
    return tag >= 0 && tag < 3 ? m_buttons[tag] : nullptr;
}

void MKAlertController::setDefaultButton(int tag) {
    QPushButton* chosen = button(tag);
    if (!chosen)
        return;
    m_defaultTag = tag;
    chosen->setDefault(true);
    chosen->setFocus();
}

void MKAlertController::closeAlert(int tag) {
    if (m_suppressPtr)
        *m_suppressPtr = m_suppressionButton->isChecked();
    // An alert that has closed takes the keyboard no more: a window
    // manager's focus for it may still arrive once it has gone, and Qt would
    // then give the keyboard to one of its hidden buttons and tell a reader
    // of it, before the window it interrupted is active again.
    for (QWidget* control : findChildren<QWidget*>())
        control->setFocusPolicy(Qt::NoFocus);
    done(tag);
}

void MKAlertController::reject() {
    closeAlert(1);
}

void MKAlertController::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button takes Return itself; here the focus is elsewhere.
        for (int tag = 0; tag < 3; ++tag) {
            if (m_buttons[tag]->hasFocus()) {
                closeAlert(tag);
                return;
            }
        }
        closeAlert(m_defaultTag);
        return;
    }
    if (key == Qt::Key_Escape) {
        closeAlert(1);
        return;
    }
    // The key code, not the text: with Ctrl held the text is a control
    // character on most keyboards.
    const QString title =
        m_buttons[2]->isVisible() ? TextWithoutMnemonic(m_buttons[2]->text()) : QString();
    const bool printable = key > 0 && key < Qt::Key_Escape && QChar::isPrint(char32_t(key));
    if ((event->modifiers() & Qt::ControlModifier) && printable && !title.isEmpty() &&
        QChar(char32_t(key)).toLower() == title.front().toLower()) {
        closeAlert(2);
        return;
    }
    QDialog::keyPressEvent(event);
}

MKAlert& MKAlert::sharedInstance() {
    static MKAlert instance;
    return instance;
}

void MKAlert::resetState() {
    s_alertNesting = 0;
    s_suppressFutureAlerts = false;
    s_noOneToAnswer = false;
    alertsUp().clear();
}

void MKAlert::endWithNoOneToAnswer() {
    if (!s_noOneToAnswer)
        for (const auto& [alert, says] : alertsUp())
            LogString(QStringLiteral("Not answered, no one to answer: %1").arg(says));
    s_noOneToAnswer = true;
}

int64_t MKAlert::giveAlertMessage(const QString& message, const QString& moreInfo,
                                  const QStringList& buttons, bool* suppress, int defaultButton) {
    if (suppress)
        *suppress = false;
    if (s_noOneToAnswer) {
        logUnshownAlert(message, moreInfo);
        return kNoAnswer;
    }
    MKAlertController alert(message, moreInfo, buttons, suppress);
    alert.setDefaultButton(defaultButton);
    // The alert has no parent window, so nothing is sure to give the keyboard
    // back to the window it interrupted, whose menu shortcuts would stay dead.
    const QPointer<QWidget> interrupted = QApplication::activeWindow();
    ++s_alertNesting;
    noteAlertUp(&alert, message, moreInfo);
    const int result = alert.exec();
    noteAlertDown(&alert);
    --s_alertNesting;
    // The ending ended the alert's loop, not a button.
    if (s_noOneToAnswer)
        return kNoAnswer;
    if (interrupted && interrupted->isVisible())
        interrupted->activateWindow();
    return result;
}

void MKAlert::startAlertMessage(const QString& message, const QString& moreInfo,
                                const QStringList& buttons, bool showSuppressButton,
                                QWidget* hostWindow, SheetCompletion completion) {
    // Its completion waits for a button, which no one will press.
    if (s_noOneToAnswer) {
        logUnshownAlert(message, moreInfo);
        return;
    }
    auto* alert =
        new MKAlertController(message, moreInfo, buttons,
                              showSuppressButton ? &s_suppressFutureAlerts : nullptr, hostWindow);
    if (showSuppressButton)
        s_suppressFutureAlerts = false;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    noteAlertUp(alert, message, moreInfo);
    QObject::connect(alert, &QObject::destroyed, [alert] { noteAlertDown(alert); });
    QObject::connect(alert, &QDialog::finished, alert,
                     [alert, completion = std::move(completion)](int result) {
                         noteAlertDown(alert);
                         if (completion)
                             completion(*alert, result);
                     });
    alert->open();
}

void MKAlert::showAlertAside(const QString& message, const QString& moreInfo) {
    if (s_noOneToAnswer) {
        logUnshownAlert(message, moreInfo);
        return;
    }
    // Without a parent, so that it outlives the window it comes over.
    auto* alert = new MKAlertController(message, moreInfo, {}, nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // One still unanswered at quit goes with the program's windows.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, alert, [alert] { delete alert; });
    ShowAside(alert, alert->messageField()->text());
}

bool IsAlertWindow(const QWidget* window) {
    return window && (dynamic_cast<const MKAlertController*>(window) || IsShownAside(window));
}

bool OkToProceed(const QString& message, const QString& moreInfo, MKConsequence consequence) {
    return MKAlert::sharedInstance().giveAlertMessage(
               message, moreInfo, {QObject::tr("OK"), QObject::tr("Cancel")}, nullptr,
               consequence == MKConsequence::CannotUndo ? 1 : 0) == 0;
}
