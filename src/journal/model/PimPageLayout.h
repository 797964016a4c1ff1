// The print settings the journal keeps with its preferences: a page layout
// (paper, orientation, margins in points) written as a short line of text
// that reads back exactly, and the application-wide layout that printing
// starts from when the preferences hold none.
#pragma once

#include <QPageLayout>
#include <QString>

#include <optional>

// The scale pages print at, as a factor: 0.5 to 2, 1 for full size.
inline constexpr double kLeastPrintScale = 0.5;
inline constexpr double kGreatestPrintScale = 2.0;

// "A4;portrait;72;72;72;72": the paper's name (or "<width>x<height>" in
// points for a paper without one), "portrait" or "landscape", then the left,
// top, right and bottom margins in points. A scale other than 1 follows as a
// seventh field in percent ("A4;landscape;54;54;54;54;150").
QString PageLayoutToString(const QPageLayout& layout, double scale = 1.0);
// Nothing for text that is not that form, for an unknown paper, negative
// margins, or margins that leave no room on the page.
std::optional<QPageLayout> PageLayoutFromString(const QString& text);
// The scale of such a text: its seventh field within 50 to 200 percent; 1
// when there is none or it is no number.
double PrintScaleFromString(const QString& text);
// The scale kept within 0.5 to 2; 1 for what is no number.
double ClampPrintScale(double scale);

// The application's shared print settings: Letter where the locale measures
// in inches, A4 elsewhere, upright, with one-inch margins, until replaced.
const QPageLayout& SharedPageLayout();
void SetSharedPageLayout(const QPageLayout& layout);
// Puts the shared layout back to its start-up value.
void ResetSharedPageLayout();
