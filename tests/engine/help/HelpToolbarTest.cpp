/*
 * Drives the help window's toolbar through its own controls (the search field, the find, navigate
 * and topic segments, the zoom pop-up, the fonts panel and the export tool) and checks the topic,
 * selection, stored settings and beeps that follow. Each test opens the built-in help window on a
 * topic through open() and works it by clicks and keys wherever it can. The suite's guide is the
 * standard chapters with a link put on chapter kLinkTopic. The find state is cleared before each
 * test so that no search carries over. Helpers at file scope find the font panel's lists and read
 * the size of every character record.
 */
#include "HelpToolbar.h"

#include "ActionRouter.h"
#include "Defaults.h"
#include "DesktopStandIns.h"
#include "document/DocumentVocabulary.h"
#include "document/FindState.h"
#include "document/KorvelDoc.h"
#include "properties/FontNames.h"
#include "Fonts.h"
#include "HelpCommands.h"
#include "HelpGuides.h"
#include "HelpSettings.h"
#include "HelpState.h"
#include "HelpWindowFixture.h"
#include "KVDocument.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/LineSegments.h"
#include "fields/MKFontPanel.h"
#include "MKKorvelHelpView.h"
#include "MKKorvelHelpWC.h"
#include "toolbar/MKToolbarSearchField.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "SystemBeep.h"
#include "TestSupport.h"
#include "text/TextStore.h"
#include "find/FoundSelection.h"
#include "select/Selection.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The topic that ends with a link.
constexpr int kLinkTopic = 2;

class HelpToolbarTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() {
        // chapters is a local copy, so the link goes only into this suite's guide, before
        // WriteTestGuide writes it.
        writeSuiteGuide([](const QString& folder) {
            std::vector<GuideChapter> chapters = StandardChapters();
            chapters[kLinkTopic].link = QStringLiteral("https://example.org/help");
            return WriteTestGuide(folder, chapters);
        });
    }

    void SetUp() override {
        HelpWindowFixture::SetUp();
        // The find state is read through CurrentFindState() and is not the window's own, so
        // without this reset a search from an earlier test could set the type, string and options
        // the next one starts with.
        ResetFindState();
    }

    // Unlike showTopic, this neither activates the window nor waits for it to be active; it waits
    // only for exposure. It uses EXPECT so the helper can still return, and each caller checks the
    // pointer.
    static MKKorvelHelpWC* open(int topic) {
        EXPECT_TRUE(MKKorvelHelpWC::displayHelp(topic));
        MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
        if (help) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        }
        return help;
    }
    // The text from the current pane's selection start up to its limit, or an empty string when
    // RawTextString answers nothing.
    static QString selectedText(MKKorvelHelpWC* help) {
        const Pane& pane = *CurrentPane(help->doc());
        return RawTextString(help->doc(), uint32_t(pane.selStart), uint32_t(pane.selLimit))
            .value_or(QString());
    }
    // The view the toolbar holds for the quick-search action; null if that view is not a search
    // field.
    static MKToolbarSearchField* searchField(MKKorvelHelpWC* help) {
        return qobject_cast<MKToolbarSearchField*>(
            help->toolbar()->viewForAction(QLatin1String(kQuickSearchAction)));
    }
    // The view for the zoom action, whose items carry zoom percents as data; null if it is not a
    // combo box.
    static QComboBox* zoomPopup(MKKorvelHelpWC* help) {
        return qobject_cast<QComboBox*>(
            help->toolbar()->viewForAction(QLatin1String(kChangeZoomAction)));
    }
    // Goes through the tools in order and answers the first segmented control whose barTag equals
    // tag. Tools of another kind are passed over, and the answer is null when nothing matches.
    static MKToolbarSegments* segments(MKKorvelHelpWC* help, int64_t tag) {
        for (const ToolbarTool& tool : help->toolbar()->tools()) {
            auto* control = qobject_cast<MKToolbarSegments*>(tool.view.data());
            if (control && int64_t(control->barTag()) == tag)
                return control;
        }
        return nullptr;
    }
    // Clicks the first (0) or second (1) tab of a segmented control.
    static void clickTab(MKToolbarSegments* control, int tab) {
        ASSERT_NE(control, nullptr);
        // Clicks at a quarter or three quarters of the width, the middles of the two halves: on a
        // 200-pixel control, tab 0 is clicked at x 50 and tab 1 at x 150. Any tab other than 0
        // lands on the second half.
        const QPoint point(control->width() * (tab == 0 ? 1 : 3) / 4, control->height() / 2);
        QTest::mouseClick(control, Qt::LeftButton, {}, point);
    }
    static void search(MKKorvelHelpWC* help, const QString& text) {
        MKToolbarSearchField* field = searchField(help);
        ASSERT_NE(field, nullptr);
        // Focus and a full selection come first, so the typed text replaces what the field held
        // instead of adding to it. Return is what runs the search.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static QFont baseFont(MKKorvelHelpWC* help) {
        // The guide's base font is read from the character properties of style entry 0; a default
        // QFont when that record is missing.
        const PropertyRecord* chr =
            PropertiesAt(help->doc(), StyleEntryAt(help->doc(), 0).charProps);
        return chr ? FontForProperties(*chr) : QFont();
    }

    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpToolbarTest, TheToolbarShowsTheDefaultToolsAndCannotBeCustomised) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    MKToolbarView* toolbar = help->toolbar();
    EXPECT_FALSE(toolbar->canCustomizeToolbar());
    QStringList labels;
    for (const ToolbarTool& tool : toolbar->tools())
        labels << (tool.item->label.isEmpty() ? tool.item->paletteLabel : tool.item->label);
    EXPECT_EQ(labels, (QStringList{"Navigate", "Zoom", "Fonts", "Topic", "Export", "Flexible Space",
                                   "Find Next", "Search"}));
    EXPECT_EQ(searchField(help)->recentsAutosaveName(), "mk.help.search");

    QList<int> tags;
    // The pop-up's items in menu order, each read as its stored percent; 100 is the one chosen at
    // first.
    for (int i = 0; i < zoomPopup(help)->count(); ++i)
        tags << zoomPopup(help)->itemData(i).toInt();
    EXPECT_EQ(tags, (QList<int>{50, 75, 100, 125, 150, 175, 200, 250, 300, 400}));
    EXPECT_EQ(zoomPopup(help)->currentData().toInt(), 100);

    EXPECT_EQ(segments(help, kNavigateSegments)->tabs().size(), 2);
    // The topic segments show an up and a down arrow, each followed by U+FE0E, which asks for the
    // text form rather than the emoji form.
    EXPECT_EQ(segments(help, kTopicSegments)->tabs(),
              (QVariantList{QStringLiteral("\u2B06\uFE0E"), QStringLiteral("\u2B07\uFE0E")}));
}

