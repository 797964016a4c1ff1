// The journal's settings store: every stored setting is read from the
// standard defaults once, when the store is made, kept here for the run and
// written back as it changes. Only what the person chose is written: a
// setting never chosen keeps following its default, which may come from the
// locale or the desktop (the date order, the paper, the fonts). It also
// keeps the find parameters of the run, the text metrics the day and month
// views lay out with, the names fields are shown under, and the day-view
// grid of the current layout.
#pragma once

#include "PimDayGrid.h"
#include "PimNotifications.h"
#include "PimPrefSettings.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

// Text metrics in points, computed from the fonts by the settings store.
// Height of a blank in the journal font; recomputed when that font changes.
extern double g_lineHeight;
// Height of a blank in the small system font.
extern double g_smallLineHeight;
// Height of a blank in the system font.
extern double g_systemLineHeight;
// Height of a blank in the print font.
extern double g_printLineHeight;
// The size of the labels on printed pages: the smaller of the small system
// font's size and the print font's.
extern double g_printLabelFontSize;
// Height of a blank in the system font at g_printLabelFontSize.
extern double g_printLabelHeight;

class PimPrefController {
public:
    // Made, and every setting read, at the first call; lives for the run.
    static PimPrefController& sharedInstance();

    PimPrefController(const PimPrefController&) = delete;
    PimPrefController& operator=(const PimPrefController&) = delete;

    // Access by setting, for code that goes through the registry (the
    // preferences window binds its controls this way). The setting must be
    // of the kind asked for.
    bool boolValue(PimPref pref) const { return value<bool>(pref); }
    void setBoolValue(PimPref pref, bool on) { choose(pref, on); }
    const QColor& colorValue(PimPref pref) const { return value<QColor>(pref); }
    void setColorValue(PimPref pref, const QColor& color) { choose(pref, color); }

    bool sortDescending() const { return boolValue(PimPref::SortDescending); }
    void setSortDescending(bool on) { setBoolValue(PimPref::SortDescending, on); }
    bool showAllNewFields() const { return boolValue(PimPref::ShowAllNewFields); }
    bool showAcronyms() const { return boolValue(PimPref::ShowAcronyms); }
    void setShowAcronyms(bool on) { setBoolValue(PimPref::ShowAcronyms, on); }
    bool showEmptyPicture() const { return boolValue(PimPref::ShowEmptyPicture); }
    bool didShowHelp() const { return boolValue(PimPref::DidShowHelp); }
    void setDidShowHelp(bool on) { setBoolValue(PimPref::DidShowHelp, on); }
    bool britishDates() const { return boolValue(PimPref::BritishDates); }
    void setBritishDates(bool on) { setBoolValue(PimPref::BritishDates, on); }
    bool importLibrary() const { return boolValue(PimPref::ImportLibrary); }
    void setImportLibrary(bool on) { setBoolValue(PimPref::ImportLibrary, on); }

    const QColor& acronymColor() const { return colorValue(PimPref::AcronymColor); }
    void setAcronymColor(const QColor& c) { setColorValue(PimPref::AcronymColor, c); }
    const QColor& dateBackColor() const { return colorValue(PimPref::DateBackColor); }
    void setDateBackColor(const QColor& c) { setColorValue(PimPref::DateBackColor, c); }
    const QColor& entryBackColor() const { return colorValue(PimPref::EntryBackColor); }
    void setEntryBackColor(const QColor& c) { setColorValue(PimPref::EntryBackColor, c); }
    const QColor& focusColor() const { return colorValue(PimPref::FocusColor); }
    void setFocusColor(const QColor& c) { setColorValue(PimPref::FocusColor, c); }
    const QColor& selectionColor() const { return colorValue(PimPref::SelectionColor); }
    void setSelectionColor(const QColor& c) { setColorValue(PimPref::SelectionColor, c); }
    const QColor& textBackColor() const { return colorValue(PimPref::TextBackColor); }
    void setTextBackColor(const QColor& c) { setColorValue(PimPref::TextBackColor, c); }
    const QColor& findColor() const { return colorValue(PimPref::FindColor); }
    void setFindColor(const QColor& c) { setColorValue(PimPref::FindColor, c); }
    const QColor& multiDayColor() const { return colorValue(PimPref::MultiDayColor); }
    void setMultiDayColor(const QColor& c) { setColorValue(PimPref::MultiDayColor, c); }

    // The field editor's switches.
    bool checkSpelling() const { return boolValue(PimPref::CheckSpelling); }
    void setCheckSpelling(bool on) { setBoolValue(PimPref::CheckSpelling, on); }
    bool substituteQuotes() const { return boolValue(PimPref::SubstituteQuotes); }
    void setSubstituteQuotes(bool on) { setBoolValue(PimPref::SubstituteQuotes, on); }
    bool substituteDashes() const { return boolValue(PimPref::SubstituteDashes); }
    void setSubstituteDashes(bool on) { setBoolValue(PimPref::SubstituteDashes, on); }
    bool smartEdit() const { return boolValue(PimPref::SmartEdit); }
    void setSmartEdit(bool on) { setBoolValue(PimPref::SmartEdit, on); }
    bool autoSpellingCorrections() const { return boolValue(PimPref::AutoSpellingCorrections); }
    void setAutoSpellingCorrections(bool on) { setBoolValue(PimPref::AutoSpellingCorrections, on); }
    bool autoTextReplacement() const { return boolValue(PimPref::AutoTextReplacement); }
    void setAutoTextReplacement(bool on) { setBoolValue(PimPref::AutoTextReplacement, on); }

