/*
 * Tests for the preferences window. Each test gets a fresh settings folder and a reset preference
 * controller, observes redraw and layout notifications, and opens the single window through
 * showPreferences. Tests find controls by their preference key as object name and drive them with
 * QTest clicks and keys or through the colour and font dialogs. They then check the controller,
 * the settings file on disk, the notification counts and what the window displays. TearDown resets
 * the window before the controller and drops the settings folder last.
 */
#include "dialogs/PimPrefWindow.h"

#include "DayIndex.h"
#include "Defaults.h"
#include "Fonts.h"
#include "MKKernel.h"
#include "NotificationCenter.h"
#include "PimPrefController.h"
#include "TestSupport.h"
#include "dialogs/PimDateEdit.h"
#include "dialogs/PimGotoDialog.h"
#include "fields/MKFontPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

class PrefWindow : public ::testing::Test {
protected:
    // The new settings folder is in place before the controller is reset and the window made, so
    // each test starts with nothing stored.
    void SetUp() override {
        m_settings = std::make_unique<ScopedSettingsFolder>();
        ResetPrefController();
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Redraws are expected with a null object, meaning they are not aimed at one view. Layout
        // notifications keep their userInfo so tests can check its contents.
        center.addObserver(&m_observer, kRedrawNotification, [this](const Notification& n) {
            EXPECT_EQ(n.object, nullptr);
            ++m_redraws;
        });
        center.addObserver(&m_observer, kLayoutEntriesNotification,
                           [this](const Notification& n) { m_layouts.push_back(n.userInfo); });
        PimPrefWindow::showPreferences();
        m_window = PimPrefWindow::existingWindow();
        ASSERT_NE(m_window, nullptr);
        // Making the store asks for one redraw; count from here.
        m_redraws = 0;
    }
    void TearDown() override {
        ResetPrefWindow();
        ResetPrefController();
        m_settings.reset();
    }

