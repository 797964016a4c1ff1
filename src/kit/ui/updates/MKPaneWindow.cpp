/*
 * A dialog that stacks fixed-width panes and shows one at a time. Each pane holds a plain-text
 * message, a body layout and a row of up to two buttons. Owners add panes in order, keep the
 * returned Pane handles, wire them with connectButtons and switch between them with setPane. The
 * window resizes to each pane and keeps its position while visible. Help buttons, marked by
 * kHelpTopicProperty, can be added to every button row afterwards.
 */
#include "updates/MKPaneWindow.h"

#include "MKContextHelp.h"
#include "alerts/MKAside.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPaneWidth = 440;

} // namespace

MKPaneWindow::MKPaneWindow(const QString& title, QWidget* parent)
    : QDialog(parent), m_stack(new QStackedWidget(this)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // Lets the window shrink and grow with each pane.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_stack);
}

MKPaneWindow::Pane MKPaneWindow::addPane(const QString& text, const QString& proceedTitle,
                                         const QString& cancelTitle) {
    Pane pane;
    pane.view = new QWidget(m_stack);
    pane.view->setFixedWidth(kPaneWidth);
    auto* layout = new QVBoxLayout(pane.view);
    pane.text = new QLabel(text, pane.view);
    pane.text->setWordWrap(true);
    // Plain text, so any markup in a message shows as written.
    pane.text->setTextFormat(Qt::PlainText);
    pane.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pane.text);
    pane.body = new QVBoxLayout;
    layout->addLayout(pane.body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Cancel comes before proceed, which puts proceed rightmost; an empty title gives no button.
    if (!cancelTitle.isEmpty()) {
        pane.cancel = new QPushButton(cancelTitle, pane.view);
        buttons->addWidget(pane.cancel);
    }
    if (!proceedTitle.isEmpty()) {
        pane.proceed = new QPushButton(proceedTitle, pane.view);
        buttons->addWidget(pane.proceed);
    }
    layout->addLayout(buttons);
    // Kept so addHelpButton can reach every pane's row.
    m_buttonRows << buttons;
    m_stack->addWidget(pane.view);
    return pane;
}

int MKPaneWindow::shownIndex(std::span<const Pane> panes) const {
    for (size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].view == currentPane())
            return int(i);
    }
    // Returns 0 when the shown pane is not among `panes`.
    return 0;
}

void MKPaneWindow::connectButtons(std::span<const Pane> panes, QObject* context,
                                  const std::function<void()>& proceed,
                                  const std::function<void()>& cancel,
                                  const std::function<void()>& closed) {
    for (const Pane& p : panes) {
        if (p.proceed)
            connect(p.proceed, &QPushButton::clicked, context, proceed);
        if (p.cancel)
            connect(p.cancel, &QPushButton::clicked, context, cancel);
    }
    // QDialog::done(0) emits rejected as well, so `closed` also runs when a button handler ends
    // the dialog with 0.
    connect(this, &QDialog::rejected, context, closed);
}

void MKPaneWindow::setPane(QWidget* pane) {
    // Restored after the resize so a visible window keeps its top-left corner.
    const QPoint topLeft = pos();
    m_stack->setCurrentWidget(pane);
    // The stack would take the tallest pane's height; give it this pane's.
    const int height =
        pane->hasHeightForWidth() ? pane->heightForWidth(kPaneWidth) : pane->sizeHint().height();
    m_stack->setFixedSize(kPaneWidth, height);
    // The last button (proceed, or else cancel) is the pane's default.
    QList<QPushButton*> buttons = pane->findChildren<QPushButton*>();
    // Help buttons never become the default, so Return always triggers one of the pane's own
    // buttons.
    buttons.removeIf([](QPushButton* b) { return b->property(kHelpTopicProperty).isValid(); });
    for (QPushButton* button : buttons)
        button->setDefault(false);
    if (!buttons.isEmpty()) {
        buttons.back()->setDefault(true);
        buttons.back()->setFocus();
    }
    adjustSize();
    if (isVisible())
        move(topLeft);
}

void MKPaneWindow::addHelpButton(int topic) {
    for (QHBoxLayout* row : std::as_const(m_buttonRows)) {
        QWidget* pane = row->parentWidget();
        // A pane gets at most one help button, placed leftmost, however often this runs.
        if (helpButton(pane))
            continue;
        row->insertWidget(0, MakeHelpButton(topic, pane));
    }
}

QPushButton* MKPaneWindow::helpButton(QWidget* pane) const {
    if (!pane)
        return nullptr;
    for (QPushButton* button : pane->findChildren<QPushButton*>()) {
        if (button->property(kHelpTopicProperty).isValid())
            return button;
    }
    return nullptr;
}

QWidget* MKPaneWindow::currentPane() const {
    return m_stack->currentWidget();
}

void MKPaneWindow::runModal() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
    hide();
}

void MKPaneWindow::showAside(const QString& told) {
    ShowAside(this, told);
}

void SetAppName(QWidget* view, const QString& name) {
    const QList<QLabel*> labels = view->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        QString text = (*it)->text();
        // Only the first "***" in each direct child label is replaced; labels nested deeper are
        // left alone.
        const qsizetype at = text.indexOf(QLatin1String("***"));
        if (at >= 0)
            (*it)->setText(text.replace(at, 3, name));
    }
}
