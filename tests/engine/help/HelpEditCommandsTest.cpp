/*
 * Drives the help window's edit, find, speech and navigation commands through keys, menus and
 * direct calls, on a four-topic guide written once per suite: paragraphs, a link, a picture and a
 * table. Each test opens a topic, places a selection at document positions found with cpOf, runs a
 * command, and checks the clipboard, the find state, the selection, the beep count or which menu
 * items are enabled. SetUp puts a known text on the clipboard and clears the find state, so a
 * command that should leave the clipboard alone can be caught. TearDown resets the find state and
 * the engine config, which are shared globals, so one test's settings never reach the next.
 */
#include "HelpEditCommands.h"

#include "document/KorvelDoc.h"
#include "export/ClipboardDocument.h"
#include "DesktopStandIns.h"
#include "document/DocumentVocabulary.h"
#include "document/FindState.h"
#include "HelpGuides.h"
#include "HelpState.h"
#include "HelpToolbar.h"
#include "HelpWindowFixture.h"
#include "KVDocument.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "MKKorvelHelpWC.h"
#include "MKSpeechManager.h"
#include "toolbar/MKToolbarView.h"
#include "document/Pane.h"
#include "SystemBeep.h"
#include "TestSupport.h"
#include "text/TextStore.h"
#include "select/Selection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// `%1` takes the paragraph number. Each paragraph is long enough that three of them with their
// line feeds pass 300 units, which the 255-unit find test needs.
const QString kLongParagraph = QStringLiteral(
    "Paragraph %1 tells the reader something useful about the journal. It goes on for a while, "
    "so that three of them hold more than three hundred units.");

// Topic 0: four long paragraphs; topic 1: a link; topic 2: a picture;
// topic 3: a table of two rows of two cells.
QString WriteCommandGuide(const QString& folder) {
    guide::Guide book;
    guide::Chapter text;
    text.title = QStringLiteral("Words");
    text.file = QStringLiteral("c0.md");
    for (int p = 0; p < 4; ++p)
        text.blocks.push_back(GuideParagraph({GuideSpan(kLongParagraph.arg(p))}));
    guide::Chapter link;
    link.number = 1;
    link.title = QStringLiteral("Link");
    link.file = QStringLiteral("c1.md");
    link.blocks.push_back(
        GuideParagraph({GuideSpan(QStringLiteral("See ")),
                        GuideSpan(QStringLiteral("the maker's site"), guide::Span::Link,
                                  QStringLiteral("https://example.org/help?topic=1")),
                        GuideSpan(QStringLiteral(" for more."))}));
    guide::Chapter picture;
    picture.number = 2;
    picture.title = QStringLiteral("Picture");
    picture.file = QStringLiteral("c2.md");
    const std::optional<guide::Block> square =
        GuidePicture(folder, QStringLiteral("square.png"), QSize(40, 30));
    // If the picture file cannot be written, an empty path comes back instead of a guide.
    if (!square)
        return {};
    picture.blocks.push_back(*square);
    picture.blocks.push_back(GuideParagraph({GuideSpan(QStringLiteral("After the picture."))}));
    guide::Chapter table;
    table.number = 3;
    table.title = QStringLiteral("Table");
    table.file = QStringLiteral("c3.md");
    guide::Block tableBlock;
    tableBlock.kind = guide::Block::Table;
    // Two rows of two cells, each cell a list of spans. The speech test selects the second column:
    // "east sea" and "west lake".
    tableBlock.rows = {
        {{GuideSpan(QStringLiteral("north wind"))}, {GuideSpan(QStringLiteral("east sea"))}},
        {{GuideSpan(QStringLiteral("south hill"))}, {GuideSpan(QStringLiteral("west lake"))}}};
    table.blocks.push_back(tableBlock);
    book.chapters = {text, link, picture, table};
    return WriteGuideBook(book, folder);
}

class HelpEditCommandsTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() { writeSuiteGuide(WriteCommandGuide); }

    // Every test starts from an empty find state and the kUntouched clipboard text, so "the
    // clipboard is unchanged" means equal to kUntouched.
    void SetUp() override {
        HelpWindowFixture::SetUp();
        ResetFindState();
        QGuiApplication::clipboard()->setText(kUntouched);
    }
    // Speech is stopped before the base teardown, so speaking started by a test does not run on
    // into the next one.
    void TearDown() override {
        MKSpeechManager::sharedInstance().stopSpeaking();
        HelpWindowFixture::TearDown();
        ResetFindState();
        ResetKorvelConfig();
    }

    MKKorvelHelpWC* open(int topic) { return showTopic(topic, true); }
    // Selects from start up to but not including limit; equal values leave a caret.
    static void select(MKKorvelHelpWC* help, int32_t start, int32_t limit) {
        SelectCpsCore(help->doc(), start, limit, false, false);
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    const ScopedSettingsFolder m_settings;
    const QString kUntouched = QStringLiteral("what the reader had copied before");
};

} // namespace

