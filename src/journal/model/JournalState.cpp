#include "JournalState.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "EncipheredJournal.h"
#include "MKCollections.h"
#include "PimFields.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

QMap<int32_t, QString> g_anniversaries;
QMap<QString, QString> g_acronyms;
QList<FieldConfiguration> g_configurations;
QStringList g_fieldNames(kJournalFieldCount);
bool g_compactLayout = false;

QStringList g_foodAutoCompleteStrings;
QStringList g_videoAutoCompleteStrings;
QStringList g_project1AutoCompleteStrings;
QStringList g_project2AutoCompleteStrings;

std::optional<QStringList> g_pendingMovies;
std::optional<QStringList> g_pendingVideos;

QString g_databasePath;
std::optional<FileStamp> g_databaseStamp;
QString g_picturesPath;
std::optional<QString> g_moviePath;
bool g_importLibrary = false;

int32_t g_dayIndex = TodayDayIndex();
int32_t g_viewMode = 3;
bool g_dirty = false;
bool g_checkDeletedImages = false;
bool g_haveMovieDatabase = false;
bool g_haveBookDatabase = false;
bool g_fixedFile = false;
bool g_journalDamaged = false;

namespace {
void moveListEntry(int32_t oldDay, PimDateEntry& entry, int32_t newDay) {
    dateEntries().updateDayIndex(oldDay, entry, newDay);
}

DayIndexMover& moverSlot() {
    static DayIndexMover mover = moveListEntry;
    return mover;
}

JournalHooks& hooksSlot() {
    static JournalHooks hooks;
    return hooks;
}

// The words a list gained while a batch was open, appended unsorted after the
// `sortedCount` words it held in order before.
struct GatheredWords {
    QStringList* list = nullptr;
    qsizetype sortedCount = 0;
    QSet<QString> appended;
};

struct CompletionGathering {
    int depth = 0;
    std::vector<GatheredWords> lists;
};

CompletionGathering& gathering() {
    static CompletionGathering state;
    return state;
}

// The order of QString::compare without regard to case. Most words are
// plain ASCII, whose letters are folded here; at the first other unit the
// library compares the whole words, which agree up to there.
int compareIgnoringCase(const QString& a, const QString& b) {
    const auto* const x = reinterpret_cast<const char16_t*>(a.utf16());
    const auto* const y = reinterpret_cast<const char16_t*>(b.utf16());
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t c = x[i];
        char16_t d = y[i];
        if ((c | d) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (d >= u'A' && d <= u'Z')
            d += u'a' - u'A';
        if (c != d)
            return int(c) - int(d);
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

constexpr auto lessIgnoringCase = [](const QString& a, const QString& b) {
    return compareIgnoringCase(a, b) < 0;
};

constexpr auto equalIgnoringCase = [](const QString& a, const QString& b) {
    return compareIgnoringCase(a, b) == 0;
};

// A word to be sorted. A word of Latin-1 letters is kept case-folded as
// QString::compare folds it, one byte a unit, in one buffer with the others,
// so that most comparisons read a number and a few bytes close together
// rather than two strings spread over the heap.
struct SortKey {
    // The first eight folded units, the first in the highest byte.
    uint64_t prefix = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    qsizetype index = 0;
    bool bytes = true;
};

SortKey sortKey(const QString& word, qsizetype index, std::string& folded) {
    SortKey key;
    key.index = index;
    key.offset = uint32_t(folded.size());
    const auto* const units = reinterpret_cast<const char16_t*>(word.utf16());
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = units[i];
        // The micro sign folds to a Greek letter beyond one byte.
        if (c > 0xFF || c == 0xB5) {
            key.bytes = false;
            folded.resize(key.offset);
            return key;
        }
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
        folded.push_back(char(c));
        if (i < 8)
            key.prefix |= uint64_t(c) << (56 - 8 * i);
    }
    key.length = uint32_t(word.size());
    return key;
}

// Sorts the words from `from` on without regard to case, as compareIgnoringCase
// orders them, keeping equal words in the order they were added. For two
// words of folded bytes those give that order: the first that differ, else
// the shorter word first; other pairs are compared in full.
void sortWords(QStringList& list, qsizetype from) {
    std::vector<SortKey> keys;
    keys.reserve(size_t(list.size() - from));
    std::string folded;
    for (qsizetype i = from; i < list.size(); ++i)
        keys.push_back(sortKey(list[i], i, folded));
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        int order = 0;
        if (a.bytes && b.bytes) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            order = std::memcmp(folded.data() + a.offset, folded.data() + b.offset,
                                std::min(a.length, b.length));
            if (order == 0)
                order = int(a.length) - int(b.length);
        } else {
            order = compareIgnoringCase(list[a.index], list[b.index]);
        }
        return order != 0 ? order < 0 : a.index < b.index;
    });
    QStringList sorted;
    sorted.reserve(list.size());
    sorted.append(list.mid(0, from));
    for (const SortKey& key : keys)
        sorted.append(std::move(list[key.index]));
    list = std::move(sorted);
}

