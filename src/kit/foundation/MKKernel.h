// The application kernel: made once, it fills the process-wide values the
// rest of the program reads without asking (system and application names and
// versions, calendar, system fonts, panel colours, the dark and advanced-user
// flags) and follows the palette's appearance. The default text font and
// fonts kept in the defaults live here too.
#pragma once

#include <QCalendar>
#include <QColor>
#include <QColorSpace>
#include <QFont>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class Responder;

// Posted with no object whenever the appearance turns from light to dark or
// back, after g_darkMode and both panel colours hold their new values; also
// posted once when the kernel starts.
inline constexpr const char* kDarkModeNotification = "tesslywren.darkMode";
// The advanced-user marker: a file or folder of this name in the maker's folder.
inline constexpr const char* kAdvancedUserMarker = "TesslyWren Advanced User";

// Version numbers are major << 16 | minor << 8 | patch. Version checks
// compare with these release numbers; this system counts as a current one,
// so every such check takes its newer path.
inline constexpr uint32_t kSystemVersion10_10 = 0x0A0A00;
inline constexpr uint32_t kSystemVersion10_12 = 0x0A0C00;
inline constexpr uint32_t kSystemVersion10_14 = 0x0A0E00;
inline constexpr uint32_t kCurrentSystemVersion = kSystemVersion10_14;

// A palette whose window colour has a lightness below this counts as dark.
inline constexpr int kDarkLightnessThreshold = 128;

// Set when the kernel is made and read from any thread afterwards; only the
// appearance tracking on the main thread changes g_darkMode and the colours.
extern uint32_t g_systemVersion;
extern QString g_systemVersionString;
extern QString g_appName;
extern QString g_appVersionString;
extern QString g_bootVolumeName;
extern QCalendar g_calendar;
extern bool g_advancedUser;
extern QColorSpace g_genericColorSpace;
extern bool g_darkMode;
extern QColor g_formatPanelBackground;
extern QColor g_outlineViewBackground;
extern QFont g_systemFont;
extern QFont g_smallSystemFont;

class MKKernel : public QObject {
public:
    // Made by the first caller; needs a running QGuiApplication.
    static MKKernel& sharedInstance();
    // The application delegate at the moment the kernel was made, or null.
    Responder* appDelegate() const { return m_appDelegate; }

    // Whether `palette` of the application reads as the dark appearance.
    static bool paletteIsDark(const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MKKernel();
    void appearanceChanged(bool atStart);

    Responder* m_appDelegate = nullptr;

    friend void ResetKernel();
};

// Removes the kernel and puts every value above, and the remembered default
// font name, back to the start-up values; the tests use it between cases.
void ResetKernel();

// The program's default text font at `points` (one point is one
// device-independent pixel). The face is chosen at the first call and kept:
// Helvetica Neue when installed, else the desktop's general sans-serif face.
QFont DefaultUserFontOfSize(double points);

// The font kept under `key` in the standard defaults as QFont::toString text;
// when there is none, it cannot be read or it gives no positive size,
// `fallback`, else the default user font at 12 points.
QFont LoadFontFromPrefs(const QString& key, const std::optional<QFont>& fallback = std::nullopt);
// Keeps `font` under `key` in the form LoadFontFromPrefs reads.
void StoreFontInPrefs(const QString& key, const QFont& font);
