// Free functions the views share for measuring and drawing text: text sizes
// and wrapped heights, fitting a picture into a box, centred messages,
// link texts and the frames that show them, and putting the shared font and
// colour dialogs away. They keep no state; main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

class QPainter;
class QTextEdit;

// Size of `text` on one line per line break; an empty text has zero width.
QSizeF SizeOfTextInFont(const QString& text, const QFont& font);
// Height of `text` wrapped to `width` less 4 points: at word boundaries, and
// inside a word too wide for a line of its own. An empty text is measured as
// one blank, so it still takes one line.
double StringHeightInWidth(const QString& text, const QFont& font, double width);
// Draws `text` in the 24-point system font, wrapped and centred both ways
// in `rect`, in `color` or the palette's text colour.
void DrawEmptySelectionString(QPainter& painter, const QString& text,
                              const std::optional<QColor>& color, const QRectF& rect);
// Replaces `rect`, whose size is an item's size, by that item fitted into
// and centred on `bounds`, in whole points. The item is never enlarged.
void CenterRectangle(QRectF& rect, const QRectF& bounds);
// The range from `from` to `to` of `text` widened to whole grapheme
// clusters, so that a mark, a vowel sign or a virama is never marked apart
// from its letter.
std::pair<qsizetype, qsizetype> WholeClusters(const QString& text, qsizetype from, qsizetype to);
// Flips the painter's coordinates vertically within `rect`.
void FlipContext(QPainter& painter, const QRectF& rect);
// Hides every open font or colour dialog and cuts it off from whoever was
// listening to it; creates none.
void ClosePanels();

// Rich text (HTML for QTextEdit or QLabel) showing `text` and one blank as
// an underlined link to `address`, in the system font (small when `small`),
// aligned by `alignment`, on one line.
QString LinkText(const QString& address, const QString& text, Qt::Alignment alignment, bool small);
// Resizes `textView` so that it just holds `richText` on one line, keeping
// its top edge; when `centre` is set the narrower frame stays centred on
// the old one. The view loses its frame and document margin; its width is
// the text's plus 4 points.
void AdjustScrollViewForLink(QTextEdit* textView, const QString& richText, bool centre);
