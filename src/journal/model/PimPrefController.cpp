#include "PimPrefController.h"

#include "DayIndex.h"
#include "Defaults.h"
#include "Fonts.h"
#include "JournalState.h"
#include "MKKernel.h"
#include "MKMemory.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimPageLayout.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <memory>
#include <utility>

double g_lineHeight = 0;
double g_smallLineHeight = 0;
double g_systemLineHeight = 0;
double g_printLineHeight = 0;
double g_printLabelFontSize = 0;
double g_printLabelHeight = 0;

namespace {

// Below this a stored Kolor has no opacity and is kept as no colour at all.
constexpr Kolor kFirstOpaqueKolor = 0x01000000;

std::unique_ptr<PimPrefController>& instanceSlot() {
    static std::unique_ptr<PimPrefController> instance;
    return instance;
}

double spaceHeight(const QFont& font) {
    return QFontMetricsF(font).size(Qt::TextExpandTabs, QStringLiteral(" ")).height();
}

// A damaged stored font, one without a usable size included, gives the fallback.
QFont loadFont(PimPref pref, const QFont& fallback) {
    return LoadFontFromPrefs(PrefKey(pref), fallback);
}

QPageLayout loadPageLayout(PimPref pref) {
    const std::optional<QPageLayout> stored =
        PageLayoutFromString(Defaults::standard().stringForKey(PrefKey(pref)));
    if (!stored)
        return SharedPageLayout();
    SetSharedPageLayout(*stored);
    return *stored;
}

} // namespace

PimPrefController& PimPrefController::sharedInstance() {
    std::unique_ptr<PimPrefController>& instance = instanceSlot();
    if (!instance)
        instance.reset(new PimPrefController);
    return *instance;
}

PimPrefController::PimPrefController() {
    // The system fonts the metrics are measured in come from the kernel.
    MKKernel::sharedInstance();
    resetColors();
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        m_values[index(declaration.pref)] = readSetting(declaration);
        // What is stored was chosen; the rest follows its default.
        m_chosen.set(index(declaration.pref),
                     Defaults::standard().hasStoredValue(PrefKey(declaration.pref)));
    }
    // The print scale is kept in the page layout's text; a layout that could
    // not be read takes its scale with it.
    const QString printInfo = Defaults::standard().stringForKey(PrefKey(PimPref::PrintInfo));
    if (PageLayoutFromString(printInfo))
        m_printScale = PrintScaleFromString(printInfo);
    recomputeLineHeight();
    g_smallLineHeight = spaceHeight(g_smallSystemFont);
    g_systemLineHeight = spaceHeight(g_systemFont);
    recomputePrintMetrics();
}

PimPrefController::Value
PimPrefController::readSetting(const PimPrefDeclaration& declaration) const {
    const Defaults& defaults = Defaults::standard();
    const QString key = PrefKey(declaration.pref);
    const bool stored = defaults.hasStoredValue(key);
    switch (declaration.kind) {
    case PimPrefKind::Bool:
        if (stored)
            return defaults.boolForKey(key);
        // Dates are typed in the order the locale writes them, by the rule
        // the day indexes are formatted with.
        if (declaration.pref == PimPref::BritishDates)
            return IsDayFirstDateOrder();
        return declaration.fallback != 0;
    case PimPrefKind::Colour:
        return stored ? ColorFromKolor(KolorFromString(defaults.stringForKey(key)))
                      : ColorFromKolor(Kolor(declaration.fallback));
    case PimPrefKind::Font:
        // The journal font falls back to the default user font, the print
        // font to the journal font read before it.
        return declaration.pref == PimPref::Font
                   ? loadFont(declaration.pref, DefaultUserFontOfSize(double(declaration.fallback)))
                   : loadFont(declaration.pref, font());
    case PimPrefKind::PageLayout:
        return loadPageLayout(declaration.pref);
    case PimPrefKind::Width: {
        const qint64 width = stored ? defaults.integerForKey(key) : 0;
        return double(width != 0 ? width : declaration.fallback);
    }
    case PimPrefKind::Int32:
        return int32_t(stored ? defaults.integerForKey(key) : declaration.fallback);
    case PimPrefKind::UInt32:
        return uint32_t(stored ? defaults.integerForKey(key) : declaration.fallback);
    }
    return false;
}

