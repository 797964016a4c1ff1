// Typing on after a look at the menus, on a real X server (keys and clicks
// through its XTEST extension), with or without a window manager: Escape out
// of a menu, however it opened, gives the keyboard back to the field being
// edited, and the Escapes a person presses to be rid of the menus, the bar's
// or the field's own, twice or held down, leave the field's edit as it is.
// After Alt alone the bar shows which title has the keyboard, and a key that
// types, edits or moves in text (a letter no title has, a capital, a space,
// Backspace, Delete, a dead key, Tab, Home, End, the page keys) acts in the
// field. What was typed reaches the journal file, and no day is lost.
#include "DateEntryList.h"
#include "HelpState.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "TestSupport.h"
#include "X11JournalFixture.h"
#include "XFakeInput.h"
#include "XPointer.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimScrollView.h"
#include "toolbar/MKToolbarView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Counts the key releases the X server delivers to the program's windows.
// Qt takes a press that comes in the same millisecond as the release before
// it for the key's auto-repeat, as a held key makes them: a test presses a
// key again only once Qt has had the release. Each is counted in the window
// itself, after the application's filters, where a screen reader's bridge
// that takes every key to hand it on later has handed it on: once each.
class KeyReleases : public QObject {
public:
    KeyReleases() { qApp->installEventFilter(&m_windows); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType())
            ++count;
        return false;
    }

private:
    // Puts the count on each window a key goes to, before the key reaches it.
    struct Windows : QObject {
        explicit Windows(KeyReleases* releases) : releases(releases) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            const QEvent::Type type = event->type();
            if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress ||
                 type == QEvent::KeyRelease) &&
                watched->isWindowType())
                watched->installEventFilter(releases);
            return false;
        }
        KeyReleases* releases;
    } m_windows{this};
};

// Notes the title of each window of the program that shows besides the
// journal window, and closes it: a dialog that keys meant for a field open
// would wait for a person otherwise.
class OtherWindows : public QObject {
public:
    explicit OtherWindows(const QWidget* journal) : m_journal(journal) {
        qApp->installEventFilter(this);
    }

    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* shown = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && shown && shown != m_journal &&
            (shown->windowType() == Qt::Window || shown->windowType() == Qt::Dialog)) {
            titles << shown->windowTitle();
            QTimer::singleShot(0, shown, &QWidget::close);
        }
        return false;
    }

private:
    const QWidget* m_journal;
};

// Counts the key presses the X server sends the program, before any of Qt's
// filters: while a key is held, its repeats.
class ServerKeyPresses : public QAbstractNativeEventFilter {
public:
    ServerKeyPresses() { qApp->installNativeEventFilter(this); }

    int count = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++count;
        return false;
    }
};

// A held key's repeat made as the X server makes one, the key's release and
// its press again in the same millisecond, with an event for the program
// between the two (a property of one of its windows changed). Qt takes a
// press for a repeat only when it has read it already as it handles the
// release before it, which on a busy machine it may not have: here the
// event between stands in its way, and Qt does not mark the press.
class UnmarkedRepeat : public QObject, public QAbstractNativeEventFilter {
public:
    explicit UnmarkedRepeat(uint8_t keycode)
        : m_keycode(keycode), m_connection(xcb_connect(nullptr, nullptr)) {
        const char name[] = "DUDERUD_BETWEEN_KEYS";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom)
            m_atom = atom->atom;
        std::free(atom);
        qApp->installNativeEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~UnmarkedRepeat() override {
        qApp->removeNativeEventFilter(this);
        xcb_disconnect(m_connection);
    }

    // The server made the last repeat's release and press in the same
    // millisecond, as it makes a held key's (its clock may turn to the next
    // one between them).
    bool sameMillisecond = false;
    // Qt marked the last repeat's press as one.
    bool marked = false;

    // The key, held down, repeated once, between its release and press a
    // property of `window` changed; true once Qt has read the press.
    bool repeat(xcb_window_t window) {
        if (m_atom == XCB_ATOM_NONE)
            return false;
        const int read = m_read;
        FakeInput(m_connection, XCB_KEY_RELEASE, m_keycode);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atom, XCB_ATOM_STRING, 8,
                            1, "x");
        FakeInput(m_connection, XCB_KEY_PRESS, m_keycode);
        WaitForFakeInput(m_connection);
        return QTest::qWaitFor([this, read] { return m_read > read; });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const uint8_t kind = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f;
        const auto* key = static_cast<xcb_key_press_event_t*>(message);
        if ((kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) || key->detail != m_keycode)
            return false;
        if (kind == XCB_KEY_PRESS)
            sameMillisecond = m_released && key->time == m_releasedAt;
        m_released = kind == XCB_KEY_RELEASE;
        m_releasedAt = key->time;
        return false;
    }

protected:
    // Qt asks first whether a shortcut takes a key it read from the server.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && event->spontaneous() &&
            watched->isWindowType() &&
            static_cast<QKeyEvent*>(event)->nativeScanCode() == m_keycode) {
            marked = static_cast<QKeyEvent*>(event)->isAutoRepeat();
            ++m_read;
        }
        return false;
    }

