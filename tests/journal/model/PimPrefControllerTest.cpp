/*
 * Tests PimPrefController, the store of the journal's persistent settings, against a settings
 * folder that the fixture makes fresh for each test. Tests write raw values into Defaults as a
 * previous run would have left them, rebuild the shared controller, and read the values back
 * through the named getters. They also check which keys savePreferences puts in the INI file: only
 * settings the person chose are written, and the rest keep following the locale or the desktop.
 * The page-layout text form, the derived line heights, the field names and grid, and the single
 * alert for an unwritable file are covered too.
 */
#include "PimPrefController.h"

#include "DayIndex.h"
#include "Defaults.h"
#include "Fonts.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "NotificationCenter.h"
#include "PimPageLayout.h"
#include "TestSupport.h"

#include <QDir>
#include <QFontMetricsF>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Gives each test its own settings folder and a reset controller and journal state. TearDown
// resets the controller and journal state first and releases the folder last, the reverse of
// SetUp's order.
class PrefStore : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<ScopedSettingsFolder>();
        ResetPrefController();
        ResetJournalState();
    }
    void TearDown() override {
        ResetPrefController();
        ResetJournalState();
        m_settings.reset();
    }

    // Writes the stored values as the file a previous run left behind.
    static void store(const QString& key, const QVariant& value) {
        Defaults::standard().setObject(key, value);
        // ASSERT_TRUE inside a void helper ends only this helper when it fails, not the calling
        // test, but the failure is still reported.
        ASSERT_TRUE(Defaults::standard().sync());
        // Comes after the sync, so whatever the domain reset drops has already reached the file.
        Defaults::resetDomains();
    }
    // Terminates, then starts again on the file just written.
    static PimPrefController& restart() {
        // The save must succeed before the controller is rebuilt, or the new instance would read a
        // file without the latest choices.
        EXPECT_TRUE(PimPrefController::sharedInstance().savePreferences());
        ResetPrefController();
        Defaults::resetDomains();
        return PimPrefController::sharedInstance();
    }
    static QStringList keysInFile() {
        // Opens the INI file directly with QSettings rather than through Defaults, so the keys
        // seen are those actually on disk; sorting makes comparisons independent of write order.
        QSettings file(Defaults::standard().filePath(), QSettings::IniFormat);
        QStringList keys = file.allKeys();
        keys.sort();
        return keys;
    }

    std::unique_ptr<ScopedSettingsFolder> m_settings;
};

// Prepends the common key prefix. Three keys in firstRunSettings and the RecentSearches direct key
// sit under another prefix and are written out in full instead.
QString prefixed(const char* name) {
    return QStringLiteral("com.tesslywren.") + name;
}

// Every stored setting through its own named getter, so that a getter
// wired to the wrong slot shows up.
QVariant namedValue(const PimPrefController& prefs, PimPref pref) {
    switch (pref) {
    case PimPref::SortDescending:
        return prefs.sortDescending();
    case PimPref::ShowAllNewFields:
        return prefs.showAllNewFields();
    case PimPref::ShowAcronyms:
        return prefs.showAcronyms();
    case PimPref::ShowEmptyPicture:
        return prefs.showEmptyPicture();
    case PimPref::DidShowHelp:
        return prefs.didShowHelp();
    case PimPref::BritishDates:
        return prefs.britishDates();
    case PimPref::ImportLibrary:
        return prefs.importLibrary();
    case PimPref::AcronymColor:
        return prefs.acronymColor();
    case PimPref::DateBackColor:
        return prefs.dateBackColor();
    case PimPref::EntryBackColor:
        return prefs.entryBackColor();
    case PimPref::FocusColor:
        return prefs.focusColor();
    case PimPref::SelectionColor:
        return prefs.selectionColor();
    case PimPref::TextBackColor:
        return prefs.textBackColor();
    case PimPref::FindColor:
        return prefs.findColor();
    case PimPref::MultiDayColor:
        return prefs.multiDayColor();
    case PimPref::CheckSpelling:
        return prefs.checkSpelling();
    case PimPref::SubstituteQuotes:
        return prefs.substituteQuotes();
    case PimPref::SubstituteDashes:
        return prefs.substituteDashes();
    case PimPref::SmartEdit:
        return prefs.smartEdit();
    case PimPref::AutoSpellingCorrections:
        return prefs.autoSpellingCorrections();
    case PimPref::AutoTextReplacement:
        return prefs.autoTextReplacement();
    case PimPref::Font:
        return prefs.font();
    case PimPref::PrintInfo:
        // The layout is turned into its PageLayoutToString text, so it takes part in QVariant
        // comparisons as a plain string.
        return PageLayoutToString(prefs.printInfo());
    case PimPref::PrintFont:
        return prefs.printFont();
    case PimPref::MonthWidth:
        return prefs.monthWidth();
    case PimPref::FieldMask:
        return prefs.fieldMask();
    case PimPref::AutoCompleteStyle:
        return prefs.autoCompleteStyle();
    }
    // Reached only for a value outside the enum; the empty QVariant then differs from any expected
    // value and the comparison fails.
    return {};
}