void PimPrefController::writeSetting(const PimPrefDeclaration& declaration) const {
    Defaults& defaults = Defaults::standard();
    const QString key = PrefKey(declaration.pref);
    const Value& stored = m_values[index(declaration.pref)];
    switch (declaration.kind) {
    case PimPrefKind::Bool:
        defaults.setBool(key, std::get<bool>(stored));
        break;
    case PimPrefKind::Colour: {
        const Kolor kolor = KolorFromColorCore(std::get<QColor>(stored));
        defaults.setString(key, NewKolorString(kolor < kFirstOpaqueKolor ? kNoKolor : kolor));
        break;
    }
    case PimPrefKind::Font:
        StoreFontInPrefs(key, std::get<QFont>(stored));
        break;
    case PimPrefKind::PageLayout:
        // The print settings are the one layout, and their scale goes with it.
        defaults.setString(key, PageLayoutToString(std::get<QPageLayout>(stored), m_printScale));
        break;
    case PimPrefKind::Width: {
        // A width that is no number is kept as the default rather than as
        // whatever the conversion would make of it.
        const double width = std::get<double>(stored);
        defaults.setInteger(key, std::isfinite(width) ? qint64(std::trunc(width))
                                                      : declaration.fallback);
        break;
    }
    case PimPrefKind::Int32:
        defaults.setInteger(key, std::get<int32_t>(stored));
        break;
    case PimPrefKind::UInt32:
        defaults.setInteger(key, std::get<uint32_t>(stored));
        break;
    }
}

void PimPrefController::setPrintScale(double scale) {
    m_printScale = ClampPrintScale(scale);
    // The scale is kept in the page layout's text.
    m_chosen.set(index(PimPref::PrintInfo));
}

bool PimPrefController::isChosen(PimPref pref) const {
    return m_chosen.test(index(pref));
}

bool PimPrefController::savePreferences() const {
    // A default stored as if chosen would stay when the locale or the
    // desktop it came from changes, so only the choices are written.
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        if (isChosen(declaration.pref))
            writeSetting(declaration);
        else
            Defaults::standard().removeObject(PrefKey(declaration.pref));
    }
    if (Defaults::standard().sync())
        return true;
    const QString file = Defaults::standard().filePath();
    LogString("Could not write the preferences to %s.", qPrintable(file));
    // Every later write fails the same way: the person is told once a run.
    if (const auto& alert = journalHooks().alert; alert && !std::exchange(m_toldUnwritten, true))
        alert(QStringLiteral("Could not write the preferences."),
              QStringLiteral("Duderud could not write its preferences to \"%1\": what you change "
                             "in them lasts only until Duderud quits. Check that the file and "
                             "its folder can be written.")
                  .arg(file));
    return false;
}

void PimPrefController::resetColors() {
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        if (declaration.kind == PimPrefKind::Colour) {
            m_values[index(declaration.pref)] = ColorFromKolor(Kolor(declaration.fallback));
            m_chosen.reset(index(declaration.pref));
        }
    }
    redrawJournal();
}

void PimPrefController::redrawJournal() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kRedrawNotification));
}

void PimPrefController::recomputeLineHeight() const {
    g_lineHeight = spaceHeight(font());
}

void PimPrefController::recomputePrintMetrics() const {
    const QFont& print = printFont();
    g_printLineHeight = spaceHeight(print);
    // fmin answers the print size when the small size is not a number.
    g_printLabelFontSize = std::fmin(FontPointSize(g_smallSystemFont), FontPointSize(print));
    QFont label = g_systemFont;
    SetFontPointSize(label, g_printLabelFontSize);
    g_printLabelHeight = spaceHeight(label);
}

QString PimPrefController::fieldName(int field) const {
    if (field < 0 || field >= kJournalFieldCount)
        return {};
    if (field < g_fieldNames.size() && !g_fieldNames[field].isEmpty())
        return g_fieldNames[field];
    if (g_compactLayout && field == kFieldPlays)
        return QStringLiteral("Plays & concerts");
    return g_fieldInfo[field].name.toString();
}

std::span<const PimGridCell> PimPrefController::gridArray() const {
    if (g_compactLayout)
        return g_compactGridEntries;
    return g_gridEntries;
}

void ResetPrefController() {
    instanceSlot().reset();
    g_lineHeight = 0;
    g_smallLineHeight = 0;
    g_systemLineHeight = 0;
    g_printLineHeight = 0;
    g_printLabelFontSize = 0;
    g_printLabelHeight = 0;
    ResetSharedPageLayout();
}
