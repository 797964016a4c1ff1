/*
 * Fills the process-wide journal state with a generated journal: one PimDateEntry per day for the
 * given years, filled with random fields and inserted into dateEntries(), then anniversaries,
 * acronyms, two configurations, two field names, a current day index and a view mode. A single
 * Writer wraps a seeded mt19937, and every text and every chance draws from it in a fixed order.
 * So the same seed, years and firstYear give the same journal, and adding or reordering a draw
 * changes everything generated after it.
 */
#include "JournalModelGenerator.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "PimFields.h"

#include <QStringList>

#include <memory>
#include <random>

namespace {

// Meals, films and books are put together from parts, so that their texts
// vary from day to day as a real journal's do.
const QStringList kDishes{"Toast",   "Pizza",    "Soup",     "Porridge", "Crêpes",  "Curry <hot>",
                          "Fish",    "Pasta",    "Omelette", "Salade",   "Sushi 🍣", "Risotto",
                          "Stew",    "Tacos",    "Dal",      "Ramen",    "Quiche",  "Paella",
                          "Goulash", "Falafel",  "Lasagne",  "Pancakes", "Chili",   "Gnocchi",
                          "Burger",  "Couscous", "Herring",  "Meatballs"};
const QStringList kSides{"jam",   "salad",   "bread",  "chips",    "pesto",  "rice",
                         "beans", "cheese",  "greens", "potatoes", "yogurt", "\"n\" sauce",
                         "kale",  "mustard", "lemon",  "olives"};
const QStringList kTitleWords{"Vertigo", "Window",  "Amélie", "Alien",  "Heat",   "Brazil",
                              "Harbour", "Night",   "Winter", "Garden", "Letter", "Train",
                              "Mother",  "Silence", "River",  "Mirror", "Storm",  "Island",
                              "Shadow",  "Return",  "Blue",   "Last",   "Quiet",  "Golden"};
const QStringList kAuthors{"Hamsun",  "Undset", "Ibsen",   "Austen", "Woolf",
                           "Tolstoy", "Eco",    "Calvino", "Borges", "Ferrante"};
const QStringList kWords{"walked",  "the",    "harbour", "met",     "Anna",   "and",
                         "Piet",    "rain",   "garden",  "letters", "called", "mother",
                         "market",  "bought", "bread",   "train",   "late",   "office",
                         "meeting", "R&D",    "budget",  "<draft>", "sunny",  "café"};

class Writer {
public:
    explicit Writer(uint32_t seed) : m_random(seed) {}

    // Returns 0 to count - 1 by taking the raw draw modulo count; count must be positive.
    int pick(int count) { return int(m_random() % uint32_t(count)); }
    // True when the draw falls in 0 to percent - 1, so chance(30) holds on 30 of the 100 values.
    bool chance(int percent) { return pick(100) < percent; }

    QString sentence(int minimum, int maximum) {
        QStringList words;
        // The word count lies from minimum to maximum inclusive: sentence(2, 6) gives 2 to 6
        // words. Minimum must be at least 1, because the first character is then uppercased and a
        // period appended.
        const int count = minimum + pick(maximum - minimum + 1);
        for (int i = 0; i < count; ++i)
            words << kWords[pick(int(kWords.size()))];
        QString text = words.join(u' ');
        text[0] = text[0].toUpper();
        return text + u'.';
    }