TEST_F(HelpEditCommandsTest, CopyShortcutPutsTheSelectionsPlainTextOnTheClipboard) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    // 34 units from here cover "something useful about the journal" exactly: 9+1+6+1+5+1+3+1+7.
    const int32_t start = cpOf(help, QStringLiteral("something useful about the journal. It goes"));
    select(help, start, start + 34);
    QTest::keyClick(help->helpView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("something useful about the journal"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // A plain selection, with the engine switches as the fixture leaves them, gives plain text
    // only and no rich flavours.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});

    // Two whole paragraphs: each ends in a line feed.
    const int32_t first = cpOf(help, QStringLiteral("Paragraph 1 "));
    const int32_t third = cpOf(help, QStringLiteral("Paragraph 3 "));
    // From the start of paragraph 1 to the start of paragraph 3 covers paragraphs 1 and 2 whole,
    // so the copied text has both of them, each followed by a line feed.
    select(help, first, third);
    help->copy();
    EXPECT_EQ(clipboardText(), kLongParagraph.arg(1) + u'\n' + kLongParagraph.arg(2) + u'\n');
}

TEST_F(HelpEditCommandsTest, TheViewsContextMenuOffersTheCommandsAsTheSelectionAllows) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("something useful about the journal. It goes"));
    // Lists a freshly filled menu's items: each title without its `&`, then `+` when enabled or
    // `-` when disabled.
    const auto items = [&] {
        QMenu menu;
        help->fillEditMenu(&menu);
        QStringList shown;
        for (const QAction* item : menu.actions())
            shown << QString(item->text()).remove(u'&') + (item->isEnabled() ? u'+' : u'-');
        return shown;
    };
    select(help, start, start);
    // With a caret, Copy and Start Speaking are off, but Use Selection for Find stays on; a later
    // test shows it clears the find for a caret.
    EXPECT_EQ(items(), (QStringList{"Copy-", "Start Speaking-", "Use Selection for Find+"}));
    select(help, start, start + 34);
    EXPECT_EQ(items(), (QStringList{"Copy+", "Start Speaking+", "Use Selection for Find+"}));
    // An item does what the window's command does.
    QMenu menu;
    help->fillEditMenu(&menu);
    // The first item is Copy. Triggering it puts the same text on the clipboard that Ctrl+C does.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("something useful about the journal"));
}

TEST_F(HelpEditCommandsTest, CopyAndSpeakAreOfferedAsTheSelectionAllows) {
    const struct {
        int topic;
        // A negative length marks a picture case, worked out in the loop from the position of the
        // phrase.
        const char* phrase; // the selection starts there
        int32_t length;
        bool copy;
        bool speak;
    } cases[] = {
        {0, "useful", 0, false, false}, // a caret
        {0, "useful", 6, true, true},
        {2, "After", -1, true, false}, // the lone picture before "After"
        {2, "After", -2, true, true},  // the picture and its paragraph end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phrase) + " " + std::to_string(c.length));
        MKKorvelHelpWC* help = open(c.topic);
        ASSERT_NE(help, nullptr);
        int32_t start = cpOf(help, QString::fromLatin1(c.phrase));
        int32_t limit = start + c.length;
        if (c.length < 0) {
            // The picture sits on its own line before the paragraph.
            limit = c.length == -1 ? start - 1 : start;
            // The picture knot sits two units before the phrase, with the end of its own line
            // between them. If "After" is at 50, length -1 selects 48 to 49, the picture alone,
            // and length -2 selects 48 to 50, the picture and its line end.
            start -= 2;
            KnotRecord knot;
            FetchKnot(help->doc(), uint32_t(start), &knot, 0);
            // These checks confirm the layout the offsets rely on: a picture knot has to be at the
            // computed start.
            ASSERT_TRUE(KnotFound(knot));
            ASSERT_EQ(knot.entry.type, uint32_t(kPictureKnot));
        }
        select(help, start, limit);
        // A lone picture can be copied but not spoken. Once its line end is included, speech is
        // offered too.
        EXPECT_EQ(help->validateMenuItem(QStringLiteral("copy:"), nullptr), c.copy);
        EXPECT_EQ(help->validateMenuItem(QStringLiteral("startSpeaking:"), nullptr), c.speak);
        EXPECT_TRUE(help->validateMenuItem(QStringLiteral("useSelectionForFind:"), nullptr));
    }
}