private:
    uint8_t m_keycode;
    xcb_connection_t* m_connection;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_released = false;
    uint32_t m_releasedAt = 0;
    int m_read = 0;
};

class X11MenuBarKeys : public X11JournalKeys {
protected:
    void SetUp() override {
        X11JournalKeys::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_pointer.isReady());
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
    }

    static QMenuBar* bar() { return controller().window()->menuBar(); }

    // The bar's title of that menu.
    static QAction* title(const QString& name) {
        QMenu* shown = menu(name);
        return shown ? shown->menuAction() : nullptr;
    }

    // Days of the journal, saved, shown in the year's list.
    static void showDays(const QList<int32_t>& days) {
        for (const int32_t day : days)
            controller().addEntryForDay(day);
        controller().saveDocument();
        g_dayIndex = days.front();
        controller().setView(kViewYear);
    }

    // The menu of that title shows once `keysym` is pressed with `held`.
    bool opens(const QString& name, uint32_t keysym, std::initializer_list<uint32_t> held = {}) {
        QMenu* open = menu(name);
        return open && m_keys.tap(keysym, held) &&
               QTest::qWaitFor([open] { return open->isVisible(); });
    }

    // Alt pressed and released alone: the bar holds the keyboard.
    bool altAlone() {
        return m_keys.tap(XKeyboard::AltL) &&
               QTest::qWaitFor([] { return QApplication::focusWidget() == bar(); });
    }

    // Escape pressed, and its release seen by Qt.
    bool escape() {
        const int before = m_releases.count;
        return m_keys.press(XKeyboard::Escape) && m_keys.release(XKeyboard::Escape) &&
               QTest::qWaitFor([this, before] { return m_releases.count > before; });
    }

    // Escape in an open menu or in the bar: the menus are gone and the
    // widget that had the keyboard before has it again.
    bool escapeOut() {
        return escape() && QTest::qWaitFor([] {
                   QWidget* focus = QApplication::focusWidget();
                   return !QApplication::activePopupWidget() && focus && focus != bar();
               });
    }

    // Escape pressed: the press comes a millisecond after the keys before
    // it (XKeyboard::press).
    bool tapEscape() {
        return m_keys.press(XKeyboard::Escape) && m_keys.release(XKeyboard::Escape);
    }

    // Escape held down, as people hold it to be sure every menu is gone,
    // long enough for the X server to repeat it (after 660 ms at its
    // default rate), the program running meanwhile: `inMenu` opens a menu
    // and has `press` pressed while it shows. True once the server has
    // repeated the key and Qt has seen it released.
    bool holdEscape(const std::function<bool(const std::function<bool()>& press)>& inMenu) {
        const ServerKeyPresses presses;
        int pressedAt = 0;
        if (!inMenu([this, &presses, &pressedAt] {
                pressedAt = presses.count;
                return m_keys.press(XKeyboard::Escape);
            }))
            return false;
        QTest::qWait(1500);
        const int before = m_releases.count;
        if (!m_keys.release(XKeyboard::Escape))
            return false;
        const int repeats = presses.count - pressedAt - 1;
        EXPECT_GE(repeats, 2) << "the X server did not repeat the held key";
        return repeats >= 2 &&
               QTest::qWaitFor([this, before] { return m_releases.count > before; });
    }

    // The field's own menu, shown by `open`, runs a loop of its own until
    // it goes: `escape` is pressed from that loop, and closes it. True once
    // the menu is gone and the field has the keyboard again.
    static bool leavesFieldMenu(const std::function<bool()>& open,
                                const std::function<bool()>& escape) {
        std::optional<bool> pressed;
        QTimer shown;
        QObject::connect(&shown, &QTimer::timeout, [&] {
            const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            shown.stop();
            pressed = escape();
        });
        shown.start(10);
        return open() && QTest::qWaitFor([&pressed] {
                   QWidget* focus = QApplication::focusWidget();
                   return pressed && !QApplication::activePopupWidget() && focus && focus != bar();
               }) &&
               *pressed;
    }

    // The Menu key, with the field holding the keyboard.
    bool menuKey(const std::function<bool()>& escape) {
        return leavesFieldMenu([this] { return m_keys.tap(XKeyboard::Menu); }, escape);
    }

    // Shift+F10, with the field holding the keyboard: the field's own menu
    // shows, as for the Menu key.
    bool shiftF10(const std::function<bool()>& escape) {
        return leavesFieldMenu(
            [this] { return m_keys.tap(XKeyboard::F10, {XKeyboard::ShiftL}); },
            [escape] {
                const QWidget* shown = QApplication::activePopupWidget();
                EXPECT_TRUE(shown && qobject_cast<MKCompletionFieldEditor*>(shown->parentWidget()))
                    << "not the field's own menu";
                return escape();
            });
    }

    // A right-click on the field being edited on `day`.
    bool rightClick(int32_t day, const std::function<bool()>& escape) {
        return leavesFieldMenu(
            [this, day] {
                QWidget* editor = dayView(day)->fieldEditor();
                return m_pointer.click(editor->mapToGlobal(editor->rect().center()),
                                       XPointer::Right);
            },
            escape);
    }

    // The Appointments text the journal file holds for `day`; null when none.
    QString storedAppointments(int32_t day) const {
        return storedText(day, QStringLiteral("appt"));
    }

    // The text the journal file holds for `day` in the field stored under
    // `tag`; null when none.
    QString storedText(int32_t day, const QString& tag) const {
        const QString file = QString::fromUtf8(ReadFileBytes(journalPath()));
        const qsizetype entry = file.indexOf(QStringLiteral("<entry date=\"%1\">").arg(day));
        if (entry < 0)
            return {};
        const qsizetype end = file.indexOf(QStringLiteral("</entry>"), entry);
        const QString opening = u'<' + tag + u'>';
        const qsizetype open = file.indexOf(opening, entry);
        if (open < 0 || open > end)
            return {};
        const qsizetype text = open + opening.size();
        return file.mid(text, file.indexOf(QStringLiteral("</%1>").arg(tag), text) - text);
    }

    // Return ends the field (when it still edits), Ctrl+S saves; the file
    // then holds `expected` for `day`, every day is kept and no alert came.
    void savesAs(int32_t day, const QString& expected, uint64_t days, bool editing = true) {
        if (editing) {
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        }
        ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedAppointments(day) == expected; }))
            << "the file holds \"" << storedAppointments(day).toStdString() << "\"";
        EXPECT_EQ(dateEntries().count(), days);
        EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'|').toStdString();
        m_alerts.messages.clear();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    XPointer m_pointer;
    KeyReleases m_releases;
};

