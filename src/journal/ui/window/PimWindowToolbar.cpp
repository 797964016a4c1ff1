// The journal toolbar's tool table and pictures, and the window controller's
// answers as the toolbar's and the View segments' delegate.
#include "window/PimWindowController.h"

#include "JournalState.h"
#include "PimViewModes.h"
#include "toolbar/MKToolbarImages.h"
#include "window/PimJournalWindow.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// The Save tool's action string, given to the Save entry of the tool table.
const QString kSaveAction = QStringLiteral("saveDocument:");

// Every toolbar picture starts from this 32 by 32 transparent image, so whatever a picture does
// not paint stays see-through.
QImage canvas() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A sheet with a green plus in its corner.
QImage addEntryImage() {
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.2));
    painter.setBrush(Qt::white);
    // Half-point coordinates put a thin outline on pixel centres, so it stays crisp under
    // antialiasing.
    painter.drawRect(QRectF(5.5, 3.5, 18, 24));
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    // Ruled lines at y 9.5, 13.5, 17.5 and 21.5; the next step, 25.5, is past 24, so the sheet
    // gets four.
    for (double y = 9.5; y < 24; y += 4)
        painter.drawLine(QPointF(9, y), QPointF(20, y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 150, 60));
    // A 14-point disc centred on (23, 23); the two white strokes, each 8 long, cross at that
    // centre to make the plus.
    painter.drawEllipse(QRectF(16, 16, 14, 14));
    painter.setPen(QPen(Qt::white, 2.2));
    painter.drawLine(QPointF(23, 19), QPointF(23, 27));
    painter.drawLine(QPointF(19, 23), QPointF(27, 23));
    return image;
}

// Rows of fields, every one filled.
QImage everythingImage() {
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(80, 80, 80), 1.2));
    painter.setBrush(QColor(235, 240, 250));
    painter.drawRoundedRect(QRectF(3.5, 4.5, 25, 23), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 110, 200));
    // Four rows 5 apart (y 7.5, 12.5, 17.5, 22.5), each with an 8-wide label block and a 10-wide
    // field block; the last row ends at 25.5, inside the frame's bottom at 27.5.
    for (int row = 0; row < 4; ++row) {
        painter.drawRect(QRectF(6, 7.5 + row * 5, 8, 3));
        painter.drawRect(QRectF(16, 7.5 + row * 5, 10, 3));
    }
    return image;
}

QImage fontImage() {
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A family name rather than a file, so font matching picks whatever serif face the system has.
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(50, 50, 50));
    painter.drawText(QRectF(0, 0, 22, 30), Qt::AlignCenter, QStringLiteral("A"));
    // The same font changed in place: the small red "a" is still bold, now italic and 15 pixels,
    // and overlaps the right side of the large "A".
    font.setPixelSize(15);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(QColor(170, 60, 50));
    painter.drawText(QRectF(15, 8, 17, 24), Qt::AlignCenter, QStringLiteral("a"));
    return image;
}