TEST_F(HelpEditCommandsTest, NothingIsOfferedInTheMiddleOfAMouseSelection) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start + 6);
    // Selection type 1 stands for a mouse selection still being made. Every command is refused
    // while it lasts, and Ctrl+C only beeps.
    help->helpView()->setSelectionType(1);
    for (const char* action : {"copy:", "startSpeaking:", "useSelectionForFind:"})
        EXPECT_FALSE(help->validateMenuItem(QString::fromLatin1(action), nullptr)) << action;
    const uint64_t beeps = SystemBeepCount();
    QTest::keyClick(help->helpView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(clipboardText(), kUntouched);
    // Back at type 0 with the selection untouched, Copy is offered again.
    help->helpView()->setSelectionType(0);
    EXPECT_TRUE(help->validateMenuItem(QStringLiteral("copy:"), nullptr));
}

TEST_F(HelpEditCommandsTest, CopyOfACaretBeepsAndLeavesTheClipboard) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t caret = cpOf(help, QStringLiteral("useful"));
    select(help, caret, caret);
    const uint64_t beeps = SystemBeepCount();
    QTest::keyClick(help->helpView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(clipboardText(), kUntouched);
}

TEST_F(HelpEditCommandsTest, CopyOfTheLonePictureGivesItsImageAndGuid) {
    MKKorvelHelpWC* help = open(2);
    ASSERT_NE(help, nullptr);
    // The picture's knot is two units before "After", and the selection covers that one unit only.
    const int32_t picture = cpOf(help, QStringLiteral("After")) - 2;
    select(help, picture, picture + 1);
    help->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // A lone picture gives only the two picture flavours, with no plain text. The image decodes as
    // TIFF at the 40 by 30 size it was written with.
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/tiff"),
                                            QStringLiteral("application/x-krv-picture-guid")}));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(data->data(QStringLiteral("image/tiff")), "TIFF"));
    EXPECT_EQ(copied.size(), QSize(40, 30));
}

TEST_F(HelpEditCommandsTest, TheRichFlavoursFollowTheEngineSwitches) {
    // HTML is offered only when RTF is on too: with only the HTML switch set, the clipboard gets
    // plain text alone.
    const struct {
        uint8_t offerRtf;
        uint8_t offerHtml;
        QStringList formats;
    } cases[] = {
        {0, 0, {"text/plain"}},
        {0, 1, {"text/plain"}},
        {1, 0, {"text/rtf", "text/plain"}},
        {1, 1, {"text/rtf", "text/html", "text/plain"}},
    };
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start + 6);
    for (const auto& c : cases) {
        // The trace shows the two switches as one number: 11 means both on and 10 means RTF only.
        SCOPED_TRACE(int(c.offerRtf) * 10 + c.offerHtml);
        g_korvelConfig.offerRtf = c.offerRtf;
        g_korvelConfig.offerHtml = c.offerHtml;
        ASSERT_TRUE(help->document()->copySelection());
        QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
        for (const QString& wanted : c.formats)
            EXPECT_TRUE(formats.contains(wanted)) << wanted.toStdString();
        EXPECT_EQ(formats.contains(QStringLiteral("text/rtf")), c.offerRtf != 0);
        EXPECT_EQ(formats.contains(QStringLiteral("text/html")), c.formats.size() == 3);
    }
}

TEST_F(HelpEditCommandsTest, CopyToPasteboardKeepsTheClipboardDocumentAndHandsOverItsOwn) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start + 6);
    ASSERT_TRUE(help->document()->copySelection());
    // copySelection left its document in g_clipboardDoc. copyToPasteboard for the selection
    // clipboard has to leave that document in place and return a different one of its own.
    KorvelDoc* before = g_clipboardDoc.get();
    ASSERT_NE(before, nullptr);
    KorvelDocPtr made = help->document()->copyToPasteboard(QClipboard::Selection);
    EXPECT_EQ(g_clipboardDoc.get(), before);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), before);
    EXPECT_EQ(made->clipContent, 3);
}

