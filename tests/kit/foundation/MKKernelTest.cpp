/*
 * Tests the kernel singleton's start-up globals, its dark-mode tracking of the application
 * palette, the default user font and fonts stored in preferences. KernelTest sets a light window
 * colour and calls ResetKernel before and after each test, so the first MKKernel::sharedInstance()
 * call in a test starts from cleared globals; TearDown also restores the palette and clears the
 * application delegate. fontRenamed lets a font test install a face under a chosen family, and
 * FontPrefsTest wraps each test in a ScopedSettingsFolder.
 */
#include "MKKernel.h"
#include "AppInfo.h"
#include "Defaults.h"
#include "Fonts.h"
#include "NotificationCenter.h"
#include "Responder.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes the low size bytes of value most significant first: 0x409 with size 2 becomes 04 09.
void putBigEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * (size - 1 - i))) & 0xFF);
}

uint32_t bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// A copy of the TrueType font `font` whose naming table calls it `family`
// (Regular): every other table is kept as it is. Lets a test install a face
// under a family name this machine does not have.
QByteArray fontRenamed(const QByteArray& font, const QString& family) {
    const QString postScript = QString(family).remove(u' ');
    const QList<std::pair<int, QString>> names = {
        {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, postScript}};
    QByteArray strings;
    // The header is 6 bytes followed by one 12-byte record per name; each string is stored as
    // UTF-16 big-endian.
    QByteArray name(6 + 12 * names.size(), '\0');
    putBigEndian(name, 2, uint32_t(names.size()), 2);
    // The strings start right after the records: 6 + 12 * 4 = 54 for the four names here.
    putBigEndian(name, 4, uint32_t(name.size()), 2);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QByteArray text;
        for (const QChar c : names[i].second)
            text.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        const qsizetype record = 6 + 12 * i;
        putBigEndian(name, record, 3, 2);         // Windows
        putBigEndian(name, record + 2, 1, 2);     // Unicode BMP
        putBigEndian(name, record + 4, 0x409, 2); // US English
        putBigEndian(name, record + 6, uint32_t(names[i].first), 2);
        putBigEndian(name, record + 8, uint32_t(text.size()), 2);
        // Each record's string offset is the length of the strings appended so far, so the texts
        // sit back to back in record order.
        putBigEndian(name, record + 10, uint32_t(strings.size()), 2);
        strings.append(text);
    }
    name.append(strings);

    // The table count is read at byte 4; the 12-byte header and the 16-byte directory records are
    // copied, then every table is appended with its record's offset and length patched to its new
    // place.
    const int tables = int(bigEndian(font, 4, 2));
    QByteArray out = font.left(12 + 16 * tables);
    for (int t = 0; t < tables; ++t) {
        const qsizetype record = 12 + 16 * t;
        const bool isName = font.mid(record, 4) == "name";
        const QByteArray data =
            isName ? name
                   : font.mid(bigEndian(font, record + 8, 4), bigEndian(font, record + 12, 4));
        putBigEndian(out, record + 8, uint32_t(out.size()), 4);
        putBigEndian(out, record + 12, uint32_t(data.size()), 4);
        out.append(data);
        // Each table is padded to a multiple of 4 bytes, so the next one starts on a 4-byte
        // boundary.
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

// Only the Window colour changes; every other role keeps the current application palette.
QPalette paletteWithWindow(const QColor& window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_original = QApplication::palette();
        // A light window colour gives each test the same appearance at start.
        QApplication::setPalette(paletteWithWindow(QColor(239, 239, 239)));
        ResetKernel();
    }
    void TearDown() override {
        ResetKernel();
        QApplication::setPalette(m_original);
        ActionRouter::setApplicationDelegate(nullptr);
    }

    // Counts "tesslywren.darkMode" and records g_darkMode as each arrives.
    struct DarkModeRecorder {
        QObject owner;
        QList<bool> seen;
        QList<QColor> panels;
        DarkModeRecorder() {
            // The observer is tied to owner and records g_darkMode and the panel colour as each
            // post arrives, so the tests see the globals as they stood at that moment.
            NotificationCenter::defaultCenter().addObserver(
                &owner, QString::fromLatin1(kDarkModeNotification), [this](const Notification&) {
                    seen.append(g_darkMode);
                    panels.append(g_formatPanelBackground);
                });
        }
    };

    QPalette m_original;
};

