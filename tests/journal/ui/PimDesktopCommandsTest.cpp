// What every Linux program offers and the journal window now does too: the
// Edit menu's Cut, Copy and Select All on the text being edited, and file
// choosers that open in the user's own folders and remember the last one.
#include "window/PimWindowController.h"

#include "DateEntryList.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "fields/MKCompletionFieldEditor.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int32_t kCommandsDay = 20210310;

// A started program showing March 2021, whose journal holds 10 March.
class DesktopCommands : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        dateEntries().insert(std::make_unique<PimDateEntry>(kCommandsDay));
        controller().setFieldMask(0);
        g_dayIndex = kCommandsDay;
        controller().setView(kViewMonth);
        MKUndoManager::sharedInstance().clearUndo();
    }

    static PimDayView* dayView() {
        const auto* days = qobject_cast<PimDayContainerView*>(
            controller().window()->scrollView()->containerView());
        return days ? days->dayViewForDayIndex(kCommandsDay) : nullptr;
    }
    // The Edit menu's item for `action`: enabled or not, as the menu shows it.
    static bool enabled(const char* action) {
        QAction* item = menuItem(action);
        EXPECT_NE(item, nullptr) << action;
        return item && item->isEnabled();
    }
    static void choose(const char* action) {
        QAction* item = menuItem(action);
        ASSERT_NE(item, nullptr) << action;
        ASSERT_TRUE(item->isEnabled()) << action;
        item->trigger();
    }
    static QString clipboardText() { return QApplication::clipboard()->text(); }

    // Types `path` into the open chooser's name field and presses Return.
    static void typeIntoChooser(QFileDialog* chooser, const QString& path) {
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Typed at once, as a paste does: letter by letter the completer
        // would take the Return.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    }
    // The file chooser showing on `owner`.
    static QFileDialog* openChooser(QWidget* owner) {
        for (QFileDialog* chooser : owner->findChildren<QFileDialog*>())
            if (chooser->isVisible())
                return chooser;
        return nullptr;
    }
    QString homeFolder(const char* name) const {
        const QString folder = m_home.path() + u'/' + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }
    static void restartSettings() { Defaults::resetDomains(); }
};

TEST_F(DesktopCommands, EditMenuCutsCopiesAndSelectsAllInTheFieldBeingEdited) {
    const struct {
        const char* action;
        QKeySequence::StandardKey keys;
    } items[] = {{"cut:", QKeySequence::Cut},
                 {"copy:", QKeySequence::Copy},
                 {"paste:", QKeySequence::Paste},
                 {"selectAll:", QKeySequence::SelectAll}};
    for (const auto& item : items) {
        QAction* action = menuItem(item.action);
        ASSERT_NE(action, nullptr) << item.action;
        EXPECT_EQ(action->shortcut(), QKeySequence(item.keys)) << item.action;
    }
    // Nothing is being edited: nothing to cut, copy or select.
    PimDayView* view = dayView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->setFocusField(kFieldLunch);
    EXPECT_FALSE(enabled("cut:"));
    EXPECT_FALSE(enabled("copy:"));
    EXPECT_FALSE(enabled("selectAll:"));

    QTest::keyClicks(view, QStringLiteral("S"));
    MKCompletionFieldEditor* editor = view->fieldEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("oup and bread"));
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // No selection yet: Select All only.
    EXPECT_FALSE(enabled("cut:"));
    EXPECT_FALSE(enabled("copy:"));
    // Alt alone (or Escape out of an open menu) gives the menu bar the
    // keyboard; the menu still works on the field.
    QTest::keyClick(editor, Qt::Key_Alt);
    EXPECT_TRUE(qobject_cast<QMenuBar*>(QApplication::focusWidget()));
    choose("selectAll:");
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("Soup and bread"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    choose("copy:");
    EXPECT_EQ(clipboardText(), QStringLiteral("Soup and bread"));
    EXPECT_EQ(editor->text(), QStringLiteral("Soup and bread"));
    choose("cut:");
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_FALSE(enabled("selectAll:"));
    choose("paste:");
    EXPECT_EQ(editor->text(), QStringLiteral("Soup and bread"));

    // The same with the keys: select all, cut, paste.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(editor->text().isEmpty());
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(dateEntries().findDay(kCommandsDay)->fieldValue(kFieldLunch),
              QStringLiteral("Soup and bread"));
}

TEST_F(DesktopCommands, PictureChooserStartsInPicturesThenInTheLastFolderUsed) {
    const QString pictures = homeFolder("Pictures");
    const QString holiday = homeFolder("holiday");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(holiday + QStringLiteral("/beach.png")));

    PimDayView* view = dayView();
    ASSERT_NE(view, nullptr);
    for (const QString& expected : {pictures, holiday, holiday}) {
        PimImageDialog* sheet = PimImageDialog::editImage(*view);
        ASSERT_NE(sheet, nullptr);
        QPushButton* choose = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Choo&se…"))
                choose = button;
        ASSERT_NE(choose, nullptr);
        QTest::mouseClick(choose, Qt::LeftButton);
        QFileDialog* chooser = openChooser(sheet);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->directory().absolutePath(), expected);
        typeIntoChooser(chooser, holiday + QStringLiteral("/beach.png"));
        ASSERT_NE(sheet->currentImage(), nullptr);
        sheet->handleCancel();
        // The folder is kept across a restart.
        restartSettings();
    }
}

TEST_F(DesktopCommands, ExportStartsInDocumentsThenInTheLastFolderUsed) {
    const QString documents = homeFolder("Documents");
    const QString backups = homeFolder("backups");
    int run = 0;
    for (const QString& expected : {documents, backups, backups}) {
        choose("export:");
        QFileDialog* chooser = openChooser(controller().window());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->directory().absolutePath(), expected);
        const QString file = backups + QStringLiteral("/journal %1.txt").arg(++run);
        typeIntoChooser(chooser, file);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(chooser->isVisible());
        // The folder is kept across a restart.
        restartSettings();
    }
}

} // namespace
