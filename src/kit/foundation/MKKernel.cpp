#include "MKKernel.h"

#include "Responder.h"
#include "AppInfo.h"
#include "Defaults.h"
#include "Fonts.h"
#include "NotificationCenter.h"
#include "UserFolders.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QStorageInfo>
#include <QStringList>
#include <QSysInfo>

#include <memory>

uint32_t g_systemVersion = 0;
QString g_systemVersionString;
QString g_appName;
QString g_appVersionString;
QString g_bootVolumeName;
QCalendar g_calendar;
bool g_advancedUser = false;
QColorSpace g_genericColorSpace;
bool g_darkMode = false;
QColor g_formatPanelBackground;
QColor g_outlineViewBackground;
QFont g_systemFont;
QFont g_smallSystemFont;

namespace {

std::unique_ptr<MKKernel> s_kernel;
std::optional<QString> s_userFontName;

const QColor kDarkPanel(38, 38, 38);
const QColor kLightFormatPanel(230, 230, 230);
const QColor kLightOutline(229, 236, 248);

// The small system font is two points below the general one (11 against 13
// at the usual sizes).
constexpr double kSmallFontStep = 2.0;
// The stored text of a whole font names at least family, point size and pixel
// size; a single field would only name a family and is not something we wrote.
constexpr int kMinimumFontFields = 3;

QString systemVersionText() {
    const QString version = QSysInfo::productVersion();
    return version.isEmpty() || version == QLatin1String("unknown") ? QStringLiteral("Unknown")
                                                                    : version;
}

QString bootVolumeName() {
    const QString name = QStorageInfo::root().displayName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

bool advancedUserMarkerExists() {
    const QString folder = UserFolders::makerSupportFolder();
    return QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kAdvancedUserMarker));
}

} // namespace

MKKernel& MKKernel::sharedInstance() {
    if (!s_kernel)
        s_kernel.reset(new MKKernel());
    return *s_kernel;
}

MKKernel::MKKernel() {
    g_systemVersion = kCurrentSystemVersion;
    g_systemVersionString = systemVersionText();
    g_appVersionString = AppInfo::versionString();
    g_appName = AppInfo::displayName();
    m_appDelegate = ActionRouter::applicationDelegate();
    g_bootVolumeName = bootVolumeName();
    g_calendar = QCalendar(QCalendar::System::Gregorian);
    g_advancedUser = advancedUserMarkerExists();
    g_genericColorSpace = QColorSpace(QColorSpace::SRgb);

    qApp->installEventFilter(this);
    appearanceChanged(true);

    g_systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    g_smallSystemFont = g_systemFont;
    SetFontPointSize(g_smallSystemFont, FontPointSize(g_systemFont) - kSmallFontStep);
}

bool MKKernel::paletteIsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < kDarkLightnessThreshold;
}

void MKKernel::appearanceChanged(bool atStart) {
    const bool dark = paletteIsDark(QGuiApplication::palette());
    if (!atStart && dark == g_darkMode)
        return;
    g_darkMode = dark;
    g_formatPanelBackground = dark ? kDarkPanel : kLightFormatPanel;
    g_outlineViewBackground = dark ? kDarkPanel : kLightOutline;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDarkModeNotification));
}

bool MKKernel::eventFilter(QObject* watched, QEvent* event) {
    // An event filter on the application sees the events of every object.
    // The palette change counts once, as sent to the application.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
        appearanceChanged(false);
    return false;
}

void ResetKernel() {
    s_kernel.reset();
    s_userFontName.reset();
    g_systemVersion = 0;
    g_systemVersionString.clear();
    g_appName.clear();
    g_appVersionString.clear();
    g_bootVolumeName.clear();
    g_calendar = QCalendar();
    g_advancedUser = false;
    g_genericColorSpace = QColorSpace();
    g_darkMode = false;
    g_formatPanelBackground = QColor();
    g_outlineViewBackground = QColor();
    g_systemFont = QFont();
    g_smallSystemFont = QFont();
}

QFont DefaultUserFontOfSize(double points) {
    if (!s_userFontName) {
        // The family name as the font database reports it, not the face's
        // PostScript name ("HelveticaNeue").
        const QString preferred = QStringLiteral("Helvetica Neue");
        s_userFontName = QFontDatabase::hasFamily(preferred)
                             ? preferred
                             : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return FontWithPointSize(*s_userFontName, points);
}

QFont LoadFontFromPrefs(const QString& key, const std::optional<QFont>& fallback) {
    const QString text = Defaults::standard().stringForKey(key);
    const QStringList fields = text.split(QLatin1Char(','));
    // QFont::fromString keeps whatever size the font had when both stored
    // sizes (points, then pixels) are zero or negative, so such text would
    // silently give some other size.
    if (fields.size() >= kMinimumFontFields &&
        (fields[1].toDouble() > 0 || fields[2].toInt() > 0)) {
        QFont font;
        if (font.fromString(text))
            return font;
    }
    return fallback ? *fallback : DefaultUserFontOfSize(12);
}

void StoreFontInPrefs(const QString& key, const QFont& font) {
    Defaults::standard().setString(key, font.toString());
}