// Equal words keep the order they were added in, so keeping the first of
// each run keeps the first spelling.
void putInOrder(GatheredWords& words) {
    QStringList& list = *words.list;
    const qsizetype sortedCount = std::min(words.sortedCount, list.size());
    sortWords(list, sortedCount);
    const auto middle = list.begin() + sortedCount;
    std::inplace_merge(list.begin(), middle, list.end(), lessIgnoringCase);
    list.erase(std::unique(list.begin(), list.end(), equalIgnoringCase), list.end());
}
} // namespace

QStringList* AutoCompleteList(int field) {
    switch (field) {
    case kFieldBreakfast:
    case kFieldDinner:
    case kFieldLunch:
        return &g_foodAutoCompleteStrings;
    case kFieldMovies:
    case kFieldVideos:
        return &g_videoAutoCompleteStrings;
    case kFieldProject1:
        return &g_project1AutoCompleteStrings;
    case kFieldProject2:
        return &g_project2AutoCompleteStrings;
    default:
        return nullptr;
    }
}

namespace {
// Adds `word`; `whole`, when given, is a string equal to it, shared rather
// than copied when the word is added.
void addCompletionWord(QStringList& list, QStringView word, const QString* whole) {
    // Looked up in place: only a word that is added is copied.
    const QString key = QString::fromRawData(word.data(), word.size());
    const auto copy = [&] { return whole ? *whole : word.toString(); };
    CompletionGathering& state = gathering();
    if (state.depth == 0) {
        uint64_t index = 0;
        if (!isStringInSortedArray(list, key, &index))
            list.insert(qsizetype(index), copy());
        return;
    }
    auto words =
        std::find_if(state.lists.begin(), state.lists.end(),
                     [&](const GatheredWords& gathered) { return gathered.list == &list; });
    if (words == state.lists.end())
        words = state.lists.insert(state.lists.end(), {&list, list.size(), {}});
    if (words->appended.contains(key))
        return;
    const QString added = copy();
    words->appended.insert(added);
    list.append(added);
}
} // namespace

void AddCompletionWord(QStringList& list, QStringView word) {
    addCompletionWord(list, word, nullptr);
}

void AddCompletionWord(QStringList& list, const QString& word) {
    addCompletionWord(list, word, &word);
}

CompletionBatch::CompletionBatch() {
    ++gathering().depth;
}

CompletionBatch::~CompletionBatch() {
    CompletionGathering& state = gathering();
    if (--state.depth > 0)
        return;
    for (GatheredWords& words : state.lists)
        putInOrder(words);
    state.lists.clear();
}

void SetDayIndexMover(DayIndexMover mover) {
    moverSlot() = std::move(mover);
}

const DayIndexMover& dayIndexMover() {
    return moverSlot();
}

void SetJournalHooks(JournalHooks hooks) {
    hooksSlot() = std::move(hooks);
}

const JournalHooks& journalHooks() {
    return hooksSlot();
}

void ResetJournalState() {
    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    g_compactLayout = false;
    g_foodAutoCompleteStrings.clear();
    g_videoAutoCompleteStrings.clear();
    g_project1AutoCompleteStrings.clear();
    g_project2AutoCompleteStrings.clear();
    gathering().lists.clear();
    g_pendingMovies.reset();
    g_pendingVideos.reset();
    dateEntries().clear();
    moverSlot() = moveListEntry;
    g_databasePath.clear();
    g_databaseStamp.reset();
    g_picturesPath.clear();
    g_moviePath.reset();
    g_importLibrary = false;
    g_dayIndex = TodayDayIndex();
    g_viewMode = 3;
    g_dirty = false;
    g_checkDeletedImages = false;
    g_haveMovieDatabase = false;
    g_haveBookDatabase = false;
    g_fixedFile = false;
    g_journalDamaged = false;
    ResetJournalPassword();
    hooksSlot() = {};
}
