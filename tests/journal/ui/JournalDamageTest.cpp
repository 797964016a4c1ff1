// A damaged journal as a person meets it at the start: the alert that tells
// how much was read and offers the backup, and the first save afterwards,
// which must leave every day the files held in some file.
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace {

// A journal of the days from 1 July 2023 on, each with its lunch.
QByteArray journalOfDays(int days) {
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                   "\t<date>20230703</date>\n\t<view>2</view>\n\t<entries>\n");
    for (int day = 1; day <= days; ++day) {
        const QByteArray date = QByteArray::number(20230700 + day);
        xml += "\t\t<entry date=\"" + date + "\">\n\t\t\t<lunch>Lunch of " + date +
               "</lunch>\n\t\t</entry>\n";
    }
    return xml + "\t</entries>\n</journal>\n";
}

class JournalDamage : public JournalApp {
protected:
    // The backup holds ten days; the journal, one save newer, eleven, and
    // is damaged in the entry of the 6th.
    const QByteArray m_backup = journalOfDays(10);
    const QByteArray m_whole = journalOfDays(11);

    QByteArray cutOff() const {
        return m_whole.left(m_whole.indexOf("<lunch>Lunch of 20230706") + 12);
    }
    QByteArray notUtf8() const {
        QByteArray bytes = m_whole;
        return bytes.insert(bytes.indexOf("Lunch of 20230706") + 6, "\xe9");
    }

    // Puts the two files in place and starts, answering the damage alert.
    bool startDamaged(const QByteArray& damaged, int answer) {
        if (!QDir(journalFolder()).removeRecursively() || !QDir().mkpath(journalFolder()) ||
            !WriteFileBytes(journalPath(), damaged) ||
            !WriteFileBytes(journalFolder() + "/Duderud~.xml", m_backup))
            return false;
        m_alerts.messages.clear();
        m_alerts.explanations.clear();
        m_alerts.answers = {answer};
        return (m_started ? restart() : start()) && (m_started = true) &&
               QTest::qWaitForWindowActive(controller().window());
    }

    // Types a word into the lunch of 3 July, as a person does, and saves with Ctrl+S.
    static void typeAndSave(const QString& word) {
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        controller().setFieldMask(0);
        g_dayIndex = 20230703;
        controller().setView(kViewYear);
        const auto* days = qobject_cast<PimDayContainerView*>(
            controller().window()->scrollView()->containerView());
        ASSERT_NE(days, nullptr);
        PimDayView* view = days->dayViewForDayIndex(20230703);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->layout().slots[size_t(kFieldLunch)]);
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->layout().slots[size_t(kFieldLunch)]->rect.center().toPoint());
        ASSERT_NE(view->fieldEditor(), nullptr);
        QTest::keyClick(view->fieldEditor(), Qt::Key_End);
        QTest::keyClicks(view->fieldEditor(), u' ' + word);
        QTest::keyClick(view->fieldEditor(), Qt::Key_Return);
        ASSERT_TRUE(g_dirty);
        controller().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
        QTest::keyClick(controller().window(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(g_dirty);
    }

    QStringList folderFiles(const QString& filter) const {
        return QDir(journalFolder()).entryList({filter}, QDir::Files, QDir::Name);
    }
    // Whether some file of the journal folder holds exactly `bytes`.
    bool someFileHolds(const QByteArray& bytes) const {
        for (const QString& name : folderFiles("*"))
            if (ReadFileBytes(journalFolder() + u'/' + name) == bytes)
                return true;
        return false;
    }

    bool m_started = false;
};