TEST_F(HelpToolbarTest, AQuickSearchStartsAtTheGuidesStartIgnoringCaseAndFindNextGoesOn) {
    MKKorvelHelpWC* help = open(20);
    ASSERT_NE(help, nullptr);
    QTest::keyClicks(searchField(help), QStringLiteral("AFTER MARK 1"));
    EXPECT_EQ(help->currentTopic(), 20) << "typing alone does not search";

    // Run from topic 20, the search still lands on topic 6, the guide's first hit. The hit reads
    // in the guide's own lower case although the search was typed in upper case.
    search(help, QStringLiteral("AFTER MARK 1"));
    EXPECT_EQ(help->currentTopic(), 6);
    EXPECT_EQ(selectedText(help), "after mark 1");
    EXPECT_EQ(help->searchString(), "AFTER MARK 1");
    // The search is kept, as typed, at the head of the field's recent searches.
    EXPECT_EQ(searchField(help)->recentSearches().value(0), "AFTER MARK 1");

    // Tab 1 of the find segments goes on to the next hit, which is in topic 7.
    clickTab(segments(help, kFindSegments), 1);
    EXPECT_EQ(help->currentTopic(), 7);
    EXPECT_EQ(selectedText(help), "after mark 1");
    const int32_t seventh = CurrentPane(help->doc())->selStart;

    // Once no later hit is left, a further Find Next beeps exactly once and leaves the selection
    // where it was.
    const uint64_t beeps = SystemBeepCount();
    clickTab(segments(help, kFindSegments), 1);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(CurrentPane(help->doc())->selStart, seventh);

    // Tab 0 of the find segments goes back to the previous hit, in topic 6.
    clickTab(segments(help, kFindSegments), 0);
    EXPECT_EQ(help->currentTopic(), 6);

    // Tab 0 of the navigate segments goes back through the visited topics. The path was 20, 6, 7,
    // 6, so going back reaches 7, with its hit still selected.
    clickTab(segments(help, kNavigateSegments), 0);
    EXPECT_EQ(help->currentTopic(), 7);
    EXPECT_EQ(CurrentPane(help->doc())->selStart, seventh);
}

