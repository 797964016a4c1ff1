// Keys typed on a real X server (through its XTEST extension) in the
// journal's dialogs, with or without a window manager: Return and Space
// press the button that has the keyboard, Return in a text field presses
// the default button, what is typed into a table's cells is kept, and a date
// pasted into Go to Date by its context menu or the middle button is taken.
// Once the picture sheet's file chooser closes, a reader is told which
// control of the sheet has the keyboard.
#include "AccessibleEvents.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "DialogFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "TestSupport.h"
#include "X11JournalFixture.h"
#include "XKeyboard.h"
#include "XPointer.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimCellEditGuard.h"
#include "dialogs/PimDateEdit.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "dialogs/PimGotoDialog.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <QUrl>

#include <functional>

namespace {

class X11DialogKeys : public X11Journal {
protected:
    void SetUp() override {
        X11Journal::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_keys.isReady()) << "the X server has no XTEST extension";
        MKUndoManager::sharedInstance().clearUndo();
    }
    void TearDown() override {
        const qsizetype pending = detail::pendingModalWaits().size();
        qDeleteAll(detail::pendingModalWaits());
        detail::pendingModalWaits().clear();
        EXPECT_EQ(pending, 0) << "a dialog the test waited for never opened";
        X11Journal::TearDown();
    }

    // A menu runs a loop of its own until an item is chosen: `key` is tapped
    // once a menu shows, and `chosen` then says whether the tap was sent.
    struct KeyOnMenu {
        KeyOnMenu(XKeyboard& keys, uint32_t key) {
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [this, &keys, key] {
                const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || !menu->isVisible())
                    return;
                timer.stop();
                chosen = keys.tap(key);
            });
            timer.start();
        }
        bool chosen = false;
        QTimer timer;
    };

    // The X server sends the keys to `dialog`, and Qt knows it.
    static bool hasKeyboard(QWidget* dialog) {
        const auto x = xcb_window_t(dialog->winId());
        return QTest::qWaitFor([x] { return keyboardWindow() == x; }) &&
               QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; });
    }
    // The keyboard goes to `window` and stays there a while: whatever the
    // closing of the window before set off has settled, as it has before a
    // person's next key.
    static bool keyboardSettlesOn(QWidget* window) {
        const auto x = xcb_window_t(window->winId());
        QElapsedTimer total;
        total.start();
        QElapsedTimer steady;
        steady.start();
        while (total.elapsed() < 5000) {
            if (keyboardWindow() != x || QApplication::activeWindow() != window)
                steady.restart();
            else if (steady.elapsed() >= 300)
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    static QPushButton* button(QWidget& dialog, const QString& label) {
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
            if (candidate->text() == label && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }
    // Gives `label`'s button the keyboard, then presses Return.
    void returnOn(QWidget& dialog, const QString& label) {
        QPushButton* pressed = button(dialog, label);
        ASSERT_NE(pressed, nullptr) << label.toStdString();
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([pressed] { return pressed->hasFocus(); }));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    }
    // Runs the dialog of type T that the menu item opens, driven by `drive`
    // once it has the keyboard.
    template <class T>
    static void runFromMenu(const char* menuTitle, const char* title,
                            std::function<void(T&)> drive) {
        // Menu items are validated by the active window's controller.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
        QAction* command = menuItem(QString::fromUtf8(menuTitle), QString::fromUtf8(title));
        ASSERT_NE(command, nullptr) << title;
        ASSERT_TRUE(command->isEnabled()) << title;
        WhenModal<T>([drive](T& dialog) {
            ASSERT_TRUE(hasKeyboard(&dialog));
            drive(dialog);
        });
        command->trigger();
    }
    static QLineEdit* editorAt(const PimCellEditGuard& guard, QTableWidget& table, int column) {
        QLineEdit* editor = guard.openEditor();
        return editor && table.currentIndex().column() == column ? editor : nullptr;
    }
    static QString cell(const QTableWidget& table, int row, int column) {
        const QTableWidgetItem* item = table.item(row, column);
        return item ? item->text() : QString();
    }

    XKeyboard m_keys;
};

// A screen reader that listens to the keyboard, as Qt's AT-SPI bridge
// serves one: every key typed goes to the reader first, and Qt delivers it
// to the widget it was meant for once the reader has answered, from the
// event loop. A key the bridge delivers reaches that widget alone, not the
// popup list that had the keyboard when it was typed.
class KeyListeningReader : public QObject {
public:
    KeyListeningReader() { qApp->installEventFilter(this); }
    ~KeyListeningReader() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!event->spontaneous() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Held until it is posted: a key still waiting when the reader goes
        // is freed with the waiting call.
        auto copy = std::make_shared<std::unique_ptr<QKeyEvent>>(std::make_unique<QKeyEvent>(
            key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
            key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
            ushort(key->count())));
        QTimer::singleShot(1, this, [to = QPointer<QObject>(target), copy] {
            if (to)
                QCoreApplication::postEvent(to, copy->release());
        });
        return true;
    }
};