TEST_F(JournalDamage, TheAlertOffersTheBackupAndEitherAnswerLosesNoDay) {
    enum Answer { OpenBackup = 0, KeepWhatWasRead = 1 };
    const struct {
        const char* name;
        QByteArray damaged;
        const char* cause;
    } files[] = {
        {"cut off", cutOff(), "the file ends there, too early"},
    };
    // The backup's time is written as every date of the program is, in
    // English, whatever the user's language.
    const ScopedLocale keptLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QRegularExpression savedAt(
        QStringLiteral("saved \\d{4} [A-Z][a-z]+ \\d{1,2}, \\d\\d:\\d\\d, holds"));
    for (const auto& file : files) {
        for (const Answer answer : {KeepWhatWasRead, OpenBackup}) {
            SCOPED_TRACE(std::string(file.name) + (answer == OpenBackup ? ", open" : ", keep"));
            ASSERT_TRUE(startDamaged(file.damaged, answer));
            ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
            const QString explanation = m_alerts.explanations.value(0);
            EXPECT_TRUE(explanation.contains("(the latest for ")) << explanation.toStdString();
            EXPECT_TRUE(explanation.contains(file.cause)) << explanation.toStdString();
            EXPECT_TRUE(explanation.contains("The backup \"Duderud~.xml\", saved "))
                << explanation.toStdString();
            EXPECT_TRUE(explanation.contains("holds 10 days")) << explanation.toStdString();
            EXPECT_TRUE(explanation.contains(savedAt)) << explanation.toStdString();
            ASSERT_EQ(folderFiles("Duderud (damaged *).xml").size(), 1);
            EXPECT_EQ(ReadFileBytes(journalFolder() + u'/' +
                                    folderFiles("Duderud (damaged *).xml").front()),
                      file.damaged);

            if (answer == OpenBackup) {
                EXPECT_EQ(dateEntries().count(), 10u);
                EXPECT_TRUE(dateEntries().findDay(20230710));
                EXPECT_EQ(ReadFileBytes(journalPath()), m_backup);
                EXPECT_FALSE(g_journalDamaged);
            } else {
                EXPECT_TRUE(dateEntries().findDay(20230705));
                EXPECT_FALSE(dateEntries().findDay(20230707));
            }
            typeAndSave("Quokka");
            const QByteArray saved = ReadFileBytes(journalPath());
            EXPECT_TRUE(saved.contains("Lunch of 20230703 Quokka"));
            EXPECT_EQ(saved.contains("20230710"), answer == OpenBackup);
            // Every day either file held is still in a file of the folder.
            EXPECT_TRUE(someFileHolds(m_backup)) << "the whole backup is kept";
            EXPECT_TRUE(someFileHolds(file.damaged));
            if (answer == KeepWhatWasRead) {
                ASSERT_EQ(folderFiles("Duderud~ (kept *).xml").size(), 1);
                EXPECT_EQ(ReadFileBytes(journalFolder() + u'/' +
                                        folderFiles("Duderud~ (kept *).xml").front()),
                          m_backup);
            }
            EXPECT_EQ(m_alerts.messages.size(), 1) << "nothing else to tell";
        }
    }
}

// An empty journal, as a save cut off before its first byte leaves it, and
// one that is no XML at all (the zero bytes a crash can leave, random bytes,
// plain text, a declaration and nothing after it) is met as a damaged one:
// kept aside, with the backup offered.
TEST_F(JournalDamage, AJournalThatIsEmptyOrNoXmlOffersTheBackup) {
    QByteArray random(64 * 1024, Qt::Uninitialized);
    uint32_t seed = 20230706;
    for (char& byte : random) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* cause;
    } files[] = {
        {"empty", QByteArray(), "The file is empty"},
        {"zero bytes", QByteArray(8192, '\0'),
         "The file is not XML (it holds nothing but zero bytes"},
        {"random bytes", random, "The file is not XML ("},
        {"plain text", "Soup, bread and tea.", "The file is not XML ("},
        {"declaration only", "<?xml version=\"1.0\"?>\n",
         "The file is not XML (it ends before its first element)"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(startDamaged(file.bytes, 0));
        ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
        const QString explanation = m_alerts.explanations.value(0);
        EXPECT_TRUE(explanation.contains(file.cause)) << explanation.toStdString();
        EXPECT_TRUE(explanation.contains("holds 10 days")) << explanation.toStdString();
        ASSERT_EQ(folderFiles("Duderud (damaged *).xml").size(), 1);
        EXPECT_EQ(
            ReadFileBytes(journalFolder() + u'/' + folderFiles("Duderud (damaged *).xml").front()),
            file.bytes);
        EXPECT_EQ(dateEntries().count(), 10u);
        EXPECT_EQ(ReadFileBytes(journalPath()), m_backup);
    }
}

