// A journal file another program shares: what it wrote that this program
// does not know goes back into the file at every save, as it was.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QXmlStreamReader>

namespace {

class JournalForeignParts : public JournalFolder {};

} // namespace

TEST_F(JournalForeignParts, PartsThisProgramDoesNotKnowAreWrittenBackAsTheyWere) {
    const QStringList foreign = {
        "<sync device=\"phone\"><last>2026-12-01</last></sync>",
        "<mood scale=\"5\">4</mood>",
        "<tag name=\"a &amp; b\"/>",
        "<place>\n\t\t\t\t<lat>59.9</lat>\n\t\t\t\t<lon>10.7</lon>\n\t\t\t</place>",
    };
    writeJournal("<?xml version=\"1.0\"?>\n<journal version=\"1\" origin=\"phone app\">" +
                 foreign[0].toUtf8() +
                 "<entries><entry date=\"20230704\" weather=\"fair\"><lunch>Soup</lunch>" +
                 foreign[1].toUtf8() + foreign[2].toUtf8() + foreign[3].toUtf8() +
                 "</entry><entry date=\"20230705\"><lunch>Bread</lunch></entry></entries>"
                 "</journal>\n");
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(dateEntries().findDay(20230704)->fieldValue(kFieldLunch), u"Soup");
    EXPECT_EQ(dateEntries().findDay(20230705)->fieldValue(kFieldLunch), u"Bread");
    dateEntries().insert(std::make_unique<PimDateEntry>(20230706)).setValue("Cake", kFieldLunch);
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());

    const QByteArray saved = ReadFileBytes(g_databasePath);
    for (const QString& part : foreign)
        EXPECT_TRUE(saved.contains(part.toUtf8())) << part.toStdString() << "\n"
                                                   << saved.toStdString();
    EXPECT_TRUE(saved.contains("<journal version=\"1\" app=\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(" origin=\"phone app\">")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<entry date=\"20230704\" weather=\"fair\">"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("<lunch>Cake</lunch>"));
    QXmlStreamReader strict(saved);
    while (!strict.atEnd())
        strict.readNext();
    EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString();

    // Read and saved again, the file stays as it is.
    ASSERT_TRUE(readAgain());
    g_dirty = true;
    ASSERT_TRUE(SaveJournal());
    EXPECT_EQ(ReadFileBytes(g_databasePath), saved);
}