TEST_F(KernelTest, StartFillsTheGlobals) {
    MKKernel::sharedInstance();
    EXPECT_GE(g_systemVersion, kSystemVersion10_14);
    EXPECT_FALSE(g_systemVersionString.isEmpty());
    EXPECT_EQ(g_appName, AppInfo::displayName());
    EXPECT_EQ(g_appVersionString, AppInfo::versionString());
    EXPECT_FALSE(g_bootVolumeName.isEmpty());
    EXPECT_TRUE(g_calendar.isGregorian());
    EXPECT_TRUE(g_genericColorSpace.isValid());
    EXPECT_FALSE(g_darkMode);
    // With the light palette from SetUp the panel and outline colours take their light values.
    EXPECT_EQ(g_formatPanelBackground, QColor(230, 230, 230));
    EXPECT_EQ(g_outlineViewBackground, QColor(229, 236, 248));
    EXPECT_FALSE(g_systemFont.family().isEmpty());
    EXPECT_LT(FontPointSize(g_smallSystemFont), FontPointSize(g_systemFont));
}

TEST_F(KernelTest, ResetPutsTheGlobalsBack) {
    MKKernel::sharedInstance();
    ResetKernel();
    // After a reset the version is 0, the name empty and the panel colour invalid, so later tests
    // cannot see values left by earlier ones.
    EXPECT_EQ(g_systemVersion, 0u);
    EXPECT_TRUE(g_appName.isEmpty());
    EXPECT_FALSE(g_formatPanelBackground.isValid());
}

TEST_F(KernelTest, KeepsTheApplicationDelegateOfItsStart) {
    Responder delegate;
    ActionRouter::setApplicationDelegate(&delegate);
    // The kernel takes the application delegate that is set when it starts.
    EXPECT_EQ(MKKernel::sharedInstance().appDelegate(), &delegate);
}