TEST_F(HelpToolbarTest, FindPreviousAfterAQuickSearchFindsThePreviousHit) {
    MKKorvelHelpWC* help = open(7);
    ASSERT_NE(help, nullptr);
    help->setSearchOption(3); // from the selection, not the guide's start
    // With option 3 set, the search starts at the selection, so from topic 7 the first hit is in
    // topic 7 itself.
    search(help, QStringLiteral("after mark"));
    EXPECT_EQ(help->currentTopic(), 7);
    EXPECT_EQ(selectedText(help), "after mark");
    const int32_t hit = CurrentPane(help->doc())->selStart;

    const uint64_t beeps = SystemBeepCount();
    // Find Previous from that hit reaches the earlier one in topic 6, without a beep.
    clickTab(segments(help, kFindSegments), 0);
    EXPECT_EQ(help->currentTopic(), 6);
    EXPECT_EQ(selectedText(help), "after mark");
    EXPECT_LT(CurrentPane(help->doc())->selStart, hit);
    EXPECT_EQ(SystemBeepCount(), beeps);

    // A link is found only backward, from the selection within the shown topic.
    help->jumpToTopic(kLinkTopic, kNoTopic, true);
    const int32_t end = int32_t(help->topicLimit(kLinkTopic)) - 1;
    // The caret goes on the last cp of the link topic. The search for this pattern leaves it
    // there, and tab 0 then selects the link before it.
    SelectCpsCore(help->doc(), end, end, false, false);
    search(help, QStringLiteral("^>"));
    EXPECT_EQ(CurrentPane(help->doc())->selStart, end);
    clickTab(segments(help, kFindSegments), 0);
    KnotRecord link;
    // A link knot must sit at the new selection start and begin exactly there.
    FetchKnot(help->doc(), uint32_t(CurrentPane(help->doc())->selStart), &link, kLinkKnot);
    ASSERT_TRUE(KnotFound(link));
    EXPECT_EQ(CurrentPane(help->doc())->selStart, int32_t(link.range.start));
    // The link is selected as the one unit it shows as.
    EXPECT_GT(CurrentPane(help->doc())->selLimit, int32_t(link.range.start));
    EXPECT_EQ(help->currentTopic(), kLinkTopic);
    EXPECT_EQ(SystemBeepCount(), beeps);

    // A failed find beeps once, the broken-reference find too.
    for (const uint32_t type : {kFindLink, kFindBrokenReference}) {
        // With the caret at the link topic's start, each of the two find types must fail, and beep
        // exactly once.
        SCOPED_TRACE(type);
        SelectCpsCore(help->doc(), int32_t(help->topicStart(kLinkTopic)),
                      int32_t(help->topicStart(kLinkTopic)), false, false);
        CurrentFindState().findType = type;
        const uint64_t before = SystemBeepCount();
        EXPECT_FALSE(help->findNext(false));
        EXPECT_EQ(SystemBeepCount(), before + 1);
    }

    // A hit is taken only from this window's guide, and only inside its text.
    const uint32_t inTopic7 = help->topicStart(7) + 2;
    // Each stray is a found notification that must be ignored. One is posted with the test object
    // as sender, so it comes from no help window. The other is posted by this window, but its
    // range starts at userLength, past the guide's text.
    const struct {
        const char* name;
        const void* object;
        QVariantMap userInfo;
    } strays[] = {
        {"another window", this, FoundRangeUserInfo(inTopic7, 2)},
        {"past the text", static_cast<const QObject*>(help),
         FoundRangeUserInfo(uint32_t(help->doc()->userLength), 2)},
    };
    for (const auto& stray : strays) {
        SCOPED_TRACE(stray.name);
        NotificationCenter::defaultCenter().post(QLatin1String(kHelpFoundNotification),
                                                 stray.object, stray.userInfo);
        // Neither notification moves the window off the link topic.
        EXPECT_EQ(help->currentTopic(), kLinkTopic);
    }
}

