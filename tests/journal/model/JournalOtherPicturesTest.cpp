// A day another program wrote in several entries that name different
// pictures: the day shows the first, keeps naming the others in its one
// entry, so that no save deletes their files, and the start tells the person
// once which picture the day shows and which it keeps.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

class JournalOtherPictures : public JournalFolder {
protected:
    QString picture(const QString& name) const { return path(QStringLiteral("Pictures/") + name); }
    // The bytes of a picture file, its own for each name.
    static QByteArray bytesOf(const QString& name) { return "picture " + name.toUtf8(); }
};

constexpr int32_t kPicturedDay = 20200101;

struct OtherPicturesCase {
    const char* name;
    // What each entry of the day holds after its fields, in the order written.
    QList<QByteArray> entries;
    // The picture files in "Pictures" before the start.
    QStringList files;
    // The day's entries in different parts of a large text read at once.
    bool apart;
    // The picture the day shows, and those it keeps, in order.
    QString shown;
    QStringList kept;
    // The pictures the alert names as not in the folder.
    QStringList missing;
};

QByteArray journalOf(const OtherPicturesCase& test) {
    QByteArray entries;
    for (qsizetype i = 0; i < test.entries.size(); ++i) {
        if (i == 1 && test.apart)
            entries += DaysFillingParts();
        entries += "\t\t<entry date=\"20200101\"><lunch>Soup " + QByteArray::number(i) +
                   "</lunch>" + test.entries[i] + "</entry>\n";
        if (i == 0)
            entries += "\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n\t<entries>\n" +
           entries + "\t</entries>\n</journal>\n";
}

// The picture's <image> element as a file writes it.
QByteArray imageElement(const QString& name) {
    QString text = name;
    text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return "<image>" + text.toUtf8() + "</image>";
}

// The pictures the day keeps besides the one it shows, as its entry in the
// file names them after that one.
QStringList keptIn(const QByteArray& file, const QStringList& names) {
    const qsizetype entry = file.indexOf("<entry date=\"20200101\"");
    const qsizetype end = file.indexOf("</entry>", entry);
    const QByteArray day = file.mid(entry, end - entry);
    const qsizetype shown = day.indexOf("<image>");
    QList<std::pair<qsizetype, QString>> kept;
    for (const QString& name : names) {
        const qsizetype at = day.indexOf(imageElement(name), shown + 1);
        if (shown >= 0 && at > shown)
            kept.append({at, name});
    }
    std::sort(kept.begin(), kept.end());
    QStringList inOrder;
    for (const auto& [at, name] : kept)
        inOrder << name;
    return inOrder;
}

} // namespace

