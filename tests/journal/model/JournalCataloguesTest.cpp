/*
 * These tests check how a journal read merges titles from outside catalogues into its day entries:
 * a movie log, and a book library when g_importLibrary is set. They also check that saving leaves
 * those titles out, and how the compact layout repairs an older journal. Each test writes its
 * catalogue files into the folder above the journal folder, then writes the journal. It sets
 * g_moviePath, g_importLibrary or g_compactLayout before readAgain, since the read consults them.
 * Results are checked per day through value().
 */
#include "JournalCatalogues.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>

namespace {

class Catalogues : public JournalFolder {
protected:
    void SetUp() override {
        JournalFolder::SetUp();
        // Catalogue files live in the parent of the journal folder, so makerFile("Movies.xml")
        // names a file beside the folder rather than inside it.
        m_maker = QFileInfo(m_folder).absolutePath();
    }
    QString makerFile(const QString& name) const { return m_maker + u'/' + name; }
    // A journal with an entry (holding a lunch) for each day.
    void writeJournalWithDays(const QList<int32_t>& days, const QByteArray& extra = {}) const {
        QByteArray entries;
        for (const int32_t day : days)
            entries += "\t\t<entry date=\"" + QByteArray::number(day) +
                       "\">\n\t\t\t<lunch>Soup</lunch>\n\t\t</entry>\n";
        // `extra` goes before the generated <entries>, so a caller passing another <entries> block
        // gives the journal two such blocks; the tests use this to put another field on a day.
        writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\">\n" + extra +
                     "\t<entries>\n" + entries + "\t</entries>\n</journal>\n");
    }
    // Empty both when the day has no entry and when the entry lacks the field, so
    // EXPECT_FALSE(value(...)) means the field is absent.
    std::optional<QString> value(int32_t day, int field) const {
        const PimDateEntry* const entry = dateEntries().findDay(day);
        return entry ? entry->fieldValue(field) : std::nullopt;
    }

    QString m_maker;
};

// The movie log's YESTERDAY placeholder is replaced with this day index, giving Heat a viewing on
// a recent day that has no journal entry.
int32_t yesterday() {
    return AddToDayIndex(DayIndexForDate(QDateTime::currentDateTime()), 0, 0, -1);
}

// A view's `with` refers to a companion's seq. A view without a date is given, as is a video of a
// movie without a name. Heat has a 1999 viewing outside the journal's days.
const QByteArray kMovieLog = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<movielog>
	<companions>
		<with name="Anna" seq="1"/>
		<with name="Kids (without me)" seq="2"/>
	</companions>
	<movies>
		<movie>
			<name>Vertigo</name>
			<theater>
				<view date="20230704"/>
				<view date="20230705" with="2"/>
				<view date="20230706" with="1"/>
				<view/>
			</theater>
			<video>
				<view date="20230705"/>
			</video>
		</movie>
		<movie>
			<name>Heat</name>
			<theater>
				<view date="20230704"/>
				<view date="19990101"/>
				<view date="YESTERDAY"/>
			</theater>
		</movie>
		<movie>
			<video>
				<view date="20230706"/>
			</video>
		</movie>
	</movies>
</movielog>
)xml";

} // namespace

TEST_F(Catalogues, MovieLogFillsMoviesAndVideos) {
    g_moviePath = makerFile(QStringLiteral("Movies.xml"));
    QByteArray log = kMovieLog;
    log.replace("YESTERDAY", QByteArray::number(yesterday()));
    ASSERT_TRUE(WriteFileBytes(*g_moviePath, log));
    writeJournalWithDays({20230704, 20230705, 20230706});
    ASSERT_TRUE(readAgain());

    EXPECT_TRUE(g_haveMovieDatabase);
    // Titles seen on one day join with "; " in the log's order: Vertigo's 20230704 viewing comes
    // first, then Heat's.
    EXPECT_EQ(value(20230704, kFieldMovies), u"Vertigo; Heat") << "two viewings on one day";
    // with="2" is the companion "Kids (without me)", so that viewing fills no Movies field.
    EXPECT_FALSE(value(20230705, kFieldMovies)) << "seen by a companion without me";
    EXPECT_EQ(value(20230705, kFieldVideos), u"Vertigo");
    EXPECT_EQ(value(20230706, kFieldMovies), u"Vertigo");
    EXPECT_EQ(value(20230706, kFieldVideos), u"Heat") << "the title carries over";
    // Heat's yesterday viewing has no entry to land in, so it waits here. Its 1999 viewing,
    // equally without an entry, is not listed.
    EXPECT_EQ(g_pendingMovies, QStringList{"Heat"});
    EXPECT_EQ(g_pendingVideos, QStringList());

    // An entry made afterwards for yesterday picks up the waiting title.
    const PimDateEntry added(yesterday());
    EXPECT_EQ(added.fieldValue(kFieldMovies), u"Heat") << "an entry added for yesterday";
}