TEST_F(X11MenuBarKeys, TypingAfterTheMenusGoesIntoTheFieldAndRunsNoCommand) {
    const QString winter = QStringLiteral("Winter came");
    const struct {
        const char* way;
        int32_t day;
        const char* guest;
        std::function<bool()> in;
        // What is typed next; with a title's mnemonic first, it opens that
        // menu if the bar still holds the keyboard.
        QString then;
    } ways[] = {
        {"Alt+E, then Escape", 20230704, "Ingrid",
         [this] { return opens(QStringLiteral("Edit"), 'e', {XKeyboard::AltL}) && escapeOut(); },
         winter},
        {"a click on Entry, then Escape", 20230705, "Ola",
         [this] {
             QAction* entry = title(QStringLiteral("Entry"));
             return entry &&
                    m_pointer.click(bar()->mapToGlobal(bar()->actionGeometry(entry).center()),
                                    XPointer::Left) &&
                    QTest::qWaitFor([entry] { return entry->menu()->isVisible(); }) && escapeOut();
         },
         winter},
        {"F10, then Escape", 20230706, "Siri",
         [this] { return opens(QStringLiteral("File"), XKeyboard::F10) && escapeOut(); }, winter},
        {"Alt alone", 20230707, "Tor",
         [this] {
             // The title that has the keyboard shows it.
             const QRect first = bar()->actionGeometry(bar()->actions().front());
             const QImage before = bar()->grab(first).toImage();
             if (!altAlone())
                 return false;
             EXPECT_TRUE(bar()->grab(first).toImage() != before) << "the title looks the same";
             return true;
         },
         QStringLiteral("and then we left")},
    };
    QList<int32_t> days;
    for (const auto& way : ways)
        days << way.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const QString dinner = QStringLiteral("Dinner with %1 ").arg(QLatin1String(way.guest));
        ASSERT_TRUE(typeIntoAppointments(way.day, dinner));
        ASSERT_TRUE(way.in());
        ASSERT_TRUE(m_keys.type(way.then));
        // The day holds the whole line, in the file.
        savesAs(way.day, dinner + way.then, count);
    }
}

