/*
 * Builds benchmark journal XML in UTF-8 with MKXmlEncoder. The output is a journal element with
 * two fixed header tags, then one entry per day from 1 January of 2026 minus years through the
 * last day of 2025. Each entry holds every kFields tag, either empty or filled with a random
 * sentence from kWords. One fixed-seed generator drives every draw, so the output depends only on
 * years and on the order of the draws.
 */
#include "JournalGenerator.h"

#include "MKXmlEncoder.h"

#include <QDate>
#include <QStringList>

#include <random>

namespace {

const char* const kFields[] = {"weather", "notes", "events", "people", "places", "movies",
                               "books",   "music", "food",   "health", "work",   "flags"};

const char* const kWords[] = {
    "rain",    "sun",     "wind",       "dinner", "walk",       "meeting",  "train",
    "Åsa",     "café",    "naïve",      "Zürich", "São Paulo",  "Øresund",  "crème brûlée",
    "東京",    "Ελλάδα",  "Москва",     "שלום",   "🎉",          "☕",        "👨‍👩‍👧",
    "&",       "<draft>", "\"quoted\"", "it's",   "with",       "and",      "the",
    "concert", "museum",  "garden",     "letter", "phone call", "birthday", "market",
};

// Draws the word count uniformly from minWords to maxWords inclusive, so minWords must not exceed
// maxWords, then draws each word uniformly from kWords and joins them with single spaces.
QString Sentence(std::mt19937& random, int minWords, int maxWords) {
    std::uniform_int_distribution<int> count(minWords, maxWords);
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    QStringList words;
    for (int i = count(random); i > 0; --i)
        words << QString::fromUtf8(kWords[word(random)]);
    return words.join(u' ');
}

} // namespace

QByteArray GenerateJournalXml(int years) {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> percent(0, 99);
    MKXmlEncoder writer;
    writer.addAttribute(QStringLiteral("version"), 1);
    writer.addAttribute(QStringLiteral("app"), QStringLiteral("1.0"));
    writer.openTag(QStringLiteral("journal"));
    writer.addTag(QStringLiteral("current"), 20261214);
    writer.addTag(QStringLiteral("mode"), 2);
    // With years 3 the first day is 1 January 2023, and the loop stops at the first day of 2026;
    // years 0 or less give no entries.
    const QDate first(2026 - years, 1, 1);
    for (QDate day = first; day.year() < 2026; day = day.addDays(1)) {
        // The day attribute packs the date as decimal digits: 5 March 2023 gives 2023 * 10000 + 3
        // * 100 + 5 = 20230305.
        writer.addAttribute(QStringLiteral("day"),
                            day.year() * 10000 + day.month() * 100 + day.day());
        writer.openTag(QStringLiteral("entry"));
        for (const char* field : kFields) {
            // Most days leave a few fields empty.
            if (percent(random) < 15)
                writer.openAndCloseTag(QString::fromLatin1(field));
            else
                writer.addTag(QString::fromLatin1(field), Sentence(random, 2, 9));
        }
        writer.closeTag(QStringLiteral("entry"));
    }
    writer.closeTag(QStringLiteral("journal"));
    return writer.xml().toUtf8();
}