TEST_F(Catalogues, MovieLogReplacesStoredMoviesAndIsNotSaved) {
    g_moviePath = makerFile(QStringLiteral("Movies.xml"));
    ASSERT_TRUE(WriteFileBytes(*g_moviePath, kMovieLog));
    writeJournalWithDays({20230704});
    ASSERT_TRUE(readAgain());
    // The saved file holds no <movie>, so the next read imports the log afresh; 20230704 still
    // shows each title once.
    ASSERT_TRUE(SaveJournal());
    EXPECT_FALSE(ReadFileBytes(g_databasePath).contains("<movie>"));
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(value(20230704, kFieldMovies), u"Vertigo; Heat") << "imported again, not doubled";
}

TEST_F(Catalogues, SavingKeepsTheJournalsOwnCatalogueFieldsButNoImportedTitles) {
    // Typed before the catalogues existed; the library is read as well.
    ASSERT_TRUE(WriteFileBytes(makerFile(QStringLiteral("Movies.xml")), kMovieLog));
    ASSERT_TRUE(WriteFileBytes(makerFile(QStringLiteral("Library.xml")),
                               "<?xml version=\"1.0\"?>\n<library><books><book><title>Emma</title>"
                               "<reads><read>20230704</read></reads></book></books></library>\n"));
    writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\">\n<entries>\n"
                 "<entry date=\"20230704\"><movie>Typed film</movie><book>Typed book</book>"
                 "</entry>\n"
                 "<entry date=\"20230705\"><video>Home video</video></entry>\n"
                 "<entry date=\"20230706\"><lunch>Soup</lunch></entry>\n"
                 "</entries>\n</journal>\n");
    g_moviePath = makerFile(QStringLiteral("Movies.xml"));
    g_importLibrary = true;
    ASSERT_TRUE(readAgain());
    // Titles typed in the journal come first, then the imported ones in log order.
    ASSERT_EQ(value(20230704, kFieldMovies), u"Typed film; Vertigo; Heat");
    ASSERT_EQ(value(20230704, kFieldBooks), u"Typed book; Emma");
    ASSERT_EQ(value(20230705, kFieldVideos), u"Home video; Vertigo");
    ASSERT_EQ(value(20230706, kFieldMovies), u"Vertigo");
    ASSERT_TRUE(SaveJournal());

    // With both catalogues off, a read shows only what the save wrote. Each typed value survives
    // alone, and days filled only by imports have no field.
    g_moviePath.reset();
    g_importLibrary = false;
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(value(20230704, kFieldMovies), u"Typed film");
    EXPECT_EQ(value(20230704, kFieldBooks), u"Typed book");
    EXPECT_EQ(value(20230705, kFieldVideos), u"Home video");
    EXPECT_FALSE(value(20230705, kFieldMovies));
    EXPECT_FALSE(value(20230706, kFieldMovies));
    EXPECT_FALSE(value(20230706, kFieldVideos));
    EXPECT_EQ(value(20230706, kFieldLunch), u"Soup");
}

TEST_F(Catalogues, MissingMovieLogIsLoggedAndLeavesFieldsStored) {
    g_moviePath = makerFile(QStringLiteral("Movies.xml"));
    writeJournalWithDays({20230704});
    ASSERT_TRUE(readAgain());
    // A missing log clears g_haveMovieDatabase and is logged with the path, leaving nothing
    // pending.
    EXPECT_FALSE(g_haveMovieDatabase);
    EXPECT_TRUE(logged(QStringLiteral("Can't load %1: ").arg(*g_moviePath)));
    EXPECT_EQ(g_pendingMovies, QStringList());
}

