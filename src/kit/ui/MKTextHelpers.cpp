/*
 * Stateless measuring and drawing helpers built on Qt's font metrics, text layout and painter. The
 * 4-point kWrapInset ties two of them together: StringHeightInWidth wraps to the width less the
 * inset, and AdjustScrollViewForLink widens a view by it.
 */
#include "MKTextHelpers.h"

#include "Fonts.h"
#include "Kolor.h"
#include "fields/MKFontPanel.h"
#include "MKKernel.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr double kWrapInset = 4.0;
constexpr double kEmptySelectionFontSize = 24.0;

QRectF wrappedBounds(const QString& text, const QFont& font, const QSizeF& size, int flags) {
    return QFontMetricsF(font).boundingRect(QRectF(QPointF(), size), flags, text);
}

} // namespace

QSizeF SizeOfTextInFont(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    // An empty string still reports one line's height, so an empty label keeps its row.
    if (text.isEmpty())
        return QSizeF(0, metrics.height());
    return metrics.size(Qt::TextExpandTabs, text);
}

double StringHeightInWidth(const QString& text, const QFont& font, double width) {
    // Lines break at words, and inside a word that is wider than the line,
    // as the fields draw their text.
    QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    // Newlines become Unicode line separators, which the layout takes as forced breaks.
    measured.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(measured, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font).leading();
    // Starting at minus the leading puts leading only between lines: three lines of height 15 with
    // leading 1 give -1 + 3×16 = 47.
    double height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line gets the width less the inset, never below zero, so a width under 4 still lays
        // out, at zero width.
        line.setLineWidth(std::max(0.0, width - kWrapInset));
        height += leading + line.height();
    }
    layout.endLayout();
    return height;
}

void DrawEmptySelectionString(QPainter& painter, const QString& text,
                              const std::optional<QColor>& color, const QRectF& rect) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    SetFontPointSize(font, kEmptySelectionFontSize);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    const QSizeF textSize = wrappedBounds(text, font, rect.size(), flags).size();
    // The offset is half the spare room, floored: a 201-wide rect and a 100-wide text give dx =
    // floor(50.5) = 50. A text larger than the rect gives a negative offset.
    const float dx = std::floor(float(rect.width() - textSize.width()) / 2.0f);
    const float dy = std::floor(float(rect.height() - textSize.height()) / 2.0f);

    painter.save();
    painter.setFont(font);
    painter.setPen(color.value_or(QGuiApplication::palette().color(QPalette::Text)));
    painter.drawText(QRectF(rect.topLeft() + QPointF(dx, dy), textSize), flags, text);
    painter.restore();
}

void CenterRectangle(QRectF& rect, const QRectF& bounds) {
    const double w = rect.width();
    const double h = rect.height();
    QSizeF size(w, h);
    // Only an item larger than bounds in either direction is scaled, keeping its ratio. For
    // example, 400×200 into 200×200 gives fittedHeight 100, which fits, so the result is 200×100
    // with a y offset of 50.
    if (w > bounds.width() || h > bounds.height()) {
        const double fittedHeight = bounds.width() * h / w;
        size = bounds.height() >= fittedHeight ? QSizeF(bounds.width(), fittedHeight)
                                               : QSizeF(w * bounds.height() / h, bounds.height());
    }
    // Origin and size are floored to whole points through float.
    const auto whole = [](double value) { return double(std::floor(float(value))); };
    rect = QRectF(whole(bounds.x() + (bounds.width() - size.width()) / 2),
                  whole(bounds.y() + (bounds.height() - size.height()) / 2), whole(size.width()),
                  whole(size.height()));
}

std::pair<qsizetype, qsizetype> WholeClusters(const QString& text, qsizetype from, qsizetype to) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    // A start inside a cluster moves back to that cluster's start, and an end inside one moves
    // forward; positions already on a boundary stay.
    clusters.setPosition(from);
    if (!clusters.isAtBoundary())
        from = clusters.toPreviousBoundary();
    clusters.setPosition(to);
    if (!clusters.isAtBoundary())
        to = clusters.toNextBoundary();
    return {from, to};
}

