/*
 * Calls the help window's helper functions directly, with no window: zoom steps and their
 * percentage, reading a stored string back into a help font, keeping that font in the shared
 * defaults, and copying a guide package into a folder. The font tests take a family installed on
 * the machine, and the copy tests build a small package in a temporary folder. Results are checked
 * through the returned optionals and the files that land on disk.
 */
#include "HelpCommands.h"

#include "Defaults.h"
#include "HelpSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty `in` or `out` means there is no further step in that direction from `zoom`.
struct ZoomCase {
    double zoom;
    std::optional<double> in;
    std::optional<double> out;
};

TEST(HelpCommands, ZoomStepsStopAtTheEndsAndABigStoredZoomGoesBackToOne) {
    // Worked cases: from 1 the steps are 1.25 in and 0.75 out. 1.1 lies between steps, so in goes
    // to the next step, 1.25, and out to 1. At 4 or 3.5 there is no step in, and at 0.5 or 0.3 no
    // step out. A stored 5, above every step, goes back to 1 in both directions.
    const ZoomCase cases[] = {
        {4, std::nullopt, 3},
        {1.1, 1.25, 1},
        {0.5, 0.75, std::nullopt},
        {5, 1, 1},
        {1, 1.25, 0.75},
        {0.3, 0.5, std::nullopt},
        {0.75, 1, 0.5},
        {3.5, std::nullopt, 3},
    };
    for (const ZoomCase& c : cases) {
        EXPECT_EQ(ZoomInStep(c.zoom), c.in) << c.zoom;
        EXPECT_EQ(ZoomOutStep(c.zoom), c.out) << c.zoom;
    }
    EXPECT_EQ(ZoomPercent(0.75), 75);
    // 1.254 is 125.4 percent and reports 125.
    EXPECT_EQ(ZoomPercent(1.254), 125);
}

// A family as the desktop names it, without a foundry in brackets.
QString installedFamily() {
    for (const QString& family : QFontDatabase::families()) {
        // Families with a bracketed foundry are skipped. An empty result means no usable family is
        // installed, and the callers assert against that.
        if (!family.contains(QLatin1Char('[')))
            return family;
    }
    return {};
}

TEST(HelpCommands, AStoredHelpFontIsHeldToRecordSizesAndAnUnknownFamilyIsIgnored) {
    const QString family = installedFamily();
    ASSERT_FALSE(family.isEmpty());
    struct Case {
        QString stored;
        std::optional<double> points;
    };
    // Stored sizes are held to 4 to 2000 points: 1 comes back as 4 and 5000 as 2000. An unknown
    // family, an empty string and a string that is not a font all give no font.
    const Case cases[] = {
        {QFont(family, 14).toString(), 14},
        {QFont(family, 1).toString(), 4},
        {QFont(family, 5000).toString(), 2000},
        {QFont(QStringLiteral("No Such Family Anywhere"), 12).toString(), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("not a font"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QFont> font = HelpFontFromString(c.stored);
        ASSERT_EQ(font.has_value(), c.points.has_value()) << c.stored.toStdString();
        if (font) {
            EXPECT_EQ(font->pointSizeF(), *c.points);
            EXPECT_EQ(font->family(), family);
        }
    }
}

TEST(HelpCommands, TheHelpFontIsKeptInTheSharedDefaults) {
    const ScopedSettingsFolder settings;
    const QString key = HelpSettings::keyName(HelpSettings::Key::Font);
    // The key is removed first, so StoredHelpFont starts with nothing and the later value can only
    // come from StoreHelpFont.
    Defaults::shared().removeObject(key);
    EXPECT_FALSE(StoredHelpFont());
    const QFont font(installedFamily(), 17);
    StoreHelpFont(font);
    // The font lands in the shared domain, not the standard one. resetDomains forces the next read
    // to go back to what was stored, so the 17 points seen after it are not a cached value.
    EXPECT_FALSE(Defaults::standard().hasStoredValue(key));
    Defaults::resetDomains();
    ASSERT_TRUE(StoredHelpFont());
    EXPECT_EQ(StoredHelpFont()->pointSizeF(), 17);
}

// A package of a few files and a folder of pictures.
QString makePackage(const QString& folder) {
    const QString package = QDir(folder).filePath(QStringLiteral("Help.TWwrite"));
    // Making the pictures folder also makes the package folder around it. An empty return means a
    // file could not be written, and the tests assert against that.
    QDir().mkpath(QDir(package).filePath(QStringLiteral("pictures")));
    for (const QString& name : {QStringLiteral("document.txt"), QStringLiteral("pictures/1.png")}) {
        QFile file(QDir(package).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(name.toUtf8());
    }
    return package;
}

TEST(HelpCommands, ACopyTakesAFreeNameAndCopiesTheWholePackage) {
    QTemporaryDir source;
    QTemporaryDir target;
    const QString package = makePackage(source.path());
    ASSERT_FALSE(package.isEmpty());
    const std::optional<QString> first = CopyGuideInto(package, target.path(), "Duderud Help");
    const std::optional<QString> second = CopyGuideInto(package, target.path(), "Duderud Help");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), "Duderud Help.TWwrite");
    // The second copy into the same folder takes another name, because the first name is now
    // taken. Both copies hold the full pictures folder.
    EXPECT_NE(*first, *second);
    for (const QString& copy : {*first, *second}) {
        QFile picture(QDir(copy).filePath(QStringLiteral("pictures/1.png")));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << copy.toStdString();
        EXPECT_EQ(picture.readAll(), "pictures/1.png");
    }
}

TEST(HelpCommands, ACopyThatFailsPartWayLeavesNoFolder) {
    QTemporaryDir source;
    QTemporaryDir target;
    const QString package = makePackage(source.path());
    ASSERT_FALSE(package.isEmpty());
    // A dangling link inside pictures makes the copy fail after part of the package has been
    // copied. The target folder must still be empty afterwards, and a source that does not exist
    // must leave it empty too.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/picture"),
                            QDir(package).filePath(QStringLiteral("pictures/zz.png"))));
    EXPECT_FALSE(CopyGuideInto(package, target.path(), "Duderud Help"));
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_FALSE(CopyGuideInto(QDir(source.path()).filePath("missing"), target.path(), "Help"));
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

} // namespace