// An arrow down into a tray.
QImage saveImage() {
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tray;
    // The tray is open at the top: down the left, across the bottom, up the right.
    tray.moveTo(5, 18);
    tray.lineTo(5, 27);
    tray.lineTo(27, 27);
    tray.lineTo(27, 18);
    painter.drawPath(tray);
    painter.setPen(QPen(QColor(40, 100, 190), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft ends at y 21, where the head's two arms meet and slope back up to y 15.
    painter.drawLine(QPointF(16, 4), QPointF(16, 21));
    QPainterPath head;
    head.moveTo(10, 15);
    head.lineTo(16, 21);
    head.lineTo(22, 15);
    painter.drawPath(head);
    return image;
}

// Built once, on the first call, by a function-local static; the pictures are registered inside
// the same initializer, so they exist before any caller can read an entry that names them. The
// entries' order matters: defaultToolbarItems picks them by index.
const std::array<ToolbarItemInfo, 9>& itemTable() {
    static const std::array<ToolbarItemInfo, 9> items = [] {
        RegisterToolbarImage(QStringLiteral("AddEntry"), addEntryImage());
        RegisterToolbarImage(QStringLiteral("Everything"), everythingImage());
        RegisterToolbarImage(QStringLiteral("FontTool"), fontImage());
        RegisterToolbarImage(QStringLiteral("SaveTool"), saveImage());
        // The size for every entry except the search field (1 by 1) and the View segments (281 by
        // 24).
        const QSizeF icon(0, 0);
        // The search field sends its whole text, once the typing pauses (the
        // window runs that wait) or at Return.
        return std::array<ToolbarItemInfo, 9>{{
            {QString::fromLatin1(kSpaceItem), {}, {}, QObject::tr("Space"), {}, {}, 0, icon},
            {QString::fromLatin1(kFlexibleSpaceItem),
             {},
             {},
             QObject::tr("Flexible Space"),
             {},
             {},
             0,
             icon},
            {QStringLiteral("8D92B6A4-7B65-4933-B152-BC5AC89C9E15"),
             QStringLiteral("AddEntry"),
             QObject::tr("Add Entry"),
             {},
             QStringLiteral("addEntry:"),
             QObject::tr("Add a new entry to the journal"),
             0,
             icon},
            {QStringLiteral("FC3DFA71-FFDE-43EA-9115-662DD0A9F405"),
             QStringLiteral("Everything"),
             QObject::tr("All Fields"),
             {},
             QStringLiteral("showAllFields:"),
             QObject::tr("Toggle showing all fields in all entries"),
             0,
             icon},
            {QStringLiteral("NSToolbarShowFontsItem"),
             QStringLiteral("FontTool"),
             QObject::tr("Fonts"),
             {},
             QStringLiteral("selectFont:"),
             QObject::tr("Show the font panel"),
             0,
             icon},
            {QString::fromLatin1(kPrintItem),
             {},
             QObject::tr("Print"),
             {},
             QStringLiteral("printJournal:"),
             QObject::tr("Print the journal"),
             0,
             icon},
            {QStringLiteral("CFBD5B5B-2136-4989-AAAB-E72B5C848EEF"),
             QStringLiteral("SaveTool"),
             QObject::tr("Save"),
             {},
             kSaveAction,
             QObject::tr("Save your changes to the journal"),
             0,
             icon},
            {QStringLiteral("82D2A95B-960A-4255-921F-175A313E38AF"),
             QStringLiteral("NSSearchField"),
             {},
             QObject::tr("Search"),
             QStringLiteral("findQuick:"),
             QObject::tr("Search all days in the journal for simple text"),
             0,
             QSizeF(1, 1),
             0,
             false,
             true},
            {QStringLiteral("0DC5FF8B-2A33-4C55-A479-6FFB933CDA5C"),
             QStringLiteral("MKToolbarSegments"),
             QObject::tr("View"),
             {},
             {},
             QObject::tr("Select a view for the window. More choices are on the View menu"),
             1,
             QSizeF(281, 24),
             MKToolbarSegments::Single},
        }};
    }();
    return items;
}

} // namespace

// Null whenever the controller has no window, so every toolbar caller here must check it.
MKToolbarView* PimWindowController::toolbar() const {
    return m_window ? m_window->toolbar() : nullptr;
}

// Does nothing without a bar. Otherwise sets every segmented tool on the bar to the segment for
// the global view mode, then has the bar validate its tools again.
void PimWindowController::updateViewTool() {
    MKToolbarView* bar = toolbar();
    if (!bar)
        return;
    for (const ToolbarTool& tool : bar->tools()) {
        if (auto* segments = qobject_cast<MKToolbarSegments*>(tool.view.data()))
            segments->selectTab(ViewSegmentForMode(g_viewMode));
    }
    bar->validateTools();
}

// The default set, by table index: View segments (8), All Fields (3), Add Entry (2), Print (5),
// Save (6), Flexible Space (1), Search (7). Space (0) and Fonts (4) are offered but not placed.
// Reordering the table changes this list.
QStringList PimWindowController::defaultToolbarItems() {
    const auto& items = itemTable();
    return {items[8].identifier, items[3].identifier, items[2].identifier, items[5].identifier,
            items[6].identifier, items[1].identifier, items[7].identifier};
}

std::span<const ToolbarItemInfo> PimWindowController::toolbarItems() {
    return itemTable();
}

QString PimWindowController::toolbarGuid() {
    return QString::fromLatin1(kJournalToolbarGuid);
}

// One fixed key whatever the item or bar, so every search field shares a single list of recent
// searches.
QString PimWindowController::recentSearchKey(const ToolbarItemInfo&, MKToolbarView*) {
    return QStringLiteral("revudorer.search");
}

// After any change to the tools, the window attaches its search field again, and the View segments
// are set again to the current mode.
void PimWindowController::toolbarItemsChanged(MKToolbarView*) {
    if (m_window)
        m_window->attachSearchField();
    updateViewTool();
}

void PimWindowController::setupCompleteForToolbar(MKToolbarView*) {
    updateViewTool();
}

// The tab's position is the index that tabWasSelected hands to ModeForViewSegment: 0 is Weekday
// and 3 is Year.
QVariantList PimWindowController::tabsForSegments(MKToolbarSegments*) {
    return {tr("Weekday"), tr("Day"), tr("Month"), tr("Year")};
}

// The 64-bit tab number is narrowed to int before it is mapped to a mode.
void PimWindowController::tabWasSelected(int64_t tab, MKToolbarSegments*) {
    changeView(ModeForViewSegment(int(tab)));
}