QByteArray pngBytes(QColor colour) {
    QImage image(QSize(16, 16), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Tab in a cell being edited keeps what was typed and opens the row's next
// cell; Return ends the edit there and leaves the dialog open; the next
// Return presses OK. Typing on a cell that takes no text goes to the one of
// its row that does.
TEST_F(X11DialogKeys, WhatIsTypedIntoATableIsKept) {
    g_acronyms = {{QStringLiteral("NASA"), QStringLiteral("space agency")}};
    runFromMenu<PimAcronymDialog>("Edit", "Acronyms…", [this](PimAcronymDialog& dialog) {
        QTableWidget& table = *dialog.acronymTable();
        ASSERT_TRUE(m_keys.tap('a', {XKeyboard::AltL}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editorAt(dialog.editGuard(), table, 0); }));
        ASSERT_TRUE(m_keys.type(QStringLiteral("AC10")));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
        ASSERT_TRUE(m_keys.type(QStringLiteral("ten units")));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QLineEdit* editor = editorAt(dialog.editGuard(), table, 1);
            return editor && editor->text() == QLatin1String("ten units");
        })) << "the expansion's cell is not being edited";
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.editGuard().openEditor(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(table.rowCount(), 2);
        EXPECT_EQ(cell(table, 0, 0), "AC10");
        EXPECT_EQ(cell(table, 0, 1), "ten units");
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    });
    EXPECT_EQ(g_acronyms, (QMap<QString, QString>{{"AC10", "ten units"},
                                                   {"NASA", "space agency"}}));

    // The first row is Anniversaries: Tab goes from its standard name to
    // the name of its own, where the keyboard stays for the typing.
    runFromMenu<PimFieldNameDialog>("Fields", "Field Names…", [this](PimFieldNameDialog& dialog) {
        QTableWidget& table = *dialog.nameTable();
        ASSERT_TRUE(QTest::qWaitFor([&] { return table.hasFocus(); }));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
        ASSERT_TRUE(m_keys.type(QStringLiteral("Birthdays")));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QLineEdit* editor =
                editorAt(dialog.editGuard(), table, PimFieldNameDialog::kOverrideColumn);
            return editor && editor->text() == QLatin1String("Birthdays");
        })) << "the name's cell is not being edited";
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.editGuard().openEditor(); }));
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    });
    EXPECT_EQ(g_fieldNames.value(kFieldAnniversaries), "Birthdays");
}