TEST_F(KernelTest, AdvancedUserMarkerIsFoundAsFileOrFolder) {
    struct Case {
        const char* what;
        bool makeFile;
        bool makeFolder;
        bool expected;
    };
    const Case cases[] = {
        {"no marker", false, false, false},
        {"marker file", true, false, true},
        {"empty marker folder", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        // XDG_DATA_HOME points at a fresh folder for each case, and ResetKernel before
        // sharedInstance() makes the kernel check the marker again; a marker file and an empty
        // marker folder both count.
        const ScopedEnv env("XDG_DATA_HOME", data.path().toUtf8());
        const QString maker = data.path() + QStringLiteral("/TesslyWren");
        ASSERT_TRUE(QDir().mkpath(maker));
        const QString marker = maker + QLatin1Char('/') + QLatin1String(kAdvancedUserMarker);
        if (c.makeFile) {
            ASSERT_TRUE(WriteFileBytes(marker, QByteArray()));
        }
        if (c.makeFolder) {
            ASSERT_TRUE(QDir().mkpath(marker));
        }
        ResetKernel();
        MKKernel::sharedInstance();
        EXPECT_EQ(g_advancedUser, c.expected);
    }
}

TEST_F(KernelTest, DarkModeIsPostedAtStartAndOncePerAppearanceChange) {
    DarkModeRecorder recorder;
    MKKernel::sharedInstance();
    // Start posts exactly once with the current appearance.
    ASSERT_EQ(recorder.seen, QList<bool>{false});

    // Another light palette keeps the appearance: nothing is posted.
    QApplication::setPalette(paletteWithWindow(QColor(250, 250, 250)));
    EXPECT_EQ(recorder.seen.size(), 1);

    // Two dark palettes in a row post only once, for the change from light to dark, and set the
    // panel and outline colours to 38, 38, 38.
    QApplication::setPalette(paletteWithWindow(QColor(40, 40, 40)));
    QApplication::setPalette(paletteWithWindow(QColor(30, 30, 30)));
    ASSERT_EQ(recorder.seen, (QList<bool>{false, true}));
    EXPECT_TRUE(g_darkMode);
    EXPECT_EQ(recorder.panels.last(), QColor(38, 38, 38));
    EXPECT_EQ(g_outlineViewBackground, QColor(38, 38, 38));

    // Going back to light posts false and restores both light colours.
    QApplication::setPalette(paletteWithWindow(QColor(239, 239, 239)));
    ASSERT_EQ(recorder.seen, (QList<bool>{false, true, false}));
    EXPECT_EQ(recorder.panels.last(), QColor(230, 230, 230));
    EXPECT_EQ(g_outlineViewBackground, QColor(229, 236, 248));
}

TEST_F(KernelTest, DarkPaletteAtStartSetsDarkMode) {
    // A palette that is dark before start makes the one start post carry true.
    QApplication::setPalette(paletteWithWindow(QColor(20, 20, 20)));
    DarkModeRecorder recorder;
    MKKernel::sharedInstance();
    EXPECT_EQ(recorder.seen, QList<bool>{true});
}

TEST_F(KernelTest, DefaultUserFontIsHelveticaNeueWhenInstalled) {
    QFile dejaVu(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // A renamed copy of a system face is installed under the preferred family, and QFontInfo
    // confirms that the installed face is the one actually resolved; the font is removed
    // afterwards.
    ASSERT_TRUE(dejaVu.open(QIODevice::ReadOnly));
    const QString family = QStringLiteral("Helvetica Neue");
    const int id = QFontDatabase::addApplicationFontFromData(fontRenamed(dejaVu.readAll(), family));
    ASSERT_GE(id, 0);
    ASSERT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{family});

    const QFont font = DefaultUserFontOfSize(14);
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(QFontInfo(font).family(), family);
    EXPECT_DOUBLE_EQ(FontPointSize(font), 14.0);
    QFontDatabase::removeApplicationFont(id);
}

TEST_F(KernelTest, DefaultUserFontFallsBackToTheDesktopFaceAndKeepsIt) {
    // The test can only see the fallback where the preferred family is absent.
    if (QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue")))
        GTEST_SKIP() << "Helvetica Neue is installed here";
    const QFont first = DefaultUserFontOfSize(14);
    EXPECT_EQ(first.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_DOUBLE_EQ(FontPointSize(first), 14.0);
    // Once chosen, the fallback family is reused for other sizes, with only the point size
    // changing.
    EXPECT_EQ(DefaultUserFontOfSize(9).family(), first.family());
    EXPECT_DOUBLE_EQ(FontPointSize(DefaultUserFontOfSize(9)), 9.0);
}

class FontPrefsTest : public KernelTest {
protected:
    // The settings folder is made after the base SetUp and destroyed before the base TearDown, the
    // reverse of setup order.
    void SetUp() override {
        KernelTest::SetUp();
        m_settings = std::make_unique<ScopedSettingsFolder>();
    }
    void TearDown() override {
        m_settings.reset();
        KernelTest::TearDown();
    }
    std::unique_ptr<ScopedSettingsFolder> m_settings;
};

TEST_F(FontPrefsTest, StoredFontRoundTripsThroughARestart) {
    QFont font = FontWithPointSize(QStringLiteral("DejaVu Serif"), 17);
    font.setBold(true);
    font.setItalic(true);
    StoreFontInPrefs(QStringLiteral("test.font"), font);
    // Syncing and then resetting the domains makes the load below read the value back from storage
    // rather than from memory.
    ASSERT_TRUE(Defaults::standard().sync());
    Defaults::resetDomains();

    const QFont loaded = LoadFontFromPrefs(QStringLiteral("test.font"));
    EXPECT_EQ(loaded.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(FontPointSize(loaded), 17.0);
    EXPECT_TRUE(loaded.bold());
    EXPECT_TRUE(loaded.italic());
}

TEST_F(FontPrefsTest, MissingOrDamagedFontGivesTheFallback) {
    const QFont fallback = FontWithPointSize(QStringLiteral("DejaVu Sans Mono"), 11);
    const QFont defaultFont = DefaultUserFontOfSize(12);
    const struct {
        const char* stored; // null: nothing stored
        bool withFallback;
    } cases[] = {
        {nullptr, false},
        {nullptr, true},
        {"DejaVu Serif", true},
        {"x,y,z", false},
        {"DejaVu Sans,abc", true},
        {",,,,,,,,,,,,,,,,,,,,,,,,,,,", true},
        // Well formed, but with no positive size in points or pixels.
        {"DejaVu Serif,0,0,5,700,0,0,0,0,0,0,0,0,0,0,1", true},
        {"DejaVu Serif,-1,-1,5,700,0,0,0,0,0,0,0,0,0,0,1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        // The key is removed first in every case, so a value stored by one case never leaks into
        // the next.
        Defaults::standard().removeObject(QStringLiteral("test.font"));
        if (c.stored)
            Defaults::standard().setString(QStringLiteral("test.font"),
                                           QString::fromLatin1(c.stored));
        const QFont loaded = c.withFallback
                                 ? LoadFontFromPrefs(QStringLiteral("test.font"), fallback)
                                 : LoadFontFromPrefs(QStringLiteral("test.font"));
        // Anything that does not give a usable font falls back to the given font, or without one
        // to the default user font at size 12.
        EXPECT_EQ(loaded, c.withFallback ? fallback : defaultFont);
    }
}

} // namespace
