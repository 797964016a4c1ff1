// The hold on focus news: nothing of the keyboard is told while it lives
// nor before the event loop's next turn; then the teller tells where the
// keyboard ended, unless it has been destroyed meanwhile, and focus news
// flow again either way.
#include "MKFocusNewsHold.h"

#include "AccessibleEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its announcements in a count that outlives it.
class Teller : public QObject {
public:
    explicit Teller(int& told) : m_told(told) {}
    void announce() { ++m_told; }

private:
    int& m_told;
};

// Whether a reader hears of `field` having the keyboard now.
bool focusIsTold(AccessibleEvents& events, QLineEdit& field) {
    events.clear();
    QAccessibleEvent told(&field, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
    const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
    return !focus.isEmpty() && focus.last().about == QAccessible::queryAccessibleInterface(&field);
}

TEST(FocusNewsHold, ATellerDestroyedBeforeTheLoopTurnsIsNotCalledAndTheHoldStillEnds) {
    const struct {
        const char* name;
        bool tellerLives;
        int told;
    } cases[] = {
        {"teller lives", true, 1},
        {"teller destroyed", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessibleEvents events;
        QLineEdit field;
        int told = 0;
        auto teller = std::make_unique<Teller>(told);
        {
            const MKFocusNewsHold quiet(teller.get(), &Teller::announce);
            EXPECT_FALSE(focusIsTold(events, field));
        }
        if (!c.tellerLives)
            teller.reset();
        EXPECT_FALSE(focusIsTold(events, field));
        EXPECT_EQ(told, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(told, c.told);
        EXPECT_TRUE(focusIsTold(events, field));
    }
}

} // namespace
