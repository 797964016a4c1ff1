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
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

QMap<int32_t, QString> g_anniversaries;
QMap<QString, QString> g_acronyms;
ForeignXml g_foreignJournalXml;
QString g_journalProlog;
QList<std::pair<QString, QString>> g_foreignEntriesAttributes;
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
bool g_checkDeletedImages = true;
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

// Folds the unit as QString::compare folds Latin-1; false for a unit that
// folds beyond one byte (the micro sign folds to a Greek letter).
inline bool foldToByte(char16_t c, char& out) {
    if (c > 0xFF || c == 0xB5)
        return false;
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        c += 0x20;
    out = char(c);
    return true;
}

SortKey sortKey(QStringView word, qsizetype index, std::string& folded) {
    SortKey key;
    key.index = index;
    key.offset = uint32_t(folded.size());
    const char16_t* const units = word.utf16();
    const qsizetype size = word.size();
    folded.resize(size_t(key.offset) + size_t(size));
    char* const out = folded.data() + key.offset;
    qsizetype i = 0;
#ifdef __SSE2__
    // Most words are ASCII, folded eight units at a time.
    const __m128i beforeA = _mm_set1_epi16(u'A' - 1);
    const __m128i afterZ = _mm_set1_epi16(u'Z' + 1);
    const __m128i lastAscii = _mm_set1_epi16(0x7F);
    for (; size - i >= 8; i += 8) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_subs_epu16(block, lastAscii), _mm_setzero_si128())) != 0xFFFF)
            break;
        const __m128i upper =
            _mm_and_si128(_mm_cmpgt_epi16(block, beforeA), _mm_cmplt_epi16(block, afterZ));
        block = _mm_add_epi16(block, _mm_and_si128(upper, _mm_set1_epi16(0x20)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(block, block));
    }
#endif
    for (; i < size; ++i) {
        if (!foldToByte(units[i], out[i])) {
            key.bytes = false;
            folded.resize(key.offset);
            return key;
        }
    }
    // The first eight folded units, the first in the highest byte.
    for (qsizetype j = 0; j < std::min<qsizetype>(size, 8); ++j)
        key.prefix |= uint64_t(uchar(out[j])) << (56 - 8 * j);
    key.length = uint32_t(size);
    return key;
}

// The words a list gained while a batch was open, appended unsorted after the
// `sortedCount` words it held in order before, with their sort keys, made as
// each word is added while its text is at hand.
struct GatheredWords {
    QStringList* list = nullptr;
    qsizetype sortedCount = 0;
    std::vector<SortKey> keys;
    std::string folded;
    // The words of folded bytes, by those bytes: a word equal to one of them
    // without regard to case is not gathered, as putting the list in order
    // would drop it. Each slot holds a position in `keys` plus one, 0 when free.
    std::vector<uint32_t> foldedSlots = std::vector<uint32_t>(64);
    qsizetype foldedCount = 0;
    // The other words, which are gathered once each as they are written.
    QSet<QString> others;

    std::string_view foldedText(const SortKey& key) const {
        return std::string_view(folded).substr(key.offset, key.length);
    }

    // The slot of a word with these folded bytes: its own, or the free one
    // it would take.
    uint32_t& foldedSlot(std::string_view text) {
        const size_t mask = foldedSlots.size() - 1;
        for (size_t slot = std::hash<std::string_view>()(text) & mask;; slot = (slot + 1) & mask) {
            uint32_t& held = foldedSlots[slot];
            if (held == 0 || foldedText(keys[held - 1]) == text)
                return held;
        }
    }

    // Keeps the key of a word of folded bytes that is gathered, whose free
    // slot is `slot`.
    void gatherFolded(const SortKey& key, uint32_t& slot) {
        keys.push_back(key);
        slot = uint32_t(keys.size());
        if (++foldedCount * 2 > qsizetype(foldedSlots.size()))
            growFoldedSlots();
    }

