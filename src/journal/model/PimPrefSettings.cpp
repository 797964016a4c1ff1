#include "PimPrefSettings.h"

#include "AppInfo.h"

namespace {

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
    return declaration.prefixed ? AppInfo::reverseDomainPrefix() + name : name;
}

QString DirectPrefKey(PimDirectPref pref) {
    switch (pref) {
    case PimDirectPref::FirstRunDone:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.run");
    case PimDirectPref::SuppressDeleteQuery:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.suppressDeleteQuery");
    case PimDirectPref::RecentSearches:
        return QStringLiteral("revudorer.search");
    case PimDirectPref::WindowFrame:
        return AppInfo::reverseDomainPrefix() + QStringLiteral("journal.windowFrame");
    }
    return {};
}