// One row of the expected table: the pref, the key PrefKey must map it to, and the value
// namedValue must give when nothing is stored.
struct Setting {
    PimPref pref;
    QString key;
    QVariant firstRun; // the value an empty store gives
};

// The settings as the first run sees them, with the keys they live under.
std::vector<Setting> firstRunSettings() {
    // The journal font and the print font both start as the 12-point user font, so one value
    // serves both rows.
    const QFont userFont = DefaultUserFontOfSize(12);
    return {
        {PimPref::SortDescending, prefixed("journal.sortDescending"), true},
        {PimPref::ShowAllNewFields, prefixed("journal.showAllNewFields"), true},
        {PimPref::ShowAcronyms, prefixed("journal.showAcronyms"), true},
        {PimPref::ShowEmptyPicture, prefixed("journal.showEmptyPicture"), true},
        {PimPref::DidShowHelp, prefixed("journal.helped"), false},
        // The locale's date order decides (see the test below).
        {PimPref::BritishDates, prefixed("journal.britishDate"), IsDayFirstDateOrder()},
        {PimPref::ImportLibrary, QStringLiteral("revudorer.importLibrary"), false},
        {PimPref::AcronymColor, prefixed("journal.acronymColor"), QColor(68, 56, 210)},
        {PimPref::DateBackColor, prefixed("journal.dateBackColor"), QColor(255, 245, 191)},
        {PimPref::EntryBackColor, prefixed("journal.entryBackColor"), QColor(224, 224, 224)},
        {PimPref::FocusColor, prefixed("journal.focusColor"), QColor(191, 191, 255)},
        {PimPref::SelectionColor, prefixed("journal.selectionColor"), QColor(255, 191, 191)},
        {PimPref::TextBackColor, prefixed("journal.textBackColor"), QColor(255, 255, 255)},
        {PimPref::FindColor, prefixed("journal.findColor"), QColor(145, 145, 255)},
        {PimPref::MultiDayColor, prefixed("journal.multiDayColor"), QColor(255, 253, 142)},
        {PimPref::CheckSpelling, prefixed("journal.checkSpelling"), true},
        {PimPref::SubstituteQuotes, prefixed("journal.substituteQuotes"), true},
        {PimPref::SubstituteDashes, prefixed("journal.substituteDashes"), false},
        {PimPref::SmartEdit, prefixed("journal.smartEdit"), true},
        {PimPref::AutoSpellingCorrections, prefixed("journal.spellingCorrections"), false},
        {PimPref::AutoTextReplacement, QStringLiteral("revudorer.textReplacements"), false},
        {PimPref::Font, prefixed("journal.font"), userFont},
        {PimPref::PrintInfo, prefixed("journal.printInfo"), PageLayoutToString(SharedPageLayout())},
        {PimPref::PrintFont, QStringLiteral("revudorer.printFont"), userFont},
        {PimPref::MonthWidth, prefixed("journal.monthWidth"), 320.0},
        {PimPref::FieldMask, prefixed("journal.fields"), 0u},
        {PimPref::AutoCompleteStyle, prefixed("journal.autoCompleteStyle"), 1},
    };
}

TEST_F(PrefStore, EmptyStoreGivesEveryDefault) {
    const std::vector<Setting> settings = firstRunSettings();
    // The table must have one row for each stored pref; a pref added without a row fails here
    // instead of going unchecked.
    ASSERT_EQ(settings.size(), kPimPrefCount);
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const Setting& setting : settings) {
        // Tags any failure in this iteration with the key, so a wrong default is traced to its
        // setting.
        SCOPED_TRACE(setting.key.toStdString());
        EXPECT_EQ(PrefKey(setting.pref), setting.key);
        EXPECT_EQ(namedValue(prefs, setting.pref), setting.firstRun);
    }
    // Search state is not in the stored table: no field (-1), case ignored, the whole journal
    // rather than the current entry, and no find or replace text yet.
    EXPECT_EQ(prefs.findField(), -1);
    EXPECT_TRUE(prefs.ignoreCase());
    EXPECT_FALSE(prefs.findInCurrent());
    EXPECT_FALSE(prefs.findString().has_value());
    EXPECT_FALSE(prefs.replaceString().has_value());
}

