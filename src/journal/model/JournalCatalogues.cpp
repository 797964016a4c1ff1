/*
 * Feeds journal entries from two catalogues, the movie log and the book library, and repairs a
 * compact-layout journal from an old copy. Each importer opens its file through an XML decoder
 * with its own key table and raises its have-database flag once the first tag is read. It then
 * calls keepValueBeforeImport on every entry for the fields it feeds, skips to the list element,
 * and walks its items with readItems, appending titles to the entries of the days named. A title
 * set by an item's name or title element is held in one optional shared across the whole walk.
 * ImportCatalogues runs the movies, then the books, then the repair.
 */
#include "JournalCatalogues.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "LeadingInteger.h"
#include "MKMemory.h"
#include "MKXmlDecoder.h"
#include "PimFields.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Keys the decoder reports for element names. The movie and book tables use no common numbers, so
// each key stands for one element whichever table is set.
enum CatalogueKey : int32_t {
    kKeyMovieDate = 18,
    kKeyMovie = 19,
    kKeyMovieName = 20,
    kKeyTheater = 21,
    kKeyVideo = 22,
    kKeyCatalogueView = 23,
    kKeyWith = 24,
    kKeyBook = 25,
    kKeyRead = 26,
    kKeyReads = 27,
    kKeyTitle = 28,
};

// Built on the first call and then shared by every decoder that receives it.
std::shared_ptr<const MKXmlKeyTable> movieKeys() {
    static const auto table = std::make_shared<const MKXmlKeyTable>(MKXmlKeyTable{
        {QStringLiteral("date"), kKeyMovieDate},
        {QStringLiteral("movie"), kKeyMovie},
        {QStringLiteral("name"), kKeyMovieName},
        {QStringLiteral("theater"), kKeyTheater},
        {QStringLiteral("video"), kKeyVideo},
        {QStringLiteral("view"), kKeyCatalogueView},
        {QStringLiteral("with"), kKeyWith},
    });
    return table;
}

std::shared_ptr<const MKXmlKeyTable> bookKeys() {
    static const auto table = std::make_shared<const MKXmlKeyTable>(MKXmlKeyTable{
        {QStringLiteral("book"), kKeyBook},
        {QStringLiteral("read"), kKeyRead},
        {QStringLiteral("reads"), kKeyReads},
        {QStringLiteral("title"), kKeyTitle},
    });
    return table;
}

// Opens a catalogue with its key table; logs and answers null when it cannot.
std::unique_ptr<MKXmlDecoder> openCatalogue(const QString& path,
                                            std::shared_ptr<const MKXmlKeyTable> keys) {
    QString error;
    std::unique_ptr<MKXmlDecoder> decoder = MKXmlDecoder::createWithFile(path, &error);
    if (!decoder) {
        LogString(QStringLiteral("Can't load %1: %2").arg(path, error));
        return nullptr;
    }
    decoder->setKeyDecoder(std::move(keys));
    return decoder;
}

// Whether the step read the start of an element with the key inside a
// container whose start tag left `level`.
bool startsChild(const MKXmlDecoder& decoder, int64_t level, int32_t key) {
    // A decoder that has climbed above `level` is past the container, so loops over children stop
    // there.
    return decoder.level() >= level && decoder.startTag() && decoder.key() == key;
}

// For a list element the decoder has just entered: calls `child` at the start
// of every element inside each `itemKey` item; the first element of another
// kind ends the list.
template <typename Child> void readItems(MKXmlDecoder& decoder, int32_t itemKey, Child child) {
    const int64_t listLevel = decoder.level();
    // Stops at the first tag that is not the start of an `itemKey` element within the list,
    // including the list's own end tag.
    while (decoder.getNextTag() && startsChild(decoder, listLevel, itemKey)) {
        // A start tag that also ends the item, as an empty element does, has no children to read.
        if (decoder.endTag())
            continue;
        const int64_t itemLevel = decoder.level();
        // Reads until the decoder leaves the item's level; `child` sees the decoder standing on
        // each start tag inside it.
        while (decoder.getNextTag() && decoder.level() >= itemLevel) {
            if (decoder.startTag())
                child();
        }
    }
}

// Books read on the days listed by the "reads" element the decoder stands on.
void addReadings(MKXmlDecoder& decoder, const std::optional<QString>& title) {
    if (decoder.endTag())
        return;
    const int64_t level = decoder.level();
    while (decoder.getNextTag() && startsChild(decoder, level, kKeyRead)) {
        // The read element's integer value is taken as a day index. Days without an entry get
        // nothing, and so does any day when no title has been seen yet.
        PimDateEntry* const entry = dateEntries().findDay(decoder.integerValue());
        if (entry && title)
            entry->appendValue(*title, kFieldBooks);
    }
}

} // namespace

QString MakerFolder() {
    // Two steps up from the journal file: for /a/b/Duderud.xml this is /a.
    return QFileInfo(QFileInfo(g_databasePath).absolutePath()).absolutePath();
}