    // The control is the child whose object name is the preference key. It is null if there is no
    // such child or it is of another type.
    template <class T> T* control(PimPref pref) const {
        return m_window->findChild<T*>(PrefKey(pref));
    }
    // The font dialog is the program's shared font panel, the colour
    // dialog the window's own.
    template <class Dialog> Dialog* openDialog() const {
        Dialog* dialog = nullptr;
        if constexpr (std::is_same_v<Dialog, QFontDialog>)
            dialog = MKFontPanel::existingPanel();
        else
            dialog = m_window->findChild<Dialog*>();
        // A dialog that exists but is hidden counts as not opened, so a click that failed to open
        // one shows up as null.
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    static double blankHeight(const QFont& font) {
        // This is the height of one space in the given font; the print line height is expected to
        // equal it.
        return QFontMetricsF(font).size(Qt::TextExpandTabs, QStringLiteral(" ")).height();
    }

    std::unique_ptr<ScopedSettingsFolder> m_settings;
    QObject m_observer;
    int m_redraws = 0;
    QList<QVariantMap> m_layouts;
    PimPrefWindow* m_window = nullptr;
};

// A check box takes clicks on its box and label only.
void clickSwitch(QCheckBox* box) {
    // The click lands 4 pixels in, at half height, which is on the box rather than past the label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

QColor swatchCentre(const QToolButton* swatch) {
    // The icon is rendered at its own size and sampled in the middle, away from any edge.
    const QImage image = swatch->icon().pixmap(swatch->iconSize()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST_F(PrefWindow, ShowsOneWindowWithThePrintFontDescribedInThatFont) {
    EXPECT_TRUE(m_window->isVisible());
    PimPrefWindow::showPreferences();
    // Showing again reuses the same window rather than making a second one.
    EXPECT_EQ(PimPrefWindow::existingWindow(), m_window);

    const QFont& printFont = PimPrefController::sharedInstance().printFont();
    const QTextDocument* document = m_window->fontDisplay()->document();
    // The default print font is described as its family followed by 12.0 point, centred and set in
    // that font.
    EXPECT_EQ(document->toPlainText(), QStringLiteral("%1 12.0 point").arg(printFont.family()));
    const QTextBlock block = document->firstBlock();
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(block.begin().fragment().charFormat().font(), printFont);
}

TEST_F(PrefWindow, ClosingOnlyHidesTheWindow) {
    QCheckBox* dashes = control<QCheckBox>(PimPref::SubstituteDashes);
    ASSERT_NE(dashes, nullptr);
    clickSwitch(dashes);
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
    PimPrefWindow::showPreferences();
    EXPECT_EQ(PimPrefWindow::existingWindow(), m_window);
    EXPECT_TRUE(m_window->isVisible());
    // The checkbox state survives the close, so the window was hidden rather than rebuilt.
    EXPECT_TRUE(dashes->isChecked());
}

TEST_F(PrefWindow, EscapeAndCtrlWHideTheWindowWithItsSettings) {
    const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Escape),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
    QCheckBox* dashes = control<QCheckBox>(PimPref::SubstituteDashes);
    ASSERT_NE(dashes, nullptr);
    for (const QKeyCombination key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        PimPrefWindow::showPreferences();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
        clickSwitch(dashes);
        const bool checked = dashes->isChecked();
        // The key goes to the focus widget so it travels the normal path. The window is the
        // fallback when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window,
                        key.key(), key.keyboardModifiers());
        EXPECT_FALSE(m_window->isVisible());
        PimPrefWindow::showPreferences();
        EXPECT_EQ(PimPrefWindow::existingWindow(), m_window);
        EXPECT_EQ(dashes->isChecked(), checked);
    }
}

TEST_F(PrefWindow, ColourChosenInTheDialogIsStoredShownAndRedrawn) {
    QToolButton* swatch = control<QToolButton>(PimPref::FindColor);
    ASSERT_NE(swatch, nullptr);
    // The default find colour is 145, 145, 255, and the dialog opens on it.
    EXPECT_EQ(swatchCentre(swatch), QColor(145, 145, 255));
    QTest::mouseClick(swatch, Qt::LeftButton);
    QColorDialog* dialog = openDialog<QColorDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentColor(), QColor(145, 145, 255));
    dialog->setCurrentColor(QColor(10, 200, 30));
    dialog->accept();

    const PimPrefController& prefs = PimPrefController::sharedInstance();
    EXPECT_EQ(prefs.findColor(), QColor(10, 200, 30));
    // The focus colour keeps its default of 191, 191, 255; only the swatch that was clicked is
    // changed.
    EXPECT_EQ(prefs.focusColor(), QColor(191, 191, 255));
    EXPECT_EQ(swatchCentre(swatch), QColor(10, 200, 30));
    EXPECT_EQ(m_redraws, 1);
    // The change reaches the defaults at once, not only at termination.
    EXPECT_TRUE(Defaults::standard().hasStoredValue(PrefKey(PimPref::FindColor)));

    // The next colour goes to its own setting only.
    QTest::mouseClick(control<QToolButton>(PimPref::FocusColor), Qt::LeftButton);
    // The same colour dialog object is reused, since it belongs to the window, and now serves the
    // focus colour's swatch.
    dialog->setCurrentColor(QColor(1, 2, 3));
    dialog->accept();
    EXPECT_EQ(prefs.focusColor(), QColor(1, 2, 3));
    EXPECT_EQ(prefs.findColor(), QColor(10, 200, 30));
    EXPECT_EQ(m_redraws, 2);
}

TEST_F(PrefWindow, CancelledColourDialogChangesNothing) {
    QTest::mouseClick(control<QToolButton>(PimPref::AcronymColor), Qt::LeftButton);
    QColorDialog* dialog = openDialog<QColorDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(Qt::red);
    dialog->reject();
    // Rejecting leaves the acronym colour at its default and posts no redraw.
    EXPECT_EQ(PimPrefController::sharedInstance().acronymColor(), QColor(68, 56, 210));
    EXPECT_EQ(m_redraws, 0);
}

TEST_F(PrefWindow, PrintFontChosenInTheDialogChangesTheMetricsAndDescription) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    const QFont journalFont = prefs.font();
    // The journal font and line height are recorded before the change to show later that the print
    // font does not touch them.
    const double lineHeight = g_lineHeight;
    QTest::mouseClick(m_window->findChild<QPushButton*>(PrefKey(PimPref::PrintFont)),
                      Qt::LeftButton);
    QFontDialog* dialog = openDialog<QFontDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog counts the program's points.
    EXPECT_DOUBLE_EQ(dialog->currentFont().pointSizeF(), 12.0);
    QFont chosen(QStringLiteral("DejaVu Serif"), 30);
    chosen.setStyleName(QStringLiteral("Bold"));
    dialog->setCurrentFont(chosen);
    dialog->accept();