// Unset, the date order follows the locale's short date by the rule the
// day indexes are formatted with; a stored order stays.
TEST_F(PrefStore, DateOrderFollowsTheLocaleUntilSet) {
    // Taken before the loop so it can be put back at the end, since QLocale::setDefault changes
    // the locale for the whole process.
    const QLocale before;
    const struct {
        QLocale locale;
        bool dayFirst;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), false},
        {QLocale(QLocale::German, QLocale::Germany), true},
        {QLocale(QLocale::French, QLocale::France), true},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), true},
        {QLocale(QLocale::Japanese, QLocale::Japan), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // Day-index state and controller are both reset after the locale change, so both start
        // again from the new locale.
        ResetDayIndexState();
        ResetPrefController();
        EXPECT_EQ(PimPrefController::sharedInstance().britishDates(), c.dayFirst);
        // The controller's unset value and IsDayFirstDateOrder must agree: en_US gives false,
        // while en_GB, de_DE, fr_FR and ja_JP give true.
        EXPECT_EQ(IsDayFirstDateOrder(), c.dayFirst);
        // Storing the opposite of the locale's order makes a stored value distinguishable from one
        // that came from the locale.
        store(PrefKey(PimPref::BritishDates), !c.dayFirst);
        ResetPrefController();
        EXPECT_EQ(PimPrefController::sharedInstance().britishDates(), !c.dayFirst);
        // Removing the key lets the next locale start with the order unset again.
        Defaults::standard().removeObject(PrefKey(PimPref::BritishDates));
    }
    // Puts the process locale back and rebuilds the day-index state from it, so later tests see
    // the original date order.
    QLocale::setDefault(before);
    ResetDayIndexState();
}

// Only what the person chose is written: the defaults, some of them the
// locale's or the desktop's (the date order, the paper, the fonts), are
// left to follow them. Colours put back to their defaults are chosen no more.
TEST_F(PrefStore, TerminationWritesExactlyTheChosenSettings) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // The find text and find field are search state, not stored settings, so saving with only them
    // set leaves the file empty.
    prefs.setFindString(QStringLiteral("lunch"));
    prefs.setFindField(3);
    ASSERT_TRUE(prefs.savePreferences());
    EXPECT_EQ(keysInFile(), QStringList());

    // The acronym colour and month width given here equal their first-run values; setting them
    // still marks them chosen, so all three keys are written.
    prefs.setSubstituteDashes(true);
    prefs.setAcronymColor(QColor(68, 56, 210));
    prefs.setMonthWidth(320);
    ASSERT_TRUE(prefs.savePreferences());
    QStringList expected{prefixed("journal.substituteDashes"), prefixed("journal.acronymColor"),
                         prefixed("journal.monthWidth")};
    expected.sort();
    EXPECT_EQ(keysInFile(), expected);
    for (const PimPref pref :
         {PimPref::SubstituteDashes, PimPref::AcronymColor, PimPref::MonthWidth})
        EXPECT_TRUE(prefs.isChosen(pref)) << PrefKey(pref).toStdString();
    for (const PimDirectPref direct :
         {PimDirectPref::FirstRunDone, PimDirectPref::SuppressDeleteQuery,
          PimDirectPref::RecentSearches})
        EXPECT_FALSE(expected.contains(DirectPrefKey(direct)));

    const Defaults& defaults = Defaults::standard();
    // Colours are stored as the text of their components. An opaque colour has three numbers,
    // while a partly transparent one gets a fourth, as in {1, 2, 3, 50} in the restart test.
    EXPECT_EQ(defaults.stringForKey(prefixed("journal.acronymColor")), "{68, 56, 210}");
    EXPECT_EQ(defaults.integerForKey(prefixed("journal.monthWidth")), 320);
    EXPECT_TRUE(defaults.boolForKey(prefixed("journal.substituteDashes")));

    // resetColors un-chooses the acronym colour, so the next save drops the key the previous save
    // wrote.
    prefs.resetColors();
    EXPECT_FALSE(prefs.isChosen(PimPref::AcronymColor));
    ASSERT_TRUE(prefs.savePreferences());
    EXPECT_FALSE(keysInFile().contains(prefixed("journal.acronymColor")));
}