// Pressing Escape until the menus are gone: the Escape that closes a menu or
// leaves the bar and one more right after it keep the field's edit; an
// Escape after those, or after another key, drops the edit and leaves the
// field, as in a field alone.
TEST_F(X11MenuBarKeys, EscapesPressedToLeaveTheMenusKeepTheFieldsEdit) {
    const auto escape = [this] { return this->escape(); };
    const auto altE = [this] { return opens(QStringLiteral("Edit"), 'e', {XKeyboard::AltL}); };
    const struct {
        const char* keys;
        int32_t day;
        std::function<bool()> press;
        bool kept;
    } cases[] = {
        {"Alt+E, Escape, Escape", 20230801, [&] { return altE() && escapeOut() && escape(); },
         true},
        {"F10, Escape, Escape", 20230802,
         [&] { return opens(QStringLiteral("File"), XKeyboard::F10) && escapeOut() && escape(); },
         true},
        {"Alt alone, Escape", 20230803, [&] { return altAlone() && escapeOut(); }, true},
        {"Alt alone, Escape, Escape", 20230804,
         [&] { return altAlone() && escapeOut() && escape(); }, true},
        {"Alt+E, Right, Right, Left, Escape, Escape", 20230805,
         [&] {
             return altE() && m_keys.tap(XKeyboard::Right) && m_keys.tap(XKeyboard::Right) &&
                    m_keys.tap(XKeyboard::Left) &&
                    QTest::qWaitFor([] { return menu(QStringLiteral("Entry"))->isVisible(); }) &&
                    escapeOut() && escape();
         },
         true},
        {"Alt+E, Escape, Escape, Escape", 20230806,
         [&] { return altE() && escapeOut() && escape() && escape(); }, false},
        {"Alt+E, Escape, End, Escape", 20230807,
         [&] { return altE() && escapeOut() && m_keys.tap(XKeyboard::End) && escape(); }, false},
        {"Alt alone, Escape, Escape, Escape", 20230808,
         [&] { return altAlone() && escapeOut() && escape() && escape(); }, false},
        {"Escape in the field", 20230809, escape, false},
        {"Menu key, Escape, Escape", 20230810,
         [&] { return menuKey([&] { return tapEscape(); }) && escape(); }, true},
        {"a right-click, Escape, Escape", 20230811,
         [&] { return rightClick(20230811, [&] { return tapEscape(); }) && escape(); }, true},
        {"Menu key, Escape, Escape, Escape", 20230812,
         [&] { return menuKey([&] { return tapEscape(); }) && escape() && escape(); }, false},
        {"Shift+F10, Escape, Escape", 20230813,
         [&] { return shiftF10([&] { return tapEscape(); }) && escape(); }, true},
        {"Shift+F10, Escape, Escape, Escape", 20230814,
         [&] { return shiftF10([&] { return tapEscape(); }) && escape() && escape(); }, false},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString dinner = QStringLiteral("Dinner with Liv ");
    const QString after = QStringLiteral("and then we left");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, dinner));
        ASSERT_TRUE(c.press());
        if (c.kept) {
            ASSERT_TRUE(m_keys.type(after));
            savesAs(c.day, dinner + after, count);
        } else {
            savesAs(c.day, QString(), count, false);
        }
    }
}

// Escape held down until the X server repeats it, leaving any menu: the
// bar's or the field's own. However busy the program is when the repeats
// come, they keep the field's edit; an Escape pressed after that is the one
// more, and the next drops the edit.
TEST_F(X11MenuBarKeys, EscapeHeldDownToLeaveAMenuKeepsTheFieldsEdit) {
    using Press = std::function<bool()>;
    const auto altE = [this](const Press& press) {
        return opens(QStringLiteral("Edit"), 'e', {XKeyboard::AltL}) && press();
    };
    const auto menu = [this](const Press& press) { return menuKey(press); };
    const struct {
        const char* keys;
        int32_t day;
        // Opens the menu and has Escape pressed while it shows.
        std::function<bool(const Press& press)> inMenu;
        int escapesAfter;
        bool kept;
    } cases[] = {
        {"Alt+E, Escape held", 20231101, altE, 0, true},
        {"F10, Escape held", 20231102,
         [this](const Press& press) {
             return opens(QStringLiteral("File"), XKeyboard::F10) && press();
         },
         0, true},
        {"Menu key, Escape held", 20231103, menu, 0, true},
        {"a right-click, Escape held", 20231104,
         [this](const Press& press) { return rightClick(20231104, press); }, 0, true},
        {"Alt+E, Escape held, Escape", 20231105, altE, 1, true},
        {"Menu key, Escape held, Escape, Escape", 20231106, menu, 2, false},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString dinner = QStringLiteral("Dinner with Liv ");
    const QString after = QStringLiteral("and then we left");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, dinner));
        ASSERT_TRUE(holdEscape(c.inMenu));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        for (int i = 0; i < c.escapesAfter; ++i)
            ASSERT_TRUE(escape());
        if (c.kept) {
            ASSERT_TRUE(m_keys.type(after));
            savesAs(c.day, dinner + after, count);
        } else {
            savesAs(c.day, QString(), count, false);
        }
    }
}

// The Menu key pressed right after typing, before the program has read the
// letters (a screen reader's bridge holds each key until the reader has
// heard it): the letters go into the field before the field's menu opens,
// and the Escapes that close the menu keep them, as after typing waited on.
TEST_F(X11MenuBarKeys, EscapesAfterTheMenuKeyRightAfterTypingKeepTheTyping) {
    const auto tapEscape = [this] { return this->tapEscape(); };
    const auto menu = [this](const std::function<bool()>& press) { return menuKey(press); };
    const struct {
        const char* keys;
        int32_t day;
        bool held;
        int escapesAfter;
        bool kept;
    } cases[] = {
        {"Menu key, Escape, Escape", 20231201, false, 1, true},
        {"Menu key, Escape held", 20231202, true, 0, true},
        {"Menu key, Escape held, Escape", 20231203, true, 1, true},
        {"Menu key, Escape, Escape, Escape", 20231204, false, 2, false},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString dinner = QStringLiteral("Dinner with Liv ");
    const QString after = QStringLiteral("and then we left");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(editAppointments(c.day));
        // Typed and the Menu key pressed before the program reads a key.
        ASSERT_TRUE(m_keys.type(dinner));
        ASSERT_TRUE(c.held ? holdEscape(menu) : menuKey(tapEscape));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        for (int i = 0; i < c.escapesAfter; ++i)
            ASSERT_TRUE(escape());
        if (c.kept) {
            ASSERT_TRUE(m_keys.type(after));
            savesAs(c.day, dinner + after, count);
        } else {
            savesAs(c.day, QString(), count, false);
        }
    }
}

