#include "MKAboutController.h"

#include "AppInfo.h"
#include "MKTextHelpers.h"
#include "MKWebLinks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

const char* const kLinkAddressProperty = "duderud.aboutLinkAddress";
const char* const kLinkTextProperty = "duderud.aboutLinkText";

// A link of the box, read as a link named by its text; a reader presses it
// as a click or Return does.
class AboutLinkAccessible : public QAccessibleWidget {
public:
    explicit AboutLinkAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return object()->property(kLinkTextProperty).toString();
        if (t == QAccessible::Description)
            return object()->property(kLinkAddressProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            OpenLink(QUrl(object()->property(kLinkAddressProperty).toString()));
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* aboutLinkFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("QLabel") || !object->property(kLinkAddressProperty).isValid())
        return nullptr;
    return new AboutLinkAccessible(static_cast<QLabel*>(object));
}

// A label holding one link, a stop of its own for the keyboard. A label
// takes the keyboard with its link unmarked, where Return does nothing, and
// Tab and Shift+Tab step through its links before they leave it, so a link
// took two presses. This one marks its link as it takes the keyboard (by
// Tab, Shift+Tab or the window opening), and a press leaves it at once.
class LinkLabel : public QLabel {
protected:
    void focusInEvent(QFocusEvent* event) override {
        QLabel::focusInEvent(event);
        if (!hasSelectedText())
            QLabel::focusNextPrevChild(true);
    }
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// Tab reaches the link and Return follows it, as a click does; a page that
// does not open says so.
QLabel* linkLabel(const QString& address, const QString& text, QWidget* parent) {
    static const bool installed = [] {
        QAccessible::installFactory(aboutLinkFactory);
        return true;
    }();
    (void)installed;
    // Marked before it joins the box, where a reader may meet it at once.
    auto* label = new LinkLabel;
    label->setProperty(kLinkAddressProperty, address);
    label->setProperty(kLinkTextProperty, text);
    label->setParent(parent);
    label->setText(LinkText(address, text, Qt::AlignCenter, false));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    OpenLinksOf(label);
    return label;
}

} // namespace

QString MKAboutController::webSiteAddress() {
    return QStringLiteral("https://tesslywren.com");
}

QString MKAboutController::webSiteHost() {
    return QStringLiteral("tesslywren.com");
}

QString MKAboutController::licenseAddress() {
    return QStringLiteral("https://tesslywren.com/license");
}

QString MKAboutController::donationAddress() {
    return QStringLiteral("https://tesslywren.com/donate");
}

MKAboutController::MKAboutController(const QString& description) {
    setWindowTitle(tr("About %1").arg(AppInfo::displayName()));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(32, 20, 32, 20);
    QLabel* name = centredLabel(AppInfo::displayName(), this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    layout->addWidget(name);
    m_versionField = centredLabel(
        QStringLiteral("%1 (%2)").arg(AppInfo::versionString(), AppInfo::buildNumber()), this);
    layout->addWidget(m_versionField);
    layout->addSpacing(8);
    m_descriptionField = centredLabel(description, this);
    layout->addWidget(m_descriptionField);
    layout->addSpacing(8);
    m_linkView = linkLabel(webSiteAddress(), webSiteHost(), this);
    layout->addWidget(m_linkView);
    m_licenseLinkView = linkLabel(licenseAddress(), tr("License"), this);
    layout->addWidget(m_licenseLinkView);
    layout->addSpacing(8);
    QLabel* copyright = centredLabel(AppInfo::copyright(), this);
    QFont small = copyright->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    copyright->setFont(small);
    layout->addWidget(copyright);
    // Escape closes it as any dialog; Ctrl+W as any window.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
            &QWidget::close);
}

MKAboutController* MKAboutController::aboutWindow() {
    return s_aboutWindow;
}

void MKAboutController::introduceTesslyApp(const QString& description) {
    if (!s_aboutWindow) {
        s_aboutWindow = new MKAboutController(description);
        s_aboutWindow->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            s_aboutWindow->move(screen->availableGeometry().center() -
                                s_aboutWindow->rect().center());
    }
    s_aboutWindow->show();
    s_aboutWindow->raise();
    s_aboutWindow->activateWindow();
}
