#include "day/PimDayMenus.h"

#include "day/PimWeatherSymbols.h"

#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace {

// A weather symbol as an icon, drawn afresh at whatever size the menu asks.
class WeatherIconEngine : public QIconEngine {
public:
    explicit WeatherIconEngine(int bit) : m_bit(bit) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        DrawWeatherSymbol(*painter, m_bit,
                          QRectF(rect.x() + (rect.width() - side) / 2,
                                 rect.y() + (rect.height() - side) / 2, side, side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, pixmap.rect(), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QIconEngine* clone() const override { return new WeatherIconEngine(m_bit); }

private:
    int m_bit;
};

} // namespace

QIcon WeatherSymbolIcon(int bit) {
    return QIcon(new WeatherIconEngine(bit));
}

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
        QAction* item = menu->addAction(WeatherSymbolIcon(bit), QMenu::tr(names[bit]));
        item->setCheckable(true);
        item->setData(bit);
    }
    return menu;
}
