#include "MKCaseFolding.h"

MKCaseRules CaseRulesOf(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani ? MKCaseRules::Turkic
                                                                            : MKCaseRules::Common;
}

char16_t FoldedCaseUnit(char16_t unit, MKCaseRules rules) {
    if (rules == MKCaseRules::Turkic) {
        if (unit == u'I')
            return u'\u0131';
        if (unit == u'\u0130')
            return u'i';
    }
    // Most text is ASCII, whose folding needs no table.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    return char16_t(QChar::toCaseFolded(char32_t(unit)));
}

QString FoldedCase(QStringView text, MKCaseRules rules) {
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            const char32_t character = QChar::surrogateToUcs4(unit, text[at + 1]);
            const char32_t each = QChar::toCaseFolded(character);
            // Every pair of cases beyond the Basic Multilingual Plane stays
            // there; a folding that left it would change the length.
            const char32_t kept = QChar::requiresSurrogates(each) ? each : character;
            out[at] = QChar(QChar::highSurrogate(kept));
            out[at + 1] = QChar(QChar::lowSurrogate(kept));
            ++at;
            continue;
        }
        out[at] = QChar(FoldedCaseUnit(unit.unicode(), rules));
    }
    return folded;
}

MKFoldedMatcher::MKFoldedMatcher(const QString& pattern, Qt::CaseSensitivity sensitivity,
                                 const QLocale& locale)
    : m_rules(sensitivity == Qt::CaseInsensitive ? CaseRulesOf(locale) : MKCaseRules::Common),
      m_pattern(m_rules == MKCaseRules::Common ? pattern : FoldedCase(pattern, m_rules)),
      m_matcher(m_pattern, sensitivity) {}

qsizetype MKFoldedMatcher::indexIn(QStringView text, qsizetype from) const {
    // Turkic rules fold I and İ alone otherwise than the common ones, which
    // Qt's search applies to the text and, changing nothing more, to the
    // folded pattern: only a text holding either is folded first.
    const bool foldsApart =
        m_rules == MKCaseRules::Turkic && (text.contains(u'I') || text.contains(QChar(u'\u0130')));
    return foldsApart ? m_matcher.indexIn(FoldedCase(text, m_rules), from)
                      : m_matcher.indexIn(text, from);
}
