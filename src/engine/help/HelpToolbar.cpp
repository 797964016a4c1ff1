/*
 * Serves as the help window's toolbar delegate, segments delegate and action responder, forwarding
 * every command to the MKKorvelHelpWC controller it was given. A fixed table of eight tools backs
 * both toolbarItems and the default set, which picks entries by index. The constructor registers
 * the images once and maps each action name to a controller call. The segmented controls are told
 * apart by their bar tag: it chooses their tab images, their accessible names and what a click
 * does. The Zoom pop-up's menu is built from kZoomValues, with each item carrying its percent.
 */
#include "HelpToolbar.h"

#include "HelpCommands.h"
#include "MKKorvelHelpWC.h"
#include "toolbar/MKToolbarImages.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>

#include <array>

namespace {

// Built once on first use; defaultToolbarItems picks entries by index, so reordering this table
// changes the default toolbar.
const std::array<ToolbarItemInfo, 8>& itemTable() {
    static const std::array<ToolbarItemInfo, 8> items{{
        {QLatin1String(kFlexibleSpaceItem),
         {},
         {},
         QStringLiteral("Flexible Space"),
         {},
         {},
         0,
         QSizeF(0, 0)},
        {QStringLiteral("F6256DD4-8003-4085-8542-76AF9947BCCB"),
         QStringLiteral("NSFolder"),
         QStringLiteral("Export"),
         {},
         QStringLiteral("saveHelpFile:"),
         QStringLiteral("Save a copy of the help file in Tessly Write format"),
         0,
         QSizeF(0, 0)},
        {QStringLiteral("CBDFE5A1-9DA4-444C-AC77-92584691E6BE"),
         QStringLiteral("NSSearchField"),
         {},
         QStringLiteral("Search"),
         QLatin1String(kQuickSearchAction),
         {},
         0,
         QSizeF(1, 1),
         0,
         false,
         true},
        {QStringLiteral("2A9A2737-06B4-44CF-B087-FD2415C833E5"),
         QStringLiteral("FontTool"),
         QStringLiteral("Fonts"),
         {},
         QStringLiteral("showFonts:"),
         QStringLiteral("Show or hide the font panel"),
         0,
         QSizeF(0, 0)},
        {QStringLiteral("6C175095-3CEC-4322-93A5-5CDD1013BC3E"),
         QStringLiteral("MKToolbarSegments"),
         QStringLiteral("Navigate"),
         {},
         {},
         {},
         kNavigateSegments,
         QSizeF(61, 19)},
        {QStringLiteral("80C6015B-7FA3-42E8-A123-311F3553C4AC"),
         QStringLiteral("MKToolbarSegments"),
         QStringLiteral("Find Next"),
         {},
         {},
         {},
         kFindSegments,
         QSizeF(61, 19)},
        {QStringLiteral("D14FE854-0640-4542-B35E-428BC171A36B"),
         QStringLiteral("MKToolbarSegments"),
         QStringLiteral("Topic"),
         {},
         {},
         {},
         kTopicSegments,
         QSizeF(61, 19)},
        {QStringLiteral("64E57BBB-A360-47B6-AA60-489B4F9DB3B3"),
         QStringLiteral("NSPopUpButton"),
         QStringLiteral("Zoom"),
         {},
         QLatin1String(kChangeZoomAction),
         QStringLiteral("Change page magnification"),
         0,
         QSizeF(80, 25)},
    }};
    return items;
}

// A theme icon when the desktop has one, else the bundled picture.
QImage themedImage(const QString& themeName, const QString& bundled, int size) {
    // A theme without that name gives a null icon, so the bundled picture from the Qt resources is
    // used.
    const QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull()) {
        const QImage image = icon.pixmap(size, size).toImage();
        if (!image.isNull())
            return image;
    }
    return QImage(bundled);
}

// Template images are tinted with the text colour in the dark appearance.
QImage markedTemplate(QImage image) {
    image.setText(QStringLiteral("template"), QStringLiteral("1"));
    return image;
}

QImage templateImage(const QString& themeName, const QString& bundled) {
    return markedTemplate(themedImage(themeName, bundled, 16));
}

void registerImages() {
    // The static flag makes every later toolbar skip registration.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterToolbarImage(
        QStringLiteral("NSFolder"),
        themedImage(QStringLiteral("folder"), QStringLiteral(":/help/Folder.png"), 32));
    RegisterToolbarImage(QStringLiteral("FontTool"),
                         markedTemplate(QImage(QStringLiteral(":/help/FontTool.png"))));
}

} // namespace

