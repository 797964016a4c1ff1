// A day another program wrote in two entries that name two pictures, as the
// program meets it: the start tells once which picture the day shows and
// which it keeps; removing the shown picture shows the other, as the next
// start would, and Undo brings the first back.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PictureFiles.h"
#include "day/PimImageImport.h"
#include "window/PimWindowController.h"

#include <QDir>
#include <QFileInfo>

namespace {

class OtherPicturesAtStart : public JournalApp {
protected:
    QString picture(const QString& name) const {
        return journalFolder() + QStringLiteral("/Pictures/") + name;
    }
    static std::optional<QString> shown() {
        const PimDateEntry* const day = dateEntries().findDay(20200101);
        return day ? day->imagePath() : std::nullopt;
    }
};

} // namespace

TEST_F(OtherPicturesAtStart, TheStartTellsOnceAndRemovingThePictureShowsTheOther) {
    const QString first = QStringLiteral("20200101.jpg");
    const QString other = QStringLiteral("20200101 2.jpg");
    ASSERT_TRUE(QDir().mkpath(journalFolder() + QStringLiteral("/Pictures")));
    ASSERT_TRUE(
        WriteFileBytes(picture(first), PictureFiles::encoded(QSize(24, 16), "jpeg", Qt::red)));
    ASSERT_TRUE(
        WriteFileBytes(picture(other), PictureFiles::encoded(QSize(24, 16), "jpeg", Qt::blue)));
    ASSERT_TRUE(WriteFileBytes(
        journalPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                       "<entries>\n<entry date=\"20200101\"><lunch>Soup</lunch><image>"
                       "20200101.jpg</image></entry>\n<entry date=\"20200101\"><dinner>Stew"
                       "</dinner><image>20200101 2.jpg</image></entry>\n</entries>\n</journal>\n"));

    ASSERT_TRUE(startAnswering({}));
    ASSERT_EQ(m_alerts.messages.size(), 1) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(m_alerts.messages[0], QStringLiteral("2020 January 1 names 2 pictures."));
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(QStringLiteral("The day shows the first, \"20200101.jpg\"; "
                                                    "its entry keeps naming \"20200101 2.jpg\"")))
        << explanation.toStdString();
    EXPECT_TRUE(g_dirty) << "a quit asks to save the day in one entry";
    controller().saveDocument();
    ASSERT_FALSE(g_dirty);

    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(shown(), picture(first));

    g_dayIndex = 20200101;
    ASSERT_TRUE(ImportImage(20200101, nullptr));
    EXPECT_EQ(shown(), picture(other));
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(shown(), picture(first));
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(shown(), picture(other));
    controller().saveDocument();
    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(u'\n').toStdString();
    EXPECT_EQ(shown(), picture(other)) << "the next start shows what the run showed";

    g_dayIndex = 20200101;
    ASSERT_TRUE(ImportImage(20200101, nullptr));
    EXPECT_EQ(shown(), std::nullopt);
    controller().saveDocument();
    ASSERT_TRUE(startAnswering({}, true));
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(picture(other))) << "the backup names it";
}
