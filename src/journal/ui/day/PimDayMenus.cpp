/*
 * Builds the day view's Flags and weather menus and the icons they show. Icons come from engines
 * that paint afresh at whatever size and scale Qt asks for. Menu and name lookups index tables of
 * translatable names that run parallel to kFlagCharacters and to the weather bits. Each menu item
 * carries an integer in its data: a flag's table position plus kFirstFlagItem, a weather bit, or
 * kClearFlagsItem. The name functions strip the '&' mnemonic so a screen reader hears plain words.
 */
#include "day/PimDayMenus.h"

#include "day/PimWeatherSymbols.h"

#include <QApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace {

// An icon painted afresh at whatever size and scale the menu asks.
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Delegates to scaledPixmap at scale 1, so both Qt entry points share one painting path.
        return scaledPixmap(size, mode, state, 1);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The pixmap is allocated in device pixels. At scale 2 a 16 by 16 request gives 32 by 32,
        // and the device pixel ratio set below makes it show at its logical size.
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in its own block so painting ends before the pixmap is returned.
            QPainter painter(&pixmap);
            paint(&painter, pixmap.rect(), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
};

// A weather symbol as an icon.
class WeatherIconEngine : public PaintedIconEngine {
public:
    explicit WeatherIconEngine(int bit) : m_bit(bit) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The symbol gets the largest square that fits, centred. A 20 by 16 rect gives a 16-point
        // square starting 2 points in from the left.
        const double side = std::min(rect.width(), rect.height());
        DrawWeatherSymbol(*painter, m_bit,
                          QRectF(rect.x() + (rect.width() - side) / 2,
                                 rect.y() + (rect.height() - side) / 2, side, side));
    }
    QIconEngine* clone() const override { return new WeatherIconEngine(m_bit); }

private:
    int m_bit;
};

// A flag character as an icon, so that the item's text (and the name a
// screen reader speaks) is words alone.
class FlagIconEngine : public PaintedIconEngine {
public:
    explicit FlagIconEngine(QChar flag) : m_flag(flag) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QFont font = painter->font();
        // The glyph is four fifths of the rect's height, at least 1 pixel: a 16-pixel rect gives
        // 12.
        font.setPixelSize(std::max(1, rect.height() * 4 / 5));
        painter->setFont(font);
        painter->setPen(QApplication::palette().color(QPalette::Text));
        painter->drawText(rect, Qt::AlignCenter, QString(m_flag));
    }
    QIconEngine* clone() const override { return new FlagIconEngine(m_flag); }

private:
    QChar m_flag;
};

} // namespace

QIcon WeatherSymbolIcon(int bit) {
    return QIcon(new WeatherIconEngine(bit));
}

namespace {

// The flags' names in menu order, each with a letter of its own.
constexpr const char* kFlagNames[] = {
    QT_TRANSLATE_NOOP("QMenu", "&Ditto (continues the day before)"),
    QT_TRANSLATE_NOOP("QMenu", "Date &Background"),
    nullptr,
    QT_TRANSLATE_NOOP("QMenu", "B&ullet"),
    QT_TRANSLATE_NOOP("QMenu", "&Flower"),
    QT_TRANSLATE_NOOP("QMenu", "Blac&k Diamond"),
    QT_TRANSLATE_NOOP("QMenu", "W&hite Diamond"),
    QT_TRANSLATE_NOOP("QMenu", "Black &Star"),
    QT_TRANSLATE_NOOP("QMenu", "White S&tar"),
    QT_TRANSLATE_NOOP("QMenu", "&Arrowhead"),
    QT_TRANSLATE_NOOP("QMenu", "&Cross"),
    QT_TRANSLATE_NOOP("QMenu", "Check &Mark"),
    QT_TRANSLATE_NOOP("QMenu", "Ballot &X")};
// Keeps the name table the same length as kFlagCharacters, since both are indexed by one position.
static_assert(std::size(kFlagNames) == kFlagCharacters.size());

} // namespace

QString FlagName(QChar flag) {
    for (size_t position = 0; position < kFlagCharacters.size(); ++position) {
        // Null entries in kFlagCharacters are separators and match nothing; a flag not found gives
        // an empty name.
        if (kFlagCharacters[position] && flag == QChar(kFlagCharacters[position]))
            return QMenu::tr(kFlagNames[position]).remove(u'&');
    }
    return {};
}

QMenu* MakeCodeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (size_t position = 0; position < kFlagCharacters.size(); ++position) {
        // A null entry becomes a separator. It still uses its position, so later items' data stays
        // equal to their table index plus kFirstFlagItem.
        if (!kFlagCharacters[position]) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(QIcon(new FlagIconEngine(QChar(kFlagCharacters[position]))),
                                        QMenu::tr(kFlagNames[position]));
        item->setCheckable(true);
        item->setData(int(position) + kFirstFlagItem);
    }
    menu->addSeparator();
    menu->addAction(QMenu::tr("&Remove All Flags"))->setData(kClearFlagsItem);
    return menu;
}

namespace {

// The weather symbols' names in bit order, each with a letter of its own.
constexpr const char* kWeatherNames[kWeatherSymbolCount] = {
    QT_TRANSLATE_NOOP("QMenu", "&Sun"),   QT_TRANSLATE_NOOP("QMenu", "&Fog"),
    QT_TRANSLATE_NOOP("QMenu", "&Cloud"), QT_TRANSLATE_NOOP("QMenu", "&Lightning"),
    QT_TRANSLATE_NOOP("QMenu", "&Rain"),  QT_TRANSLATE_NOOP("QMenu", "&Hail"),
    QT_TRANSLATE_NOOP("QMenu", "S&now"),  QT_TRANSLATE_NOOP("QMenu", "&Wind")};

} // namespace

QString WeatherSymbolName(int bit) {
    // A bit outside the table gives an empty name rather than an out-of-range read.
    if (bit < 0 || bit >= kWeatherSymbolCount)
        return {};
    return QMenu::tr(kWeatherNames[bit]).remove(u'&');
}

QMenu* MakeWeatherMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (int bit = 0; bit < kWeatherSymbolCount; ++bit) {
        QAction* item = menu->addAction(WeatherSymbolIcon(bit), QMenu::tr(kWeatherNames[bit]));
        item->setCheckable(true);
        item->setData(bit);
    }
    return menu;
}