// A setting changed, saved and read again under another locale: the
// settings whose defaults come from the locale or the desktop follow the new
// one; what the person chose stays, the date order too, even one that was
// the locale's own.
TEST_F(PrefStore, DefaultsFollowTheLocaleAfterAChangeAndChoicesStay) {
    const QLocale before;
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Each case runs first under a day-first locale, may choose day-first explicitly, and is then
    // read back under en_US; dayFirstAfter is what that second run must show.
    const struct {
        QLocale first;
        bool choosesDayFirst; // else only Smart dashes changes
        bool dayFirstAfter;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), false, false},
        {QLocale(QLocale::French, QLocale::France), false, false},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), false, false},
        {QLocale(QLocale::German, QLocale::Germany), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.name().toStdString());
        // A fresh folder for each case keeps the keys written by the previous case out of this
        // one.
        m_settings.reset();
        m_settings = std::make_unique<ScopedSettingsFolder>();
        QLocale::setDefault(c.first);
        ResetDayIndexState();
        ResetPrefController();
        PimPrefController& prefs = PimPrefController::sharedInstance();
        // Every first locale here orders the day first, so the unset order starts true.
        ASSERT_TRUE(prefs.britishDates());
        prefs.setSubstituteDashes(true);
        // Choosing day-first while the locale already gives it still records a choice, which the
        // last case relies on.
        if (c.choosesDayFirst)
            prefs.setBritishDates(true);
        ASSERT_TRUE(prefs.savePreferences());
        // Settings left at their defaults are not written, including the font, paper and print
        // font that come from the locale or the desktop.
        for (const PimPref pref :
             {PimPref::Font, PimPref::PrintInfo, PimPref::PrintFont, PimPref::ShowAcronyms})
            EXPECT_FALSE(keysInFile().contains(PrefKey(pref))) << PrefKey(pref).toStdString();
        EXPECT_EQ(keysInFile().contains(PrefKey(PimPref::BritishDates)), c.choosesDayFirst);

        // The controller and domains are dropped before the locale switch, so the next instance
        // reads the file only under en_US.
        ResetPrefController();
        Defaults::resetDomains();
        QLocale::setDefault(american);
        ResetDayIndexState();
        const PimPrefController& again = PimPrefController::sharedInstance();
        // Left unchosen, the order now follows en_US and becomes false; once chosen, it stays
        // true.
        EXPECT_EQ(again.britishDates(), c.dayFirstAfter);
        EXPECT_EQ(again.isChosen(PimPref::BritishDates), c.choosesDayFirst);
        EXPECT_TRUE(again.substituteDashes());
        // The paper was never written, so the layout read back is the new run's shared one.
        EXPECT_EQ(again.printInfo(), SharedPageLayout());
    }
    QLocale::setDefault(before);
    ResetDayIndexState();
}

TEST_F(PrefStore, DirectSettingsKeepTheirOwnValuesThroughTermination) {
    // Stored before the controller is first created, as an earlier run would have left it.
    store(DirectPrefKey(PimDirectPref::FirstRunDone), true);
    EXPECT_EQ(DirectPrefKey(PimDirectPref::FirstRunDone), prefixed("journal.run"));
    EXPECT_EQ(DirectPrefKey(PimDirectPref::SuppressDeleteQuery),
              prefixed("journal.suppressDeleteQuery"));
    EXPECT_EQ(DirectPrefKey(PimDirectPref::RecentSearches), "revudorer.search");
    ASSERT_TRUE(PimPrefController::sharedInstance().savePreferences());
    // No setting was chosen: the direct one is all the file holds.
    EXPECT_EQ(keysInFile(), QStringList{DirectPrefKey(PimDirectPref::FirstRunDone)});
    EXPECT_TRUE(Defaults::standard().boolForKey(DirectPrefKey(PimDirectPref::FirstRunDone)));
    // SuppressDeleteQuery was never stored, and saving does not create it with a default value.
    EXPECT_FALSE(
        Defaults::standard().hasStoredValue(DirectPrefKey(PimDirectPref::SuppressDeleteQuery)));
}

TEST_F(PrefStore, EncipheredJournalValuesHaveDefaultsAndCanBeSet) {
    EXPECT_EQ(DirectPrefKey(PimDirectPref::ProgramKey), prefixed("journal.programKey"));
    EXPECT_EQ(DirectPrefKey(PimDirectPref::CryptSetting), prefixed("journal.cryptSetting"));
    EXPECT_EQ(JournalProgramKey(), QStringLiteral("Q7#Km4x"));
    EXPECT_EQ(JournalCryptSetting(), QByteArrayLiteral("_3p/.MVQD"));
    // No reset follows these stores: JournalProgramKey and JournalCryptSetting return the newly
    // stored values at once.
    store(DirectPrefKey(PimDirectPref::ProgramKey), QStringLiteral("Other1!"));
    store(DirectPrefKey(PimDirectPref::CryptSetting), QStringLiteral("_J9..rasm"));
    EXPECT_EQ(JournalProgramKey(), QStringLiteral("Other1!"));
    EXPECT_EQ(JournalCryptSetting(), QByteArrayLiteral("_J9..rasm"));
}