    // The journal font; its owner calls recomputeLineHeight after a change.
    const QFont& font() const { return value<QFont>(PimPref::Font); }
    void setFont(const QFont& font) { choose(PimPref::Font, font); }
    // Printing puts the journal's own margins into the page layout in place;
    // the paper and the orientation are the person's once set.
    QPageLayout& printInfo() { return std::get<QPageLayout>(m_values[index(PimPref::PrintInfo)]); }
    const QPageLayout& printInfo() const { return value<QPageLayout>(PimPref::PrintInfo); }
    void setPrintInfo(const QPageLayout& layout) { choose(PimPref::PrintInfo, layout); }
    // The scale the days print at (Page Setup's 50 to 200 percent as 0.5 to
    // 2), stored with the page layout.
    double printScale() const { return m_printScale; }
    void setPrintScale(double scale);
    // The print font; its owner calls recomputePrintMetrics after a change.
    const QFont& printFont() const { return value<QFont>(PimPref::PrintFont); }
    void setPrintFont(const QFont& font) { choose(PimPref::PrintFont, font); }
    // Width of a month column; 200 to 500 once the user has dragged one.
    double monthWidth() const { return value<double>(PimPref::MonthWidth); }
    void setMonthWidth(double width) { choose(PimPref::MonthWidth, width); }
    // The view filter of shown fields; 0 shows every field.
    uint32_t fieldMask() const { return value<uint32_t>(PimPref::FieldMask); }
    void setFieldMask(uint32_t mask) { choose(PimPref::FieldMask, mask); }
    // Completion while typing: 0 none, 1 the completion list, else type-ahead.
    int32_t autoCompleteStyle() const { return value<int32_t>(PimPref::AutoCompleteStyle); }
    void setAutoCompleteStyle(int32_t style) { choose(PimPref::AutoCompleteStyle, style); }

    // The find parameters of the run; never stored.
    const std::optional<QString>& findString() const { return m_findString; }
    void setFindString(const std::optional<QString>& text) { m_findString = text; }
    const std::optional<QString>& replaceString() const { return m_replaceString; }
    void setReplaceString(const std::optional<QString>& text) { m_replaceString = text; }
    bool ignoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool on) { m_ignoreCase = on; }
    bool findInCurrent() const { return m_findInCurrent; }
    void setFindInCurrent(bool on) { m_findInCurrent = on; }
    // A field, a field group, or kFindAllFields.
    int32_t findField() const { return m_findField; }
    void setFindField(int32_t field) { m_findField = field; }
    static constexpr int32_t kFindAllFields = -1;

    // Whether the person chose the setting: it was stored when the store was
    // made, or set since.
    bool isChosen(PimPref pref) const;

    // Writes the settings the person chose, and only those, to the standard
    // defaults; false (and a log line) when the file could not be written,
    // and the first time in a run the person is told (through the journal's
    // alert).
    bool savePreferences() const;

    // Puts the eight colours back to their defaults, as never chosen, and
    // asks for a redraw.
    void resetColors();
    // Asks every day view to redraw.
    static void redrawJournal();

    // g_lineHeight from the journal font.
    void recomputeLineHeight() const;
    // g_printLineHeight, g_printLabelFontSize and g_printLabelHeight from the
    // print font and the small system font.
    void recomputePrintMetrics() const;

    // The name field 0-23 is shown under: the user's name when given, else
    // "Plays & concerts" for Plays in the compact layout, else the field's
    // own name. Empty for any other number.
    QString fieldName(int field) const;
    // The day-view grid of the current layout.
    std::span<const PimGridCell> gridArray() const;

private:
    using Value = std::variant<bool, QColor, QFont, QPageLayout, double, int32_t, uint32_t>;

    PimPrefController();
    static std::size_t index(PimPref pref) { return static_cast<std::size_t>(pref); }
    template <class T> const T& value(PimPref pref) const {
        return std::get<T>(m_values[index(pref)]);
    }
    template <class T> void choose(PimPref pref, const T& chosen) {
        m_values[index(pref)] = chosen;
        m_chosen.set(index(pref));
    }
    Value readSetting(const PimPrefDeclaration& declaration) const;
    void writeSetting(const PimPrefDeclaration& declaration) const;

    std::array<Value, kPimPrefCount> m_values;
    // Indexed by PimPref: the settings the person chose.
    std::bitset<kPimPrefCount> m_chosen;
    std::optional<QString> m_findString;
    std::optional<QString> m_replaceString;
    double m_printScale = 1.0;
    // The person was told that the preferences could not be written.
    mutable bool m_toldUnwritten = false;
    bool m_ignoreCase = true;
    bool m_findInCurrent = false;
    int32_t m_findField = kFindAllFields;
};

// Discards the store without writing it, and puts the text metrics and the
// shared page layout back to their start-up values; the next sharedInstance
// reads the defaults again. For tests.
void ResetPrefController();
