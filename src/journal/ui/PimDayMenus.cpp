/*
 * Builds the two popup menus a day offers: one of flag characters and one of weather symbols. Each
 * item is checkable and carries an integer in its data, which is how a chosen item is told apart.
 * Flag items carry their position in kFlagCharacters plus kFirstFlagItem, and a final item carries
 * kClearFlagsItem. Weather items carry their symbol's bit index.
 */
#include "PimDayMenus.h"

#include "PimWeatherSymbols.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <iterator>

namespace {

constexpr int kIconSize = 16;

// The pixmap has twice the icon size in pixels and a device pixel ratio of 2, so the painter's
// logical coordinates stay 16 by 16 while the symbol is drawn at double resolution.
QIcon weatherIcon(int bit) {
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawWeatherSymbol(painter, bit, QRectF(0, 0, kIconSize, kIconSize));
    return QIcon(pixmap);
}

} // namespace

QMenu* MakeCodeMenu(QWidget* parent) {
    static const char* const names[] = {"Ditto (continues the day before)",
                                        "Date Background",
                                        nullptr,
                                        "Bullet",
                                        "Flower",
                                        "Black Diamond",
                                        "White Diamond",
                                        "Black Star",
                                        "White Star",
                                        "Arrowhead",
                                        "Cross",
                                        "Check Mark",
                                        "Ballot X"};
    // Positions in names must line up with kFlagCharacters, because the loop indexes both with the
    // same position.
    static_assert(std::size(names) == kFlagCharacters.size());
    auto* menu = new QMenu(parent);
    for (size_t position = 0; position < kFlagCharacters.size(); ++position) {
        // A null character marks a separator. It still uses up a position, so the data of later
        // items stays equal to their index plus kFirstFlagItem.
        if (!kFlagCharacters[position]) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(QStringLiteral("%1   %2").arg(
            QChar(kFlagCharacters[position]), QMenu::tr(names[position])));
        item->setCheckable(true);
        item->setData(int(position) + kFirstFlagItem);
    }
    menu->addSeparator();
    menu->addAction(QMenu::tr("Remove All Flags"))->setData(kClearFlagsItem);
    return menu;
}

QMenu* MakeWeatherMenu(QWidget* parent) {
    static const char* const names[kWeatherSymbolCount] = {"Sun",  "Fog",  "Cloud", "Lightning",
                                                           "Rain", "Hail", "Snow",  "Wind"};
    auto* menu = new QMenu(parent);
    for (int bit = 0; bit < kWeatherSymbolCount; ++bit) {
        QAction* item = menu->addAction(weatherIcon(bit), QMenu::tr(names[bit]));
        item->setCheckable(true);
        // The data is the bit index itself, from 0 to kWeatherSymbolCount - 1, unlike the flag
        // menu's offset values.
        item->setData(bit);
    }
    return menu;
}
