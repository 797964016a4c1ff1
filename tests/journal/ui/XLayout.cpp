/*
 * Switches the X server's layout with setxkbmap and checks that Qt has taken it up. An
 * application-wide filter swallows the probe keycode's key events and records the text of its
 * presses while the probe is tapped until that text matches. CurrentKeyboardLayout turns setxkbmap
 * -query into the arguments UseKeyboardLayout takes.
 */
#include "XLayout.h"

#include "XKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <QTest>

bool UseKeyboardLayout(const QString& layout, uint8_t probe, const QString& typed) {
    if (QProcess::execute(QStringLiteral("setxkbmap"), layout.split(u' ')) != 0)
        return false;
    struct Probe : QObject {
        uint8_t keycode = 0;
        int seen = 0;
        QString text;
        bool eventFilter(QObject* watched, QEvent* event) override {
            const QEvent::Type type = event->type();
            if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
                type != QEvent::ShortcutOverride)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            // Events are matched by scan code against the X keycode. Returning true swallows them,
            // ShortcutOverride included, so no widget or shortcut sees the probe.
            if (key->nativeScanCode() != keycode)
                return false;
            // Only presses delivered to a window count and set the text.
            if (type == QEvent::KeyPress && watched->isWindowType()) {
                text = key->text();
                ++seen;
            }
            return true;
        }
    } watch;
    watch.keycode = probe;
    XKeyboard keyboard;
    qApp->installEventFilter(&watch);
    // Qt reads the server's new keyboard map when told of it, a while after.
    for (int tries = 0; tries < 50 && watch.text != typed; ++tries) {
        const int seen = watch.seen;
        if (!keyboard.tapKey(probe) ||
            !QTest::qWaitFor([&watch, seen] { return watch.seen > seen; }))
            break;
    }
    qApp->removeEventFilter(&watch);
    return watch.text == typed;
}

QString CurrentKeyboardLayout() {
    QProcess query;
    query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    if (!query.waitForFinished())
        return {};
    QStringList layout;
    for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split(u'\n')) {
        // "layout:     fr" gives "-layout fr"; lines other than layout and variant are ignored.
        const QString value = line.section(u':', 1).trimmed();
        if (line.startsWith(QLatin1String("layout:")))
            layout << QStringLiteral("-layout") << value;
        else if (line.startsWith(QLatin1String("variant:")))
            layout << QStringLiteral("-variant") << value;
    }
    return layout.join(u' ');
}
