/*
 * Checks how HelpSettings reads back the help window's stored topic, position, zoom and open
 * topics. The first test writes each case's raw values into Defaults and checks that restoredPlace
 * and restoredZoom hold them to the guide's topics and lengths, falling back to defaults on bad
 * input. The second test pins the stored key names and shows that open topics and a stored place
 * come back after Defaults::resetDomains. It also shows that a value of the wrong type reads back
 * as nothing.
 */
#include "HelpSettings.h"

#include "Defaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(HelpSettings, StoredPlaceAndZoomAreHeldToTheGuide) {
    const ScopedSettingsFolder settings;
    // Topic 3 is empty and every other topic is 1000 units long, so the largest position kept in
    // topic 5 is 999: the stored 5000 comes back as 999.
    const auto topicLength = [](int topic) { return topic == 3 ? int64_t(0) : int64_t(1000); };
    const QVariant absent;
    const struct {
        const char* name;
        QVariant topic, position, zoom;
        int wantTopic;
        std::optional<int64_t> wantOffset;
        double wantZoom;
    } cases[] = {
        {"nothing stored", absent, absent, absent, 0, 0, 1.0},
        {"a topic of the guide", 5, 300, 150, 5, 300, 1.5},
        {"a topic past the guide", 999, 300, 5000, 0, std::nullopt, 4.0},
        {"a negative topic", -1, 300, 10, 0, std::nullopt, 0.5},
        {"a position past the topic", 5, 5000, 0, 5, 999, 1.0},
        {"a negative position", 5, -20, -300, 5, 0, 0.5},
        {"an empty topic", 3, 7, 400, 3, 0, 4.0},
        {"not numbers", QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), 0, 0, 1.0},
    };
    Defaults& defaults = Defaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<HelpSettings::Key, QVariant> values[] = {
            {HelpSettings::Key::Topic, c.topic},
            {HelpSettings::Key::Position, c.position},
            {HelpSettings::Key::Zoom, c.zoom}};
        // Each key is either set or removed for every case, so a value stored by an earlier case
        // can't leak into this one.
        for (const auto& [key, value] : values) {
            if (value.isValid())
                defaults.setObject(HelpSettings::keyName(key), value);
            else
                defaults.removeObject(HelpSettings::keyName(key));
        }
        // The topics 999 and -1 fall back to topic 0 with no offset, while topic 5 keeps its
        // position. In the empty topic 3, the position 7 becomes 0.
        const HelpSettings::Place place = HelpSettings::restoredPlace(40, topicLength);
        EXPECT_EQ(place.topic, c.wantTopic);
        EXPECT_EQ(place.offset, c.wantOffset);
        // Zoom is stored as a percent, so 150 reads as 1.5. Readings are held between 0.5 and 4.0
        // (5000 gives 4.0, 10 and -300 give 0.5), while 0, an absent value or a non-number gives
        // 1.0.
        EXPECT_DOUBLE_EQ(HelpSettings::restoredZoom(), c.wantZoom);
    }
}

TEST(HelpSettings, KeysAndTheOpenTopicsSurviveARestart) {
    const ScopedSettingsFolder settings;
    EXPECT_EQ(HelpSettings::keyName(HelpSettings::Key::Topic), QStringLiteral("mk.helpTopic"));
    EXPECT_EQ(HelpSettings::keyName(HelpSettings::Key::Position),
              QStringLiteral("mk.helpPosition"));
    EXPECT_EQ(HelpSettings::keyName(HelpSettings::Key::OpenTopics),
              QStringLiteral("mk.helpOpenTopics"));
    EXPECT_EQ(HelpSettings::keyName(HelpSettings::Key::Zoom), QStringLiteral("mk.helpZoom"));

    // With nothing stored, the open topics come back as an empty optional rather than an empty
    // map.
    EXPECT_FALSE(HelpSettings::restoredOpenTopics());
    HelpSettings::storeOpenTopics(
        {{QStringLiteral("Topic 0"), true}, {QStringLiteral("Topic 4"), false}});
    HelpSettings::storePlace(7, 42);
    // The reads below run after the reset, so they must come from what was stored, as after a
    // restart.
    Defaults::resetDomains();
    const auto open = HelpSettings::restoredOpenTopics();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->value(QStringLiteral("Topic 0")).toBool());
    // A default of true is passed, so a missing "Topic 4" entry would fail the check rather than
    // pass it.
    EXPECT_FALSE(open->value(QStringLiteral("Topic 4"), true).toBool());
    const HelpSettings::Place place =
        HelpSettings::restoredPlace(40, [](int) { return int64_t(100); });
    EXPECT_EQ(place.topic, 7);
    EXPECT_EQ(place.offset, 42);

    // A string where a map is expected reads back as no open topics at all.
    Defaults::standard().setString(HelpSettings::keyName(HelpSettings::Key::OpenTopics),
                                   QStringLiteral("not a map"));
    EXPECT_FALSE(HelpSettings::restoredOpenTopics());
}
