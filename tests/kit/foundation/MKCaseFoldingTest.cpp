#include "MKCaseFolding.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A folded text is as long as the text, unit for unit, whatever the rules:
// İ is one unit folded, never i and a combining dot, and a letter beyond
// the Basic Multilingual Plane stays a pair.
TEST(MKCaseFolding, AFoldedTextKeepsEveryUnitInItsPlace) {
    const struct {
        MKCaseRules rules;
        const char16_t* text;
        const char16_t* folded;
    } cases[] = {
        {MKCaseRules::Turkic, u"\u0130ZM\u0130R ILGAZ \u0131lgaz", u"izmir \u0131lgaz \u0131lgaz"},
        {MKCaseRules::Common, u"\u0130ZM\u0130R ILGAZ \u0131lgaz",
         u"\u0130zm\u0130r ilgaz \u0131lgaz"},
        {MKCaseRules::Common, u"Stra\u1E9EE \u03A3\u03C2 \U00010400x",
         u"stra\u00DFe \u03C3\u03C3 \U00010428x"},
        {MKCaseRules::Turkic, u"\U00010400I", u"\U00010428\u0131"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QString folded = FoldedCase(text, c.rules);
        EXPECT_EQ(folded, QString::fromUtf16(c.folded));
        EXPECT_EQ(folded.size(), text.size());
    }
}

// The rules are the locale's: Turkish and Azerbaijani pair the dotted and
// dotless i their way, other languages Unicode's; with case counting a
// matcher finds the text as it is, and its matches are the text's places.
TEST(MKCaseFolding, AMatcherFoldsByTheLocalesLanguage) {
    const struct {
        const char* locale;
        const char16_t* pattern;
        Qt::CaseSensitivity sensitivity;
        const char16_t* text;
        qsizetype at;
    } cases[] = {
        {"tr_TR", u"izmir", Qt::CaseInsensitive, u"Gezi: \u0130ZM\u0130R", 6},
        {"tr_TR", u"ILGAZ", Qt::CaseInsensitive, u"Da\u011F \u0131lgaz", 4},
        {"tr_TR", u"ILGAZ", Qt::CaseInsensitive, u"ilgaz", -1},
        {"tr_TR", u"ILGAZ", Qt::CaseSensitive, u"ILGAZ", 0},
        {"tr_TR", u"izmir", Qt::CaseSensitive, u"\u0130ZM\u0130R", -1},
        {"az_AZ", u"\u0130lham", Qt::CaseInsensitive, u"ILHAM ilham", 6},
        {"en_US", u"I", Qt::CaseInsensitive, u"big", 1},
        {"en_US", u"izmir", Qt::CaseInsensitive, u"\u0130ZM\u0130R IZMIR", 6},
        {"de_DE", u"\u00DF", Qt::CaseInsensitive, u"STRA\u1E9EE", 4},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(std::string(c.locale) + ": " + pattern.toStdString());
        const QLocale locale(QString::fromLatin1(c.locale));
        const MKFoldedMatcher matcher(pattern, c.sensitivity, locale);
        EXPECT_EQ(matcher.pattern().size(), pattern.size());
        EXPECT_EQ(matcher.indexIn(QString::fromUtf16(c.text)), c.at);
    }
    EXPECT_EQ(CaseRulesOf(QLocale(QStringLiteral("tr_TR"))), MKCaseRules::Turkic);
    EXPECT_EQ(CaseRulesOf(QLocale(QStringLiteral("en_US"))), MKCaseRules::Common);
}

} // namespace