TEST_F(HelpToolbarTest, AQuickSearchLongerThanThePatternSearchesForItsFirst255Units) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    // A 300-unit search is cut to its first 255 units and set up as a plain text find that ignores
    // case; quickSearch answers false here.
    EXPECT_FALSE(help->quickSearch(QString(300, QLatin1Char('q'))));
    EXPECT_EQ(CurrentFindState().findType, kFindText);
    EXPECT_EQ(CurrentFindState().findString, QString(255, QLatin1Char('q')));
    EXPECT_EQ(CurrentFindState().findOptions, uint32_t(kFindIgnoreCase));

    // An action with data 0, the whole-word item, is sent through the window's controller as a
    // menu would send it. The option mask becomes 11, and whole word is added to ignore case in
    // the find state.
    QAction wholeWord;
    wholeWord.setData(0);
    ActionRouter::windowController(help)->performAction(QStringLiteral("setSearchOption:"),
                                                        &wholeWord);
    EXPECT_EQ(help->searchOptionMask(), 11u);
    EXPECT_EQ(CurrentFindState().findOptions, uint32_t(kFindIgnoreCase | kFindWholeWord));

    // A search that starts with a caret sets a find type other than plain text (8 here). An empty
    // search then clears the search string but keeps that find.
    help->quickSearch(QStringLiteral("^g"));
    EXPECT_EQ(CurrentFindState().findType, 8u);
    help->quickSearch(QString());
    EXPECT_EQ(help->searchString(), QString());
    EXPECT_EQ(CurrentFindState().findType, 8u) << "an empty search keeps the find";
}

TEST_F(HelpToolbarTest, ZoomStepsAndThePopupFollowTheStoredPercent) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    MKKorvelHelpView* view = help->helpView();
    const QString zoomKey = HelpSettings::keyName(HelpSettings::Key::Zoom);

    // From 1.1, which is not a listed percent, zoom in goes to the next listed value above, 1.25.
    // That percent is both chosen in the pop-up and stored under the zoom key.
    view->setZoomValue(1.1);
    help->zoomIn();
    EXPECT_EQ(view->zoomValue(), 1.25);
    EXPECT_EQ(zoomPopup(help)->currentData().toInt(), 125);
    EXPECT_EQ(Defaults::standard().integerForKey(zoomKey), 125);

    // At 4, the highest item, zoom in stays at 4; at 0.5, the lowest, zoom out stays at 0.5.
    help->performZoom(4);
    help->zoomIn();
    EXPECT_EQ(view->zoomValue(), 4);
    help->performZoom(0.5);
    help->zoomOut();
    EXPECT_EQ(view->zoomValue(), 0.5);

    // From 5, above every item, both zoom in and zoom out go to 1.
    view->setZoomValue(5);
    help->zoomIn();
    EXPECT_EQ(view->zoomValue(), 1);
    view->setZoomValue(5);
    help->zoomOut();
    EXPECT_EQ(view->zoomValue(), 1);

    // performZoom stores the percent and chooses it in the pop-up: 0.75 becomes 75 in both.
    help->performZoom(0.75);
    EXPECT_EQ(Defaults::standard().integerForKey(zoomKey), 75);
    EXPECT_EQ(zoomPopup(help)->currentData().toInt(), 75);
    // Given a zoom with no matching item, the pop-up is left with nothing chosen.
    help->updateZoomTool(1.1);
    EXPECT_EQ(zoomPopup(help)->currentIndex(), -1);

    // Choosing an item of the pop-up by keyboard zooms to it.
    QComboBox* popup = zoomPopup(help);
    popup->setFocus();
    // Down moves to another item, and the view's zoom follows that item's percent divided by 100.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(view->zoomValue(), popup->currentData().toInt() / 100.0);
    EXPECT_GT(view->zoomValue(), 0.0);
}

TEST_F(HelpToolbarTest, TheStoredHelpFontBecomesTheGuidesBaseFontUnlessUnusable) {
    QString family;
    // Takes the first family whose name has no bracket, since Qt adds the foundry to a family name
    // in brackets.
    for (const QString& candidate : QFontDatabase::families()) {
        if (!candidate.contains(QLatin1Char('[')) && family.isEmpty())
            family = candidate;
    }
    ASSERT_FALSE(family.isEmpty());
    // 9000 points are stored, but the guide's base font comes out at 2000, so the stored size is
    // held to that limit.
    StoreHelpFont(QFont(family, 9000));
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(baseFont(help).family(), family);
    EXPECT_EQ(HelpFontPoints(baseFont(help)), 2000);
    help->close();

    // A stored font naming no installed family is not used: neither its family nor its 30 points
    // reaches the base font.
    Defaults::shared().setString(HelpSettings::keyName(HelpSettings::Key::Font),
                                 QFont(QStringLiteral("No Such Family Anywhere"), 30).toString());
    help = open(0);
    ASSERT_NE(help, nullptr);
    EXPECT_NE(HelpFontPoints(baseFont(help)), 30);
    EXPECT_NE(baseFont(help).family(), "No Such Family Anywhere");
}