TEST_F(Catalogues, BookLibraryAppendsTitlesWhenImportIsOn) {
    ASSERT_TRUE(WriteFileBytes(makerFile(QStringLiteral("Library.xml")), R"xml(<?xml version="1.0"?>
<library>
	<books>
		<book>
			<title>Emma</title>
			<reads>
				<read>20230704</read>
				<read>20230705</read>
				<read>0</read>
			</reads>
		</book>
		<book>
			<title>Dune</title>
			<reads>
				<read>20230704</read>
				<read>20200101</read>
			</reads>
		</book>
	</books>
</library>
)xml"));
    // This block gives 20230705 a typed book, on a day the generated entries also hold.
    writeJournalWithDays({20230704, 20230705},
                         "\t<entries>\n\t\t<entry date=\"20230705\">\n\t\t\t<book>Kept</book>\n"
                         "\t\t</entry>\n\t</entries>\n");
    ASSERT_TRUE(readAgain());
    // With the import off, the library is not read, and only the typed "Kept" shows.
    EXPECT_FALSE(g_haveBookDatabase) << "the import is off by default";
    EXPECT_FALSE(value(20230704, kFieldBooks));
    EXPECT_EQ(value(20230705, kFieldBooks), u"Kept");

    g_importLibrary = true;
    ASSERT_TRUE(readAgain());
    EXPECT_TRUE(g_haveBookDatabase);
    EXPECT_EQ(value(20230704, kFieldBooks), u"Emma; Dune");
    // Reads of 0 and 20200101 fall on no journal day and add nothing. Imported titles follow the
    // typed one.
    EXPECT_EQ(value(20230705, kFieldBooks), u"Kept; Emma");
}

TEST_F(Catalogues, CompactLayoutRepairsAnUnrepairedJournalOnce) {
    // The old journal is looked up in the "Old Duderud.REvudorer" folder beside the journal
    // folder.
    g_compactLayout = true;
    const QString oldFolder = makerFile(QStringLiteral("Old Duderud.REvudorer"));
    ASSERT_TRUE(QDir().mkpath(oldFolder));
    ASSERT_TRUE(
        WriteFileBytes(oldFolder + QStringLiteral("/Duderud.xml"), R"xml(<?xml version="1.0"?>
<journal version="1">
	<anniversaries>
		<anniversary date="704">Old anniversary</anniversary>
	</anniversaries>
	<entries>
		<entry date="20230704">
			<mile>Old milestone</mile>
			<play>Old play</play>
			<anniv>Old anniversary</anniv>
		</entry>
		<entry date="20230705">
			<play>Hamlet</play>
		</entry>
	</entries>
</journal>
)xml"));
    writeJournal(R"xml(<?xml version="1.0"?>
<journal version="1">
	<entries>
		<entry date="20230704">
			<anniv>Wedding</anniv>
			<appt>Dentist</appt>
			<concert>Jazz</concert>
			<special>Party</special>
		</entry>
		<entry date="20230705">
			<concert>Opera</concert>
			<mile>First step</mile>
		</entry>
		<entry date="20230706">
			<concert>Same</concert>
			<play>Same</play>
		</entry>
	</entries>
</journal>
)xml");
    ASSERT_TRUE(readAgain());
    EXPECT_TRUE(g_fixedFile);
    EXPECT_TRUE(g_dirty);
    EXPECT_FALSE(value(20230704, kFieldAppointments));
    EXPECT_EQ(value(20230704, kFieldSpecialEvents), u"Party") << "Special events was filled";
    EXPECT_FALSE(value(20230704, kFieldMilestones));
    // The old journal's play and this journal's concert join with ", ", the old one first.
    EXPECT_EQ(value(20230704, kFieldPlays), u"Old play, Jazz");
    EXPECT_EQ(value(20230704, kFieldAnniversaries), u"Wedding") << "the old journal's is not taken";
    EXPECT_EQ(value(20230705, kFieldPlays), u"Hamlet, Opera");
    // A milestone is taken from the old journal for its day. Where Special events is already
    // filled (20230704) it is kept, so "First step" is lost on 20230705.
    EXPECT_FALSE(value(20230705, kFieldSpecialEvents)) << "the old journal had no milestone";
    // An equal play and concert merge into one play, and the Concerts field goes.
    EXPECT_EQ(value(20230706, kFieldPlays), u"Same");
    EXPECT_FALSE(value(20230706, kFieldConcerts));
    // fieldMask has one bit per field present, so after the repair only the Plays bit remains.
    const uint32_t mask = dateEntries().findDay(20230706)->fieldMask();
    EXPECT_EQ(mask, 1u << kFieldPlays);

    // The save marks the file as fixed. The next read neither repairs it nor leaves it dirty, and
    // its content matches the snapshot taken after the repair.
    ASSERT_TRUE(SaveJournal());
    const JournalSnapshot repaired = JournalSnapshot::take();
    ASSERT_TRUE(readAgain());
    EXPECT_FALSE(g_fixedFile) << "the saved file carries the fix mark";
    EXPECT_FALSE(g_dirty);
    EXPECT_EQ(JournalSnapshot::take(), repaired);
}

TEST_F(Catalogues, RepairWithoutAnOldJournalStillFixesEntries) {
    g_compactLayout = true;
    writeJournalWithDays({20230704},
                         "\t<entries>\n\t\t<entry date=\"20230705\">\n\t\t\t<mile>Walk</mile>\n"
                         "\t\t</entry>\n\t</entries>\n");
    ASSERT_TRUE(readAgain());
    // With no old journal, a day's milestone moves into Special events.
    EXPECT_EQ(value(20230705, kFieldSpecialEvents), u"Walk");
    EXPECT_EQ(dateEntries().findDay(20230705)->fieldMask(), 1u << kFieldSpecialEvents);
}