TEST_F(HelpEditCommandsTest, CopyLinkGivesTheAddressAsUrlAndTextWithItsName) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    KVDocument* document = help->document();
    // The link's target text follows its first marker.
    const uint32_t linkCp = uint32_t(cpOf(help, QStringLiteral("https://example.org")) - 1);
    KnotRecord knot;
    FetchKnot(help->doc(), linkCp, &knot, kLinkKnot);
    ASSERT_TRUE(KnotFound(knot));
    // Entry 0 sits on plain text at "See" and entry 1 on the link's marker. copyLink and
    // openLinkFile take an index into these saved entries.
    const KinkInfo infos[] = {{cpOf(help, QStringLiteral("See")), 0, 0}, {int32_t(linkCp), 4, 1}};
    document->saveKinkInfo(infos);

    // The entry at tag 0 is no link: nothing changes.
    EXPECT_FALSE(document->copyLink(0));
    // kMaxKinkInfos is past the last allowed index and is refused, and neither refusal touches the
    // clipboard.
    EXPECT_FALSE(document->copyLink(kMaxKinkInfos));
    EXPECT_EQ(clipboardText(), kUntouched);

    ASSERT_TRUE(document->copyLink(1));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QString address = QStringLiteral("https://example.org/help?topic=1");
    EXPECT_EQ(data->text(), address);
    // The URI list ends its line with CR LF. The Mozilla flavour holds UTF-16 text: the address, a
    // line feed, then the link's visible text.
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              (address + QStringLiteral("\r\n")).toUtf8());
    const QByteArray moz = data->data(QStringLiteral("text/x-moz-url"));
    // The bytes are read as UTF-16, so size/2 code units.
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
        address + QStringLiteral("\nthe maker's site"));
}

TEST_F(HelpEditCommandsTest, OpenLinkFileFollowsTheLinkAtTheEntryAsAClickDoes) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    KVDocument* document = help->document();
    const uint32_t linkCp = uint32_t(cpOf(help, QStringLiteral("https://example.org")) - 1);
    const KinkInfo infos[] = {{cpOf(help, QStringLiteral("See")), 0, 0}, {int32_t(linkCp), 4, 1}};
    // A click that opened the line's menu left a mouse selection begun:
    // taking the line's knots ends it.
    help->helpView()->setSelectionType(1);
    // Saving the line's entries ends the mouse selection that was begun, setting the selection
    // type back to 0.
    document->saveKinkInfo(infos);
    EXPECT_EQ(help->helpView()->selectionType(), 0);
    UrlCatcher opened;
    // https requests are caught into opened.urls instead of opening a browser, until the scheme is
    // released below.
    opened.catchScheme(QStringLiteral("https"));
    const QUrl address(QStringLiteral("https://example.org/help?topic=1"));
    EXPECT_FALSE(document->openLinkFile(0));
    // Index 0 (no link), -1 and kMaxKinkInfos are all refused, and none of them opens anything.
    EXPECT_FALSE(document->openLinkFile(-1));
    EXPECT_FALSE(document->openLinkFile(kMaxKinkInfos));
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(document->openLinkFile(1));
    EXPECT_EQ(opened.urls, QList<QUrl>{address});
    opened.releaseScheme(QStringLiteral("https"));
    // Following a link leaves the clipboard as it was.
    EXPECT_EQ(clipboardText(), kUntouched);
}