// Each case is read as at a start, then saved, read again as by a new start
// and saved, three times: every picture the day's entries named is still in
// "Pictures" with its bytes and named once in the journal and in its backup;
// the day shows the first and keeps the others, each once; the first start
// alone tells the person which it shows and which it keeps, and leaves the
// journal unchanged (the joining is no change of the person's: a quit asks
// nothing); and the second and third saves write the same file.
TEST_F(JournalOtherPictures, AJoinedDaysOtherPicturesStayNamedAndOnDiskThroughStartsAndSaves) {
    const OtherPicturesCase cases[] = {
        {"two entries, two pictures",
         {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>"},
         {"20200101.jpg", "20200101 2.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {}},
        {"two entries in different parts of the reading",
         {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>"},
         {"20200101.jpg", "20200101 2.jpg"},
         true,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {}},
        {"three entries, three pictures",
         {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>",
          "<image>20200101 3.jpg</image>"},
         {"20200101.jpg", "20200101 2.jpg", "20200101 3.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg", "20200101 3.jpg"},
         {}},
        {"three entries, a picture named twice",
         {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>",
          "<image>20200101 2.jpg</image>"},
         {"20200101.jpg", "20200101 2.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {}},
        {"the same picture in both entries",
         {"<image>20200101.jpg</image>", "<image>20200101.jpg</image>"},
         {"20200101.jpg"},
         false,
         "20200101.jpg",
         {},
         {}},
        {"the first entry without a picture",
         {"", "<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>"},
         {"20200101.jpg", "20200101 2.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {}},
        {"the other file missing",
         {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>"},
         {"20200101.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {"20200101 2.jpg"}},
        {"among another program's parts",
         {"<note>first</note><image>20200101.jpg</image>",
          "<image>20200101 2.jpg</image><ledger amount=\"12\">rent</ledger>"},
         {"20200101.jpg", "20200101 2.jpg"},
         false,
         "20200101.jpg",
         {"20200101 2.jpg"},
         {}},
        {"a name that holds markup's characters",
         {"<image>20200101.jpg</image>", "<image>R&amp;D &lt;1&gt;.jpg</image>"},
         {"20200101.jpg", "R&D <1>.jpg"},
         false,
         "20200101.jpg",
         {"R&D <1>.jpg"},
         {}},
    };
    for (const OtherPicturesCase& test : cases) {
        SCOPED_TRACE(test.name);
        ResetJournalFileState();
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Pictures"))));
        for (const QString& file : test.files)
            ASSERT_TRUE(WriteFileBytes(picture(file), bytesOf(file)));
        m_alerts.clear();
        writeJournal(journalOf(test));
        ASSERT_TRUE(readAgain());
        if (test.kept.isEmpty()) {
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join(u'\n').toStdString();
            const QString alert = m_alerts[0];
            for (const QString& name : QStringList{test.shown} + test.kept)
                EXPECT_TRUE(alert.contains(u'"' + name + u'"')) << alert.toStdString();
            EXPECT_TRUE(alert.contains(g_picturesPath)) << alert.toStdString();
            EXPECT_TRUE(alert.startsWith(
                QStringLiteral("2020 January 1 names %1 pictures.").arg(test.kept.size() + 1)))
                << alert.toStdString();
            EXPECT_TRUE(
                alert.contains(QStringLiteral("The day shows the first, \"%1\"").arg(test.shown)))
                << alert.toStdString();
            for (const QString& name : test.missing)
                EXPECT_TRUE(
                    alert.contains(QStringLiteral("\"%1\" (not in the folder now)").arg(name)))
                    << alert.toStdString();
            EXPECT_FALSE(g_dirty) << "the person changed nothing";
        }
        QByteArray saved;
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            const PimDateEntry* const day = dateEntries().findDay(kPicturedDay);
            ASSERT_TRUE(day);
            EXPECT_EQ(day->imagePath(), picture(test.shown));
            g_dirty = true;
            ASSERT_TRUE(SaveJournal());
            const QByteArray written = ReadFileBytes(g_databasePath);
            const QByteArray backup = ReadFileBytes(path(QStringLiteral("Duderud~.xml")));
            EXPECT_EQ(written.count("<entry date=\"20200101\""), 1);
            EXPECT_EQ(keptIn(written, test.kept), test.kept) << written.left(600).data();
            for (const QString& name : QStringList{test.shown} + test.kept) {
                EXPECT_EQ(written.count(imageElement(name)), 1) << name.toStdString();
                EXPECT_GE(backup.count(imageElement(name)), 1) << name.toStdString();
            }
            for (const QString& file : test.files)
                EXPECT_EQ(ReadFileBytes(picture(file)), bytesOf(file)) << file.toStdString();
            if (start > 1) {
                EXPECT_EQ(written, saved);
            }
            saved = written;
            m_alerts.clear();
            ASSERT_TRUE(readAgain());
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
            EXPECT_FALSE(g_dirty) << "a day that keeps its pictures in one entry is no change";
        }
    }
}

// The day a person deletes takes its other picture along: once neither the
// journal nor the backup names it, a save deletes its file, as it deletes
// the day's shown picture. Until then every save keeps it.
TEST_F(JournalOtherPictures, ADeletedDaysOtherPictureGoesOnceNothingNamesIt) {
    const QStringList files{QStringLiteral("20200101.jpg"), QStringLiteral("20200101 2.jpg")};
    for (const QString& file : files)
        ASSERT_TRUE(WriteFileBytes(picture(file), bytesOf(file)));
    writeJournal(journalOf({"two entries, two pictures",
                            {"<image>20200101.jpg</image>", "<image>20200101 2.jpg</image>"},
                            files,
                            false,
                            {},
                            {},
                            {}}));
    ASSERT_TRUE(readAgain());
    ASSERT_TRUE(SaveJournal());
    ASSERT_TRUE(readAgain());
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    for (const QString& file : files)
        ASSERT_TRUE(QFileInfo::exists(picture(file))) << file.toStdString();

    ASSERT_TRUE(readAgain());
    uint64_t position = 0;
    ASSERT_TRUE(dateEntries().findDay(kPicturedDay, &position));
    dateEntries().removeAt(position);
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(picture(file))) << "the backup names " << file.toStdString();
    ASSERT_TRUE(readAgain());
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(picture(file))) << file.toStdString();
}

// Days that each name more than one picture are told in one alert, each
// with the picture it shows and those it keeps.
TEST_F(JournalOtherPictures, SeveralDaysAreToldInOneAlert) {
    for (const QString& file : {QStringLiteral("20200101.jpg"), QStringLiteral("20200101 2.jpg"),
                                QStringLiteral("20200102.jpg"), QStringLiteral("20200102 2.jpg")})
        ASSERT_TRUE(WriteFileBytes(picture(file), bytesOf(file)));
    writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                 "<entry date=\"20200101\"><image>20200101.jpg</image></entry>"
                 "<entry date=\"20200102\"><image>20200102.jpg</image></entry>"
                 "<entry date=\"20200101\"><image>20200101 2.jpg</image></entry>"
                 "<entry date=\"20200102\"><image>20200102 2.jpg</image></entry>"
                 "</entries></journal>\n");
    ASSERT_TRUE(readAgain());
    ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join(u'\n').toStdString();
    const QString alert = m_alerts[0];
    EXPECT_TRUE(alert.startsWith(QStringLiteral("2 days name more than one picture.")))
        << alert.toStdString();
    for (const char* day : {"2020 January 1 shows \"20200101.jpg\" and keeps \"20200101 2.jpg\"",
                            "2020 January 2 shows \"20200102.jpg\" and keeps \"20200102 2.jpg\""})
        EXPECT_TRUE(alert.contains(QString::fromUtf8(day))) << alert.toStdString();
}

// A picture the journal keeps besides a day's shown one stays in
// "Pictures" though no other file names it: the file read at the start may
// be gone or replaced by a journal that does not name it (another program
// wrote it since) when the save makes it the backup.
TEST_F(JournalOtherPictures, AKeptPictureStaysThoughTheBackupDoesNotNameIt) {
    const struct {
        const char* name;
        // What stands in the journal's place when the person saves; none
        // for no file.
        std::optional<QByteArray> replaced;
    } cases[] = {
        {"the file replaced by a journal naming the shown picture only",
         QByteArray("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                    "<entry date=\"20200101\"><lunch>Soup</lunch>"
                    "<image>20200101.jpg</image></entry></entries></journal>\n")},
        {"the file gone", std::nullopt},
    };
    const QStringList files{QStringLiteral("20200101.jpg"), QStringLiteral("20200101 2.jpg")};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ResetJournalFileState();
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Pictures"))));
        for (const QString& file : files)
            ASSERT_TRUE(WriteFileBytes(picture(file), bytesOf(file)));
        writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\"><entries>"
                     "<entry date=\"20200101\"><lunch>Soup</lunch><image>20200101.jpg</image>"
                     "<image>20200101 2.jpg</image></entry></entries></journal>\n");
        ASSERT_TRUE(readAgain());
        const PimDateEntry* const day = dateEntries().findDay(kPicturedDay);
        ASSERT_TRUE(day);
        ASSERT_EQ(day->imagePath(), picture(files[0]));
        QFile::remove(g_databasePath);
        if (test.replaced)
            writeJournal(*test.replaced);
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const QByteArray backup = ReadFileBytes(path(QStringLiteral("Duderud~.xml")));
        EXPECT_EQ(backup.count(imageElement(files[1])), 0) << backup.data();
        EXPECT_EQ(keptIn(ReadFileBytes(g_databasePath), {files[1]}), QStringList{files[1]});
        for (const QString& file : files)
            EXPECT_EQ(ReadFileBytes(picture(file)), bytesOf(file)) << file.toStdString();
    }
}