namespace {

// The font panel's list that offers `item` (the family, style or size list).
QListView* panelList(MKFontPanel* panel, const QString& item) {
    // Answers the first list whose model holds an item whose display text is exactly item. The
    // family, style and size lists offer different items, so the item decides the list.
    for (QListView* list : panel->findChildren<QListView*>()) {
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 0), Qt::DisplayRole, item, 1, Qt::MatchExactly);
        if (!found.isEmpty())
            return list;
    }
    return nullptr;
}

void clickItem(QListView* list, const QString& item) {
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0),
                                                       Qt::DisplayRole, item, 1, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << qPrintable(item);
    // Scrolled into view first, since the visual rect of a row out of sight would fall outside the
    // viewport.
    list->scrollTo(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(found.front()).center());
}

void clickOk(MKFontPanel* panel) {
    // Clicks the panel's OK button, which applies the choice as a user would.
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

// The size of every character record of the guide, by index.
std::vector<uint16_t> characterSizes(KorvelDoc* doc) {
    // A record that is not a character record gives 0, so the vector lines up with the record
    // indexes and two states can be compared index by index.
    std::vector<uint16_t> sizes;
    for (uint64_t i = 0; i < doc->properties->count(); ++i) {
        const auto* record = static_cast<const PropertyRecord*>(doc->properties->entryAtIndex(i));
        sizes.push_back(record->group == kCharGroup ? record->body.chr.size : 0);
    }
    return sizes;
}

} // namespace

TEST_F(HelpToolbarTest, TheFontsPanelSetsTheFaceAndSizeAndEveryStyleFollowsTheSize) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const QFont before = baseFont(help);
    // The test needs the guide's default font to be DejaVu Sans in its Book style; with another
    // font it stops here.
    ASSERT_EQ(before.family(), QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(QFontInfo(before).styleName(), QStringLiteral("Book"));
    const double points = HelpFontPoints(before);
    const std::vector<uint16_t> sizesBefore = characterSizes(help->doc());
    // Headings and body text differ in size.
    ASSERT_GT(std::set<uint16_t>(sizesBefore.begin(), sizesBefore.end()).size(), 2u);

    // A change of style alone: Oblique in the style list, then OK.
    help->showFonts();
    MKFontPanel* panel = MKFontPanel::existingPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The panel opens on the guide's font.
    EXPECT_EQ(panel->currentFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(panel->currentFont().pointSizeF(), points);
    QListView* styles = panelList(panel, QStringLiteral("Oblique"));
    ASSERT_NE(styles, nullptr);
    clickItem(styles, QStringLiteral("Oblique"));
    clickOk(panel);
    EXPECT_EQ(QFontInfo(baseFont(help)).styleName(), QStringLiteral("Oblique"));
    EXPECT_EQ(HelpFontPoints(baseFont(help)), points);
    const std::vector<uint16_t> sizesOblique = characterSizes(help->doc());
    // A change of style alone leaves every record's size as it was, and the stored help font names
    // the new face.
    for (size_t i = 0; i < sizesBefore.size(); ++i)
        EXPECT_EQ(sizesOblique[i], sizesBefore[i]) << "record " << i;
    ASSERT_TRUE(StoredHelpFont());
    EXPECT_EQ(FontNameOf(*StoredHelpFont()), QStringLiteral("DejaVu Sans Oblique"));

    // Twice the size: every style of the guide follows in proportion.
    help->showFonts();
    help->showFonts();
    QFont larger = baseFont(help);
    // The panel is given the base font at twice its size, and OK then doubles every sized record
    // in proportion: records of 12 and 24 become 24 and 48.
    SetFontPointSize(larger, points * 2);
    panel->setPanelFont(larger);
    clickOk(panel);
    EXPECT_EQ(HelpFontPoints(baseFont(help)), points * 2);
    EXPECT_EQ(QFontInfo(baseFont(help)).styleName(), QStringLiteral("Oblique"));
    const std::vector<uint16_t> sizesAfter = characterSizes(help->doc());
    for (size_t i = 0; i < sizesBefore.size(); ++i) {
        if (sizesBefore[i] != 0) {
            EXPECT_EQ(sizesAfter[i], sizesBefore[i] * 2) << "record " << i;
        }
    }

    // The face and size are kept for the next help window.
    panel->hide();
    // With the panel hidden and every help window closed, the next window must read the stored
    // face and size back.
    closeAll();
    help = open(0);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(QFontInfo(baseFont(help)).styleName(), QStringLiteral("Oblique"));
    EXPECT_EQ(FontNameOf(baseFont(help)), QStringLiteral("DejaVu Sans Oblique"));
    EXPECT_EQ(HelpFontPoints(baseFont(help)), points * 2);
    // The panel outlives the help windows, so it is deleted here.
    delete MKFontPanel::existingPanel();
}

TEST_F(HelpToolbarTest, SavingACopyTwiceGivesTheSecondANewNameAndRevealsBoth) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: run the tests through scripts/headless.sh";
    // The reveal goes over the session bus, where FakeFileManager serves and keeps each location
    // it is asked to show in shown.
    FakeFileManager manager;
    ASSERT_TRUE(manager.serve());

    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    uint64_t exportIndex = 0;
    ASSERT_NE(help->toolbar()->toolForAction(QStringLiteral("saveHelpFile:"), &exportIndex),
              nullptr);
    // Clicks the centre of the area of the tool found for saveHelpFile:.
    QTest::mouseClick(help->toolbar(), Qt::LeftButton, {},
                      help->toolbar()->toolArea(exportIndex).center().toPoint());
    auto* dialog = help->findChild<QFileDialog*>(QStringLiteral("saveHelpFileDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is window-modal and picks a folder; it is rejected so that nothing is saved
    // through it.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->windowTitle(), "Select a folder in which to save a copy of the help file");
    dialog->reject();

    QTemporaryDir target;
    // Two saves into the same folder. The first name ends in " Help.TWwrite" and the second gets
    // another name. The second is a folder holding document.txt, and both are shown in order as
    // file URLs.
    const QString first = help->saveHelpFileInto(target.path());
    const QString second = help->saveHelpFileInto(target.path());
    EXPECT_TRUE(first.endsWith(" Help.TWwrite")) << first.toStdString();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(QDir(second).filePath("document.txt")).isFile());
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.shown.size() == 2; }, 5000));
    EXPECT_EQ(manager.shown, (QStringList{QUrl::fromLocalFile(first).toString(),
                                          QUrl::fromLocalFile(second).toString()}));
}