// A byte that is not UTF-8 in the 6th entry hides no later day: each is
// read, the alert names the entry, and the file as it was is kept.
TEST_F(JournalDamage, AByteThatIsNotUtf8HidesNoLaterDay) {
    ASSERT_TRUE(startDamaged(notUtf8(), 1));
    ASSERT_EQ(m_alerts.messages, QStringList{"Some of the journal file was not UTF-8 text."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(dateEntries().findDay(20230706)->shortDate()))
        << explanation.toStdString();
    EXPECT_EQ(dateEntries().count(), 11u);
    EXPECT_TRUE(dateEntries().findDay(20230711));
    ASSERT_EQ(folderFiles("Duderud (damaged *).xml").size(), 1);
    EXPECT_EQ(
        ReadFileBytes(journalFolder() + u'/' + folderFiles("Duderud (damaged *).xml").front()),
        notUtf8());
    typeAndSave("Quokka");
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("<lunch>Lunch \xc3\xa9of 20230706</lunch>"));
}

} // namespace

// A byte that is not UTF-8 in an entry's date does not move the day: the
// date is not cut to its leading digits ("2023"), the reading stops at that
// entry, the alert quotes its date and where it stands, and the file as it
// was is kept.
TEST_F(JournalDamage, AByteThatIsNotUtf8InADateMovesNoDay) {
    QByteArray damaged = m_whole;
    damaged.insert(damaged.indexOf("<entry date=\"20230706\"") + 17, "\xe9");
    ASSERT_TRUE(damaged.contains("<entry date=\"2023\xe9"));
    ASSERT_TRUE(startDamaged(damaged, 1));
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(
        explanation.contains(QString::fromUtf8("an entry whose date \"2023\u00e90706\" is no day")))
        << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("line ")) << explanation.toStdString();
    EXPECT_EQ(dateEntries().count(), 5u);
    EXPECT_FALSE(dateEntries().findDay(2023));
    ASSERT_EQ(folderFiles("Duderud (damaged *).xml").size(), 1);
    EXPECT_EQ(
        ReadFileBytes(journalFolder() + u'/' + folderFiles("Duderud (damaged *).xml").front()),
        damaged);
    typeAndSave("Quokka");
    EXPECT_FALSE(ReadFileBytes(journalPath()).contains("date=\"2023\""));
}

// Found by the journal reader's fuzzer: a date of more digits than any day
// index holds was cut to its low 32 bits, so the entry stood on another day
// (a negative one, which the save wrote and the next start refused). Such a
// date is damage at that date, as a stray byte is.
TEST_F(JournalDamage, ADateOfMoreDigitsThanADayHoldsMovesNoDay) {
    for (const QByteArray& date : {QByteArray("20230706999"), QByteArray("8417184171252"),
                                   QByteArray("99999999999999999999999")}) {
        SCOPED_TRACE(date.toStdString());
        QByteArray damaged = m_whole;
        damaged.replace("<entry date=\"20230706\"", "<entry date=\"" + date + '"');
        ASSERT_TRUE(damaged.contains("<entry date=\"" + date + '"'));
        ASSERT_TRUE(startDamaged(damaged, 1));
        ASSERT_EQ(m_alerts.messages, QStringList{"The journal file is damaged."});
        const QString explanation = m_alerts.explanations.value(0);
        EXPECT_TRUE(explanation.contains(
            QStringLiteral("an entry whose date \"%1\" is no day").arg(QString::fromLatin1(date))))
            << explanation.toStdString();
        EXPECT_EQ(dateEntries().count(), 5u);
        for (uint64_t i = 0; i < dateEntries().count(); ++i)
            EXPECT_GT(dateEntries().at(i).dayIndex(), 0);
        typeAndSave("Quokka");
        EXPECT_FALSE(ReadFileBytes(journalPath()).contains("date=\"-")) << "a negative day";
    }
}
