#include "SpellChecker.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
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

TEST_F(SpellCheck, LearnedWordsAreKeptInThePersonalDictionaryForLaterStarts) {
    const QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const ScopedEnv env("XDG_DATA_HOME", data.path().toUtf8());
    checker().resetState();
    const QString word = QStringLiteral("Duderud");
    ASSERT_FALSE(checker().isCorrect(word));
    checker().learnWord(word);
    checker().learnWord(word);
    EXPECT_TRUE(checker().isCorrect(word));
    EXPECT_FALSE(checker().misspellings(QStringLiteral("Duderud jurnal")).isEmpty());
    EXPECT_EQ(checker().misspellings(QStringLiteral("Duderud jurnal")).front().start, 8);

    QFile file(SpellChecker::personalDictionaryPath());
    EXPECT_TRUE(file.fileName().startsWith(data.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Duderud\n"));

    // The next start: a new checker reads the word back, and hunspell
    // proposes it for a misspelling.
    const SpellChecker restarted;
    EXPECT_TRUE(restarted.isCorrect(word));
    EXPECT_TRUE(restarted.suggestions(QStringLiteral("Duderod")).contains(word));

    // Ignoring lasts for the run only.
    checker().ignoreWord(QStringLiteral("Wickmere"));
    const SpellChecker another;
    EXPECT_FALSE(another.isCorrect(QStringLiteral("Wickmere")));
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
