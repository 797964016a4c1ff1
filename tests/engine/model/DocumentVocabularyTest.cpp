/*
 * Tests the document vocabulary: names map to fixed engine keys, the set of keys, and the fact
 * that a decoder built without its own table uses the shared one. The fixture registers the
 * vocabulary before each test and resets it after, so the shared decoder is set only while a test
 * runs.
 */
#include "document/DocumentVocabulary.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class Vocabulary : public ::testing::Test {
protected:
    void SetUp() override { RegisterDocumentVocabulary(); }
    void TearDown() override { ResetDocumentVocabulary(); }
};

TEST_F(Vocabulary, NamesMapToTheEnginesKeys) {
    ASSERT_NE(g_documentKeyDecoder, nullptr);
    EXPECT_EQ(MKXmlDecoder::sharedKeyDecoder(), g_documentKeyDecoder);
    const struct {
        const char* name;
        int32_t key;
    } cases[] = {{"ascent", 1000},  {"kink", 1022}, {"korvel", 1075}, {"view", 1079},
                 {"zoom", 1087},    {"lead", 1168}, {"after", 1088},  {"nof", 1181},
                 {"opacity", 1183}, {"ypos", 1224}, {"name", 1034},   {"unknown", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(g_documentKeyDecoder->value(QString::fromUtf8(c.name)), c.key) << c.name;
}

TEST_F(Vocabulary, HoldsEveryKeyFrom1000To1224ButThreeOnce) {
    // 1000 to 1224 is 225 keys; leaving out three gives 222. The set having the same size as the
    // decoder shows that no key is listed twice.
    EXPECT_EQ(g_documentKeyDecoder->size(), 222);
    QSet<int32_t> keys;
    for (const int32_t key : *g_documentKeyDecoder)
        keys.insert(key);
    EXPECT_EQ(keys.size(), 222);
    for (int32_t key = 1000; key <= 1224; ++key)
        EXPECT_EQ(keys.contains(key), key != 1021 && key != 1078 && key != 1182) << key;
}

TEST_F(Vocabulary, ReadersWithoutATableOfTheirOwnUseIt) {
    // This decoder has no table of its own, so the key of the "korvel" tag can only come from the
    // shared vocabulary.
    const auto decoder = MKXmlDecoder::create(QStringLiteral("<?xml version=\"1.0\"?><korvel/>"));
    ASSERT_NE(decoder, nullptr);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->key(), 1075);
    // Reset clears the shared pointer, which is why TearDown calling it again afterwards does no
    // harm here.
    ResetDocumentVocabulary();
    EXPECT_EQ(MKXmlDecoder::sharedKeyDecoder(), nullptr);
}

} // namespace
