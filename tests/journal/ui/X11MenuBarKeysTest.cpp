// Typing on after a look at the menus, on a real X server (keys and clicks
// through its XTEST extension), with or without a window manager: Escape out
// of a menu, however it opened, gives the keyboard back to the field being
// edited, and after Alt alone the bar shows which title has the keyboard
// and a letter that is no title's mnemonic goes to the field. What was
// typed reaches the journal file, and no day is lost.
#include "DateEntryList.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "TestSupport.h"
#include "X11JournalFixture.h"
#include "XPointer.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace {

class X11MenuBarKeys : public X11JournalKeys {
protected:
    void SetUp() override {
        X11JournalKeys::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_pointer.isReady());
    }

    static QMenuBar* bar() { return controller().window()->menuBar(); }

    // The bar's title of that menu.
    static QAction* title(const QString& name) {
        QMenu* shown = menu(name);
        return shown ? shown->menuAction() : nullptr;
    }

    // Escape once the menu shows; true when it then closed.
    bool escapeFrom(const QString& name) {
        QMenu* open = menu(name);
        if (!open || !QTest::qWaitFor([open] { return open->isVisible(); }))
            return false;
        return m_keys.tap(XKeyboard::Escape) &&
               QTest::qWaitFor([open] { return !open->isVisible(); });
    }

    XPointer m_pointer;
};

TEST_F(X11MenuBarKeys, TypingAfterTheMenusGoesIntoTheFieldAndRunsNoCommand) {
    PimPrefController& settings = PimPrefController::sharedInstance();
    settings.setAutoSpellingCorrections(false);
    settings.setCheckSpelling(false);
    const struct {
        const char* way;
        int32_t day;
        const char* guest;
        std::function<bool()> in;
    } ways[] = {
        {"Alt+E, then Escape", 20230704, "Ingrid",
         [this] {
             return m_keys.tap('e', {XKeyboard::AltL}) && escapeFrom(QStringLiteral("Edit"));
         }},
        {"a click on Entry, then Escape", 20230705, "Ola",
         [this] {
             QAction* entry = title(QStringLiteral("Entry"));
             return entry &&
                    m_pointer.click(bar()->mapToGlobal(bar()->actionGeometry(entry).center()),
                                    XPointer::Left) &&
                    escapeFrom(QStringLiteral("Entry"));
         }},
        {"F10, then Escape", 20230706, "Siri",
         [this] { return m_keys.tap(XKeyboard::F10) && escapeFrom(QStringLiteral("File")); }},
        {"Alt alone", 20230707, "Tor",
         [this] {
             // The title that has the keyboard shows it.
             const QRect first = bar()->actionGeometry(bar()->actions().front());
             const QImage before = bar()->grab(first).toImage();
             if (!m_keys.tap(XKeyboard::AltL) ||
                 !QTest::qWaitFor([] { return QApplication::focusWidget() == bar(); }))
                 return false;
             EXPECT_TRUE(bar()->grab(first).toImage() != before) << "the title looks the same";
             return true;
         }},
    };
    for (const auto& way : ways)
        controller().addEntryForDay(way.day);
    controller().saveDocument();
    const uint64_t days = dateEntries().count();
    g_dayIndex = ways[0].day;
    controller().setView(kViewYear);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        PimDayView* view = dayView(way.day);
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(
            view, Qt::LeftButton, {},
            view->layout().slots[size_t(kFieldAppointments)]->rect.center().toPoint());
        ASSERT_TRUE(QTest::qWaitFor([view] {
            return view->editingField() == kFieldAppointments && view->fieldEditor()->hasFocus();
        }));
        const QString dinner = QStringLiteral("Dinner with %1 ").arg(QLatin1String(way.guest));
        ASSERT_TRUE(m_keys.type(dinner));
        ASSERT_TRUE(
            QTest::qWaitFor([view, &dinner] { return view->fieldEditor()->text() == dinner; }));

        ASSERT_TRUE(way.in());
        ASSERT_TRUE(m_keys.type(QStringLiteral("and then we left")));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));

        // The day holds the whole line, in the file, and every day is kept.
        const QByteArray stored = "<appt>" + dinner.toUtf8() + "and then we left</appt>";
        EXPECT_TRUE(QTest::qWaitFor([this, &stored] {
            return ReadFileBytes(journalPath()).contains(stored);
        })) << ReadFileBytes(journalPath()).toStdString();
        EXPECT_EQ(dateEntries().count(), days);
        EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'|').toStdString();
        m_alerts.messages.clear();
    }
}

} // namespace