TEST_F(HelpToolbarTest, KeysAndClicksAloneChooseATopicSearchGoBackAndZoom) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    QTreeView* outline = help->topicList();
    // The outline row for topic 2, clicked at its centre in the topic list.
    const QRect row = outline->visualRect(help->outline()->item(2)->index());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(help->currentTopic(), 2);

    search(help, QStringLiteral("after mark 2"));
    EXPECT_EQ(help->currentTopic(), 7);
    // After a search, focus is in the help view.
    EXPECT_TRUE(help->helpView()->hasFocus());

    // Back returns to topic 2, Forward goes to topic 7 again, and tab 1 of the topic segments
    // steps on to topic 8.
    clickTab(segments(help, kNavigateSegments), 0);
    EXPECT_EQ(help->currentTopic(), 2);
    clickTab(segments(help, kNavigateSegments), 1);
    EXPECT_EQ(help->currentTopic(), 7);
    clickTab(segments(help, kTopicSegments), 1);
    EXPECT_EQ(help->currentTopic(), 8);

    QComboBox* popup = zoomPopup(help);
    popup->setFocus();
    // Up from 100 chooses the item above it, 75.
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_EQ(help->helpView()->zoomValue(), 0.75);
}

TEST_F(HelpToolbarTest, FindAndJumpToSearchPutTheKeysInTheSearchField) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    // Both actions go through the window's controller with the help view focused first, and each
    // must move focus into the search field.
    Responder* controller = ActionRouter::windowController(help);
    ASSERT_NE(controller, nullptr);
    for (const char* action : {"find:", "jumpToSearch:"}) {
        SCOPED_TRACE(action);
        help->helpView()->setFocus();
        ASSERT_EQ(help->focusWidget(), help->helpView());
        controller->performAction(QString::fromLatin1(action), nullptr);
        EXPECT_EQ(help->focusWidget(), searchField(help));
    }
}

} // namespace
