// Recovery copies: the journal written into a file of its own in the
// recovery folder when a save cannot put it in the journal file, with the
// pictures that were not yet in "Pictures", and the copies that are newer
// than the journal.
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "EncipheredJournal.h"
#include "JournalState.h"
#include "MKMemory.h"

#include <QDir>
#include <QFileInfo>

using namespace JournalFileInternal;

namespace JournalFileInternal {

QString s_recoveryFolder;

} // namespace JournalFileInternal

void SetRecoveryFolder(const QString& folder) {
    s_recoveryFolder = folder;
}

std::optional<QString> SaveRecoveryCopy(QString* failure) {
    const QString folder = s_recoveryFolder;
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    if (g_passwordPending)
        return fail(QStringLiteral("The journal's password has not been given yet."));
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("The folder can't be made (%1).").arg(folder));
    const QString extension = g_passwordHash ? QStringLiteral("xml_pp") : QStringLiteral("xml");
    const QString path =
        freeCopyPath(folder + QStringLiteral("/Duderud.") + extension, QStringLiteral("recovered"));
    // A picture whose move into "Pictures" failed would stay only where it
    // waits (a folder logout may clear): it goes with the recovery file, into
    // a folder of its own under the name it would have in "Pictures", and the
    // recovery file names it so. The entries name their pictures as before.
    movePicturesIntoFolder();
    const QString picturesFolder = RecoveryPicturesFolder(path);
    std::vector<std::pair<PimDateEntry*, QString>> waiting;
    for (const auto& entry : dateEntries()) {
        const std::optional<QString>& picture = entry->imagePath();
        if (!picture || isInPicturesFolder(*picture) || !QFileInfo(*picture).isFile())
            continue;
        const QString name = QFileInfo(pictureDestination(*entry, *picture)).fileName();
        if (!QDir().mkpath(picturesFolder) ||
            CopyFileDurably(*picture, picturesFolder + u'/' + name)) {
            LogString(QStringLiteral("Can't keep picture %1 with the recovery file in %2")
                          .arg(*picture, picturesFolder));
            continue;
        }
        waiting.emplace_back(entry.get(), *picture);
        entry->setImagePath(g_picturesPath + u'/' + name);
    }
    const std::optional<QByteArray> bytes = JournalFileBytes(JournalXml());
    for (const auto& [entry, picture] : waiting)
        entry->setImagePath(picture);
    if (!bytes)
        return fail(QStringLiteral("The journal could not be enciphered."));
    if (const auto written = ReplaceFile(path, path, QString(), *bytes))
        return fail(QStringLiteral("%1 (%2).").arg(written->reason, path));
    return path;
}

QString RecoveryPicturesFolder(const QString& recoveryFile) {
    const QFileInfo file(recoveryFile);
    return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(" Pictures");
}

QStringList RecoveryCopiesNewerThanJournal() {
    if (s_recoveryFolder.isEmpty())
        return {};
    const std::optional<FileStamp> journal = StampOfFile(g_databasePath);
    QStringList copies;
    const QFileInfoList found = QDir(s_recoveryFolder)
                                    .entryInfoList({QStringLiteral("Duderud (recovered *).xml"),
                                                    QStringLiteral("Duderud (recovered *).xml_pp")},
                                                   QDir::Files, QDir::Name);
    for (const QFileInfo& copy : found) {
        const std::optional<FileStamp> stamp = StampOfFile(copy.absoluteFilePath());
        if (stamp && (!journal || stamp->modifiedNanoseconds > journal->modifiedNanoseconds))
            copies.append(copy.absoluteFilePath());
    }
    return copies;
}
