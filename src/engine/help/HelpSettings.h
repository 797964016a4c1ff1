// What the help window remembers between runs, in the program's standard
// defaults: one declaration per setting, and readers that hold every stored
// value to what the guide at hand can show (a changed guide, or a hand-edited
// settings file, must not send the window outside it).
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace HelpSettings {

enum class Key : int {
    Topic,      // integer: the topic shown when the built-in help window closed
    Position,   // integer: the pane's top cp minus that topic's start cp
    OpenTopics, // map: topic name to whether its outline item is open
    Zoom,       // integer: the zoom in percent; 0 or absent stands for 100
    Font,       // string, QFont::toString(): the help font, in the shared domain
};

struct Declaration {
    Key key;
    QStringView name;
    QMetaType::Type type;
    // Held in the defaults the maker's programs share, not the program's own.
    bool shared;
};

inline constexpr std::array<Declaration, 5> kDeclarations{{
    {Key::Topic, u"mk.helpTopic", QMetaType::LongLong, false},
    {Key::Position, u"mk.helpPosition", QMetaType::LongLong, false},
    {Key::OpenTopics, u"mk.helpOpenTopics", QMetaType::QVariantMap, false},
    {Key::Zoom, u"mk.helpZoom", QMetaType::LongLong, false},
    {Key::Font, u"mk.helpFont", QMetaType::QString, true},
}};

QString keyName(Key key);

inline constexpr double kMinimumZoom = 0.5;
inline constexpr double kMaximumZoom = 4.0;

// Where the reader last was. `offset` (from the topic's start) is absent
// when the stored topic is not one of the guide's; then the topic is 0.
struct Place {
    int topic = 0;
    std::optional<int64_t> offset;
};
// The stored place, the offset held inside the topic: within
// [0, topicLength(topic) - 1], or 0 for an empty topic.
Place restoredPlace(int chapterCount, const std::function<int64_t(int topic)>& topicLength);
void storePlace(int topic, int64_t offset);

// The stored map, or none when there is none (or something else is stored).
std::optional<QVariantMap> restoredOpenTopics();
void storeOpenTopics(const QVariantMap& openTopics);

// The stored zoom as a factor within [kMinimumZoom, kMaximumZoom]; 1 for 0
// or nothing stored.
double restoredZoom();
void storeZoom(int percent);

} // namespace HelpSettings