TEST_F(PrefStore, WrittenValuesReadBackAfterARestart) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // Every setting away from its first-run value.
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        // Each bool is set to the opposite of its fallback: a fallback of 0 sets true, any other
        // fallback sets false.
        if (declaration.kind == PimPrefKind::Bool)
            prefs.setBoolValue(declaration.pref, declaration.fallback == 0);
    }
    prefs.setAcronymColor(QColor(10, 20, 30));
    // Alpha 50 checks that transparency survives the round trip; it is written as a fourth
    // component, which is checked below.
    prefs.setDateBackColor(ColorFromKolor(MakeKolor(1, 2, 3, 50))); // half transparent
    prefs.setEntryBackColor(QColor(200, 0, 0));
    prefs.setFocusColor(QColor(0, 200, 0));
    prefs.setSelectionColor(QColor(0, 0, 200));
    prefs.setTextBackColor(QColor(250, 250, 240));
    prefs.setFindColor(QColor(99, 88, 77));
    prefs.setMultiDayColor(QColor(5, 5, 5));
    QFont journalFont = FontWithPointSize(QStringLiteral("DejaVu Serif"), 17);
    // Bold checks that font attributes other than family and size survive storage.
    journalFont.setBold(true);
    prefs.setFont(journalFont);
    prefs.setPrintFont(FontWithPointSize(QStringLiteral("DejaVu Sans Mono"), 9));
    prefs.setPrintInfo(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                   QMarginsF(54, 54, 54, 54), QPageLayout::Point));
    // A scale of 0.75 is stored on the layout's text as a seventh field, 75, which the final check
    // shows.
    prefs.setPrintScale(0.75);
    prefs.setMonthWidth(250.7);
    // With the top bit set, the mask must survive storage as an unsigned value.
    prefs.setFieldMask(0x80000101u);
    // 0 differs from the first-run value of 1.
    prefs.setAutoCompleteStyle(0);

    // Snapshot taken through the named getters, in the order of g_prefDeclarations.
    std::vector<QVariant> before;
    for (const PimPrefDeclaration& declaration : g_prefDeclarations)
        before.push_back(namedValue(prefs, declaration.pref));

    const PimPrefController& again = restart();
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        SCOPED_TRACE(PrefKey(declaration.pref).toStdString());
        // The month width is written as a whole number, so 250.7 comes back as 250.0; every other
        // value must match exactly. Indexing before by the pref's value matches only if
        // g_prefDeclarations lists the prefs in PimPref order from zero, because before was filled
        // in declaration order.
        const QVariant expected = declaration.pref == PimPref::MonthWidth
                                      ? QVariant(250.0)
                                      : before[std::size_t(declaration.pref)];
        EXPECT_EQ(namedValue(again, declaration.pref), expected);
    }
    EXPECT_EQ(Defaults::standard().stringForKey(prefixed("journal.dateBackColor")),
              "{1, 2, 3, 50}");
    // Loading the stored layout also makes it the shared one.
    EXPECT_EQ(SharedPageLayout(), again.printInfo());
    EXPECT_EQ(again.printScale(), 0.75);
    EXPECT_EQ(Defaults::standard().stringForKey(prefixed("journal.printInfo")),
              "Letter;landscape;54;54;54;54;75");
}