void FlipContext(QPainter& painter, const QRectF& rect) {
    // Together the three steps map a y to rect.y + rect.height − (y − rect.y): the top edge lands
    // on the bottom and x is unchanged.
    painter.translate(rect.x(), rect.y() + rect.height());
    painter.scale(1, -1);
    painter.translate(-rect.x(), -rect.y());
}

namespace {

// Cuts off whoever listens to what the dialog reports, as the dialog's
// delegate and target; its own inner wiring stays.
void disconnectListeners(QDialog* dialog) {
    QObject::disconnect(dialog, &QDialog::accepted, nullptr, nullptr);
    QObject::disconnect(dialog, &QDialog::rejected, nullptr, nullptr);
    QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
    if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
        QObject::disconnect(fonts, &QFontDialog::currentFontChanged, nullptr, nullptr);
        QObject::disconnect(fonts, &QFontDialog::fontSelected, nullptr, nullptr);
    } else if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
        QObject::disconnect(colors, &QColorDialog::currentColorChanged, nullptr, nullptr);
        QObject::disconnect(colors, &QColorDialog::colorSelected, nullptr, nullptr);
    }
}

} // namespace

void ClosePanels() {
    // The shared font panel keeps its own wiring; it only loses its delegate.
    if (MKFontPanel* panel = MKFontPanel::existingPanel()) {
        panel->setDelegate(nullptr);
        panel->hide();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // The shared font panel was dealt with above and is skipped here, so its connections are
        // not cut.
        if (window == MKFontPanel::existingPanel())
            continue;
        if (!qobject_cast<QFontDialog*>(window) && !qobject_cast<QColorDialog*>(window))
            continue;
        // The cast holds because only font and colour dialogs, both QDialogs, get this far.
        disconnectListeners(static_cast<QDialog*>(window));
        if (window->isVisible())
            window->hide();
    }
}

QString LinkText(const QString& address, const QString& text, Qt::Alignment alignment, bool small) {
    // Its result is unused; the call runs before g_systemFont and g_smallSystemFont are read.
    MKKernel::sharedInstance();
    const QFont font = small ? g_smallSystemFont : g_systemFont;
    // Horizontal centring wins over right and justify when several bits are set; no horizontal bit
    // means left.
    const char* align = alignment & Qt::AlignHCenter   ? "center"
                        : alignment & Qt::AlignRight   ? "right"
                        : alignment & Qt::AlignJustify ? "justify"
                                                       : "left";
    // white-space:pre keeps the link on one line, and the point size, rounded, is written as a px
    // size.
    return QStringLiteral("<p align=\"%1\" style=\"margin:0; white-space:pre\">"
                          "<a href=\"%2\" style=\"font-family:'%3'; font-size:%4px; "
                          "color:%5; text-decoration:underline\">%6 </a></p>")
        .arg(QLatin1String(align), address.toHtmlEscaped(), font.family().toHtmlEscaped())
        .arg(qRound(FontPointSize(font)))
        .arg(LinkColor().name(), text.toHtmlEscaped());
}

void AdjustScrollViewForLink(QTextEdit* textView, const QString& richText, bool centre) {
    if (!textView)
        return;
    QTextDocument document;
    // The scratch document gets no margin, as the view's own document does below, so the measured
    // size matches what the view shows.
    document.setDocumentMargin(0);
    document.setDefaultFont(textView->font());
    document.setHtml(richText);
    const QSizeF size(document.idealWidth(), document.size().height());

    const QRect frame = textView->geometry();
    // The width is the text's plus the inset, rounded up: 97.3 becomes 102.
    const double width = std::ceil(float(size.width() + kWrapInset));
    double x = frame.x();
    if (centre)
        x += std::floor(float(frame.width() - width)) * 0.5f;
    textView->setFrameShape(QFrame::NoFrame);
    textView->document()->setDocumentMargin(0);
    textView->setGeometry(QRectF(x, frame.y(), width, size.height()).toRect());
}
