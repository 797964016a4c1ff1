// The journal's process-wide tables beside its entries: anniversaries,
// acronyms, field configurations and names, the completion word lists and
// the movie titles waiting for yesterday's entry. Undo swaps whole tables in
// and out, so code reaches them through these globals every time.
#pragma once

#include "DurableFile.h"
#include "PimDateEntry.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

class PimDateEntry;

// A named set of shown fields, listed in the Fields menu.
struct FieldConfiguration {
    uint32_t mask = 0; // view-filter mask; 0 shows every field
    QString string;    // its name
};

// Sorted maps keep the journal file's order the same from save to save.
// Anniversary text per month × 100 + day, shared by that date in every year.
extern QMap<int32_t, QString> g_anniversaries;
// Acronym to expansion.
extern QMap<QString, QString> g_acronyms;
extern QList<FieldConfiguration> g_configurations;
// Exactly 24 names, one per field; "" means the field's default name.
extern QStringList g_fieldNames;

// The compact layout is in force: the day views use the compact grid and
// no movie catalogue is read.
extern bool g_compactLayout;

// Completion words, kept in ascending order without regard to case and only
// ever grown: meals (Breakfast, Lunch, Dinner), Movies and Videos, and each project.
extern QStringList g_foodAutoCompleteStrings;
extern QStringList g_videoAutoCompleteStrings;
extern QStringList g_project1AutoCompleteStrings;
extern QStringList g_project2AutoCompleteStrings;

// Titles seen in a cinema or on video yesterday while the journal has no
// entry for yesterday; absent until a movie catalogue has been read.
extern std::optional<QStringList> g_pendingMovies;
extern std::optional<QStringList> g_pendingVideos;

// The completion list of a field; null for a field without one.
QStringList* AutoCompleteList(int field);

// Adds a word to a completion list unless the list holds it already without
// regard to case (the spelling added first stays).
void AddCompletionWord(QStringList& list, QStringView word);
// The same; the list shares the string rather than copying it.
void AddCompletionWord(QStringList& list, const QString& word);

// While one lives, AddCompletionWord only gathers the new words, and each list
// is put in order once when the outermost batch ends: reading a journal adds
// tens of thousands of words, and inserting every one at its sorted place
// would move the list's tail each time. Afterwards the lists are exactly what
// adding the words one by one would have made.
class CompletionBatch {
public:
    CompletionBatch();
    ~CompletionBatch();
    CompletionBatch(const CompletionBatch&) = delete;
    CompletionBatch& operator=(const CompletionBatch&) = delete;
};

// Whoever owns the sorted entry list installs this to move an entry when its
// day changes; it is called with the old day before the entry takes the new one.
using DayIndexMover = std::function<void(int32_t oldDay, PimDateEntry& entry, int32_t newDay)>;
void SetDayIndexMover(DayIndexMover mover);
const DayIndexMover& dayIndexMover();

// Where the journal lives: the journal file ("Duderud.xml") and the folder
// "Pictures" beside it that holds the entries' pictures. Set at start-up.
extern QString g_databasePath;
extern QString g_picturesPath;
// The movie catalogue to import when the journal is read; absent in the
// compact layout. Set at start-up.
extern std::optional<QString> g_moviePath;
// Whether the book catalogue is imported (the user's preference).
extern bool g_importLibrary;

// The journal file as it was when it was last read or saved; none when
// there was no file. A save compares it with the file on disk to notice a
// change made by another program.
extern std::optional<FileStamp> g_databaseStamp;

// The journal window's current day (start-up: today) and view mode 1-6.
extern int32_t g_dayIndex;
extern int32_t g_viewMode;
// The journal has changes not yet saved.
extern bool g_dirty;
// Saving looks for picture files that nothing names any more: at the first
// save of a run (an earlier run may have replaced a picture the backup still
// named then), after a picture was taken from an entry, and while a picture
// stays only because the backup names it.
extern bool g_checkDeletedImages;
// A catalogue was read in this run: its fields are imported, not stored.
extern bool g_haveMovieDatabase;
extern bool g_haveBookDatabase;
// The last read repaired the entries for the compact layout, which only a
// save writes so: the journal counts as changed.
extern bool g_fixedFile;
// The last read stopped early at damage in the file: what followed it is
// missing from the journal, so saving keeps every picture.
extern bool g_journalDamaged;
// What the journal file's "journal" element held that this program does not
// know: its other attributes and top-level elements, written back at saves.
extern ForeignXml g_foreignJournalXml;
// What stood between the XML declaration and the "journal" element (a
// DOCTYPE, comments, instructions), written back at saves.
extern QString g_journalProlog;
// The attributes of the "entries" element that this program does not know,
// by name and value, written back at saves.
extern QList<std::pair<QString, QString>> g_foreignEntriesAttributes;

// What the journal model asks of the user interface, which installs it.
struct JournalHooks {
    // Shows an alert with a message and an explanation.
    std::function<void(const QString& message, const QString& moreInfo)> alert;
    // Asks a question with up to three buttons; answers the pressed button's
    // number. Without it `alert` tells the same and the answer is button 1.
    std::function<int(const QString& message, const QString& moreInfo, const QStringList& buttons)>
        ask;
};
void SetJournalHooks(JournalHooks hooks);
const JournalHooks& journalHooks();

// Puts the journal back to its start-up state: every table empty, 24 empty
// field names, no pending titles, no entries (with the entry list's mover
// installed), no paths, today in view mode 3, the normal layout, nothing
// changed, no file stamp, no hooks. Words a live CompletionBatch gathered are forgotten.
void ResetJournalState();