// Return presses the button that has the keyboard in every dialog, and in
// a text field the default button.
TEST_F(X11DialogKeys, ReturnPressesTheButtonThatHasTheKeyboard) {
    g_acronyms = {{QStringLiteral("NASA"), QStringLiteral("space agency")}};
    runFromMenu<PimAcronymDialog>("Edit", "Acronyms…", [this](PimAcronymDialog& dialog) {
        returnOn(dialog, QStringLiteral("&Add"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.acronymTable()->rowCount() == 2; }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.editGuard().openEditor(), nullptr);
    });
    EXPECT_EQ(g_acronyms.size(), 1);

    g_configurations = {{0x800u, QStringLiteral("Lunch only")}};
    runFromMenu<PimEditFieldsDialog>(
        "Fields", "Field Configurations…", [this](PimEditFieldsDialog& dialog) {
            returnOn(dialog, QStringLiteral("&Add"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.configurations().size() == 2; }));
            EXPECT_TRUE(dialog.isVisible());
        });
    EXPECT_EQ(g_configurations.size(), 1);

    g_fieldNames = QStringList(kJournalFieldCount, QString());
    g_fieldNames[kFieldLunch] = QStringLiteral("Midday");
    runFromMenu<PimFieldNameDialog>("Fields", "Field Names…", [this](PimFieldNameDialog& dialog) {
        returnOn(dialog, QStringLiteral("&Reset"));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const auto& row : dialog.fieldNameDicts()) {
                if (!row.override.isEmpty())
                    return false;
            }
            return true;
        }));
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(g_fieldNames[kFieldLunch], "Midday");

    // Return in the find text finds; on Replace it replaces.
    const int32_t day = g_dayIndex;
    auto entry = std::make_unique<PimDateEntry>(day);
    entry->setValue(QStringLiteral("kettle soup"), kFieldLunch);
    dateEntries().insert(std::move(entry));
    controller().selectDays();
    PimPrefController::sharedInstance().setFindString(QStringLiteral("kettle"));
    PimPrefController::sharedInstance().setReplaceString(QStringLiteral("pot"));
    runFromMenu<PimFindReplaceDialog>(
        "Edit", "Find and Replace…", [this, day](PimFindReplaceDialog& dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.findField()->hasFocus(); }));
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.matchShown(); }));
            returnOn(dialog, QStringLiteral("&Replace"));
            EXPECT_TRUE(QTest::qWaitFor([day] {
                return dateEntries().findDay(day)->fieldValue(kFieldLunch) ==
                       QStringLiteral("pot soup");
            }));
            EXPECT_TRUE(dialog.isVisible());
        });
    EXPECT_EQ(dateEntries().findDay(day)->fieldValue(kFieldLunch), "pot soup");

    // The picture sheet: Choose… opens the chooser, and the picture it
    // brings puts the keyboard on OK, so the next Return keeps it; Remove
    // takes the picture away and leaves the sheet open.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.png"));
    ASSERT_TRUE(WriteFileBytes(path, pngBytes(Qt::blue)));
    ASSERT_NE(currentDayView(), nullptr);
    ASSERT_TRUE(keyboardSettlesOn(window()));
    QPointer<PimImageDialog> sheet = PimImageDialog::editImage(*currentDayView());
    ASSERT_TRUE(hasKeyboard(sheet));
    returnOn(*sheet, QStringLiteral("Choo&se…"));
    QPointer<QFileDialog> chooser;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (chooser = sheet->findChild<QFileDialog*>()) != nullptr; }))
        << "the chooser did not open";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
    // The file's name typed where the chooser has the keyboard, once the
    // X server has given it (a moment after the window shows).
    QLineEdit* name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return name && name->window() == chooser;
    })) << "the chooser's name field never had the keyboard";
    name->setText(path);
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(sheet->currentImage());
    QPushButton* ok = button(*sheet, QStringLiteral("&OK"));
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser || !chooser->isVisible(); }));
    ASSERT_TRUE(keyboardSettlesOn(sheet));
    EXPECT_TRUE(QTest::qWaitFor([ok] { return ok->hasFocus(); }));
    ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_TRUE(dateEntries().findDay(day)->imagePath());

    ASSERT_TRUE(keyboardSettlesOn(window()));
    sheet = PimImageDialog::editImage(*currentDayView());
    ASSERT_TRUE(hasKeyboard(sheet));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(sheet->imageDidChange(file));
    returnOn(*sheet, QStringLiteral("&Remove"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->currentImage(); }));
    EXPECT_TRUE(sheet->isVisible());
    sheet->handleCancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }));
}