// The help window's text is read-only: the keys that would type, delete,
// cut or paste in a writable text leave the topic, its selection and the
// clipboard as they were.
TEST_F(HelpEditCommandsTest, TheEditingKeysChangeNothing) {
    // Each key stands for an edit in a writable text: plain and shifted Return, keypad Enter, a
    // letter, cut, paste, and a function key.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"delete", Qt::Key_Delete, Qt::NoModifier},
        {"return", Qt::Key_Return, Qt::NoModifier},
        {"line break", Qt::Key_Return, Qt::ShiftModifier},
        {"enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"a letter", Qt::Key_X, Qt::NoModifier},
        {"cut", Qt::Key_X, Qt::ControlModifier},
        {"paste", Qt::Key_V, Qt::ControlModifier},
        {"a function key", Qt::Key_F5, Qt::NoModifier},
    };
    MKKorvelHelpWC* help = open(3);
    ASSERT_NE(help, nullptr);
    KVDocument* document = help->document();
    KorvelDoc* doc = help->doc();
    // The selection sits on "east" inside the table, so a key that typed, deleted or cut would
    // change the text or move the selection.
    const int32_t start = cpOf(help, QStringLiteral("east"));
    select(help, start, start + 4);
    // The whole document's text and length are taken once, before any key, and every key is
    // compared against them.
    const QString text = RawTextString(doc, 0, uint32_t(doc->totalLength)).value_or(QString());
    const int32_t length = doc->totalLength;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(help->helpView(), c.key, c.modifiers);
        EXPECT_EQ(doc->totalLength, length);
        EXPECT_EQ(RawTextString(doc, 0, uint32_t(doc->totalLength)).value_or(QString()), text);
        EXPECT_EQ(CurrentPane(doc)->selStart, start);
        EXPECT_EQ(CurrentPane(doc)->selLimit, start + 4);
        EXPECT_FALSE(document->isDirty());
        EXPECT_FALSE(document->everEdited());
        EXPECT_EQ(clipboardText(), kUntouched);
        // No key moves the focus out of the document view.
        EXPECT_TRUE(help->helpView()->hasFocus());
    }
}

TEST_F(HelpEditCommandsTest, AfterAwakeTheApplicationsActivationRedrawsTheSelection) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    KVDocument* document = help->document();
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start);
    document->setActive(true);
    Pane* pane = CurrentPane(help->doc());
    // A shown caret is taken away when the application goes back, which the
    // document hears of only once it is awake.
    const auto caretAfterGoingBack = [&] {
        // The caret is forced on before the application is told it went to the background; the
        // returned value shows whether the document reacted.
        pane->caretShown = 1;
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        return pane->caretShown;
    };
    // Before awake the document does not react: the caret stays shown and no link check has been
    // recorded. After awake the caret is hidden and the link state reads kLinksChecked.
    EXPECT_EQ(caretAfterGoingBack(), 1);
    EXPECT_EQ(document->linkInvalidation(), 0);
    document->awake();
    EXPECT_EQ(document->linkInvalidation(), KVDocument::kLinksChecked);
    EXPECT_EQ(caretAfterGoingBack(), 0);
    // The caret flag is left at 0 for the teardown.
    pane->caretShown = 0;
}

TEST_F(HelpEditCommandsTest, StartSpeakingHandsTheSelectionWidenedToWholeWords) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    // From inside "something" to inside "journal".
    const int32_t start = cpOf(help, QStringLiteral("something useful")) + 4;
    const int32_t limit = cpOf(help, QStringLiteral("journal. It")) + 3;
    select(help, start, limit);
    EXPECT_EQ(SelectionSpeechText(*help->document()),
              QStringLiteral("something useful about the journal "));

    // Speaking takes a copy of the text. Neither the selection nor the clipboard changes.
    help->editAction(QStringLiteral("startSpeaking:"))->trigger();
    EXPECT_TRUE(MKSpeechManager::sharedInstance().isSpeaking());
    // Selection and clipboard stay as they were.
    EXPECT_EQ(CurrentPane(help->doc())->selStart, start);
    EXPECT_EQ(CurrentPane(help->doc())->selLimit, limit);
    EXPECT_EQ(clipboardText(), kUntouched);
}

TEST_F(HelpEditCommandsTest, StartSpeakingOfTableCellsReadsEachSelectedCellRowByRow) {
    MKKorvelHelpWC* help = open(3);
    ASSERT_NE(help, nullptr);
    // The second column of both rows, as a block of cells.
    const int32_t start = cpOf(help, QStringLiteral("east"));
    const int32_t limit = cpOf(help, QStringLiteral("lake")) + 4;
    select(help, start, limit);
    Pane* pane = CurrentPane(help->doc());
    // Granularity 1 turns the selection into a block of cells. Column indices 1 to 2 take only the
    // second column; 0 to 2 take both. Cells are read row by row, each followed by a space.
    pane->granularity = 1;
    pane->cellSelStart = 1;
    pane->cellSelLimit = 2;
    EXPECT_EQ(SelectionSpeechText(*help->document()), QStringLiteral("east sea west lake "));
    pane->cellSelStart = 0;
    EXPECT_EQ(SelectionSpeechText(*help->document()),
              QStringLiteral("north wind east sea south hill west lake "));
}

