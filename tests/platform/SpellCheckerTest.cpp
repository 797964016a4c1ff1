#include "SpellChecker.h"

#include "TestSupport.h"

#include <QDir>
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

TEST_F(SpellCheck, WordsOfAScriptTheDictionaryLacksAreNotChecked) {
    const QString text = QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 "
                                        "\u6771\u4EAC speling \u0E2A\u0E27\u0E31\u0E2A "
                                        "\u05E9\u05DC\u05D5\u05DD");
    QStringList words;
    for (const SpellChecker::Misspelling& word : checker().misspellings(text))
        words.append(text.mid(word.start, word.length));
    EXPECT_EQ(words, QStringList{QStringLiteral("speling")});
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

// A UTF-8 dictionary of these words, without affix flags, written into
// `folder`; `letters` is its TRY line, left out when empty.
SpellChecker writtenDictionary(const QTemporaryDir& folder, const char* letters,
                               const QStringList& words) {
    const QString affix = folder.filePath(QStringLiteral("xx_XX.aff"));
    const QString list = folder.filePath(QStringLiteral("xx_XX.dic"));
    QFile file(affix);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SET UTF-8\n");
    if (*letters)
        file.write(QByteArray("TRY ") + letters + "\n");
    file.close();
    file.setFileName(list);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(words.size()) + "\n" + words.join(u'\n').toUtf8() + "\n");
    file.close();
    return SpellChecker(affix, list);
}

QStringList misspelledWords(const SpellChecker& checker, const QString& text) {
    QStringList found;
    for (const SpellChecker::Misspelling& word : checker.misspellings(text))
        found.append(text.mid(word.start, word.length));
    return found;
}

