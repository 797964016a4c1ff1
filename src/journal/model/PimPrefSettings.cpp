/*
 * Builds the defaults keys from the settings registry and picks the folders file choosers open in.
 * A registry key is its declared name, with the application's reverse-domain prefix in front when
 * the declaration says so; the direct keys are spelled out one by one. A compile-time check makes
 * sure the declaration table lines up with the enum. The two fixed journal values are read from
 * the defaults when stored, and built-in ones are used when they are not.
 */
#include "PimPrefSettings.h"

#include "AppInfo.h"
#include "Defaults.h"

#include <QDir>
#include <QFileInfo>

namespace {

// PrefDeclaration and the settings store look up g_prefDeclarations by the enum's value, so an
// entry out of place would give a setting another's key, kind and default; the static_assert stops
// the build instead.
constexpr bool declarationsFollowTheirOrder() {
    for (std::size_t i = 0; i < g_prefDeclarations.size(); ++i) {
        if (static_cast<std::size_t>(g_prefDeclarations[i].pref) != i)
            return false;
    }
    return true;
}
static_assert(declarationsFollowTheirOrder(), "g_prefDeclarations must be indexed by PimPref");

} // namespace

QString PrefKey(PimPref pref) {
    const PimPrefDeclaration& declaration = PrefDeclaration(pref);
    const QString name = declaration.name.toString();
    // A prefixed entry such as ShowAcronyms becomes the prefix followed by "journal.showAcronyms";
    // a plain one such as ImportLibrary stays "revudorer.importLibrary".
    return declaration.prefixed ? AppInfo::reverseDomainPrefix() + name : name;
}

QString DirectPrefKey(PimDirectPref pref) {
    switch (pref) {
    case PimDirectPref::FirstRunDone:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.run");
    case PimDirectPref::SuppressDeleteQuery:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.suppressDeleteQuery");
    case PimDirectPref::RecentSearches:
        // The one direct key kept without the prefix.
        return QStringLiteral("revudorer.search");
    case PimDirectPref::WindowFrame:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.windowFrame");
    case PimDirectPref::ProgramKey:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.programKey");
    case PimDirectPref::CryptSetting:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.cryptSetting");
    case PimDirectPref::PictureFolder:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.pictureFolder");
    case PimDirectPref::ExportFolder:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.exportFolder");
    case PimDirectPref::KeptPictures:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.keptPictures");
    }
    // Reached only for a value outside the enumerators; the key is then empty.
    return {};
}

QString ChooserFolder(PimDirectPref pref, QStandardPaths::StandardLocation standard) {
    const QString last = Defaults::standard().stringForKey(DirectPrefKey(pref));
    // Empty text (nothing stored) and a remembered folder that no longer exists or is now a file
    // both fall through.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // writableLocation gives empty text when the platform has no such folder.
    const QString folder = QStandardPaths::writableLocation(standard);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void RememberChooserFolder(PimDirectPref pref, const QString& chosenFile) {
    Defaults& defaults = Defaults::standard();
    // absolutePath drops the file name, so "/a/b/pic.jpg" keeps "/a/b". sync writes at once
    // because these keys never pass through savePreferences.
    defaults.setString(DirectPrefKey(pref), QFileInfo(chosenFile).absolutePath());
    defaults.sync();
}

QString JournalProgramKey() {
    const QString key = DirectPrefKey(PimDirectPref::ProgramKey);
    const Defaults& defaults = Defaults::standard();
    // A stored value is returned even when empty; the built-in one is used only when the key is
    // absent.
    return defaults.hasStoredValue(key) ? defaults.stringForKey(key) : QStringLiteral("Q7#Km4x");
}

QByteArray JournalCryptSetting() {
    const QString key = DirectPrefKey(PimDirectPref::CryptSetting);
    const Defaults& defaults = Defaults::standard();
    return defaults.hasStoredValue(key) ? defaults.stringForKey(key).toUtf8()
                                        : QByteArrayLiteral("_3p/.MVQD");
}
