// The two menus a day view pops up: the Flags pull-down, whose items add or
// remove the flag characters of a day (and one clears them all), and the
// weather menu, whose items switch the day's eight weather symbols.
#pragma once

#include <array>
#include <cstdint>

#include <QIcon>
#include <QString>

class QMenu;
class QWidget;

// The flag characters in menu order; position 2 holds none (a separator).
inline constexpr std::array<char16_t, 13> kFlagCharacters = {
    u'"',      u'*',      0,         u'\u2022', u'\u273D', u'\u25C6', u'\u25C7',
    u'\u2605', u'\u2606', u'\u27A4', u'\u271A', u'\u2714', u'\u2718'};

// The item numbers of the Flags menu, kept in each item's data: item p + 1
// stands for flag position p; the last item clears every flag.
inline constexpr int kFirstFlagItem = 1;
inline constexpr int kClearFlagsItem = 14;

// The name of flag character `flag` ("Black Star") as its item reads;
// empty for any other character.
QString FlagName(QChar flag);
// The Flags menu; its items carry their item numbers and are checkable.
QMenu* MakeCodeMenu(QWidget* parent);
// The weather menu: one checkable item per weather bit (sun, fog, cloud,
// lightning, rain, hail, snow, wind), each carrying its bit number and
// showing its symbol beside its name.
QMenu* MakeWeatherMenu(QWidget* parent);
// The name of weather bit `bit` ("Sun"), as its item reads; empty for
// other bits.
QString WeatherSymbolName(int bit);
// The symbol of weather bit `bit` as an icon of any size.
QIcon WeatherSymbolIcon(int bit);