HelpToolbar::HelpToolbar(MKKorvelHelpWC* controller) : m_controller(controller) {
    registerImages();
    // Senders of any other type are ignored by these handlers.
    setActionHandler(QLatin1String(kQuickSearchAction), [this](QObject* sender) {
        if (auto* field = qobject_cast<QLineEdit*>(sender))
            m_controller->quickSearch(field->text());
    });
    setActionHandler(QLatin1String(kChangeZoomAction), [this](QObject* sender) {
        if (auto* popup = qobject_cast<QComboBox*>(sender))
            m_controller->changeZoom(popup->currentData().toInt());
    });
    setActionHandler(QStringLiteral("showFonts:"), [this](QObject*) { m_controller->showFonts(); });
    setActionHandler(QStringLiteral("saveHelpFile:"),
                     [this](QObject*) { m_controller->saveHelpFile(); });
    setActionHandler(QStringLiteral("zoomIn:"), [this](QObject*) { m_controller->zoomIn(); });
    setActionHandler(QStringLiteral("zoomOut:"), [this](QObject*) { m_controller->zoomOut(); });
    setActionHandler(QStringLiteral("findNext:"),
                     [this](QObject*) { m_controller->findNext(true); });
    // `false` searches backwards, so Find Previous and Find Next share one controller call.
    setActionHandler(QStringLiteral("findPrevious:"),
                     [this](QObject*) { m_controller->findNext(false); });
    setActionHandler(QStringLiteral("findFromStart:"),
                     [this](QObject*) { m_controller->findFromStart(); });
    // The option menu items carry the option's bit number as their data.
    setActionHandler(QStringLiteral("setSearchOption:"), [this](QObject* sender) {
        if (auto* item = qobject_cast<QAction*>(sender))
            m_controller->setSearchOption(item->data().toInt());
    });
    setActionHandler(QStringLiteral("find:"), [this](QObject*) { m_controller->focusSearch(); });
    // Both Find and Jump to Search only move focus to the search field.
    setActionHandler(QStringLiteral("jumpToSearch:"),
                     [this](QObject*) { m_controller->focusSearch(); });
}

QStringList HelpToolbar::defaultToolbarItems() {
    const auto& items = itemTable();
    // Navigate, Zoom, Fonts, Topic, Export, flexible space, Find Next, Search.
    return {items[4].identifier, items[7].identifier, items[3].identifier, items[6].identifier,
            items[1].identifier, items[0].identifier, items[5].identifier, items[2].identifier};
}

std::span<const ToolbarItemInfo> HelpToolbar::toolbarItems() {
    return itemTable();
}

QString HelpToolbar::toolbarGuid() {
    return QLatin1String(kHelpToolbarGuid);
}

QMenu* HelpToolbar::menuForPopup(const ToolbarItemInfo&, MKToolbarView*) {
    // The menu is made without a parent.
    auto* menu = new QMenu;
    for (const double zoom : kZoomValues) {
        // For example, 0.75 gives an item titled "75%" carrying the data 75.
        const int percent = ZoomPercent(zoom);
        QAction* item = menu->addAction(QStringLiteral("%1%").arg(percent));
        item->setData(percent);
    }
    return menu;
}

QString HelpToolbar::recentSearchKey(const ToolbarItemInfo&, MKToolbarView*) {
    return QLatin1String(kHelpSearchRecentsKey);
}

void HelpToolbar::setupCompleteForToolbar(MKToolbarView*) {
    // Once the toolbar is built, the controller brings the Zoom tool up to date.
    m_controller->updateZoomTool();
}

QVariantList HelpToolbar::tabsForSegments(MKToolbarSegments* segments) {
    switch (segments->barTag()) {
    case kNavigateSegments:
        return {templateImage(QStringLiteral("go-previous"), QStringLiteral(":/help/GoLeft.png")),
                templateImage(QStringLiteral("go-next"), QStringLiteral(":/help/GoRight.png"))};
    case kTopicSegments:
    case kFindSegments:
        // These are up and down arrows followed by the text-presentation selector, so they are not
        // drawn as emoji.
        return {QStringLiteral("\u2B06\uFE0E"), QStringLiteral("\u2B07\uFE0E")};
    default:
        return {};
    }
}

QString HelpToolbar::accessibleNameForTab(int64_t tab, MKToolbarSegments* segments) {
    // Tab 0 is the first command; any other tab index is treated as the second.
    const bool first = tab == 0;
    switch (segments->barTag()) {
    case kNavigateSegments:
        return first ? QObject::tr("Back") : QObject::tr("Forward");
    case kTopicSegments:
        return first ? QObject::tr("Previous Topic") : QObject::tr("Next Topic");
    case kFindSegments:
        return first ? QObject::tr("Find Previous") : QObject::tr("Find Next");
    default:
        // Bars with other tags fall back to the base delegate's names.
        return MKToolbarSegmentsDelegate::accessibleNameForTab(tab, segments);
    }
}

void HelpToolbar::tabWasSelected(int64_t tab, MKToolbarSegments* segments) {
    switch (segments->barTag()) {
    case kNavigateSegments:
        // Tab 0 goes back and any other tab goes forward.
        m_controller->navigate(tab == 0);
        break;
    case kTopicSegments:
        // The bounds are checked here, so clicking the arrow on the first or last topic does
        // nothing.
        if (tab == 0 && m_controller->currentTopic() > 0)
            m_controller->jumpPreviousChapter();
        else if (tab != 0 && m_controller->currentTopic() + 1 < m_controller->chapterCount())
            m_controller->jumpNextChapter();
        break;
    case kFindSegments:
        // Tab 0 searches backwards and any other tab searches forwards.
        m_controller->findNext(tab != 0);
        break;
    default:
        break;
    }
}