TEST_F(HelpEditCommandsTest, UseSelectionForFindTakesTheFirst255UnitsOfALongSelection) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    QSignalSpy shown(help, &MKKorvelHelpWC::searchStringChanged);
    // Starting at paragraph 0, 300 units run across two line feeds into paragraph 2.
    const int32_t start = cpOf(help, QStringLiteral("Paragraph 0 "));
    select(help, start, start + 300);
    const QString selected =
        (kLongParagraph.arg(0) + u'\n' + kLongParagraph.arg(1) + u'\n' + kLongParagraph.arg(2))
            .left(300);
    // This guards against paragraphs too short to push the selection past 255 units.
    ASSERT_EQ(selected.size(), 300);

    // Ctrl+E is Use Selection for Find. It keeps the first 255 units, with their line feeds, as
    // the find string.
    QTest::keyClick(help->helpView(), Qt::Key_E, Qt::ControlModifier);
    const FindState& find = CurrentFindState();
    EXPECT_EQ(find.findType, kFindText);
    EXPECT_EQ(find.findString, selected.left(255));
    EXPECT_TRUE(find.knotIndex);
    // Only the shown search string writes a line feed as `^p`, the way CaretCodedText does; the
    // find state keeps the raw line feed.
    QString coded = selected.left(255);
    coded.replace(u'\n', QStringLiteral("^p"));
    EXPECT_EQ(help->searchString(), coded);
    // The change is announced exactly once, carrying the coded text.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), coded);
    // The toolbar's search field shows it.
    const auto* field =
        qobject_cast<QLineEdit*>(help->toolbar()->viewForAction(QLatin1String(kQuickSearchAction)));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), coded);
    // No search ran: the selection is where it was.
    EXPECT_EQ(CurrentPane(help->doc())->selStart, start);
    EXPECT_EQ(CurrentPane(help->doc())->selLimit, start + 300);
}

TEST_F(HelpEditCommandsTest, UseSelectionForFindTrimsForWholeWordsAndFindsNothingForACaret) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    // " useful " with its spaces is 8 units. Without the whole-word option it is kept as it is;
    // with it, it is trimmed to "useful".
    const int32_t start = cpOf(help, QStringLiteral(" useful "));
    select(help, start, start + 8);
    help->useSelectionForFind();
    EXPECT_EQ(CurrentFindState().findString, QStringLiteral(" useful "));

    help->setSearchOptionMask(help->searchOptionMask() | kFindWholeWord);
    help->useSelectionForFind();
    EXPECT_EQ(CurrentFindState().findString, QStringLiteral("useful"));
    EXPECT_EQ(help->searchString(), QStringLiteral("useful"));

    select(help, start, start);
    help->useSelectionForFind();
    // A caret clears the find, setting the find type to 0 and the shown search string to empty.
    EXPECT_EQ(CurrentFindState().findType, 0u);
    EXPECT_TRUE(help->searchString().isEmpty());
}