// Typing on at once after the Escape that closes the field's own menu: the
// letters typed before the program has read that Escape come while the menu
// still has the keyboard, and a screen reader's bridge hands them on only
// once the menu has closed and its window is gone. They go into the field
// all the same, in the order typed, before the letters typed after them.
TEST_F(X11MenuBarKeys, EscapeOutOfAFieldsMenuAndTypingAtOnceKeepsEveryLetter) {
    using Press = std::function<bool()>;
    const struct {
        const char* way;
        int32_t day;
        // Opens the field's menu and has `escape` pressed while it shows.
        std::function<bool(const Press& escape)> inMenu;
    } ways[] = {
        {"Shift+F10", 20231211, [this](const Press& escape) { return shiftF10(escape); }},
        {"Menu key", 20231212, [this](const Press& escape) { return menuKey(escape); }},
        {"a right-click", 20231213,
         [this](const Press& escape) { return rightClick(20231213, escape); }},
    };
    QList<int32_t> days;
    for (const auto& way : ways)
        days << way.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString dinner = QStringLiteral("Dinner with Liv ");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(typeIntoAppointments(way.day, dinner));
        // Escape and the first letters, typed before the program reads a key.
        ASSERT_TRUE(way.inMenu([this] { return tapEscape() && m_keys.type(QStringLiteral("and")); }));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_TRUE(m_keys.type(QStringLiteral(" then we left")));
        savesAs(way.day, dinner + QStringLiteral("and then we left"), count);
    }
}

// Escape held down to leave a menu, where Qt reads a repeat's press only
// after it has handled the release before it, as on a busy machine, and so
// does not mark it as a repeat: the X server's time tells it one still, and
// an Escape pressed after it is the one more, which keeps the field's edit.
TEST_F(X11MenuBarKeys, EscapeRepeatsQtReadsLateKeepTheFieldsEdit) {
    const uint8_t escapeKey = m_keys.keycodeOf(XKeyboard::Escape);
    ASSERT_NE(escapeKey, 0);
    UnmarkedRepeat repeats(escapeKey);
    // A day for each try: another where the server's clock turned between
    // the repeat's release and press.
    const QList<int32_t> days = {20231110, 20231111, 20231112, 20231113, 20231114};
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString dinner = QStringLiteral("Dinner with Liv ");
    const QString after = QStringLiteral("and then we left");
    bool repeated = false;
    for (const int32_t day : days) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(typeIntoAppointments(day, dinner));
        ASSERT_TRUE(opens(QStringLiteral("Edit"), 'e', {XKeyboard::AltL}));
        ASSERT_TRUE(m_keys.press(XKeyboard::Escape));
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
        ASSERT_TRUE(repeats.repeat(controller().window()->winId()));
        const int released = m_releases.count;
        ASSERT_TRUE(m_keys.release(XKeyboard::Escape));
        ASSERT_TRUE(QTest::qWaitFor([this, released] { return m_releases.count > released; }));
        if (!repeats.sameMillisecond) {
            // No repeat to try here: Return stores the field, and the next
            // day's click waits until the program has read it, which would
            // otherwise store the next day's edit as it begins.
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
            ASSERT_TRUE(QTest::qWaitFor([this, day] {
                const PimDayView* const view = dayView(day);
                return view && !view->editingField();
            }));
            continue;
        }
        EXPECT_FALSE(repeats.marked) << "Qt marked the repeat itself";
        ASSERT_TRUE(escape());
        ASSERT_TRUE(m_keys.type(after));
        savesAs(day, dinner + after, count);
        repeated = true;
        break;
    }
    EXPECT_TRUE(repeated) << "the server's clock turned between each repeat's release and press";
}

