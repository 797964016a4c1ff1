// The journal's settings registry: one declaration per stored setting with
// its key, kind and default, and the keys of the few settings that their
// owners read and write directly. Every settings key the journal uses is
// made here; nothing else spells one.
#pragma once

#include "Kolor.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>

// The stored settings, in the order they are written at termination.
enum class PimPref : int {
    SortDescending,
    ShowAllNewFields,
    ShowAcronyms,
    ShowEmptyPicture,
    DidShowHelp,
    BritishDates,
    ImportLibrary,
    AcronymColor,
    DateBackColor,
    EntryBackColor,
    FocusColor,
    SelectionColor,
    TextBackColor,
    FindColor,
    MultiDayColor,
    CheckSpelling,
    SubstituteQuotes,
    SubstituteDashes,
    SmartEdit,
    AutoSpellingCorrections,
    AutoTextReplacement,
    Font,
    PrintInfo,
    PrintFont,
    MonthWidth,
    FieldMask,
    AutoCompleteStyle,
};

enum class PimPrefKind {
    Bool,
    Colour,     // Kolor text
    Font,       // QFont::toString text
    PageLayout, // PageLayoutToString text
    Width,      // a double kept as a whole number
    Int32,
    UInt32,
};

struct PimPrefDeclaration {
    PimPref pref;
    QStringView name; // the key, less the reverse-domain prefix when `prefixed`
    bool prefixed;
    PimPrefKind kind;
    // Bools 0 or 1, colours as Kolor, numbers as themselves, the journal
    // font's size in points. The journal font's face, the print font and the
    // page layout are defaults made at run time (see PimPrefController).
    int64_t fallback;
};

inline constexpr std::size_t kPimPrefCount = 27;

namespace detail {
constexpr PimPrefDeclaration journalPref(PimPref pref, QStringView name, PimPrefKind kind,
                                         int64_t fallback = 0) {
    return {pref, name, true, kind, fallback};
}
constexpr PimPrefDeclaration plainPref(PimPref pref, QStringView name, PimPrefKind kind) {
    return {pref, name, false, kind, 0};
}
} // namespace detail

// Indexed by PimPref.
inline constexpr std::array<PimPrefDeclaration, kPimPrefCount> g_prefDeclarations{
    detail::journalPref(PimPref::SortDescending, u"journal.sortDescending", PimPrefKind::Bool, 1),
    detail::journalPref(PimPref::ShowAllNewFields, u"journal.showAllNewFields", PimPrefKind::Bool,
                        1),
    detail::journalPref(PimPref::ShowAcronyms, u"journal.showAcronyms", PimPrefKind::Bool, 1),
    detail::journalPref(PimPref::ShowEmptyPicture, u"journal.showEmptyPicture", PimPrefKind::Bool,
                        1),
    detail::journalPref(PimPref::DidShowHelp, u"journal.helped", PimPrefKind::Bool),
    // Unset, it follows the locale's date order (see PimPrefController).
    detail::journalPref(PimPref::BritishDates, u"journal.britishDate", PimPrefKind::Bool),
    detail::plainPref(PimPref::ImportLibrary, u"revudorer.importLibrary", PimPrefKind::Bool),
    detail::journalPref(PimPref::AcronymColor, u"journal.acronymColor", PimPrefKind::Colour,
                        MakeKolor(68, 56, 210)),
    detail::journalPref(PimPref::DateBackColor, u"journal.dateBackColor", PimPrefKind::Colour,
                        MakeKolor(255, 245, 191)),
    detail::journalPref(PimPref::EntryBackColor, u"journal.entryBackColor", PimPrefKind::Colour,
                        MakeKolor(224, 224, 224)),
    detail::journalPref(PimPref::FocusColor, u"journal.focusColor", PimPrefKind::Colour,
                        MakeKolor(191, 191, 255)),
    detail::journalPref(PimPref::SelectionColor, u"journal.selectionColor", PimPrefKind::Colour,
                        MakeKolor(255, 191, 191)),
    detail::journalPref(PimPref::TextBackColor, u"journal.textBackColor", PimPrefKind::Colour,
                        MakeKolor(255, 255, 255)),
    detail::journalPref(PimPref::FindColor, u"journal.findColor", PimPrefKind::Colour,
                        MakeKolor(145, 145, 255)),
    detail::journalPref(PimPref::MultiDayColor, u"journal.multiDayColor", PimPrefKind::Colour,
                        MakeKolor(255, 253, 142)),
    detail::journalPref(PimPref::CheckSpelling, u"journal.checkSpelling", PimPrefKind::Bool, 1),
    detail::journalPref(PimPref::SubstituteQuotes, u"journal.substituteQuotes", PimPrefKind::Bool,
                        1),
    detail::journalPref(PimPref::SubstituteDashes, u"journal.substituteDashes", PimPrefKind::Bool),
    detail::journalPref(PimPref::SmartEdit, u"journal.smartEdit", PimPrefKind::Bool, 1),
    detail::journalPref(PimPref::AutoSpellingCorrections, u"journal.spellingCorrections",
                        PimPrefKind::Bool),
    detail::plainPref(PimPref::AutoTextReplacement, u"revudorer.textReplacements",
                      PimPrefKind::Bool),
    detail::journalPref(PimPref::Font, u"journal.font", PimPrefKind::Font, 12),
    detail::journalPref(PimPref::PrintInfo, u"journal.printInfo", PimPrefKind::PageLayout),
    detail::plainPref(PimPref::PrintFont, u"revudorer.printFont", PimPrefKind::Font),
    detail::journalPref(PimPref::MonthWidth, u"journal.monthWidth", PimPrefKind::Width, 320),
    detail::journalPref(PimPref::FieldMask, u"journal.fields", PimPrefKind::UInt32),
    detail::journalPref(PimPref::AutoCompleteStyle, u"journal.autoCompleteStyle",
                        PimPrefKind::Int32, 1),
};

constexpr const PimPrefDeclaration& PrefDeclaration(PimPref pref) {
    return g_prefDeclarations[static_cast<std::size_t>(pref)];
}

// The key the setting is kept under in the standard defaults.
QString PrefKey(PimPref pref);

// Settings that do not pass through the settings store: their owners read
// them when needed and write them at once.
enum class PimDirectPref {
    FirstRunDone,        // bool: the first-run window sizing has been done
    SuppressDeleteQuery, // bool: Delete Entry asks no question
    RecentSearches,      // string list: the search field's recent searches
    WindowFrame,         // bytes: the journal window's size, place and state at the last quit
    ProgramKey,          // string: the key the password hash is enciphered under in the file
    CryptSetting,        // string: the extended-DES crypt setting every password hash uses
    PictureFolder,       // string: the folder a picture was last chosen from
    ExportFolder,        // string: the folder the journal was last exported into
    KeptPictures,        // string: the folder of pictures no save took, kept at the last quit
};

QString DirectPrefKey(PimDirectPref pref);

// The folder a file chooser opens in: the one last used (`pref`, PictureFolder
// or ExportFolder) while it still exists, else the user's `standard` folder
// (Pictures, Documents) when it exists, else the home folder.
QString ChooserFolder(PimDirectPref pref, QStandardPaths::StandardLocation standard);
// Keeps the folder of `chosenFile` as the one to open next time, at once.
void RememberChooserFolder(PimDirectPref pref, const QString& chosenFile);

// The enciphered journal's two fixed values. They are settings rather than
// secrets: the file format is shared with other programs, which need the
// same values to open it, so they protect nothing by being hidden.
QString JournalProgramKey();
QByteArray JournalCryptSetting();
