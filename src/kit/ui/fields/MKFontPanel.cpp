#include "fields/MKFontPanel.h"

#include "Fonts.h"
#include "MKMnemonics.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QStringList>

namespace {

QPointer<MKFontPanel>& panelPointer() {
    static QPointer<MKFontPanel> panel;
    return panel;
}

} // namespace

MKFontPanel& MKFontPanel::sharedFontPanel() {
    // A parentless window: the application may destroy it at exit, and the
    // pointer then lets the next call make a new one.
    QPointer<MKFontPanel>& panel = panelPointer();
    if (!panel)
        panel = new MKFontPanel;
    return *panel;
}

MKFontPanel* MKFontPanel::existingPanel() {
    return panelPointer().data();
}

MKFontPanel::MKFontPanel() {
    // The same panel on every desktop, and one that stays open beside the
    // window that uses it.
    setOption(QFontDialog::DontUseNativeDialog);
    setModal(false);
    setWindowTitle(tr("Fonts"));
    connect(this, &QFontDialog::fontSelected, this, &MKFontPanel::deliverChoice);
    // The family and style fields show the choice of the list below them
    // and hand it the keyboard; a reader finds each by its list's label.
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        for (const QLabel* label : labels) {
            if (field->accessibleName().isEmpty() && field->focusProxy() &&
                label->buddy() == field->focusProxy())
                field->setAccessibleName(TextWithoutMnemonic(label->text()));
        }
    }
    // The family, style and size lists stand each in a column under its
    // label, which names it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        for (QAbstractItemView* list : findChildren<QAbstractItemView*>()) {
            const int index = grid->indexOf(list);
            if (index < 0 || !list->accessibleName().isEmpty())
                continue;
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            const QLayoutItem* top = grid->itemAtPosition(0, column);
            if (const auto* label = top ? qobject_cast<QLabel*>(top->widget()) : nullptr)
                list->setAccessibleName(TextWithoutMnemonic(label->text()));
        }
    }
}

// The dialog counts sizes in typographic points; the program counts one
// point as one device-independent pixel. The dialog is shown the program's
// number and what it answers is read back the same way. A font without a
// style name is shown with the face it resolves to: the dialog would
// otherwise select the family's first style, and OK would keep that.
void MKFontPanel::setPanelFont(const QFont& font) {
    QFont shown = font;
    shown.setPointSizeF(FontPointSize(font));
    if (shown.styleName().isEmpty())
        shown.setStyleName(QFontInfo(font).styleName());
    setCurrentFont(shown);
}

QFont MKFontPanel::convertFont(const QFont& font) const {
    const QFont chosen = currentFont();
    if (chosen.family().isEmpty())
        return font;
    QFont converted = chosen;
    SetFontPointSize(converted, chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize());
    return converted;
}

void MKFontPanel::orderFront() {
    show();
    raise();
    activateWindow();
}

void MKFontPanel::deliverChoice() {
    if (m_delegate)
        QMetaObject::invokeMethod(m_delegate, "changeFont", Qt::DirectConnection,
                                  Q_ARG(MKFontPanel*, this));
}

QString FontDisplayName(const QFont& font) {
    static const QStringList plainStyles{QStringLiteral("Regular"), QStringLiteral("Normal"),
                                         QStringLiteral("Book"), QStringLiteral("Roman"),
                                         QStringLiteral("Plain")};
    const QString style =
        font.styleName().isEmpty() ? QFontDatabase::styleString(font) : font.styleName();
    if (style.isEmpty() || plainStyles.contains(style))
        return font.family();
    return font.family() + QLatin1Char(' ') + style;
}
