// What a screen reader would be told: while one of these lives, every
// accessibility event the program sends is noted (its kind, the interface it
// is about and, for caret moves, the new position) instead of going to the
// platform. One at a time.
#pragma once

#include <QAccessible>
#include <QList>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

class AccessibleEvents {
public:
    struct Event {
        QAccessible::Event type;
        QAccessibleInterface* about;
        int cursor; // caret moves only, else -1
        // Focus news only, as they were when told (the interface may be
        // gone since): the name, and whether it was showing.
        QString name;
        bool shown = false;
    };

    // Qt sends events only while the platform counts a reader as
    // listening, which the test platforms never do by themselves.
    AccessibleEvents() {
        events().clear();
        if (QPlatformAccessibility* platform = platformAccessibility()) {
            m_wasActive = platform->isActive();
            platform->setActive(true);
        }
        QAccessible::installUpdateHandler(&note);
    }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(nullptr);
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(m_wasActive);
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    QList<Event> taken() {
        const QList<Event> all = events();
        events().clear();
        return all;
    }
    // The events of that kind noted so far, leaving them noted.
    QList<Event> ofType(QAccessible::Event type) const {
        QList<Event> found;
        for (const Event& event : events()) {
            if (event.type == type)
                found << event;
        }
        return found;
    }
    void clear() { events().clear(); }

private:
    static QPlatformAccessibility* platformAccessibility() {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration ? integration->accessibility() : nullptr;
    }
    static QList<Event>& events() {
        static QList<Event> noted;
        return noted;
    }
    static void note(QAccessibleEvent* event) {
        const int cursor = event->type() == QAccessible::TextCaretMoved
                               ? static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()
                               : -1;
        Event noted{event->type(), event->accessibleInterface(), cursor, QString(), false};
        if (noted.type == QAccessible::Focus && noted.about) {
            noted.name = noted.about->text(QAccessible::Name);
            const QAccessible::State state = noted.about->state();
            noted.shown = !state.invisible && !state.offscreen;
        }
        events() << noted;
    }

    bool m_wasActive = false;
};