// Words are whole between word boundaries: vowel signs and viramas stay in
// their Hindi word, a decomposed letter is the composed one of the word
// list, Thai is cut into its words, and a letter beyond the Basic
// Multilingual Plane is read whole. The word lists carry no affix flags,
// and those without a TRY line tell their script by their words alone.
TEST(SpellCheckerWords, MarksThaiAndLettersBeyondTheBasicPlaneStayInTheirWords) {
    const struct {
        const char* name;
        const char* letters;
        QStringList words;
        QString text;
        QStringList misspelled;
    } cases[] = {
        {"Hindi",
         "\xe0\xa4\xbe\xe0\xa4\x95\xe0\xa4\xb0",
         {QStringLiteral("हिन्दी"), QStringLiteral("भाषा"), QStringLiteral("नमस्ते")},
         QStringLiteral("हिन्दी भाषा नमस्ते किताब"),
         {QStringLiteral("किताब")}},
        {"Hindi without a TRY line",
         "",
         {QStringLiteral("हिन्दी"), QStringLiteral("भाषा"), QStringLiteral("नमस्ते")},
         QStringLiteral("हिन्दी भाषा नमस्ते किताब"),
         {QStringLiteral("किताब")}},
        {"decomposed German",
         "enrsaKGü",
         {QStringLiteral("Grün"), QStringLiteral("Käse")},
         QStringLiteral("Gru\u0308n Ka\u0308se Kase"),
         {QStringLiteral("Kase")}},
        {"Thai",
         "",
         {QStringLiteral("ภาษา"), QStringLiteral("ไทย"), QStringLiteral("ง่าย")},
         QStringLiteral("ภาษาไทยง่ายนิดเดียว"),
         {QStringLiteral("นิดเดียว")}},
        {"Thai with blanks",
         "",
         {QStringLiteral("ภาษา"), QStringLiteral("ไทย"), QStringLiteral("ง่าย")},
         QStringLiteral("ภาษา ไทย\u00A0ง่าย  นิดเดียว ไทย"),
         {QStringLiteral("นิดเดียว")}},
        {"Deseret",
         "",
         {QStringLiteral("\U00010437\U0001042F\U0001043B")},
         QStringLiteral("\U00010437\U0001042F\U0001043B \U00010437\U0001042F"),
         {QStringLiteral("\U00010437\U0001042F")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const SpellChecker checker = writtenDictionary(folder, c.letters, c.words);
        ASSERT_TRUE(checker.isAvailable());
        EXPECT_EQ(misspelledWords(checker, c.text), c.misspelled);
    }
}

TEST(SpellCheckerWords, WordAtKeepsMarksAndSurrogatesInTheWord) {
    const struct {
        QString text;
        qsizetype caret;
        QString word;
    } cases[] = {
        // after the vowel sign of हि, inside the conjunct न्द, at the end
        {QStringLiteral("हिन्दी भाषा"), 2, QStringLiteral("हिन्दी")},
        {QStringLiteral("हिन्दी भाषा"), 4, QStringLiteral("हिन्दी")},
        {QStringLiteral("हिन्दी भाषा"), 11, QStringLiteral("भाषा")},
        {QStringLiteral("Gru\u0308n Ka\u0308se"), 4, QStringLiteral("Gru\u0308n")},
        {QStringLiteral("ภาษาไทยง่าย"), 5, QStringLiteral("ไทย")},
        {QStringLiteral("a \U00010437\U0001042F b"), 3, QStringLiteral("\U00010437\U0001042F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        const SpellChecker::Misspelling word = SpellChecker::wordAt(c.text, c.caret);
        EXPECT_EQ(c.text.mid(word.start, word.length), c.word) << c.text.toStdString();
    }
}

// The Thai dictionary the install script puts in place, with Thai words
// typed as a person types them, a blank after each: the blank the word
// boundaries leave in a Thai word's stretch never reaches the dictionary, nor
// the word a caret is in, so the guesses, Ignore and Learn Spelling get the
// word alone. No word of any script ends or begins with white space.
TEST(SpellCheckerWords, WhiteSpaceIsNeverPartOfAWord) {
    const QString affix = QStringLiteral("/usr/share/hunspell/th_TH.aff");
    const QString list = QStringLiteral("/usr/share/hunspell/th_TH.dic");
    ASSERT_TRUE(QFile::exists(affix) && QFile::exists(list))
        << "the Thai dictionary is missing: run scripts/install-deps.sh";
    const SpellChecker thai(affix, list);
    ASSERT_TRUE(thai.isAvailable());
    const QString typed = QStringLiteral("ครับ ดี ไทย ");
    EXPECT_EQ(misspelledWords(thai, typed), QStringList());
    EXPECT_EQ(
        typed.mid(SpellChecker::wordAt(typed, 1).start, SpellChecker::wordAt(typed, 1).length),
        QStringLiteral("ครับ"));

    const QString texts[] = {
        typed,
        QStringLiteral("ภาษาไทย ง่าย\tนิดเดียว\u00A0ครับ"),
        QStringLiteral("हिन्दी भाषा  नमस्ते"),
        QStringLiteral("שלום עולם "),
        QStringLiteral("مرحبا بالعالم"),
        QStringLiteral(" it's a test.\u2003done "),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto checkEnds = [&text](const SpellChecker::Misspelling& word) {
            ASSERT_GT(word.length, 0);
            EXPECT_FALSE(text[word.start].isSpace()) << word.start;
            EXPECT_FALSE(text[word.start + word.length - 1].isSpace()) << word.start;
        };
        for (qsizetype caret = 0; caret <= text.size(); ++caret) {
            const SpellChecker::Misspelling word = SpellChecker::wordAt(text, caret);
            if (word.length > 0)
                checkEnds(word);
        }
        for (const SpellChecker::Misspelling& word : thai.misspellings(text))
            checkEnds(word);
    }
}

// A word reaches the dictionary with the apostrophe its words are written
// with. The Turkish dictionary writes "Ankara'ya" and converts nothing, so
// the smart apostrophe's "Ankara’ya" is read as that; the English one
// turns the curly form into its own and reads both; a word list whose
// letters hold only the curly one gets the straight one typed as curly.
// A misspelled word is still found whole, with either apostrophe, and its
// proposals keep the apostrophe it was typed with.
TEST(SpellCheckerApostrophes, AWordIsCheckedWithTheApostropheItsDictionaryWrites) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SpellChecker curly = writtenDictionary(
        folder, "aeiost\u2019", {QStringLiteral("it\u2019s"), QStringLiteral("sea")});
    const QString system = QStringLiteral("/usr/share/hunspell/");
    for (const char* language : {"tr_TR", "en_US"}) {
        ASSERT_TRUE(QFile::exists(system + QLatin1String(language) + QStringLiteral(".dic")))
            << language << " dictionary is missing: run scripts/install-deps.sh";
    }
    const SpellChecker turkish(system + QStringLiteral("tr_TR.aff"),
                               system + QStringLiteral("tr_TR.dic"));
    const SpellChecker english(system + QStringLiteral("en_US.aff"),
                               system + QStringLiteral("en_US.dic"));
    const struct {
        const SpellChecker* checker;
        const char16_t* text;
        QStringList misspelled;
    } cases[] = {
        {&turkish, u"\u0130stanbul\u2019da ve Ankara\u2019ya", {}},
        {&turkish, u"\u0130stanbul'da ve Ankara'ya", {}},
        {&turkish, u"\u0130stanbul\u2019da ve Ankra\u2019ya",
         {QString::fromUtf16(u"Ankra\u2019ya")}},
        {&turkish, u"Ankra'ya ve \u0130stanbul'da", {QStringLiteral("Ankra'ya")}},
        {&english, u"don\u2019t and don't, recieved", {QStringLiteral("recieved")}},
        {&english, u"it\u2019s dosn\u2019t", {QString::fromUtf16(u"dosn\u2019t")}},
        {&curly, u"it's sea, it\u2019s see", {QStringLiteral("see")}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(c.checker->isAvailable());
        EXPECT_EQ(misspelledWords(*c.checker, text), c.misspelled);
    }
    EXPECT_TRUE(turkish.suggestions(QString::fromUtf16(u"Ankra\u2019ya"))
                    .contains(QString::fromUtf16(u"Ankara\u2019ya")));
    EXPECT_TRUE(
        turkish.suggestions(QStringLiteral("Ankra'ya")).contains(QStringLiteral("Ankara'ya")));
}

// Dictionaries in an encoding of their own get words in it, and words
// their encoding cannot write are not checked.
TEST(SpellCheckerEncodings, WordsReachTheDictionaryInItsEncoding) {
    const struct {
        const char* encoding;
        QByteArray letters; // the TRY line, in the encoding
        QByteArray words;   // the word list, in the encoding
        const char16_t* right;
        const char16_t* wrong;
        const char16_t* text; // with one misspelled word
        const char16_t* misspelled;
    } cases[] = {
        {"KOI8-R", "\xcf\xc5\xc1\xc9\xce\xd4\xd3\xd2\xd7\xcc\xcb\xcd\xc4",
         "2\n\xc4\xcf\xcd\n\xcd\xc9\xd2\n", u"\u0434\u043E\u043C", u"\u043C\u043E\u0440",
         u"\u043C\u0438\u0440 house \u043C\u043E\u0440 \u65E5\u672C", u"\u043C\u043E\u0440"},
        {"ISO8859-2", "aeio\xbf\xf3\xb3wzl", "2\n\xbf\xf3\xb3w\nkot\n", u"\u017C\u00F3\u0142w",
         u"\u017C\u00F3\u0142", u"kot \u017C\u00F3\u0142 \u0434\u043E\u043C",
         u"\u017C\u00F3\u0142"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        QTemporaryDir folder;
        const QString affix = folder.filePath(QStringLiteral("xx_XX.aff"));
        const QString words = folder.filePath(QStringLiteral("xx_XX.dic"));
        QFile file(affix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SET " + QByteArray(c.encoding) + "\nTRY " + c.letters + "\n");
        file.close();
        file.setFileName(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.words);
        file.close();

        const SpellChecker checker(affix, words);
        ASSERT_TRUE(checker.isAvailable());
        EXPECT_TRUE(checker.isCorrect(QString::fromUtf16(c.right)));
        EXPECT_FALSE(checker.isCorrect(QString::fromUtf16(c.wrong)));
        const QString text = QString::fromUtf16(c.text);
        QStringList found;
        for (const SpellChecker::Misspelling& word : checker.misspellings(text))
            found.append(text.mid(word.start, word.length));
        EXPECT_EQ(found, QStringList{QString::fromUtf16(c.misspelled)});
    }
}

} // namespace
