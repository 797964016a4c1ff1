/*
 * Reads and writes the help window's settings in the standard defaults under the names in
 * kDeclarations. Each reader falls back to a default or clamps when the stored value is absent,
 * not a number, or out of range.
 */
#include "HelpSettings.h"

#include "Defaults.h"

#include <algorithm>

namespace HelpSettings {

QString keyName(Key key) {
    // The key's enum value indexes kDeclarations, so the table must list the keys in Key's order.
    return kDeclarations[static_cast<size_t>(key)].name.toString();
}

namespace {

std::optional<qint64> storedInteger(Key key) {
    const QVariant value = Defaults::standard().objectForKey(keyName(key));
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // A missing value or one that does not convert to a number gives nothing, not 0.
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

} // namespace

Place restoredPlace(int chapterCount, const std::function<int64_t(int topic)>& topicLength) {
    const qint64 topic = storedInteger(Key::Topic).value_or(0);
    // A stored topic outside the guide gives the default Place, whose offset is absent.
    if (topic < 0 || topic >= chapterCount)
        return {};
    // For example, a topic 120 long holds the offset within 0 to 119; an empty topic gives 0 to 0.
    const int64_t last = std::max<int64_t>(topicLength(static_cast<int>(topic)) - 1, 0);
    const int64_t offset = std::clamp<int64_t>(storedInteger(Key::Position).value_or(0), 0, last);
    return {static_cast<int>(topic), offset};
}

void storePlace(int topic, int64_t offset) {
    Defaults& defaults = Defaults::standard();
    defaults.setInteger(keyName(Key::Topic), topic);
    defaults.setInteger(keyName(Key::Position), offset);
    defaults.sync();
}

std::optional<QVariantMap> restoredOpenTopics() {
    const QVariant value = Defaults::standard().objectForKey(keyName(Key::OpenTopics));
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

void storeOpenTopics(const QVariantMap& openTopics) {
    Defaults::standard().setObject(keyName(Key::OpenTopics), openTopics);
    Defaults::standard().sync();
}

double restoredZoom() {
    const qint64 percent = storedInteger(Key::Zoom).value_or(0);
    if (percent == 0)
        return 1.0;
    // For example, 800 becomes 8.0, clamped to 4.0, and 25 becomes 0.25, clamped to 0.5.
    return std::clamp(static_cast<double>(percent) / 100.0, kMinimumZoom, kMaximumZoom);
}

void storeZoom(int percent) {
    Defaults::standard().setInteger(keyName(Key::Zoom), percent);
}

} // namespace HelpSettings