TEST_F(HelpEditCommandsTest, TheWindowsCommandsAreEnabledAsTheirStateAllows) {
    // Worked cases: Find Previous is on for a search with `^l`, `^g` or `^>`, and off for one with
    // `^p` or `^m`. With the find type set straight to 7, Find Next is on but Find Previous is
    // off.
    const struct {
        const char* name;
        int topic;
        const char* search; // a quick search run first, or none
        uint32_t findType;  // set directly when not 0
        const char* action;
        bool enabled;
    } cases[] = {
        {"first topic", 0, nullptr, 0, "jumpPreviousChapter:", false},
        {"first topic", 0, nullptr, 0, "jumpNextChapter:", true},
        {"second topic", 1, nullptr, 0, "jumpPreviousChapter:", true},
        {"last topic", 3, nullptr, 0, "jumpNextChapter:", false},
        {"last topic", 3, nullptr, 0, "jumpPreviousChapter:", true},
        {"no search", 0, nullptr, 0, "findNext:", false},
        {"no search", 0, nullptr, 0, "findFromStart:", false},
        {"no search", 0, nullptr, 0, "findPrevious:", false},
        {"text", 0, "useful", 0, "findNext:", true},
        {"text", 0, "useful", 0, "findFromStart:", true},
        {"text", 0, "useful", 0, "findPrevious:", true},
        {"paragraph code", 0, "journal.^pParagraph", 0, "findNext:", true},
        {"paragraph code", 0, "journal.^pParagraph", 0, "findPrevious:", false},
        {"line code", 0, "a^lb", 0, "findPrevious:", true},
        {"page code", 0, "a^mb", 0, "findPrevious:", false},
        {"picture", 0, "^g", 0, "findPrevious:", true},
        {"link", 0, "^>", 0, "findPrevious:", true},
        {"find type 2", 0, nullptr, 2, "findPrevious:", true},
        {"find type 7", 0, nullptr, 7, "findPrevious:", false},
        {"find type 7", 0, nullptr, 7, "findNext:", true},
        {"plain", 0, nullptr, 0, "plain:", false},
        {"select all", 0, nullptr, 0, "selectAll:", true},
        {"close", 0, nullptr, 0, "closeWindow:", true},
        {"zoom", 0, nullptr, 0, "zoomIn:", true},
        {"find field", 0, nullptr, 0, "find:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.action);
        // Every case starts from a fresh find state, so a search from one case cannot turn on the
        // find commands of the next.
        ResetFindState();
        MKKorvelHelpWC* help = open(c.topic);
        ASSERT_NE(help, nullptr);
        if (c.search)
            help->quickSearch(QString::fromUtf8(c.search));
        if (c.findType)
            CurrentFindState().findType = c.findType;
        EXPECT_EQ(help->validateMenuItem(QString::fromLatin1(c.action), nullptr), c.enabled);
        // Nothing is, while the mouse makes a selection.
        help->helpView()->setSelectionType(1);
        // While the mouse is making a selection, every command, even Close, is off.
        EXPECT_FALSE(help->validateMenuItem(QString::fromLatin1(c.action), nullptr));
        help->helpView()->setSelectionType(0);
    }
}

TEST_F(HelpEditCommandsTest, TheMenusShowTheirItemsEnabledAndTheSearchOptionsChecked) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    QMenuBar* bar = help->commandMenuBar();
    ASSERT_NE(bar, nullptr);
    // Each matching menu is popped up before its items are read and hidden after, because
    // enablement and check marks reflect the window's state only while a menu is open. A checked
    // item gets a trailing check mark.
    const auto shown = [&](const QString& title) {
        QStringList items;
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            if (menu->objectName() != title)
                continue;
            menu->popup(help->mapToGlobal(QPoint(10, 10)));
            for (const QAction* item : menu->actions()) {
                if (!item->isSeparator())
                    items << QString(item->text()).remove(u'&') +
                                 (item->isEnabled() ? u'+' : u'-') +
                                 (item->isChecked() ? QStringLiteral("✓") : QString());
            }
            menu->hide();
        }
        return items;
    };
    // Nothing is selected and no search has run, so Copy, Speech, the find steps and Back/Forward
    // are off; on the first topic Previous Topic is off as well.
    EXPECT_EQ(shown(QStringLiteral("Edit")), (QStringList{"Copy-", "Select All+", "Speech+"}));
    EXPECT_EQ(shown(QStringLiteral("Speech")), (QStringList{"Start Speaking-", "Stop Speaking-"}));
    // Ignore case and from the start are on at first.
    EXPECT_EQ(shown(QStringLiteral("Find")),
              (QStringList{"Find…+", "Find Next-", "Find Previous-", "Find from Start-",
                           "Use Selection for Find+", "Whole Word+", "Ignore Case+✓",
                           "Wrap Around+", "From the Start+✓"}));
    EXPECT_EQ(shown(QStringLiteral("View")),
              (QStringList{"Zoom In+", "Zoom Out+", "Back-", "Forward-", "Previous Topic-",
                           "Next Topic+"}));
    EXPECT_EQ(shown(QStringLiteral("Window")),
              (QStringList{"Close+", "Cycle Through Windows+", "Cycle Back Through Windows+"}));

    help->editAction(QStringLiteral("setSearchOption:"))->trigger(); // the first: whole word
    EXPECT_EQ(help->searchOptionMask(), 11u);
    // After a search, Find Next, Find Previous and Find from Start come on.
    help->quickSearch(QStringLiteral("useful"));
    EXPECT_EQ(shown(QStringLiteral("Find")),
              (QStringList{"Find…+", "Find Next+", "Find Previous+", "Find from Start+",
                           "Use Selection for Find+", "Whole Word+✓", "Ignore Case+✓",
                           "Wrap Around+", "From the Start+✓"}));
    // Once a menu has closed its keys work again, each press asking afresh.
    for (QAction* entry : bar->actions())
        for (const QAction* item : entry->menu()->actions())
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
}