TEST_F(PrefStore, UnusableStoredValuesFallBack) {
    const QFont userFont = DefaultUserFontOfSize(12);
    const QFont storedFont = FontWithPointSize(QStringLiteral("DejaVu Serif"), 15);
    // Each case stores one raw value under one key and gives what the getter must return: the
    // fallback when the value can't be used, or the value itself when it can, even if it is out of
    // range.
    const struct {
        const char* what;
        QString key;
        QVariant stored;
        PimPref pref;
        QVariant expected;
    } cases[] = {
        {"month width 0", prefixed("journal.monthWidth"), 0, PimPref::MonthWidth, 320.0},
        {"month width not a number", prefixed("journal.monthWidth"), "wide", PimPref::MonthWidth,
         320.0},
        {"month width out of range kept", prefixed("journal.monthWidth"), 900, PimPref::MonthWidth,
         900.0},
        {"completion style 0 is kept", prefixed("journal.autoCompleteStyle"), 0,
         PimPref::AutoCompleteStyle, 0},
        {"negative font size", prefixed("journal.font"),
         "DejaVu Serif,-5,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", PimPref::Font, userFont},
        {"damaged font", prefixed("journal.font"), "DejaVu Serif,x", PimPref::Font, userFont},
        {"damaged print font takes the journal font", QStringLiteral("revudorer.printFont"), "##",
         PimPref::PrintFont, userFont},
        {"stored font", prefixed("journal.font"), storedFont.toString(), PimPref::Font, storedFont},
        {"colour that is no colour is clear", prefixed("journal.focusColor"), "blue",
         PimPref::FocusColor, QColor(Qt::transparent)},
        {"colour with opacity", prefixed("journal.focusColor"), "{10, 20, 30, 50}",
         PimPref::FocusColor, ColorFromKolor(MakeKolor(10, 20, 30, 50))},
        {"bad orientation", prefixed("journal.printInfo"), "A4;sideways;72;72;72;72",
         PimPref::PrintInfo, PageLayoutToString(SharedPageLayout())},
        {"margins wider than the paper", prefixed("journal.printInfo"), "A4;portrait;300;72;300;72",
         PimPref::PrintInfo, PageLayoutToString(SharedPageLayout())},
    };
    // A month width of 0 or "wide" falls back to 320, while 900 is kept. An autocomplete style of
    // 0 is kept rather than treated as unset. A damaged print font takes the journal font, here
    // the 12-point user font because no journal font is stored. A colour that can't be read
    // becomes transparent rather than its default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The controller is reset and then every pref key is removed, so each case starts from a
        // store holding only its own key.
        ResetPrefController();
        for (const PimPrefDeclaration& declaration : g_prefDeclarations)
            Defaults::standard().removeObject(PrefKey(declaration.pref));
        store(c.key, c.stored);
        EXPECT_EQ(namedValue(PimPrefController::sharedInstance(), c.pref), c.expected);
    }
}

// Reading a stored layout also replaces the shared page layout, which the last check shows.
TEST_F(PrefStore, StoredPageLayoutBecomesTheSharedOne) {
    store(prefixed("journal.printInfo"), "Letter;landscape;54;54;54;54");
    const QPageLayout& layout = PimPrefController::sharedInstance().printInfo();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.margins(QPageLayout::Point), QMarginsF(54, 54, 54, 54));
    EXPECT_EQ(SharedPageLayout(), layout);
}

TEST_F(PrefStore, MetricsFollowTheFonts) {
    // A 30-point journal font and a 6-point print font make the two line heights clearly
    // different.
    store(prefixed("journal.font"),
          FontWithPointSize(QStringLiteral("DejaVu Sans"), 30).toString());
    store(QStringLiteral("revudorer.printFont"),
          FontWithPointSize(QStringLiteral("DejaVu Sans"), 6).toString());
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // Every derived line height is the height of a single space in its font, measured this same
    // way.
    const auto blank = [](const QFont& font) {
        return QFontMetricsF(font).size(Qt::TextExpandTabs, QStringLiteral(" ")).height();
    };
    EXPECT_DOUBLE_EQ(g_lineHeight, blank(prefs.font()));
    EXPECT_DOUBLE_EQ(g_printLineHeight, blank(prefs.printFont()));
    EXPECT_DOUBLE_EQ(g_smallLineHeight, blank(g_smallSystemFont));
    EXPECT_DOUBLE_EQ(g_systemLineHeight, blank(g_systemFont));
    EXPECT_GT(g_lineHeight, g_printLineHeight);
    // With a 6-point print font, the print labels take its size.
    EXPECT_DOUBLE_EQ(g_printLabelFontSize, 6.0);
    QFont label = g_systemFont;
    // The label height is measured in the system font at the label size, not in the print font.
    SetFontPointSize(label, 6.0);
    EXPECT_DOUBLE_EQ(g_printLabelHeight, blank(label));

    // A print font larger than the small system font leaves the labels at that size.
    prefs.setPrintFont(FontWithPointSize(QStringLiteral("DejaVu Sans"), 40));
    // The globals are checked only after recomputePrintMetrics. With a 40-point print font the
    // labels stay at the small system font's size, so the label size follows the print font only
    // up to that limit.
    prefs.recomputePrintMetrics();
    EXPECT_DOUBLE_EQ(g_printLabelFontSize, FontPointSize(g_smallSystemFont));
    EXPECT_DOUBLE_EQ(g_printLineHeight, blank(prefs.printFont()));

    prefs.setFont(FontWithPointSize(QStringLiteral("DejaVu Sans"), 10));
    // The journal line height likewise is checked after an explicit recomputeLineHeight following
    // the setter.
    prefs.recomputeLineHeight();
    EXPECT_DOUBLE_EQ(g_lineHeight, blank(prefs.font()));
}

