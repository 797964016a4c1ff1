// The parts of the help window's commands that stand apart from the window:
// the zoom steps, the help font as stored in the shared defaults, and
// copying the guide into a folder the reader chose.
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <optional>

// The zoom factors Zoom In and Zoom Out step through.
inline constexpr std::array<double, 10> kZoomValues{0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4};

// The zoom after Zoom In or Zoom Out from `zoom`; nothing at the end of the
// steps. A zoom beyond the last step (a stored value) goes back to 1.
std::optional<double> ZoomInStep(double zoom);
std::optional<double> ZoomOutStep(double zoom);
// The zoom in percent as the defaults and the Zoom pop-up's tags hold it.
int ZoomPercent(double zoom);

// A font's size in points; fonts for custom-drawn text hold it in pixels.
double HelpFontPoints(const QFont& font);
// The help font held by `stored` (QFont::toString()), its size held to the
// sizes a character record takes; nothing when it is empty, does not read
// as a font, or names a family this system does not have.
std::optional<QFont> HelpFontFromString(const QString& stored);
// The stored help font (HelpSettings::Key::Font), read as above.
std::optional<QFont> StoredHelpFont();
void StoreHelpFont(const QFont& font);

// Copies the guide package at `guidePath` into `folder` under `name` with
// the extension "TWwrite", made unique there. The name is claimed by making
// its folder, so that a name another writer takes meanwhile is passed over;
// a copy that fails part way is removed again. The copy's path, or nothing.
std::optional<QString> CopyGuideInto(const QString& guidePath, const QString& folder,
                                     const QString& name);