    const QFont& printFont = prefs.printFont();
    EXPECT_EQ(printFont.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(FontPointSize(printFont), 30.0);
    EXPECT_TRUE(printFont.bold());
    // The print line height becomes the height of a space in the new font. The label size follows
    // the small system font, not the print font.
    EXPECT_DOUBLE_EQ(g_printLineHeight, blankHeight(printFont));
    EXPECT_GT(g_printLineHeight, lineHeight);
    EXPECT_DOUBLE_EQ(g_printLabelFontSize, FontPointSize(g_smallSystemFont));
    EXPECT_EQ(m_window->fontDisplay()->toPlainText(),
              QStringLiteral("DejaVu Serif Bold 30.0 point"));
    // The journal font belongs to the journal window, not to this one.
    EXPECT_EQ(prefs.font(), journalFont);
    EXPECT_DOUBLE_EQ(g_lineHeight, lineHeight);
}

TEST_F(PrefWindow, FontDialogAcceptedUnchangedKeepsThePrintFontsFace) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.setPrintFont(FontWithPointSize(QStringLiteral("DejaVu Serif"), 14));
    m_window->selectFont();
    QFontDialog* dialog = openDialog<QFontDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->accept();
    const QFont& printFont = prefs.printFont();
    EXPECT_EQ(printFont.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_FALSE(printFont.italic());
    EXPECT_EQ(printFont.weight(), QFont::Normal);
    // The style name must match that of a fresh 14-point DejaVu Serif, so accepting the unchanged
    // dialog does not alter the face.
    EXPECT_EQ(QFontInfo(printFont).styleName(),
              QFontInfo(FontWithPointSize(QStringLiteral("DejaVu Serif"), 14)).styleName());
    EXPECT_DOUBLE_EQ(FontPointSize(printFont), 14.0);
    // With no style chosen, the description carries only the family and size.
    EXPECT_EQ(m_window->fontDisplay()->toPlainText(), QStringLiteral("DejaVu Serif 14.0 point"));
}

TEST_F(PrefWindow, SwitchesChangeTheirSettingsAtOnce) {
    const struct {
        PimPref pref;
        bool redraws;
    } switches[] = {
        {PimPref::SortDescending, false},      {PimPref::ShowAllNewFields, false},
        {PimPref::ShowAcronyms, true},         {PimPref::ShowEmptyPicture, true},
        {PimPref::ImportLibrary, false},       {PimPref::CheckSpelling, false},
        {PimPref::SubstituteQuotes, false},    {PimPref::SubstituteDashes, false},
        {PimPref::SmartEdit, false},           {PimPref::AutoSpellingCorrections, false},
        {PimPref::AutoTextReplacement, false},
    };
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const auto& s : switches) {
        SCOPED_TRACE(PrefKey(s.pref).toStdString());
        QCheckBox* box = control<QCheckBox>(s.pref);
        ASSERT_NE(box, nullptr);
        const bool before = prefs.boolValue(s.pref);
        EXPECT_EQ(box->isChecked(), before);
        // The count is reset for each switch so one switch's redraw is not charged to the next.
        m_redraws = 0;
        clickSwitch(box);
        EXPECT_EQ(prefs.boolValue(s.pref), !before);
        EXPECT_EQ(m_redraws, s.redraws ? 1 : 0);
    }
    // None of the switches posts a layout notification.
    EXPECT_TRUE(m_layouts.isEmpty());
}