// After Alt alone, a key that types, edits or moves in text gives the
// keyboard back and acts in the field, a capital that is a title's letter
// too; a title's mnemonic without Shift, the arrows and Return still work
// the bar.
TEST_F(X11MenuBarKeys, AfterAltAloneKeysThatEditTextActInTheField) {
    const struct {
        const char* keys;
        int32_t day;
        const char* typed;
        std::function<bool()> before; // while the field has the keyboard
        std::function<bool()> after;  // once Alt alone gave it to the bar
        const char* stored;
    } cases[] = {
        // A space would open File and the letters choose in it.
        {"a space, then letters", 20230901, "Lunch", nullptr,
         [this] { return m_keys.type(QStringLiteral(" at noon")); }, "Lunch at noon"},
        {"Backspace", 20230902, "Lunchx", nullptr,
         [this] { return m_keys.tap(XKeyboard::Backspace); }, "Lunch"},
        {"Delete", 20230903, "Lunchx", [this] { return m_keys.tap(XKeyboard::Left); },
         [this] { return m_keys.tap(XKeyboard::Delete); }, "Lunch"},
        // Deletes the word, where the window's Delete Entry would delete the day.
        {"Ctrl+Backspace", 20230904, "Lunch at noon", nullptr,
         [this] { return m_keys.tap(XKeyboard::Backspace, {XKeyboard::ControlL}); }, "Lunch at "},
        {"Edit's mnemonic, then Escape", 20230905, "Lunch", nullptr,
         [this] {
             return opens(QStringLiteral("Edit"), 'e') && escapeOut() &&
                    m_keys.type(QStringLiteral(" at noon"));
         },
         "Lunch at noon"},
        {"Right, then Return", 20230906, "Lunch", nullptr,
         [this] {
             return m_keys.tap(XKeyboard::Right) && QTest::qWaitFor([] {
                        return bar()->activeAction() == title(QStringLiteral("Edit")) &&
                               QApplication::focusWidget() == bar();
                    }) &&
                    opens(QStringLiteral("Edit"), XKeyboard::Return) && escapeOut() &&
                    m_keys.type(QStringLiteral(" at noon"));
         },
         "Lunch at noon"},
        {"Down", 20230907, "Lunch", nullptr,
         [this] {
             return opens(QStringLiteral("File"), XKeyboard::Down) && escapeOut() &&
                    m_keys.type(QStringLiteral(" at noon"));
         },
         "Lunch at noon"},
        {"Home, then letters", 20230908, "Lunch", nullptr,
         [this] { return m_keys.tap(XKeyboard::Home) && m_keys.type(QStringLiteral("Late ")); },
         "Late Lunch"},
        {"End, then letters", 20230909, "Lunch",
         [this] { return m_keys.tap(XKeyboard::Left) && m_keys.tap(XKeyboard::Left); },
         [this] { return m_keys.tap(XKeyboard::End) && m_keys.type(QStringLiteral(" at noon")); },
         "Lunch at noon"},
        // Selects the field's text, which the letters then replace.
        {"Shift+Page Up, then letters", 20230910, "Lunch", nullptr,
         [this] {
             return m_keys.tap(XKeyboard::PageUp, {XKeyboard::ShiftL}) &&
                    m_keys.type(QStringLiteral("Tea"));
         },
         "Tea"},
        {"Shift+Page Down, then letters", 20230911, "Lunch",
         [this] { return m_keys.tap(XKeyboard::Home); },
         [this] {
             return m_keys.tap(XKeyboard::PageDown, {XKeyboard::ShiftL}) &&
                    m_keys.type(QStringLiteral("Tea"));
         },
         "Tea"},
        // W is Window's letter; then i would open Fields and n choose Field
        // Names in it.
        {"a capital that is a title's letter, then letters", 20230912, "Dinner at ", nullptr,
         [this] { return m_keys.type(QStringLiteral("Winter Fest")); }, "Dinner at Winter Fest"},
        {"Shift+E, Edit's letter, then letters", 20230913, "Lunch with ", nullptr,
         [this] { return m_keys.type(QStringLiteral("Emma")); }, "Lunch with Emma"},
        // Capitals under Caps Lock: F would open File, and the letters after
        // it choose in it.
        {"Caps Lock, File's letter, then letters", 20230914, "Lunch ", nullptr,
         [this] {
             const bool on = m_keys.tap(XKeyboard::CapsLock);
             const bool typed = on && m_keys.type(QStringLiteral("fun"));
             // Off again whatever happened, for the cases after.
             return on && m_keys.tap(XKeyboard::CapsLock) && typed;
         },
         "Lunch FUN"},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    OtherWindows opened(controller().window());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, QString::fromUtf8(c.typed)));
        if (c.before) {
            ASSERT_TRUE(c.before());
        }
        ASSERT_TRUE(altAlone());
        ASSERT_TRUE(c.after());
        savesAs(c.day, QString::fromUtf8(c.stored), count);
        EXPECT_TRUE(opened.titles.isEmpty())
            << "opened: " << opened.titles.join(u'|').toStdString();
        opened.titles.clear();
    }
}

// Tab and Shift+Tab after Alt alone go on from the field to the next or
// the previous one, as they do from the field.
TEST_F(X11MenuBarKeys, AfterAltAloneTabGoesOnToTheNextField) {
    const struct {
        const char* keys;
        int32_t day;
        bool shift;
        int32_t field;
        const char* tag;
    } cases[] = {
        {"Tab", 20231201, false, kFieldAnniversaries, "anniv"},
        {"Shift+Tab", 20231202, true, kFieldSpecialEvents, "special"},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    const QString lunch = QStringLiteral("Lunch");
    const QString then = QStringLiteral("Tor turns forty");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, lunch));
        ASSERT_TRUE(altAlone());
        if (c.shift) {
            ASSERT_TRUE(m_keys.tap(XKeyboard::Tab, {XKeyboard::ShiftL}));
        } else {
            ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
        }
        PimDayView* view = dayView(c.day);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([view, &c] {
            return view->editingField() == c.field && view->fieldEditor()->hasFocus();
        })) << "the bar has the keyboard: "
            << (QApplication::focusWidget() == bar());
        ASSERT_TRUE(m_keys.type(then));
        savesAs(c.day, lunch, count);
        EXPECT_EQ(storedText(c.day, QString::fromUtf8(c.tag)), then);
    }
}