    void growFoldedSlots() {
        foldedSlots.assign(foldedSlots.size() * 2, 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].bytes)
                foldedSlot(foldedText(keys[i])) = uint32_t(i + 1);
        }
    }
};

struct CompletionGathering {
    int depth = 0;
    std::vector<GatheredWords> lists;
};

CompletionGathering& gathering() {
    static CompletionGathering state;
    return state;
}

// The order of two gathered words, as compareIgnoringCase gives it.
int compareKeys(const QStringList& list, const std::string& folded, const SortKey& a,
                const SortKey& b) {
    if (!a.bytes || !b.bytes)
        return compareIgnoringCase(list[a.index], list[b.index]);
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const int order = std::memcmp(folded.data() + a.offset, folded.data() + b.offset,
                                  std::min(a.length, b.length));
    return order != 0 ? order : int(a.length) - int(b.length);
}

// Sorts the gathered words without regard to case, as compareIgnoringCase
// orders them, keeping equal words in the order they were added. For two
// words of folded bytes the keys give that order: the first bytes that
// differ, else the shorter word first; other pairs are compared in full.
// With `unique`, only the first of equal words is kept.
void sortWords(GatheredWords& words, qsizetype from, bool unique) {
    QStringList& list = *words.list;
    // Words put in the list by other means leave the keys behind; they are
    // made again then.
    if (qsizetype(words.keys.size()) != list.size() - from) {
        words.keys.clear();
        words.folded.clear();
        for (qsizetype i = from; i < list.size(); ++i)
            words.keys.push_back(sortKey(list[i], i, words.folded));
    }
    std::vector<SortKey>& keys = words.keys;
    const std::string& folded = words.folded;
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        const int order = compareKeys(list, folded, a, b);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    QStringList sorted;
    sorted.reserve(list.size());
    sorted.append(list.mid(0, from));
    // The word kept last has moved on into the sorted list.
    const SortKey* kept = nullptr;
    const auto sameAsKept = [&](const SortKey& key) {
        if (kept->bytes && key.bytes)
            return compareKeys(list, folded, *kept, key) == 0;
        return compareIgnoringCase(sorted.back(), list[key.index]) == 0;
    };
    for (const SortKey& key : keys) {
        if (unique && kept && sameAsKept(key))
            continue;
        kept = &key;
        sorted.append(std::move(list[key.index]));
    }
    list = std::move(sorted);
}

// Equal words keep the order they were added in, so keeping the first of
// each run keeps the first spelling. A list that was empty before is put in
// order by its keys alone.
void putInOrder(GatheredWords& words) {
    QStringList& list = *words.list;
    const qsizetype sortedCount = std::min(words.sortedCount, list.size());
    if (sortedCount == 0) {
        sortWords(words, 0, true);
        return;
    }
    sortWords(words, sortedCount, false);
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
    if (words == state.lists.end()) {
        words = state.lists.insert(state.lists.end(), GatheredWords());
        words->list = &list;
        words->sortedCount = list.size();
    }
    const SortKey sorting = sortKey(word, list.size(), words->folded);
    if (sorting.bytes) {
        uint32_t& slot = words->foldedSlot(words->foldedText(sorting));
        if (slot != 0) {
            words->folded.resize(sorting.offset);
            return;
        }
        words->gatherFolded(sorting, slot);
        list.append(copy());
        return;
    }
    if (words->others.contains(key))
        return;
    const QString added = copy();
    words->others.insert(added);
    words->keys.push_back(sorting);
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
    g_foreignJournalXml = ForeignXml();
    g_journalProlog.clear();
    g_foreignEntriesAttributes.clear();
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
    g_checkDeletedImages = true;
    g_haveMovieDatabase = false;
    g_haveBookDatabase = false;
    g_fixedFile = false;
    g_journalDamaged = false;
    ResetJournalPassword();
    hooksSlot() = {};
}
