// The print settings the journal keeps with its preferences: a page layout
// (paper, orientation, margins in points) written as a short line of text
// that reads back exactly, and the application-wide layout that printing
// starts from when the preferences hold none.
#pragma once

#include <QPageLayout>
#include <QString>

#include <optional>

// "A4;portrait;72;72;72;72": the paper's name (or "<width>x<height>" in
// points for a paper without one), "portrait" or "landscape", then the left,
// top, right and bottom margins in points.
QString PageLayoutToString(const QPageLayout& layout);
// Nothing for text that is not that form, for an unknown paper, negative
// margins, or margins that leave no room on the page.
std::optional<QPageLayout> PageLayoutFromString(const QString& text);

// The application's shared print settings: Letter where the locale measures
// in inches, A4 elsewhere, upright, with one-inch margins, until replaced.
const QPageLayout& SharedPageLayout();
void SetSharedPageLayout(const QPageLayout& layout);
// Puts the shared layout back to its start-up value.
void ResetSharedPageLayout();