// Page Up and Page Down after Alt alone page the list of days behind the
// field, as they do from the field; what was typed is kept.
TEST_F(X11MenuBarKeys, AfterAltAloneThePageKeysPageTheListBehindTheField) {
    QList<int32_t> days;
    for (int32_t day = 20231101; day <= 20231130; ++day)
        days << day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    PimScrollView& list = *controller().window()->scrollView();
    ASSERT_GT(list.scrollLimit(true), list.verticalState().visibleEntries);
    ASSERT_TRUE(typeIntoAppointments(days.front(), QStringLiteral("Lunch")));
    // The list shows the latest days first: the day being edited, the
    // earliest, is at its end.
    ASSERT_GT(list.position(true), 0u);
    const struct {
        const char* keys;
        uint32_t key;
        bool forward;
    } pages[] = {
        {"Page Up", XKeyboard::PageUp, false},
        {"Page Down", XKeyboard::PageDown, true},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.keys);
        const uint64_t from = list.position(true);
        ASSERT_TRUE(altAlone());
        ASSERT_TRUE(m_keys.tap(page.key));
        EXPECT_TRUE(QTest::qWaitFor([&list, &page, from] {
            return page.forward ? list.position(true) > from : list.position(true) < from;
        })) << "the list stays at "
            << from;
        EXPECT_NE(QApplication::focusWidget(), bar());
    }
    savesAs(days.front(), QStringLiteral("Lunch"), count, false);
}

// A dead key pressed while the bar holds the keyboard composes with the
// next letter in the field, a title's mnemonic as that letter too. Needs a
// keyboard with dead keys: the journal_ui_de test sets the German layout.
TEST_F(X11MenuBarKeys, AfterAltAloneADeadKeyComposesInTheField) {
    if (!m_keys.hasKey(XKeyboard::DeadAcute) || !m_keys.hasKey(XKeyboard::DeadCircumflex))
        GTEST_SKIP() << "the keyboard has no dead acute and circumflex keys";
    const struct {
        const char* keys;
        int32_t day;
        const char* typed;
        uint32_t dead;
        const char* then;
        const char* stored;
    } cases[] = {
        {"´ then a", 20231001, "Lunch in M", XKeyboard::DeadAcute, "alaga", "Lunch in Málaga"},
        // E opens Edit.
        {"^ then e", 20231002, "F", XKeyboard::DeadCircumflex, "ete", "Fête"},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, QString::fromUtf8(c.typed)));
        ASSERT_TRUE(altAlone());
        ASSERT_TRUE(m_keys.tap(c.dead));
        ASSERT_TRUE(m_keys.type(QString::fromUtf8(c.then)));
        savesAs(c.day, QString::fromUtf8(c.stored), count);
    }
}