void AddViewings(MKXmlDecoder& decoder, const QSet<int32_t>& excluded,
                 const std::optional<QString>& title, int field) {
    if (decoder.endTag())
        return;
    const int64_t level = decoder.level();
    // The day before today. Only viewings dated on this day go to a pending list when no entry
    // holds them.
    const int32_t yesterday =
        AddToDayIndex(TodayDayIndex(), 0, 0, -1);
    while (decoder.getNextTag() && startsChild(decoder, level, kKeyCatalogueView)) {
        const int32_t date = decoder.integerAttributeForTag(QStringLiteral("date"));
        // A view with date 0, or one met before any title was set, is skipped.
        if (date == 0 || !title)
            continue;
        const std::optional<QString> with = decoder.stringAttributeForTag(QStringLiteral("with"));
        // The leading integer of "with" is matched against the seq numbers of excluded companions.
        // For example, with="3" is dropped when companion seq 3 has a name containing "(without
        // me)".
        if (with && excluded.contains(int32_t(LeadingIntegerValue(*with))))
            continue;
        if (PimDateEntry* const entry = dateEntries().findDay(date))
            entry->appendValue(*title, field);
        else if (date == yesterday)
            (field == kFieldMovies ? g_pendingMovies : g_pendingVideos)->append(*title);
    }
}

void ImportMovieLog(const QString& path) {
    // Reset before the file is opened, so a failed open still leaves both lists set and empty.
    g_pendingMovies = QStringList();
    g_pendingVideos = QStringList();
    const std::unique_ptr<MKXmlDecoder> decoder = openCatalogue(path, movieKeys());
    if (!decoder || !decoder->getNextTag())
        return;
    // Set as soon as the document has a tag, even if it has no companions or movies element.
    g_haveMovieDatabase = true;
    for (const auto& entry : dateEntries()) {
        entry->keepValueBeforeImport(kFieldMovies);
        entry->keepValueBeforeImport(kFieldVideos);
    }
    if (!decoder->skipToTag(QStringLiteral("companions")))
        return;
    QSet<int32_t> excluded;
    std::optional<QString> title;
    const int64_t companionsLevel = decoder->level();
    // `title` holds each companion's name here; names marked "(without me)" put their seq into
    // `excluded`.
    while (decoder->getNextTag() && startsChild(*decoder, companionsLevel, kKeyWith)) {
        title = decoder->stringAttributeForTag(QStringLiteral("name"));
        if (title && title->contains(QStringLiteral("(without me)")))
            excluded.insert(decoder->integerAttributeForTag(QStringLiteral("seq")));
    }
    if (!decoder->skipToTag(QStringLiteral("movies")))
        return;
    readItems(*decoder, kKeyMovie, [&] {
        if (decoder->key() == kKeyMovieName)
            title = decoder->value();
        else if (decoder->key() == kKeyTheater)
            AddViewings(*decoder, excluded, title, kFieldMovies);
        else if (decoder->key() == kKeyVideo)
            AddViewings(*decoder, excluded, title, kFieldVideos);
    });
}

void ImportBookLibrary(const QString& path) {
    // A missing library is passed over without the log line that openCatalogue would write.
    if (!QFileInfo::exists(path))
        return;
    const std::unique_ptr<MKXmlDecoder> decoder = openCatalogue(path, bookKeys());
    if (!decoder || !decoder->getNextTag())
        return;
    g_haveBookDatabase = true;
    for (const auto& entry : dateEntries())
        entry->keepValueBeforeImport(kFieldBooks);
    if (!decoder->skipToTag(QStringLiteral("books")))
        return;
    std::optional<QString> title;
    readItems(*decoder, kKeyBook, [&] {
        if (decoder->key() == kKeyTitle)
            title = decoder->value();
        else if (decoder->key() == kKeyReads)
            addReadings(*decoder, title);
    });
}

void RepairCompactLayout(const QString& oldJournalPath) {
    // When the old journal can't be opened, the entries are still fixed and the journal is still
    // marked repaired.
    if (QFile old(oldJournalPath); old.open(QIODevice::ReadOnly)) {
        // Reading the old entries would store their anniversaries in the
        // journal's table, over the journal's own.
        const QMap<int32_t, QString> anniversaries = g_anniversaries;
        const std::vector<std::unique_ptr<PimDateEntry>> oldEntries =
            ReadDateEntries(old.readAll(), false);
        g_anniversaries = anniversaries;
        for (const auto& old : oldEntries) {
            PimDateEntry* const entry = dateEntries().findDay(old->dayIndex());
            if (!entry)
                continue;
            for (const int field : {kFieldMilestones, kFieldPlays})
                entry->setValue(old->fieldValue(field).value_or(QString()), field);
        }
    }
    for (const auto& entry : dateEntries())
        entry->applyFixesFrom();
    // Makes ReadCurrentFile mark the journal dirty, so the repair is saved.
    g_fixedFile = true;
}

void ImportCatalogues(int32_t fixValue) {
    // The movie log runs first, then the library, then the repair.
    if (g_moviePath)
        ImportMovieLog(*g_moviePath);
    if (g_importLibrary)
        ImportBookLibrary(MakerFolder() + QStringLiteral("/Library.xml"));
    // A document without a fix value passes 0 here, so it is repaired.
    if (g_compactLayout && fixValue == 0)
        RepairCompactLayout(MakerFolder() + QStringLiteral("/Old Duderud.REvudorer/Duderud.xml"));
}
