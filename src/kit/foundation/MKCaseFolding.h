// Letter case as a search that ignores it reads it: each character is
// folded to one form by its language's rules, one UTF-16 unit for one, so
// that a match's place in the folded text is its place in the text. Most
// languages fold as Unicode's simple case folding does (I with i, while İ
// and ı have no partner); Turkish and Azerbaijani pair the dotted and the
// dotless i as they write them: I with ı, İ with i.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

enum class MKCaseRules { Common, Turkic };

// The rules of the locale's language.
MKCaseRules CaseRulesOf(const QLocale& locale = QLocale());

// The folded form of one unit; a unit of a surrogate pair stays itself.
char16_t FoldedCaseUnit(char16_t unit, MKCaseRules rules);
// The folded form of a text, exactly as long as the text: a character
// beyond the Basic Multilingual Plane is folded whole.
QString FoldedCase(QStringView text, MKCaseRules rules);

// A search for one text, with or without regard to case, folding case by
// the rules of the locale's language.
class MKFoldedMatcher {
public:
    MKFoldedMatcher(const QString& pattern, Qt::CaseSensitivity sensitivity,
                    const QLocale& locale = QLocale());
    // The first match at or after `from` in `text`, or -1.
    qsizetype indexIn(QStringView text, qsizetype from = 0) const;
    // The pattern as it is looked for, as long as the one given: folded
    // when its case is ignored by rules Qt's own search does not know.
    const QString& pattern() const { return m_pattern; }
    // The rules case is folded by; Common when case counts.
    MKCaseRules rules() const { return m_rules; }

private:
    MKCaseRules m_rules = MKCaseRules::Common;
    QString m_pattern;
    // Qt's search, whose folding is the common one.
    QStringMatcher m_matcher;
};
