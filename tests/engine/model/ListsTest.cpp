#include "text/Lists.h"
#include "DocInvariants.h"
#include "EngineDocs.h"
#include "EngineFixture.h"
#include "text/Knots.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "properties/StyleText.h"
#include "properties/Styles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list knot at kMainStart around one paragraph per level given (1-9).
struct ListDoc {
    KorvelDocPtr doc;
    std::vector<uint32_t> starts;
};

ListDoc listOf(const std::vector<uint32_t>& levels) {
    QString text(QChar(0x0000));
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < levels.size(); ++i) {
        // Entries start at kMainStart plus 1, 3, 5 and so on, each a letter followed by a
        // paragraph mark.
        starts.push_back(kMainStart + static_cast<uint32_t>(text.size()));
        text += QChar(u'a' + static_cast<char16_t>(i));
        text += QChar(u'\n');
    }
    const auto last = kMainStart + static_cast<uint32_t>(text.size());
    text += QChar(0x0001);
    text += QStringLiteral("after\n");
    ListDoc list{
        MakeDocument(text, {{kMainStart, kListKnot, kFirstKink}, {last, kListKnot, kLastKink}}),
        starts};
    for (size_t i = 0; i < levels.size(); ++i) {
        const DocRange para{list.doc.get(), starts[i], starts[i] + 1};
        // Level n maps to style id kFirstListStyleId plus n minus 1; the call must return 1 for
        // this one-unit range.
        EXPECT_EQ(ForceRangeToStyleId(para, kFirstListStyleId + levels[i] - 1), 1u);
    }
    return list;
}

uint32_t styleIdAt(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record{};
    FetchParaProps(doc, nullptr, cp, nullptr, &record);
    return StyleEntryAt(doc, record.body.para.style).id;
}

QString markerAt(const ListDoc& list, size_t entry, uint32_t level, const ListBody& body) {
    // The level argument is zero-based, so an entry at level 2 is asked for with 1.
    return ListEntryMarker(list.doc.get(), nullptr, nullptr, list.starts[entry], kMainStart, level,
                           body)
        .value_or(QStringLiteral("<none>"));
}

class Lists : public EngineFixture {};

} // namespace

TEST_F(Lists, UndefinedMarkersNumberEntries) {
    ListDoc list = listOf({1, 1, 1});
    // An all-zero body numbers each entry with a point after it.
    const ListBody body{};
    EXPECT_EQ(markerAt(list, 0, 0, body), QStringLiteral("1."));
    EXPECT_EQ(markerAt(list, 1, 0, body), QStringLiteral("2."));
    EXPECT_EQ(markerAt(list, 2, 0, body), QStringLiteral("3."));
    // An empty fault string means no fault is reported for the document.
    EXPECT_EQ(DocumentFault(list.doc.get()), "");
}

TEST_F(Lists, ShowAllLevelsJoinsNumbersWithPoints) {
    ListDoc list = listOf({1, 1, 1, 2});
    ListBody body{};
    body.levels = 1;
    body.mark[0] = {3, 0, 0, 0};
    body.mark[1] = {3, 0, 0, 0};
    // The fourth entry, at level 2 under the third entry, shows both numbers joined.
    EXPECT_EQ(markerAt(list, 3, 1, body), QStringLiteral("3.1"));
    body.mark[1] = {3, 4, 0, u')'};
    // With the level-2 mark changed, the second number shows as a letter followed by ')'.
    EXPECT_EQ(markerAt(list, 3, 1, body), QStringLiteral("3.a)"));
}

TEST_F(Lists, ABulletAtLevelOneShowsAtEveryLevel) {
    ListDoc list = listOf({1, 6});
    ListBody body{};
    body.mark[0] = {1, 0, u'*', 0};
    EXPECT_EQ(markerAt(list, 0, 0, body), QStringLiteral("*"));
    // A bullet on level 1 also marks an entry at level 6.
    EXPECT_EQ(markerAt(list, 1, 5, body), QStringLiteral("*"));
    body.mark[0] = {2, 0, 0, 0};
    EXPECT_EQ(markerAt(list, 0, 0, body), QStringLiteral("<none>"));
}

TEST_F(Lists, EditsRenumberTheList) {
    ListDoc list = listOf({1, 1, 1});
    const ListBody body{};
    ASSERT_EQ(markerAt(list, 2, 0, body), QStringLiteral("3."));
    // Deleting the first entry flags the list and renumbers the rest.
    ASSERT_TRUE(
        ReplaceRangeSimple({list.doc.get(), list.starts[0], list.starts[1]}, nullptr, nullptr, 0));
    for (const auto& [cp, text] :
         {std::pair{list.starts[1] - 2, "1."}, std::pair{list.starts[2] - 2, "2."}})
        EXPECT_EQ(ListEntryMarker(list.doc.get(), nullptr, nullptr, cp, kMainStart, 0, body)
                      .value_or(QString()),
                  QString::fromLatin1(text));
    EXPECT_EQ(DocumentFault(list.doc.get()), "");
}

TEST_F(Lists, ChangingIndentStopsAtTheDeepestAndShallowestLevels) {
    ListDoc list = listOf({9, 1, 2});
    KorvelDoc* doc = list.doc.get();
    uint32_t cp = list.starts[0];
    // The level-9 entry cannot go deeper, so it keeps the last list style.
    ChangeIndent(doc, &cp, list.starts[0] + 2, list.starts[0] + 2, true, kAnyListLevel);
    EXPECT_EQ(styleIdAt(doc, list.starts[0]), kLastListStyleId);

    cp = list.starts[1];
    // Moving the level-1 entry out takes it out of the list, to style id 0.
    ChangeIndent(doc, &cp, list.starts[1] + 2, list.starts[1] + 2, false, kAnyListLevel);
    EXPECT_EQ(styleIdAt(doc, list.starts[1]), 0u);
    // The level-2 entry under it moved up with it.
    EXPECT_EQ(styleIdAt(doc, list.starts[2]), kFirstListStyleId);
}