// Escape pressed to cancel a dead key's accent or a compose key's sequence
// begun keeps the field's edit, as do its repeats and one more Escape right
// after it; a letter composed is a key like any other, so that after a
// menu's Escape and a composed letter the next Escape drops the edit. Needs
// a keyboard with dead keys and a compose key: the journal_ui_de test sets
// the German layout with Scroll Lock as the compose key.
TEST_F(X11MenuBarKeys, EscapesThatCancelAnAccentKeepTheFieldsEdit) {
    constexpr uint32_t kCompose = 0xff20; // Multi_key
    if (!m_keys.hasKey(XKeyboard::DeadAcute) || !m_keys.hasKey(kCompose))
        GTEST_SKIP() << "the keyboard has no dead acute key or no compose key";
    const auto escape = [this] { return this->escape(); };
    // The input method composes for the field once the field's window has
    // the keyboard again.
    const auto altE = [this] {
        return opens(QStringLiteral("Edit"), 'e', {XKeyboard::AltL}) && escapeOut() &&
               QTest::qWaitFor(
                   [] { return QGuiApplication::focusObject() == QApplication::focusWidget(); });
    };
    const auto acute = [this] { return m_keys.tap(XKeyboard::DeadAcute); };
    // o and c compose ©.
    const auto compose = [this] {
        return m_keys.tap(kCompose) && m_keys.type(QStringLiteral("o"));
    };
    const struct {
        const char* keys;
        int32_t day;
        std::function<bool()> press;
        // Typed after, when the edit is kept; null when it is dropped.
        const char* then;
        const char* stored;
    } cases[] = {
        {"´, Escape", 20230911, [&] { return acute() && escape(); }, " more", "Tee more"},
        {"´, Escape held", 20230912,
         [&] {
             return holdEscape(
                 [&](const std::function<bool()>& press) { return acute() && press(); });
         },
         " more", "Tee more"},
        {"´, Escape, Escape", 20230913, [&] { return acute() && escape() && escape(); }, " more",
         "Tee more"},
        {"´, Escape, Escape, Escape", 20230914,
         [&] { return acute() && escape() && escape() && escape(); }, nullptr, ""},
        {"compose, o, Escape, Escape", 20230915, [&] { return compose() && escape() && escape(); },
         " more", "Tee more"},
        {"compose, o, Escape held", 20230916,
         [&] {
             return holdEscape(
                 [&](const std::function<bool()>& press) { return compose() && press(); });
         },
         " more", "Tee more"},
        {"Alt+E, Escape, ´ e, then letters", 20230917,
         [&] { return altE() && acute() && m_keys.type(QStringLiteral("e")); }, " more",
         "Teeé more"},
        {"Alt+E, Escape, ´ e, Escape", 20230918,
         [&] { return altE() && acute() && m_keys.type(QStringLiteral("e")) && escape(); }, nullptr,
         ""},
        {"Alt+E, Escape, compose o c, Escape", 20230919,
         [&] { return altE() && compose() && m_keys.type(QStringLiteral("c")) && escape(); },
         nullptr, ""},
    };
    QList<int32_t> days;
    for (const auto& c : cases)
        days << c.day;
    showDays(days);
    const uint64_t count = dateEntries().count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeIntoAppointments(c.day, QStringLiteral("Tee")));
        ASSERT_TRUE(c.press());
        if (c.then) {
            ASSERT_TRUE(m_keys.type(QString::fromUtf8(c.then)));
            savesAs(c.day, QString::fromUtf8(c.stored), count);
        } else {
            PimDayView* view = dayView(c.day);
            EXPECT_TRUE(QTest::qWaitFor([view] { return !view->editingField(); }))
                << "the field is still edited";
            savesAs(c.day, QString(), count, false);
        }
    }
}

// The help window's bar shares the keys: after Alt alone a space, Backspace,
// Delete, Home, End and a capital that is a title's letter go to its search
// field, and after Escape out of a menu a title's letter is typed there.
TEST_F(X11MenuBarKeys, TheHelpWindowsBarGivesItsSearchFieldTheSameKeys) {
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    QAction* show = menuItem("showHelp:");
    ASSERT_NE(show, nullptr);
    show->trigger();
    const QPointer<MKKorvelHelpWC> help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    const auto helpX = xcb_window_t(help->winId());
    ASSERT_TRUE(keyboardSettlesOn(helpX));
    QMenuBar* helpBar = help->commandMenuBar();
    auto* search = help->toolbar()->findChild<QLineEdit*>();
    ASSERT_NE(helpBar, nullptr);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(m_keys.tap('f', {XKeyboard::ControlL}));
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->hasFocus(); }));
    const auto barHolds = [helpBar] {
        return QTest::qWaitFor([helpBar] { return QApplication::focusWidget() == helpBar; });
    };

    ASSERT_TRUE(m_keys.type(QStringLiteral("Linkx")));
    ASSERT_TRUE(m_keys.tap(XKeyboard::AltL) && barHolds());
    ASSERT_TRUE(m_keys.tap(XKeyboard::Backspace));
    ASSERT_TRUE(m_keys.tap(XKeyboard::AltL) && barHolds());
    ASSERT_TRUE(m_keys.type(QStringLiteral(" to")));
    ASSERT_TRUE(m_keys.tap(XKeyboard::Left));
    ASSERT_TRUE(m_keys.tap(XKeyboard::AltL) && barHolds());
    ASSERT_TRUE(m_keys.tap(XKeyboard::Delete));
    ASSERT_TRUE(m_keys.tap('e', {XKeyboard::AltL}));
    QMenu* edit = helpBar->actions().front()->menu();
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }));
    ASSERT_TRUE(escape());
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->hasFocus(); }));
    ASSERT_TRUE(escape());
    ASSERT_TRUE(m_keys.type(QStringLiteral("Window")));
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->text() == "Link tWindow"; }))
        << search->text().toStdString();
    // F and E are the letters of Find and Edit.
    ASSERT_TRUE(m_keys.tap(XKeyboard::AltL) && barHolds());
    ASSERT_TRUE(m_keys.tap(XKeyboard::Home));
    ASSERT_TRUE(m_keys.type(QStringLiteral("Find ")));
    ASSERT_TRUE(m_keys.tap(XKeyboard::AltL) && barHolds());
    ASSERT_TRUE(m_keys.tap(XKeyboard::End));
    ASSERT_TRUE(m_keys.type(QStringLiteral("Edit")));
    EXPECT_TRUE(QTest::qWaitFor([search] { return search->text() == "Find Link tWindowEdit"; }))
        << search->text().toStdString();
    EXPECT_TRUE(search->hasFocus());
    help->close();
}

} // namespace
