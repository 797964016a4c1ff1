/*
 * Tests text search over a document built by MakeDocument. The fixture opens the text in a main
 * pane, fills the find state with pattern and options, and places the caret. FindText then gives
 * the hit as a document range, which is turned back into a main-text offset. The cases cover the
 * 255-unit cut of the pattern, whole words, case folding under English and Turkish locales,
 * variables and links searched in the text they show, wrap-around, empty patterns, help documents
 * and clearing find marks. TearDown resets the find state, so one test's pattern and options do
 * not carry into the next.
 */
#include "find/TextFind.h"

#include "text/Bookmarks.h"
#include "EngineDocs.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Offsets in the cases are relative to this cp; search adds it and find subtracts it.
constexpr int32_t kTextFindStart = int32_t(kMainStart);

class TextFindTest : public ::testing::Test {
protected:
    void TearDown() override { ResetFindState(); }
    // Opening again replaces m_doc and m_pane, as the locale and case tests do. kind is kPrefDoc
    // unless a test passes kHelpDoc.
    void open(const QString& text, const std::vector<TestMarker>& markers = {},
              int32_t kind = kPrefDoc) {
        m_doc = MakeDocument(text, markers, kind);
        // An ASSERT here returns from open only, not from the calling test.
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        m_pane->selectedObject = kNone;
    }
    // The current search looks for `text`; the selection is the caret at
    // `caret` (main-text offset).
    void search(const QString& text, uint32_t options, int32_t caret = 0) {
        // CurrentFindState hands back the state that FindText reads; the reset in TearDown clears
        // what is set here.
        FindState& state = CurrentFindState();
        state.findType = kFindText;
        state.findString = text;
        state.findOptions = options;
        // selStart equal to selLimit makes an empty selection. Forward hits start at or after it,
        // and backward hits end at or before it: in "one two one", caret 3 finds 0 backward, and
        // caret 1 skips the hit at 0 going forward.
        m_pane->selStart = m_pane->selLimit = kTextFindStart + caret;
    }
    // The main-text offset of the hit, or -1.
    int32_t find(bool forward, bool fromStart = false) {
        // With fromStart true the search begins at the text's start whatever the caret, as the
        // wrap-around cases show.
        const std::optional<DocRange> hit = FindText(m_doc.get(), fromStart, forward);
        return hit ? int32_t(hit->start) - kTextFindStart : -1;
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST(TextScanSetUp, AFindTextIsCutTo255UnitsAndNeverInsideAPair) {
    QString text;
    // Letters a to z repeated give 300 units, so the full-length rows exceed the 255 kept.
    for (int i = 0; i < 300; ++i) {
        text += QChar(u'a' + i % 26);
    }
    // The emoji is a surrogate pair at units 254 and 255. A cut at 255 would keep only its high
    // half, so this row expects 254.
    QString paired = text.left(254) + QString::fromUtf16(u"\U0001F600") + QStringLiteral("tail");
    // The upper-case row expects the stored pattern in lower case, because every row is compared
    // with the lower-case text below.
    const struct {
        QString text;
        uint32_t options;
        uint32_t length;
    } cases[] = {{text, 0, 255},
                 {text.toUpper(), kFindIgnoreCase, 255},
                 {text.left(255), 0, 255},
                 {text.left(12), 0, 12},
                 {paired, 0, 254}};
    for (const auto& c : cases) {
        TextScan scan;
        // A stale found range, so the checks show that set-up empties it.
        scan.foundStart = 3;
        // SetupTextScan is given no document here; only the pattern and options are checked.
        SetupTextScan(nullptr, c.text, c.options, &scan);
        ASSERT_EQ(scan.patternLength, c.length) << c.text.size();
        EXPECT_EQ(QString::fromUtf16(scan.pattern.data(), c.length), text.left(c.length));
        EXPECT_EQ(scan.foundStart, scan.foundLimit);
        EXPECT_EQ(scan.options, c.options);
    }
}

TEST_F(TextFindTest, ALongFindTextSearchesForItsFirst255Units) {
    QString wanted;
    for (int i = 0; i < 300; ++i) {
        // Only the first 255 units of these 300 go into the text, so a hit shows the rest of the
        // pattern is dropped.
        wanted += QChar(u'a' + i % 23);
    }
    open(QStringLiteral("x ") + wanted.left(255) + QStringLiteral("!\n"));
    for (const bool forward : {true, false}) {
        // Backward from 259 passes the '!' at 257 and the paragraph mark at 258 before reaching
        // the 255 units at 2 to 256.
        search(wanted, 0, forward ? 0 : 259);
        EXPECT_EQ(find(forward), 2) << forward;
    }
    // This search runs from the start and forward, ignoring the caret left by the loop; its range
    // spans exactly the 255 units searched.
    const std::optional<DocRange> hit = FindText(m_doc.get(), true, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->limit - hit->start, 255u);
}

TEST_F(TextFindTest, WholeWordsAreNotFoundInsideLongerWordsNorBeforeAnApostrophe) {
    //                     0         1         2
    //                     0123456789012345678901234
    open(QStringLiteral("concat cat's cats cat end\n"));
    // "cat" lies at 3 (inside concat), 7 (before an apostrophe), 13 (inside cats) and 18.
    // Whole-word search takes only 18, so backward from 18 it finds nothing unless it wraps round
    // from the end back to 18. A plain backward search from 18 takes the "cat" of cats at 13.
    const struct {
        uint32_t options;
        bool forward;
        int32_t caret;
        int32_t hit;
    } cases[] = {{0, true, 0, 3},
                 {kFindWholeWord, true, 0, 18},
                 {kFindWholeWord, false, 25, 18},
                 {kFindWholeWord, false, 18, -1},
                 {0, false, 18, 13},
                 {kFindWholeWord | kFindWrapAround, false, 18, 18},
                 {kFindWholeWord | kFindIgnoreCase, true, 0, 18}};
    for (const auto& c : cases) {
        search(QStringLiteral("cat"), c.options, c.caret);
        EXPECT_EQ(find(c.forward), c.hit) << c.options << " " << c.forward << " " << c.caret;
    }
}

TEST_F(TextFindTest, IgnoringCaseAMixedCasePatternMatchesCapitalsAndLowerCase) {
    open(QStringLiteral("Mixed MIXED mixed\n"));
    // Hits are at 0, 6 and 12. Ignoring case, a hit starts at or after the caret, so caret 1
    // passes over 0 and finds 6. Without the option only the exact spelling matches.
    const struct {
        QString pattern;
        uint32_t options;
        int32_t caret;
        int32_t hit;
    } cases[] = {{QStringLiteral("mIxEd"), kFindIgnoreCase, 0, 0},
                 {QStringLiteral("mIxEd"), kFindIgnoreCase, 1, 6},
                 {QStringLiteral("mIxEd"), kFindIgnoreCase, 7, 12},
                 {QStringLiteral("mIxEd"), 0, 0, -1},
                 {QStringLiteral("mixed"), 0, 0, 12},
                 {QStringLiteral("MIXED"), 0, 0, 6}};
    for (const auto& c : cases) {
        search(c.pattern, c.options, c.caret);
        EXPECT_EQ(find(true), c.hit) << c.pattern.toStdString() << " " << c.caret;
    }
    // Accented letters fold too: é in the pattern matches É at 2, and from caret 3 it matches the
    // lower-case é at 7.
    open(QStringLiteral("x \u00C9LAN \u00E9lan\n"));
    search(QStringLiteral("\u00E9Lan"), kFindIgnoreCase, 0);
    EXPECT_EQ(find(true), 2);
    search(QStringLiteral("\u00E9Lan"), kFindIgnoreCase, 3);
    EXPECT_EQ(find(true), 7);
}

// Ignoring case, the guide's letters are folded by its own English rules
// under every locale, Turkish too: I goes with i, and a dotted \u0130 typed
// finds the one in the text (lower-cased, it was i and a combining dot).
TEST_F(TextFindTest, IgnoringCaseTheGuidesLettersAreFoldedByEnglishRules) {
    // keptLocale is held for the whole test while the loop changes QLocale's default, which holds
    // for the whole process.
    const ScopedLocale keptLocale;
    //                         0         1         2
    //                         0123456789012345678901234
    open(QString::fromUtf16(u"IZMIR \u0130ZM\u0130R ilgaz \u0131lgaz big\n"));
    const struct {
        const char16_t* pattern;
        int32_t forward;
        int32_t backward;
    } cases[] = {
        {u"izmir", 0, 0},   {u"\u0130ZM\u0130R", 6, 6}, {u"\u0130zm\u0130r", 6, 6},
        {u"ILGAZ", 12, 12}, {u"\u0131LGAZ", 18, 18},    {u"BIG", 24, 24},
    };
    for (const char* locale : {"en_US", "tr_TR"}) {
        // The same rows must hold under both locales, so the folding cannot follow QLocale's
        // default.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const auto& c : cases) {
            const QString pattern = QString::fromUtf16(c.pattern);
            SCOPED_TRACE(std::string(locale) + ": " + pattern.toStdString());
            search(pattern, kFindIgnoreCase, 0);
            EXPECT_EQ(find(true), c.forward);
            search(pattern, kFindIgnoreCase, 27);
            EXPECT_EQ(find(false), c.backward);
        }
    }
}

TEST_F(TextFindTest, AHitInAVariablesShownTextIsTheWholeVariable) {
    open(QStringLiteral("Due ") + QChar(0) + QStringLiteral(" now\n"),
         {{kMainStart + 4, kVariableKnot, kSingleKink}});
    m_doc->docDate = 20240105;
    // The knot is found by its cp and edited in place, so the marker at 4 shows a date.
    auto* variable = static_cast<KnotEntry*>(
        m_doc->knots->entryAtIndex(KnotIndexAtCp(m_doc.get(), kMainStart + 4)));
    variable->a = kDateVariable;
    variable->c = 0; // "January 5, 2024"
    const struct {
        QString pattern;
        uint32_t options;
        bool forward;
    } cases[] = {{QStringLiteral("uary 5"), 0, true},
                 {QStringLiteral("uary 5"), 0, false},
                 {QStringLiteral("JANUARY"), kFindIgnoreCase | kFindWholeWord, true},
                 {QStringLiteral("2024"), kFindWholeWord, false}};
    // Each pattern lies in the variable's shown text, yet the hit is its single marker unit, cp 4
    // to 5. Whole-word and ignore-case are judged on the shown text. Backward searches start at 9,
    // the paragraph mark.
    for (const auto& c : cases) {
        search(c.pattern, c.options, c.forward ? 0 : 9);
        const std::optional<DocRange> hit = FindText(m_doc.get(), false, c.forward);
        ASSERT_TRUE(hit) << c.pattern.toStdString();
        EXPECT_EQ(hit->start, kMainStart + 4);
        EXPECT_EQ(hit->limit, kMainStart + 5);
    }
    // In the shown text, "Jan" is only the start of a longer word.
    search(QStringLiteral("Jan"), kFindWholeWord, 0);
    EXPECT_EQ(find(true), -1);
}

TEST_F(TextFindTest, ALinkIsSearchedInTheTextItShowsOnly) {
    // "a", a link to "target" showing "shown", then "b".
    QString text = QStringLiteral("a#target#shown|b\n");
    // The \0 and \1 units are put in after the literal is built. They are the markers at 1, 8 and
    // 14 that the knots below stand on.
    text.replace(u'#', QChar(0)).replace(u'|', QChar(1));
    open(text, {{kMainStart + 1, kLinkKnot, kFirstKink},
                {kMainStart + 8, kLinkKnot, kMiddleKink},
                {kMainStart + 14, kLinkKnot, kLastKink}});
    // The target, between the first and middle markers, is never a hit in either direction. The
    // shown text at 9 and the b at 15 are hits.
    const struct {
        QString pattern;
        bool forward;
        int32_t hit;
    } cases[] = {{QStringLiteral("shown"), true, 9},
                 {QStringLiteral("shown"), false, 9},
                 {QStringLiteral("target"), true, -1},
                 {QStringLiteral("target"), false, -1},
                 {QStringLiteral("b"), true, 15}};
    for (const auto& c : cases) {
        search(c.pattern, 0, c.forward ? 0 : 16);
        EXPECT_EQ(find(c.forward), c.hit) << c.pattern.toStdString() << " " << c.forward;
    }
}

TEST_F(TextFindTest, ForwardSearchesWrapAroundOnlyWhenAsked) {
    open(QStringLiteral("one two one\n"));
    // "one" lies at 0 and 8. Forward from 9 there is no hit unless the search wraps or starts from
    // the start. Backward from 0 only a wrap finds 8. Forward from 1 finds 8 without wrapping.
    const struct {
        uint32_t options;
        bool forward;
        bool fromStart;
        int32_t caret;
        int32_t hit;
    } cases[] = {{0, true, false, 9, -1},
                 {kFindWrapAround, true, false, 9, 0},
                 {0, true, true, 9, 0},
                 {0, false, false, 3, 0},
                 {0, false, false, 0, -1},
                 {kFindWrapAround, false, false, 0, 8},
                 {kFindWrapAround, true, false, 1, 8}};
    for (const auto& c : cases) {
        search(QStringLiteral("one"), c.options, c.caret);
        EXPECT_EQ(find(c.forward, c.fromStart), c.hit)
            << c.options << " " << c.forward << " " << c.caret;
    }
}

TEST_F(TextFindTest, NothingIsFoundForAnEmptyTextOrALoneObjectCode) {
    open(QStringLiteral("a") + QChar(2) + QStringLiteral("b\n"));
    // The text holds a \2 at 1, yet neither an empty pattern nor that lone code is ever found.
    for (const QString& text : {QString(), QString(QChar(2))}) {
        search(text, 0, 0);
        EXPECT_EQ(find(true), -1);
    }
}

TEST_F(TextFindTest, AHelpDocumentIsSearchedWholeWhateverTopicItShows) {
    open(QStringLiteral("first topic\nsecond topic\n"), {}, kHelpDoc);
    // A second chapter starts at 12, after "first topic\n". The pane shows story 0, yet the hit at
    // 12 in the other topic is found.
    ASSERT_TRUE(m_doc->chapterStarts->insertEntry(nullptr, 1, kTextFindStart + 12));
    m_pane->storyIndex = 0;
    search(QStringLiteral("second"), 0, 0);
    EXPECT_EQ(find(true), 12);
    // Reaching that hit leaves wholeTextPanes at 0.
    EXPECT_EQ(m_doc->wholeTextPanes, 0);
}

TEST_F(TextFindTest, InvalidatedFindResultsLeaveNoBandsBehind) {
    open(QStringLiteral("one two one\n"));
    // Marks both "one"s, at 0 and 8, each 3 long; each entry is appended at the current count.
    for (const uint32_t start : {kMainStart, kMainStart + 8}) {
        uint32_t length = 3;
        ASSERT_TRUE(
            m_doc->findMarks->insertEntry(&length, m_doc->findMarks->count(), int32_t(start)));
    }
    // Formats the line at the start of the main text with kFormatKeepRuns, so its runs stay to be
    // counted by kind.
    const auto bands = [this] {
        FormattedLine line;
        EXPECT_TRUE(InitFormatLine(m_doc.get(), m_pane, &line, kFormatKeepRuns));
        FormatLine(kTextFindStart, 300 * 12700, &line);
        return std::count_if(line.runs.begin(), line.runs.end(),
                             [](const LineRun& run) { return run.kind == kRunFindMark; });
    };
    EXPECT_EQ(bands(), 2);
    InvalidateFindResults(m_doc.get());
    EXPECT_EQ(bands(), 0);
    EXPECT_EQ(m_doc->findMarks->count(), 0u);
    // Clearing empties the mark table, but it still spans the whole text: its maxCp equals
    // totalLength.
    EXPECT_EQ(m_doc->findMarks->maxCp(), m_doc->totalLength);
}
