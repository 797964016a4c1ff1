#include "MKContextHelp.h"

#include "MKKernel.h"
#include "Responder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QWhatsThis>

namespace {

class ContextHelpFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Entering context help is told to every top-level window; the first one
    // ends the mode, so the others find it off and are not answered again.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnterWhatsThisMode && QWhatsThis::inWhatsThisMode()) {
            QWhatsThis::leaveWhatsThisMode();
            const QString action = QString::fromLatin1(kShowNonContextualHelpAction);
            Responder* delegate = MKKernel::sharedInstance().appDelegate();
            if (delegate && delegate->respondsToAction(action))
                delegate->performAction(action, this);
        }
        return false;
    }
};

// Titles `help` and sends its clicks to the delegate, asking for `topic`.
void wireHelpButton(QPushButton* help, int topic) {
    help->setIcon(QIcon());
    help->setText(QObject::tr("&Help"));
    help->setProperty(kHelpTopicProperty, topic);
    QObject::connect(help, &QPushButton::clicked, help, [help] {
        const QString action = QString::fromLatin1(kShowHelpTopicAction);
        Responder* delegate = MKKernel::sharedInstance().appDelegate();
        if (delegate && delegate->respondsToAction(action))
            delegate->performAction(action, help);
    });
}

} // namespace

void TurnContextHelpIntoHelpRequests() {
    static QPointer<ContextHelpFilter> filter;
    if (filter || !qApp)
        return;
    filter = new ContextHelpFilter(qApp);
    qApp->installEventFilter(filter);
}

QPushButton* AddHelpButton(QDialogButtonBox* buttons, int topic) {
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    wireHelpButton(help, topic);
    return help;
}

QPushButton* MakeHelpButton(int topic, QWidget* parent) {
    auto* help = new QPushButton(parent);
    wireHelpButton(help, topic);
    return help;
}
