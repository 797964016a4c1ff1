#include "MKAboutController.h"

#include "AppInfo.h"
#include "MKTextHelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* linkLabel(const QString& address, const QString& text, QWidget* parent) {
    auto* label = new QLabel(LinkText(address, text, Qt::AlignCenter, false), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(true);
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