// A crash loses no changed setting: each is in the settings file as soon as
// it is changed from the keyboard, without a quit.
TEST_F(PrefWindow, EveryChangeIsInTheSettingsFileAtOnce) {
    const auto stored = [](PimPref pref) {
        // The file is reopened on each read, so the value comes from disk and not from an
        // in-memory copy.
        const QSettings file(Defaults::standard().filePath(), QSettings::IniFormat);
        return file.value(PrefKey(pref)).toString();
    };
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const PimPref pref : {PimPref::SortDescending, PimPref::ImportLibrary,
                               PimPref::CheckSpelling, PimPref::SmartEdit}) {
        SCOPED_TRACE(PrefKey(pref).toStdString());
        QCheckBox* box = control<QCheckBox>(pref);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Space toggles the focused box; the file then holds "true" or "false" matching the
        // controller.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(stored(pref), prefs.boolValue(pref) ? "true" : "false");
    }
    QComboBox* completion = control<QComboBox>(PimPref::AutoCompleteStyle);
    // Home selects the first completion style, stored as "0".
    QTest::keyClick(completion, Qt::Key_Home);
    EXPECT_EQ(stored(PimPref::AutoCompleteStyle), "0");
    // The order changed away from the locale's, which it showed.
    const bool dayFirst = prefs.britishDates();
    // Moving one step away from the locale's order flips it, and the opposite value is written.
    QTest::keyClick(control<QComboBox>(PimPref::BritishDates),
                    dayFirst ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(stored(PimPref::BritishDates), dayFirst ? "false" : "true");
}