TEST_F(PrefStore, ResetColorsRestoresTheDefaultsAndAsksForARedraw) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.setFindColor(Qt::black);
    prefs.setTextBackColor(Qt::red);
    // A bare QObject serves as the observer token; the handler counts redraw notifications, each
    // of which must carry no object.
    QObject observer;
    int redraws = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, kRedrawNotification,
                                                    [&redraws](const Notification& n) {
                                                        EXPECT_EQ(n.object, nullptr);
                                                        ++redraws;
                                                    });
    prefs.resetColors();
    // One redraw for the whole reset, although two colours changed.
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(prefs.findColor(), QColor(145, 145, 255));
    EXPECT_EQ(prefs.textBackColor(), QColor(255, 255, 255));
}

TEST_F(PrefStore, MonthWidthIsWrittenAsAWholeNumber) {
    const struct {
        double width;
        qint64 written;
    } cases[] = {{250.7, 250}, {499.99, 499}, {-3.7, -3}, {std::nan(""), 320}};
    PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        prefs.setMonthWidth(c.width);
        ASSERT_TRUE(prefs.savePreferences());
        EXPECT_EQ(Defaults::standard().integerForKey(prefixed("journal.monthWidth")), c.written);
    }
}

TEST_F(PrefStore, ClearColourIsWrittenAsNoColour) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // An alpha of 0 counts as clear: the components 10, 20 and 30 are dropped and the no-colour
    // text is written.
    prefs.setFocusColor(QColor(10, 20, 30, 0));
    ASSERT_TRUE(prefs.savePreferences());
    EXPECT_EQ(Defaults::standard().stringForKey(prefixed("journal.focusColor")),
              NewKolorString(kNoKolor));
}

TEST_F(PrefStore, FieldNamesPreferTheUsersName) {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    EXPECT_EQ(prefs.fieldName(kFieldPlays), "Plays");
    EXPECT_EQ(prefs.fieldName(kFieldProject1), "Project 1");
    // In the compact layout the Plays field is labelled for both plays and concerts, while
    // Concerts keeps its own name.
    g_compactLayout = true;
    EXPECT_EQ(prefs.fieldName(kFieldPlays), "Plays & concerts");
    EXPECT_EQ(prefs.fieldName(kFieldConcerts), "Concerts");
    // A name the person gave wins over both the normal and the compact default.
    g_fieldNames[kFieldPlays] = QStringLiteral("Theatre");
    EXPECT_EQ(prefs.fieldName(kFieldPlays), "Theatre");
    g_fieldNames.clear(); // no names yet
    EXPECT_EQ(prefs.fieldName(kFieldPlays), "Plays & concerts");
    // The numbers just outside the fields at both ends, -1 and kJournalFieldCount, give an empty
    // name.
    EXPECT_EQ(prefs.fieldName(-1), QString());
    EXPECT_EQ(prefs.fieldName(kJournalFieldCount), QString());
}

TEST_F(PrefStore, GridFollowsTheLayout) {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "normal");
        g_compactLayout = compact;
        const std::span<const PimGridCell> grid = prefs.gridArray();
        // The normal layout has 24 cells and the compact one has 21.
        EXPECT_EQ(grid.size(), compact ? 21u : 24u);
        // Rows ascend, and every row's widths make up the whole row.
        int row = 0;
        int width = 0;
        for (const PimGridCell& cell : grid) {
            ASSERT_GE(cell.row, row);
            if (cell.row != row) {
                EXPECT_EQ(width, 100) << "row " << row;
                row = cell.row;
                width = 0;
            }
            width += cell.width;
        }
        EXPECT_EQ(width, 100);
        const auto shows = [&grid](int field) {
            return std::any_of(grid.begin(), grid.end(),
                               [field](const PimGridCell& c) { return c.field == field; });
        };
        // Concerts has no cell in the compact grid, matching its name being folded into Plays.
        EXPECT_EQ(shows(kFieldConcerts), !compact);
        EXPECT_TRUE(shows(kFieldBooks));
    }
}

