#include "SpellChecker.h"

#include <gtest/gtest.h>

namespace {

class SpellCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!checker().isAvailable())
            GTEST_SKIP() << "no hunspell dictionary installed";
    }
    void TearDown() override { checker().resetState(); }
    static SpellChecker& checker() { return SpellChecker::sharedInstance(); }
};

TEST_F(SpellCheck, KnowsWordsAndSuggestsForMisspelledOnes) {
    EXPECT_TRUE(checker().isCorrect(QStringLiteral("journal")));
    EXPECT_TRUE(checker().isCorrect(QStringLiteral("don't")));
    EXPECT_FALSE(checker().isCorrect(QStringLiteral("jurnal")));
    EXPECT_TRUE(
        checker().suggestions(QStringLiteral("jurnal")).contains(QStringLiteral("journal")));
}

TEST_F(SpellCheck, FindsTheMisspelledWordsOfAText) {
    const QString text =
        QStringLiteral("We had spagetti and wine in 2021 at the 3rd cafe, recieved well");
    QStringList words;
    for (const SpellChecker::Misspelling& word : checker().misspellings(text))
        words.append(text.mid(word.start, word.length));
    EXPECT_EQ(words, (QStringList{QStringLiteral("spagetti"), QStringLiteral("recieved")}));
}

TEST_F(SpellCheck, IgnoredWordsCountAsRightUntilReset) {
    checker().ignoreWord(QStringLiteral("Duderud"));
    EXPECT_TRUE(checker().isCorrect(QStringLiteral("Duderud")));
    checker().resetState();
    EXPECT_FALSE(checker().isCorrect(QStringLiteral("Duderud")));
}

TEST_F(SpellCheck, CorrectsOnlyCloseMisspellings) {
    EXPECT_EQ(checker().correction(QStringLiteral("recieve")), QStringLiteral("receive"));
    EXPECT_EQ(checker().correction(QStringLiteral("receive")), std::nullopt);
    EXPECT_EQ(checker().correction(QStringLiteral("qxzvbnmw")), std::nullopt);
}

TEST(SpellCheckerWords, WordAtFindsTheWordAroundACaret) {
    const QString text = QStringLiteral("it's a test.");
    const struct {
        qsizetype caret;
        qsizetype start;
        qsizetype length;
    } cases[] = {{0, 0, 4}, {2, 0, 4}, {4, 0, 4}, {5, 5, 1}, {11, 7, 4}, {12, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        const SpellChecker::Misspelling word = SpellChecker::wordAt(text, c.caret);
        EXPECT_EQ(word.length, c.length);
        if (c.length > 0) {
            EXPECT_EQ(word.start, c.start);
        }
    }
}

} // namespace
