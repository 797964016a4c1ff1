// The journal reader's fuzz target's property, asked of each of its seeds
// (fuzz/corpus/journal) read from a real file: a text libxml2 refuses is
// damage; a text it takes is read with its days and field texts, or met as
// damage only for what the README lists as not taken; what was read saves
// into a text libxml2 reads alike, days, fields and other programs' parts.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "ReferenceJournal.h"

#include "TestSupport.h"

#include <QDir>

namespace {

class JournalReferenceSeeds : public JournalFolder {
protected:
    // Why the journal file now in place fails the property; empty when it holds.
    QString propertyFails(const QByteArray& bytes) {
        const ReferenceJournal reference = ReadReferenceJournal(bytes);
        m_alerts.clear();
        const bool read = readAgain();
        // Bytes that are no character of the file's encoding are read, each
        // in its place, with an alert: told as damage is.
        const bool strayBytesTold =
            m_alerts.value(0).startsWith(QStringLiteral("Some of the journal file was not "));
        if (!read || g_journalDamaged || strayBytesTold) {
            if (reference.wellFormed && reference.notTaken.isEmpty())
                return QStringLiteral("a well-formed journal met as damage: ") +
                       m_alerts.join(u' ').simplified().left(300);
            return QString();
        }
        if (!reference.wellFormed)
            return QStringLiteral("read as a whole journal, while libxml2 refuses it at line "
                                  "%1, column %2: %3")
                .arg(reference.line)
                .arg(reference.column)
                .arg(reference.error);
        if (const QString wrong = HeldJournalDiffers(reference); !wrong.isEmpty())
            return QStringLiteral("read otherwise than written: ") + wrong;
        g_dirty = true;
        if (!SaveJournal())
            return QStringLiteral("not saved");
        const ReferenceJournal saved = ReadReferenceJournal(ReadFileBytes(g_databasePath));
        if (!saved.wellFormed)
            return QStringLiteral("saved into text that is not well-formed: ") + saved.error;
        if (const QString wrong = ReferenceDifferences(reference, saved); !wrong.isEmpty())
            return QStringLiteral("saved otherwise than read: ") + wrong;
        if (!readAgain() || g_journalDamaged)
            return QStringLiteral("the save read back as damage");
        return QString();
    }
};

} // namespace

TEST_F(JournalReferenceSeeds, EverySeedReadsAsAConformingParserReadsIt) {
    const QDir seeds(QStringLiteral(DUDERUD_SOURCE_DIR "/fuzz/corpus/journal"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 20) << seeds.path().toStdString();
    QStringList failed;
    for (const QString& name : names) {
        const QByteArray bytes = ReadFileBytes(seeds.filePath(name));
        ResetJournalFileState();
        QDir(m_folder).removeRecursively();
        QDir().mkpath(path(QStringLiteral("Pictures")));
        writeJournal(bytes);
        if (const QString failure = propertyFails(bytes); !failure.isEmpty())
            failed << name + QStringLiteral(": ") + failure;
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << names.size() << " seeds:\n"
                                  << failed.join(u'\n').toStdString();
}