    QString word(const QStringList& list) { return list[pick(int(list.size()))]; }
    // The first side is added on 70% of draws and a second one on 30%, independently, giving texts
    // such as "Soup, bread & kale"; a side is drawn only when its chance holds.
    QString meal() {
        QString text = word(kDishes);
        if (chance(70))
            text += QStringLiteral(", ") + word(kSides);
        if (chance(30))
            text += QStringLiteral(" & ") + word(kSides);
        return text;
    }
    QString film() {
        QString text = chance(40) ? QStringLiteral("The ") + word(kTitleWords) : word(kTitleWords);
        if (chance(50))
            text += u' ' + word(kTitleWords);
        // The year suffix runs from 1930 to 2019.
        return text + QStringLiteral(" (%1)").arg(1930 + pick(90));
    }
    QString book() {
        return QStringLiteral("%1 of the %2, %3")
            .arg(word(kTitleWords), word(kTitleWords), word(kAuthors));
    }

private:
    std::mt19937 m_random;
};

void fillEntry(PimDateEntry& entry, Writer& writer) {
    // Each value argument below is built before maybe runs, so its text draws happen even when the
    // chance fails and the field stays unset.
    const auto maybe = [&](int percent, int field, const QString& value) {
        if (writer.chance(percent))
            entry.setValue(value, field);
    };
    maybe(40, kFieldAppointments, writer.sentence(2, 6));
    maybe(15, kFieldBooks, writer.book());
    maybe(80, kFieldBreakfast, writer.meal());
    maybe(20, kFieldFlags, QString(QChar(u'A' + writer.pick(26))));
    maybe(5, kFieldConcerts, writer.sentence(2, 5));
    maybe(85, kFieldDinner, writer.meal());
    maybe(70, kFieldEvents, writer.sentence(8, 40));
    maybe(50, kFieldExercise, QStringLiteral("x"));
    maybe(5, kFieldGifts, writer.sentence(2, 6));
    maybe(80, kFieldLunch, writer.meal());
    maybe(3, kFieldMilestones, writer.sentence(3, 8));
    maybe(10, kFieldMovies, writer.film());
    maybe(4, kFieldPlays, writer.sentence(2, 5));
    maybe(30, kFieldFun, QStringLiteral("x"));
    maybe(40, kFieldProject1, writer.sentence(3, 12));
    maybe(20, kFieldProject2, writer.sentence(3, 12));
    maybe(5, kFieldSpecialEvents, writer.sentence(3, 10));
    maybe(10, kFieldVideos, writer.film());
    maybe(60, kFieldWeather, writer.sentence(1, 4));
    maybe(50, kFieldWeight, QStringLiteral("%1.%2").arg(70 + writer.pick(15)).arg(writer.pick(10)));
    maybe(30, kFieldHome, writer.sentence(2, 6));
    // The weather mask is 1 to 255, never zero.
    if (writer.chance(70))
        entry.setWeatherMask(uint64_t(1 + writer.pick(255)));
    // About 3% of days get a picture named by their day index, with the picture field set to
    // g_checkmark.
    if (writer.chance(3)) {
        entry.setImagePath(g_picturesPath + QStringLiteral("/%1.jpg").arg(entry.dayIndex()));
        entry.setValue(g_checkmark, kFieldPicture);
    }
}

} // namespace

void GenerateJournal(int years, uint32_t seed, int32_t firstYear) {
    Writer writer(seed);
    // Day indexes are year * 10000 + month * 100 + day, so firstYear 1986 with 40 years starts at
    // 19860101 and stops before 20260101. AddToDayIndex steps one calendar day at a time.
    const int32_t end = (firstYear + years) * 10000 + 101;
    for (int32_t day = firstYear * 10000 + 101; day < end; day = AddToDayIndex(day, 0, 0, 1)) {
        auto entry = std::make_unique<PimDateEntry>(day);
        fillEntry(*entry, writer);
        dateEntries().insert(std::move(entry));
    }
    for (int i = 0; i < 120; ++i) {
        // Months run 1 to 12 and days 1 to 28, so every key exists in every month; month 3 and day
        // 14 give 314.
        const int32_t monthDay = (1 + writer.pick(12)) * 100 + 1 + writer.pick(28);
        g_anniversaries.insert(monthDay,
                               QStringLiteral("Birthday of %1").arg(writer.sentence(1, 2)));
    }
    for (int i = 0; i < 60; ++i)
        g_acronyms.insert(QStringLiteral("AC%1").arg(i), writer.sentence(2, 5));
    g_configurations.append({0, QStringLiteral("All fields")});
    g_configurations.append({0x880u, QStringLiteral("Meals & more")});
    g_fieldNames[kFieldProject1] = QStringLiteral("Garden");
    g_fieldNames[kFieldHome] = QStringLiteral("House");
    // With end 20260101 this gives 20260101 - 10000 + 704 = 20250805.
    g_dayIndex = end - 10000 + 704;
    g_viewMode = 5;
}
