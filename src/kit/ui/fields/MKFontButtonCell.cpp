/*
 * Draws a button that shows its own font and edits it through the shared font panel. A press makes
 * the button the panel's delegate and loads its font into the panel. The panel's choice comes back
 * through changeFont, which takes the converted font, redraws, and calls the original target's
 * action when the target has a method of that name taking a QWidget*. Painting draws a plain
 * bezel, then the title at the top, an optional subtitle at the bottom, and the font's name and
 * size, drawn in that font, in the room between.
 */
#include "fields/MKFontButtonCell.h"

#include "Fonts.h"
#include "MKAttributedString.h"
#include "fields/MKFontPanel.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"

#include <QMetaObject>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Draws `text` as a centred attributed string, on one line, from the top of `rect`.
void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect) {
    const std::optional<MKAttributedString> string =
        attributedStringFromString(text, font, kAlignCenterCode, std::nullopt);
    painter.setFont(string->font);
    painter.setPen(string->color);
    painter.drawText(rect, int(string->paragraph.alignment | Qt::AlignTop | Qt::TextSingleLine),
                     string->string);
}

} // namespace

MKFontButtonCell::MKFontButtonCell(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &MKFontButtonCell::showFontOnPress);
}

MKFontButtonCell::~MKFontButtonCell() {
    // The delegate is cleared only while it is this button, so a panel another button has since
    // taken keeps reporting there; existingPanel makes no panel just to check.
    MKFontPanel* panel = MKFontPanel::existingPanel();
    if (panel && panel->delegate() == this)
        panel->setDelegate(nullptr);
}

void MKFontButtonCell::setOriginalTarget(QObject* target, const QByteArray& action) {
    m_originalTarget = target;
    m_originalAction = action;
}

void MKFontButtonCell::showFontOnPress() {
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    panel.orderFront();
    panel.setDelegate(this);
    panel.setPanelFont(font());
}

void MKFontButtonCell::changeFont(MKFontPanel* sender) {
    setFont(sender->convertFont(font()));
    update();
    if (!m_originalTarget || m_originalAction.isEmpty())
        return;
    // The action is looked up with its QWidget* parameter, so "fontChanged" is checked as
    // "fontChanged(QWidget*)"; a target without that method is skipped rather than invoked.
    const QByteArray signature =
        QMetaObject::normalizedSignature(m_originalAction + QByteArrayLiteral("(QWidget*)"));
    if (m_originalTarget->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(m_originalTarget, m_originalAction.constData(), Qt::DirectConnection,
                              Q_ARG(QWidget*, this));
}

void MKFontButtonCell::paintEvent(QPaintEvent*) {
    MKKernel::sharedInstance();
    QStylePainter painter(this);
    // The bezel as a plain button draws it, without the title.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QString title = text();
    QString subtitle;
    // Everything after the first slash is the subtitle: "Body/Journal" gives the title "Body" and
    // the subtitle "Journal".
    const qsizetype slash = title.indexOf(QLatin1Char('/'));
    const bool hasSubtitle = slash >= 0;
    if (hasSubtitle) {
        subtitle = title.mid(slash + 1);
        title.truncate(slash);
    }

    const QRectF frame = rect();
    const QRectF r = frame.adjusted(6, 6, -6, -6);
    const double titleHeight = SizeOfTextInFont(title, g_systemFont).height();
    drawCentred(painter, title, g_systemFont, QRectF(r.x(), r.y(), r.width(), titleHeight));

    const double top = r.y() + titleHeight + 6;
    // The room runs from 6 pixels under the title down to 6 pixels above the frame's bottom; a
    // subtitle takes its height and one more 6-pixel gap from the bottom of it, and the
    // description fills the rest.
    double room = frame.bottom() - top - 6;
    if (hasSubtitle) {
        const double height = SizeOfTextInFont(subtitle, g_smallSystemFont).height();
        drawCentred(painter, subtitle, g_smallSystemFont,
                    QRectF(r.x(), top + room - height, r.width(), height));
        room -= height + 6;
    }
    const QFont& shown = font();
    // The size prints with one decimal, as in "Family Bold 12.0 point".
    const QString description =
        QStringLiteral("%1 %2 point")
            .arg(FontDisplayName(shown), QString::asprintf("%.1f", FontPointSize(shown)));
    drawCentred(painter, description, shown, QRectF(r.x(), top, r.width(), room));
}