// The picture sheet opened and its chooser driven by keys alone, as a
// person does: Menu, P (Picture…), Tab to Choose…, Return; then the file's
// name typed (its completion list showing) and Return, or Escape. However
// the chooser closes, the X server gives the sheet the keyboard and Qt counts
// it active, with the keyboard on OK once a picture was chosen (the next
// Return keeps it) or on Choose… after Escape, and a reader is told so,
// last. Once the sheet closes, the journal window has the keyboard and its
// keys work.
TEST_F(X11DialogKeys, TheKeyboardComesBackThroughThePictureSheetOnceItsChooserCloses) {
    QTemporaryDir folder;
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("kbpic.png")), pngBytes(Qt::blue)));
    Defaults::standard().setString(DirectPrefKey(PimDirectPref::PictureFolder), folder.path());
    const int32_t day = g_dayIndex;
    dateEntries().insert(std::make_unique<PimDateEntry>(day));
    const struct {
        const char* how;
        bool choosing;
        QString reaches;
    } closings[] = {
        {"Escape", false, QStringLiteral("Choo&se…")},
        {"a picture chosen", true, QStringLiteral("&OK")},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.how);
        PimDayView* dayView = currentDayView();
        ASSERT_NE(dayView, nullptr);
        ASSERT_TRUE(keyboardSettlesOn(window()));
        dayView->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([dayView] { return dayView->hasFocus(); }));
        // Picture… is chosen by its key once the menu shows.
        KeyOnMenu picture(m_keys, 'p');
        ASSERT_TRUE(m_keys.tap(XKeyboard::Menu));
        ASSERT_TRUE(QTest::qWaitFor([&] { return picture.chosen; })) << "the day's menu did not open";
        QPointer<PimImageDialog> sheet;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (sheet = window()->findChild<PimImageDialog*>()) != nullptr; }))
            << "the sheet did not open";
        ASSERT_TRUE(hasKeyboard(sheet));
        QPushButton* choose = button(*sheet, QStringLiteral("Choo&se…"));
        ASSERT_NE(choose, nullptr);
        ASSERT_TRUE(m_keys.tap(XKeyboard::Tab));
        ASSERT_TRUE(QTest::qWaitFor([choose] { return choose->hasFocus(); }));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        QPointer<QFileDialog> chooser;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (chooser = sheet->findChild<QFileDialog*>()) != nullptr; }));
        ASSERT_TRUE(hasKeyboard(chooser));
        QLineEdit* name = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return name && name->window() == chooser;
        }));
        AccessibleEvents events;
        KeyListeningReader reader;
        if (closing.choosing) {
            ASSERT_TRUE(m_keys.type(QStringLiteral("kbpic.png")));
            // The name's completion list shows as a person's typing opens it.
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }))
                << "no completion list";
        }
        ASSERT_TRUE(m_keys.tap(closing.choosing ? XKeyboard::Return : XKeyboard::Escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser || !chooser->isVisible(); }));
        EXPECT_TRUE(keyboardSettlesOn(sheet))
            << "Qt counts active: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                             : QStringLiteral("no window"))
                   .toStdString();
        QPushButton* reached = button(*sheet, closing.reaches);
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([reached] { return reached->hasFocus(); }));
        EXPECT_EQ(sheet->currentImage() != nullptr, closing.choosing);
        const QList<AccessibleEvents::Event> told = events.ofType(QAccessible::Focus);
        ASSERT_FALSE(told.isEmpty()) << "a reader was told nothing";
        EXPECT_EQ(told.back().name, QString(closing.reaches).remove(u'&'));
        EXPECT_EQ(told.back().about->object(), reached);
        EXPECT_TRUE(told.back().shown);
        // Return keeps the chosen picture; Escape leaves the day as it was.
        ASSERT_TRUE(m_keys.tap(closing.choosing ? XKeyboard::Return : XKeyboard::Escape));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }));
        EXPECT_EQ(dateEntries().findDay(day)->imagePath().has_value(), closing.choosing);
        // The journal window has the keyboard back: F10 opens its menu bar.
        EXPECT_TRUE(keyboardSettlesOn(window()));
        ASSERT_TRUE(m_keys.tap(XKeyboard::F10));
        QMenu* file = menu(QStringLiteral("File"));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); })) << "F10 went nowhere";
        file->close();
    }
}