TEST_F(PrefWindow, ReadingTheLibrarySaysItWaitsForTheNextStart) {
    const auto* note = m_window->findChild<QLabel*>(QStringLiteral("libraryNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("next time")));
}

TEST_F(PrefWindow, DateOrderLaysTheJournalOutAgain) {
    QComboBox* order = control<QComboBox>(PimPref::BritishDates);
    ASSERT_NE(order, nullptr);
    // Unset, the order is the locale's.
    const bool dayFirst = IsDayFirstDateOrder();
    // Index 1 means day first and index 0 means month first.
    EXPECT_EQ(order->currentIndex(), dayFirst ? 1 : 0);
    QTest::keyClick(order, dayFirst ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(PimPrefController::sharedInstance().britishDates(), !dayFirst);
    ASSERT_EQ(m_layouts.size(), 1);
    // A date-order change asks for exactly one layout, with reset set to true.
    EXPECT_EQ(m_layouts[0], (QVariantMap{{QStringLiteral("reset"), true}}));
}

// Changing another setting stores no date order: started again under
// another locale, the window shows that locale's order and Go to Date reads
// dates in it. An order the person picked stays under any locale.
TEST_F(PrefWindow, TheDateOrderFollowsTheLocaleUntilThePersonPicksOne) {
    const QLocale before;
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // The default locale is set before the day index state is reset and the window shown, so both
    // read the new locale.
    const auto startIn = [this](const QLocale& locale) {
        ResetPrefWindow();
        ResetPrefController();
        Defaults::resetDomains();
        QLocale::setDefault(locale);
        ResetDayIndexState();
        PimPrefWindow::showPreferences();
        m_window = PimPrefWindow::existingWindow();
    };
    const struct {
        QLocale first;
        bool picksMonthFirst; // else changes Smart dashes
        QLocale then;
        int shownOrder; // 0 month first, 1 day first
        QString typed;
        QDate read;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), false, american, 0,
         QStringLiteral("12/19/2026"), QDate(2026, 12, 19)},
        {british, false, american, 0, QStringLiteral("12/19/2026"), QDate(2026, 12, 19)},
        {QLocale(QLocale::Japanese, QLocale::Japan), false, american, 0,
         QStringLiteral("12/19/2026"), QDate(2026, 12, 19)},
        {american, false, british, 1, QStringLiteral("19/12/2026"), QDate(2026, 12, 19)},
        {QLocale(QLocale::German, QLocale::Germany), true, british, 0, QStringLiteral("12/19/2026"),
         QDate(2026, 12, 19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.name().toStdString() + " then " + c.then.name().toStdString());
        // A first start with nothing stored.
        ResetPrefWindow();
        m_settings.reset();
        m_settings = std::make_unique<ScopedSettingsFolder>();
        startIn(c.first);
        ASSERT_NE(m_window, nullptr);
        QComboBox* order = control<QComboBox>(PimPref::BritishDates);
        if (c.picksMonthFirst) {
            // Up moves the combo to index 0, month first.
            QTest::keyClick(order, Qt::Key_Up);
            ASSERT_EQ(order->currentIndex(), 0);
        } else {
            clickSwitch(control<QCheckBox>(PimPref::SubstituteDashes));
        }

        startIn(c.then);
        ASSERT_NE(m_window, nullptr);
        EXPECT_EQ(control<QComboBox>(PimPref::BritishDates)->currentIndex(), c.shownOrder);
        // The Smart dashes change made in the other cases persists across the restart.
        EXPECT_EQ(control<QCheckBox>(PimPref::SubstituteDashes)->isChecked(), !c.picksMonthFirst);
        PimGotoDialog dialog;
        dialog.setDate(QDate(2020, 1, 1));
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.dateEdit()->setFocus(Qt::TabFocusReason);
        // Each character is sent as text with an unknown key code, so the edit receives typed
        // input. Return then accepts the dialog.
        for (const QChar key : c.typed)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(key), Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.date(), c.read);
    }
    // The original locale and day index state are put back so later tests are not affected.
    QLocale::setDefault(before);
    ResetDayIndexState();
}

TEST_F(PrefWindow, CompletionMenuSetsTheStyle) {
    QComboBox* completion = control<QComboBox>(PimPref::AutoCompleteStyle);
    ASSERT_NE(completion, nullptr);
    // The default style shows as index 1. Down selects style 2, and Home selects style 0.
    EXPECT_EQ(completion->currentIndex(), 1);
    QTest::keyClick(completion, Qt::Key_Down);
    EXPECT_EQ(PimPrefController::sharedInstance().autoCompleteStyle(), 2);
    QTest::keyClick(completion, Qt::Key_Home);
    EXPECT_EQ(PimPrefController::sharedInstance().autoCompleteStyle(), 0);
}

TEST_F(PrefWindow, DefaultColoursPutEveryColourBackAndRedraw) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    m_window->changeColor(PimPref::SelectionColor, Qt::black);
    m_window->changeColor(PimPref::MultiDayColor, Qt::black);
    // The redraws from the two direct colour changes are cleared, so only the reset is counted.
    m_redraws = 0;
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("resetColors")),
                      Qt::LeftButton);
    EXPECT_EQ(prefs.selectionColor(), QColor(255, 191, 191));
    EXPECT_EQ(prefs.multiDayColor(), QColor(255, 253, 142));
    EXPECT_EQ(swatchCentre(control<QToolButton>(PimPref::SelectionColor)), QColor(255, 191, 191));
    // The whole reset posts one redraw, not one per colour.
    EXPECT_EQ(m_redraws, 1);
}

TEST_F(PrefWindow, ShowingAgainShowsSettingsChangedElsewhere) {
    m_window->close();
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.setCheckSpelling(false);
    // A stored completion style of 7 is shown as index 2 when the window reappears.
    prefs.setAutoCompleteStyle(7);
    prefs.setPrintFont(FontWithPointSize(QStringLiteral("DejaVu Sans Mono"), 10.5));
    PimPrefWindow::showPreferences();
    EXPECT_FALSE(control<QCheckBox>(PimPref::CheckSpelling)->isChecked());
    EXPECT_EQ(control<QComboBox>(PimPref::AutoCompleteStyle)->currentIndex(), 2);
    EXPECT_EQ(m_window->fontDisplay()->toPlainText(),
              QStringLiteral("DejaVu Sans Mono 10.5 point"));
}

} // namespace
