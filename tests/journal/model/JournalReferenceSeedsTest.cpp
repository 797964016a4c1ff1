// The journal reader's fuzz target's property (tests/support/JournalProperty.h),
// asked of each of its seeds (fuzz/corpus/journal) read from a real file,
// plain and enciphered.
#include "JournalFixture.h"
#include "JournalProperty.h"

#include "TestSupport.h"

#include <QDir>

namespace {

using JournalReferenceSeeds = JournalFolder;

} // namespace

TEST_F(JournalReferenceSeeds, EverySeedReadsAsAConformingParserReadsIt) {
    const QDir seeds(QStringLiteral(DUDERUD_SOURCE_DIR "/fuzz/corpus/journal"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 20) << seeds.path().toStdString();
    QStringList failed;
    for (const QString& name : names) {
        if (const QString failure =
                JournalPropertyFails(ReadFileBytes(seeds.filePath(name)), m_folder);
            !failure.isEmpty())
            failed << name + QStringLiteral(": ") + failure;
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << names.size() << " seeds:\n"
                                  << failed.join(u'\n').toStdString();
}