// A date pasted into Go to Date from the field's context menu or with the
// middle button (the primary selection) is taken at once, as the keys'
// paste is, in the locale's own form and in the field's; Return then goes
// to that day. The other of the two selections holds another date.
TEST_F(X11DialogKeys, ADatePastedByTheMenuOrTheMiddleButtonIsTaken) {
    const QLocale before;
    const QDate march25(2025, 3, 25);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QLocale hebrew(QLocale::Hebrew, QLocale::Israel);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    enum class Way { Menu, MiddleButton };
    const struct {
        QLocale locale;
        QString text;
        Way way;
        QDate date;
    } cases[] = {
        {arabic, arabic.toString(march25, QLocale::ShortFormat), Way::MiddleButton, march25},
        {arabic, arabic.toString(march25, QLocale::ShortFormat), Way::Menu, march25},
        {hebrew, QStringLiteral("1.1.2020"), Way::MiddleButton, QDate(2020, 1, 1)},
        {hebrew, QStringLiteral("1.1.2020"), Way::Menu, QDate(2020, 1, 1)},
        {american, QStringLiteral("January 1, 2020"), Way::MiddleButton, QDate(2020, 1, 1)},
        {american, QStringLiteral("January 1, 2020"), Way::Menu, QDate(2020, 1, 1)},
    };
    XPointer pointer;
    ASSERT_TRUE(pointer.isReady());
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The days gone to have entries, so that the list shows them.
    for (const int32_t day : {20250325, 20200101})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() +
                     (c.way == Way::Menu ? " menu " : " middle button ") + c.text.toStdString());
        QLocale::setDefault(c.locale);
        ResetDayIndexState();
        PimPrefController::sharedInstance().setBritishDates(IsDayFirstDateOrder());
        g_dayIndex = 20261214;
        const QString other = QStringLiteral("7/4/2011");
        clipboard->setText(c.way == Way::Menu ? c.text : other, QClipboard::Clipboard);
        clipboard->setText(c.way == Way::Menu ? other : c.text, QClipboard::Selection);
        ASSERT_TRUE(keyboardSettlesOn(window()));
        runFromMenu<PimGotoDialog>("View", "Go to Date…", [&](PimGotoDialog& dialog) {
            // It offers the day that has the keyboard (the day gone to by the
            // case before, say); the paste must change another day.
            ASSERT_TRUE(dialog.date().isValid());
            dialog.dateEdit()->setDate(QDate(2026, 12, 14));
            ASSERT_EQ(dialog.date(), QDate(2026, 12, 14));
            QLineEdit* line =
                dialog.dateEdit()->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"));
            ASSERT_NE(line, nullptr);
            const QPoint middle = line->mapToGlobal(line->rect().center());
            if (c.way == Way::Menu) {
                // Paste is chosen by its key once the menu shows.
                KeyOnMenu paste(m_keys, 'p');
                ASSERT_TRUE(pointer.click(middle, XPointer::Right));
                EXPECT_TRUE(QTest::qWaitFor([&] { return paste.chosen; })) << "no context menu";
                EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
            } else {
                ASSERT_TRUE(pointer.click(middle, XPointer::Middle));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return dialog.date() == c.date && !dialog.dateEdit()->isTyping();
            })) << dialog.date().toString(Qt::ISODate).toStdString();
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        });
        EXPECT_EQ(g_dayIndex, c.date.year() * 10000 + c.date.month() * 100 + c.date.day());
    }
    QLocale::setDefault(before);
    ResetDayIndexState();
}

} // namespace
