/*
 * Turns a page layout and print scale into one line of text and back, and holds the single page
 * layout the program shares. The text is paper, orientation, then left, top, right and bottom
 * margins in points, joined by ';', with the scale in percent as an optional seventh field.
 * PageLayoutFromString reads the layout and PrintScaleFromString the scale from the same text.
 */
#include "PimPageLayout.h"

#include <QLocale>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kSeparator = u';';
constexpr QChar kSizeSeparator = u'x';
constexpr int kFieldCount = 6;
// The optional seventh field: the scale in percent.
constexpr int kScaleField = 6;
constexpr double kDefaultMargin = 72.0;
// Paper beyond 200 inches a side is no paper a journal prints on.
constexpr double kLargestPaperSide = 14400.0;

// Empty until first asked for or set.
std::optional<QPageLayout>& sharedSlot() {
    static std::optional<QPageLayout> layout;
    return layout;
}

// Letter under the US imperial measurement system, A4 otherwise, portrait, with 72-point
// (one-inch) margins.
QPageLayout startingLayout() {
    const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin),
                       QPageLayout::Point);
}

QString number(double value) {
    // Ten significant digits: whole points print without a decimal point, and 595.2756 comes back
    // as written.
    return QString::number(value, 'g', 10);
}

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // 'inf' and 'nan' fail here like any other non-number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QPageSize> readPageSize(const QString& text) {
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pageId = static_cast<QPageSize::PageSizeId>(id);
        // Custom is skipped: custom paper is written as width x height instead.
        if (pageId != QPageSize::Custom && QPageSize::key(pageId) == text)
            return QPageSize(pageId);
    }
    // For example '612x792'; each side must be above 0 and at most 14400 points.
    const QStringList sides = text.split(kSizeSeparator);
    if (sides.size() != 2)
        return std::nullopt;
    const std::optional<double> width = readNumber(sides[0]);
    const std::optional<double> height = readNumber(sides[1]);
    const auto usable = [](const std::optional<double>& side) {
        return side && *side > 0 && *side <= kLargestPaperSide;
    };
    if (!usable(width) || !usable(height))
        return std::nullopt;
    return QPageSize(QSizeF(*width, *height), QPageSize::Point);
}

} // namespace

QString PageLayoutToString(const QPageLayout& layout, double scale) {
    const QPageSize& size = layout.pageSize();
    const QSizeF points = size.size(QPageSize::Point);
    const QString paper = size.id() != QPageSize::Custom
                              ? QPageSize::key(size.id())
                              : number(points.width()) + kSizeSeparator + number(points.height());
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const QStringList fields{paper,
                             layout.orientation() == QPageLayout::Landscape
                                 ? QStringLiteral("landscape")
                                 : QStringLiteral("portrait"),
                             number(margins.left()),
                             number(margins.top()),
                             number(margins.right()),
                             number(margins.bottom())};
    // At full size the text is what it always was.
    const double percent = std::round(ClampPrintScale(scale) * 100);
    // A scale of 0.996 rounds to 100 and gives six fields; 0.85 adds ';85'.
    if (percent == 100)
        return fields.join(kSeparator);
    return (fields + QStringList{number(percent)}).join(kSeparator);
}

std::optional<QPageLayout> PageLayoutFromString(const QString& text) {
    const QStringList fields = text.split(kSeparator);
    if (fields.size() != kFieldCount && fields.size() != kFieldCount + 1)
        return std::nullopt;
    // The seventh field must be a number; only PrintScaleFromString uses its value.
    if (fields.size() > kScaleField && !readNumber(fields[kScaleField]))
        return std::nullopt;
    const std::optional<QPageSize> size = readPageSize(fields[0]);
    if (!size)
        return std::nullopt;
    QPageLayout::Orientation orientation;
    if (fields[1] == QLatin1String("portrait"))
        orientation = QPageLayout::Portrait;
    else if (fields[1] == QLatin1String("landscape"))
        orientation = QPageLayout::Landscape;
    else
        return std::nullopt;
    double margins[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> margin = readNumber(fields[2 + i]);
        // A negative margin fails the whole text; nothing is clamped.
        if (!margin || *margin < 0)
            return std::nullopt;
        margins[i] = *margin;
    }
    const QPageLayout layout(*size, orientation,
                             QMarginsF(margins[0], margins[1], margins[2], margins[3]),
                             QPageLayout::Point);
    // The full rectangle follows the orientation, so in landscape the side margins are measured
    // against the paper's longer side.
    const QSizeF paper = layout.fullRectPoints().size();
    // Margins that fill the paper, as 300 + 312 across 612 points, leave nothing to print on and
    // fail.
    if (margins[0] + margins[2] >= paper.width() || margins[1] + margins[3] >= paper.height())
        return std::nullopt;
    return layout;
}

double ClampPrintScale(double scale) {
    // A NaN or infinite scale means full size.
    if (!std::isfinite(scale))
        return 1.0;
    return std::clamp(scale, kLeastPrintScale, kGreatestPrintScale);
}

double PrintScaleFromString(const QString& text) {
    const QStringList fields = text.split(kSeparator);
    // Six fields, as a full-size layout is written, mean a scale of 1.
    if (fields.size() <= kScaleField)
        return 1.0;
    const std::optional<double> percent = readNumber(fields[kScaleField]);
    // 85 becomes 0.85, then clamped; an unreadable seventh field gives 1.
    return percent ? ClampPrintScale(*percent / 100) : 1.0;
}

const QPageLayout& SharedPageLayout() {
    std::optional<QPageLayout>& slot = sharedSlot();
    // Built on first ask, and again after ResetSharedPageLayout empties the slot.
    if (!slot)
        slot = startingLayout();
    return *slot;
}

void SetSharedPageLayout(const QPageLayout& layout) {
    sharedSlot() = layout;
}

void ResetSharedPageLayout() {
    sharedSlot().reset();
}