TEST_F(HelpEditCommandsTest, SelectAllThenCopyTakesTheWholeTopic) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start);
    // From the outline too: the keyboard goes to the document view.
    help->topicList()->setFocus();
    // Ctrl+A pressed in the outline moves the focus to the document view and selects the whole
    // topic there.
    QTest::keyClick(help->topicList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(help->helpView()->hasFocus());
    QTest::keyClick(help->helpView(), Qt::Key_C, Qt::ControlModifier);
    // The whole of topic 0 is its four paragraphs, each followed by a line feed, and the shown
    // topic does not change.
    const QString topic = kLongParagraph.arg(0) + u'\n' + kLongParagraph.arg(1) + u'\n' +
                          kLongParagraph.arg(2) + u'\n' + kLongParagraph.arg(3) + u'\n';
    EXPECT_EQ(clipboardText().toStdString(), topic.toStdString());
    EXPECT_EQ(help->currentTopic(), 0);
}

TEST_F(HelpEditCommandsTest, CtrlWClosesTheHelpWindow) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    const QPointer<MKKorvelHelpWC> window(help);
    // Ctrl+W hides the window, and builtInHelpWindow reads null while it is hidden. Deferred
    // deletes are then run, so a pending deleteLater would have cleared the guarded pointer.
    QTest::keyClick(help->helpView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window is only hidden, kept for the next request.
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    // It remembers where the reader was, as closing by the title bar does.
    EXPECT_TRUE(MKKorvelHelpWC::displayHelp(kNoTopic));
    ASSERT_NE(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow()->currentTopic(), 1);
}

TEST_F(HelpEditCommandsTest, EscapeLeavesTheWindowAndTheSelectionAsTheyAre) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("useful"));
    select(help, start, start + 6);
    const uint64_t beeps = SystemBeepCount();
    QTest::keyClick(help->helpView(), Qt::Key_Escape);
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->helpView()->hasFocus());
    EXPECT_EQ(CurrentPane(help->doc())->selStart, start);
    EXPECT_EQ(CurrentPane(help->doc())->selLimit, start + 6);
    // Escape neither closes the window, moves the focus, changes the selection nor beeps. The
    // Ctrl+C after it still copies "useful".
    EXPECT_EQ(SystemBeepCount(), beeps);
    QTest::keyClick(help->helpView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("useful"));
}

TEST_F(HelpEditCommandsTest, HomeInTheGuideFollowsTheAdvancedUserFlag) {
    // Advanced users get the desktop's keys: Home goes to the line's start.
    // Others get the engine's: Home goes to the topic's start.
    const struct {
        bool advanced;
        bool toLineStart;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advanced);
        g_advancedUser = c.advanced;
        MKKorvelHelpWC* help = open(0);
        ASSERT_NE(help, nullptr);
        const int32_t line = cpOf(help, QStringLiteral("Paragraph 1 "));
        // The caret is 4 units into paragraph 1. Home goes to paragraph 1's start for advanced
        // users and to paragraph 0's start, the topic's start, for others.
        select(help, line + 4, line + 4);
        QTest::keyClick(help->helpView(), Qt::Key_Home);
        const int32_t expected = c.toLineStart ? line : cpOf(help, QStringLiteral("Paragraph 0 "));
        EXPECT_EQ(CurrentPane(help->doc())->selStart, expected);
        EXPECT_EQ(CurrentPane(help->doc())->selLimit, expected);
        help->close();
    }
    // The kernel is reset, so the flag set here does not reach other tests.
    ResetKernel();
}

TEST(CaretCodedText, EveryCodedCharacterIsWrittenAsItsCode) {
    // Worked cases: `^` itself is doubled, tab becomes `^t`, line feed `^p`, U+000B `^m`, U+000C
    // `^n`, soft hyphen `^-` and U+2028 `^l`. The four low control codes become `^g`, `^c`, `^d`
    // and `^>`.
    const struct {
        QString text;
        QString coded;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString::fromUtf16(u"\u0001\u0002\u0003\u0004"), QStringLiteral("^g^c^d^>")},
        {QString::fromUtf16(u"a\tb\nc\u000Bd\u000Ce"), QStringLiteral("a^tb^pc^md^ne")},
        {QString::fromUtf16(u"x^y\u00ADz\u2028"), QStringLiteral("x^^y^-z^l")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaretCodedText(c.text), c.coded) << c.text.toStdString();
}
