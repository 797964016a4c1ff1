/*
 * Implements the help window's commands that do not need the window. Zoom In and Zoom Out both use
 * one search for the first entry of kZoomValues at or above the current zoom. The help font is
 * read and written as a QFont::toString() string in the shared defaults, and its size is held to
 * the character-size limits. CopyGuideInto claims a unique name by creating its folder, then hands
 * the copy to copyPackage, and removes the folder again if the copy fails.
 */
#include "HelpCommands.h"

#include "Defaults.h"
#include "properties/FontNames.h"
#include "HelpSettings.h"
#include "MKPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace {

// The first step not below `zoom`; kZoomValues.size() when there is none.
size_t stepAtOrAbove(double zoom) {
    const auto step = std::find_if(kZoomValues.begin(), kZoomValues.end(),
                                   [zoom](double value) { return value >= zoom; });
    // For example, a zoom of 1.1 gives index 3 (1.25), 0.3 gives 0, and 5 gives 10, the size of
    // the table.
    return static_cast<size_t>(step - kZoomValues.begin());
}

// A claimed, empty folder at `target` receives the whole package.
bool copyPackage(const QString& source, const QString& target) {
    const QDir from(source);
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString copy = QDir(target).filePath(from.relativeFilePath(path));
        // A symbolic link anywhere in the package fails the whole copy, so the caller then removes
        // the partial folder.
        if (info.isSymLink())
            return false;
        if (info.isDir()) {
            if (!QDir().mkpath(copy))
                return false;
        } else if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(path, copy)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<double> ZoomInStep(double zoom) {
    const size_t step = stepAtOrAbove(zoom);
    if (step == kZoomValues.size())
        return 1.0;
    if (step == kZoomValues.size() - 1)
        return std::nullopt;
    // For example, 1.0 is exactly step 2 and goes to 1.25; 1.1 lies between steps and goes to
    // 1.25, the step above it; 0.3 goes to 0.5; and 4 is the last step, so it gives nothing.
    return kZoomValues[step] == zoom ? kZoomValues[step + 1] : kZoomValues[step];
}

std::optional<double> ZoomOutStep(double zoom) {
    const size_t step = stepAtOrAbove(zoom);
    if (step == kZoomValues.size())
        return 1.0;
    if (step == 0)
        return std::nullopt;
    // For example, 1.1 goes to 1.0, the step below the first one at or above it; 0.5 and 0.3 both
    // find step 0 and give nothing.
    return kZoomValues[step - 1];
}

int ZoomPercent(double zoom) {
    // The cast truncates, so 0.75 gives 75 and 1.255 gives 125.
    return static_cast<int>(zoom * 100.0);
}

double HelpFontPoints(const QFont& font) {
    // QFont reports -1 points for a font sized in pixels, and then the pixel size is taken as the
    // point count.
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

std::optional<QFont> HelpFontFromString(const QString& stored) {
    QFont font;
    if (stored.isEmpty() || !font.fromString(stored) || font.family().isEmpty())
        return std::nullopt;
    if (!QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive))
        return std::nullopt;
    const double points = HelpFontPoints(font);
    // Written as a negation so that NaN is refused too, not only zero and negative sizes.
    if (!(points > 0))
        return std::nullopt;
    // For example, a stored size above kMaxCharPoints is cut down to kMaxCharPoints rather than
    // refused.
    font.setPointSizeF(std::clamp(points, kMinCharPoints, kMaxCharPoints));
    return font;
}

std::optional<QFont> StoredHelpFont() {
    const QVariant value =
        Defaults::shared().objectForKey(HelpSettings::keyName(HelpSettings::Key::Font));
    // Only a stored string is read; any other stored type counts as no font.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return HelpFontFromString(value.toString());
}

void StoreHelpFont(const QFont& font) {
    Defaults& shared = Defaults::shared();
    shared.setString(HelpSettings::keyName(HelpSettings::Key::Font), font.toString());
    // This is synced at once so that other programs sharing the domain see the new font.
    shared.sync();
}

std::optional<QString> CopyGuideInto(const QString& guidePath, const QString& folder,
                                     const QString& name) {
    if (!QFileInfo(guidePath).isDir() || !QFileInfo(folder).isDir())
        return std::nullopt;
    // UniqueName passes over names taken when it looks; a name taken after
    // that makes mkdir fail, and the next look passes over it too.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        UniqueNameRequest request{folder, {}};
        UniqueName(name, QStringLiteral("TWwrite"), request);
        if (request.fullPath.isEmpty())
            return std::nullopt;
        if (!QDir().mkdir(request.fullPath)) {
            // If the name was taken after UniqueName looked, try again; a failure for any other
            // reason gives up.
            if (QFileInfo::exists(request.fullPath))
                continue;
            return std::nullopt;
        }
        if (copyPackage(guidePath, request.fullPath))
            return request.fullPath;
        // A part copy is removed so that no half-filled package is left under the claimed name.
        QDir(request.fullPath).removeRecursively();
        return std::nullopt;
    }
    return std::nullopt;
}