TEST(PageLayoutText, LayoutsSurviveTheTextForm) {
    // Three layouts: a named A4 page, a landscape Letter page with unequal margins, and a custom
    // size with fractional values and zero margins.
    const QPageLayout layouts[] = {
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                    QPageLayout::Point),
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(54, 36, 54, 36),
                    QPageLayout::Point),
        QPageLayout(QPageSize(QSizeF(400.5, 600), QPageSize::Point), QPageLayout::Portrait,
                    QMarginsF(12.25, 0, 0, 18), QPageLayout::Point),
    };
    for (const QPageLayout& layout : layouts) {
        const QString text = PageLayoutToString(layout);
        SCOPED_TRACE(text.toStdString());
        const std::optional<QPageLayout> back = PageLayoutFromString(text);
        ASSERT_TRUE(back.has_value());
        // Sizes are compared in points, so the custom size is checked by its dimensions rather
        // than by an id.
        EXPECT_EQ(back->pageSize().size(QPageSize::Point),
                  layout.pageSize().size(QPageSize::Point));
        EXPECT_EQ(back->orientation(), layout.orientation());
        EXPECT_EQ(back->margins(QPageLayout::Point), layout.margins(QPageLayout::Point));
    }
    // The text holds the page size, the orientation and then the four margins in points, separated
    // by semicolons.
    EXPECT_EQ(PageLayoutToString(layouts[0]), "A4;portrait;72;72;72;72");
}

// The print scale rides on the layout's text as a seventh field in percent,
// kept within 50 to 200 percent; full size writes the six fields as before.
TEST(PageLayoutText, TheScaleFollowsTheLayout) {
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                         QMarginsF(54, 54, 54, 54), QPageLayout::Point);
    struct Case {
        double scale;
        const char* text;
        double back;
    };
    // Out-of-range scales are clamped before writing: 0.1 writes 50 and reads back 0.5, and 9.0
    // writes 200 and reads back 2.0. Both 1.0 and NaN write no seventh field and read back 1.0.
    const Case cases[] = {
        {1.0, "A4;landscape;54;54;54;54", 1.0},          {1.5, "A4;landscape;54;54;54;54;150", 1.5},
        {0.5, "A4;landscape;54;54;54;54;50", 0.5},       {2.0, "A4;landscape;54;54;54;54;200", 2.0},
        {0.1, "A4;landscape;54;54;54;54;50", 0.5},       {9.0, "A4;landscape;54;54;54;54;200", 2.0},
        {std::nan(""), "A4;landscape;54;54;54;54", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const QString text = PageLayoutToString(a4, c.scale);
        EXPECT_EQ(text, c.text);
        const std::optional<QPageLayout> layout = PageLayoutFromString(text);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->orientation(), QPageLayout::Landscape);
        EXPECT_EQ(PrintScaleFromString(text), c.back);
    }
    // A stored scale out of range or no number at all.
    EXPECT_EQ(PrintScaleFromString(QStringLiteral("A4;portrait;54;54;54;54;500")), 2.0);
    EXPECT_EQ(PrintScaleFromString(QStringLiteral("A4;portrait;54;54;54;54;big")), 1.0);
}

TEST(PageLayoutText, RejectsTextThatIsNoLayout) {
    // Each text fails in one way: empty, only five numbers, an unknown size name, a zero-width
    // custom size, a negative margin, a NaN margin, margins that don't fit the page, the bare
    // Custom name, a scale that is no number, or an eighth field.
    const char* texts[] = {
        "",
        "A4;portrait;72;72;72",
        "Folio9;portrait;72;72;72;72",
        "0x600;portrait;0;0;0;0",
        "400x600;portrait;-1;0;0;0",
        "A4;portrait;72;72;72;nan",
        "A4;portrait;0;500;0;400",
        "Custom;portrait;0;0;0;0",
        "A4;portrait;72;72;72;72;big",
        "A4;portrait;72;72;72;72;100;1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PageLayoutFromString(QString::fromLatin1(text)).has_value());
    }
}

} // namespace

namespace {

// Preferences that cannot be written (a folder stands where their file
// goes) are told to the person the first time, not at every later write.
TEST_F(PrefStore, PreferencesThatCannotBeWrittenAreToldOnce) {
    // The alert hook joins the message and its extra information with a newline, so the checks
    // below can look for both.
    QStringList alerts;
    JournalHooks hooks;
    hooks.alert = [&](const QString& message, const QString& moreInfo) {
        alerts << message + u'\n' + moreInfo;
    };
    SetJournalHooks(hooks);
    const QString file = Defaults::standard().filePath();
    // A folder standing at the file's path makes every write fail.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/in the way")));
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // Two saves with different find fields: both fail, but only the first tells the person.
    for (const int32_t field : {3, 4}) {
        prefs.setFindField(field);
        EXPECT_FALSE(prefs.savePreferences()) << field;
    }
    SetJournalHooks({});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front().startsWith(QStringLiteral("Could not write the preferences.\n")))
        << alerts.front().toStdString();
    EXPECT_TRUE(alerts.front().contains(file)) << alerts.front().toStdString();
    ASSERT_TRUE(QDir(file).removeRecursively());
}

} // namespace
