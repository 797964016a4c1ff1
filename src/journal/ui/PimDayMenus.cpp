#include "PimDayMenus.h"

#include "PimWeatherSymbols.h"

#include <QMenu>

#include <iterator>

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
    static_assert(std::size(names) == kFlagCharacters.size());
    auto* menu = new QMenu(parent);
    for (size_t position = 0; position < kFlagCharacters.size(); ++position) {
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
        QAction* item = menu->addAction(QMenu::tr(names[bit]));
        item->setCheckable(true);
        item->setData(bit);
    }
    return menu;
}
