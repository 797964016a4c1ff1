#include "text/RangeOps.h"

#include "ComposedDocs.h"
#include "DocInvariants.h"
#include "document/EngineSetUp.h"
#include "text/LiveRanges.h"
#include "properties/Properties.h"
#include "text/Replace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

class RangeOps : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpEngine()); }
    void TearDown() override {
        ResetLiveRanges();
        ResetDisplayDeferral();
        ResetEditingState();
        ResetEngineSetUp();
    }

    QTemporaryDir m_dir;
};

int32_t leftIndentAt(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record{};
    FetchParaProps(doc, nullptr, cp, nullptr, &record);
    return record.body.para.indentl;
}

} // namespace

// A cell's last paragraph keeps its record on the cell's closing marker,
// which is never part of the cell's visible text; it must change with the
// paragraphs before it all the same.
TEST_F(RangeOps, AParagraphRecordReachesEveryParagraphOfTheCellsItCovers) {
    DocComposer composer;
    composer.text(QStringLiteral("before\n"));
    const uint32_t first = composer.cp() + 2; // "first" in the first cell
    const uint32_t second = first + 6;        // "second", that cell's last paragraph
    const uint32_t empty = second + 7;        // the empty second cell
    const uint32_t other = empty + 1;         // "other" in the third cell
    const uint32_t after = other + 7;         // "after", behind the table
    composer.table({{QStringLiteral("first\nsecond"), QString(), QStringLiteral("other")}})
        .text(QStringLiteral("after\n"));
    const struct {
        const char* name;
        uint32_t start;
        uint32_t limit;
        std::vector<uint32_t> changed;
        std::vector<uint32_t> unchanged;
    } cases[] = {
        {"the whole cell", first, second + 6, {first, second}, {empty, other, after}},
        {"into the middle of the last paragraph", first + 2, second + 3, {first, second}, {empty}},
        {"inside the last paragraph", second + 1, second + 4, {second}, {first, empty}},
        {"a caret in the last paragraph", second + 2, second + 2, {second}, {first, empty}},
        {"across the cells", second + 2, other + 2, {second, empty, other}, {first, after}},
    };
    for (const auto& c : cases) {
        KorvelDocPtr doc = ReadComposed(composer, m_dir.path());
        ASSERT_TRUE(doc) << c.name;
        PropertyRecord record{};
        FetchParaProps(doc.get(), nullptr, first, nullptr, &record);
        const int32_t plain = record.body.para.indentl;
        record.body.para.indentl = plain + 720;
        ASSERT_TRUE(ApplyPropsToRange({doc.get(), c.start, c.limit}, record)) << c.name;
        for (const uint32_t cp : c.changed)
            EXPECT_EQ(leftIndentAt(doc.get(), cp), plain + 720) << c.name << " at " << cp;
        for (const uint32_t cp : c.unchanged)
            EXPECT_EQ(leftIndentAt(doc.get(), cp), plain) << c.name << " at " << cp;
        EXPECT_EQ(DocumentFault(doc.get()), "") << c.name;
    }
}
