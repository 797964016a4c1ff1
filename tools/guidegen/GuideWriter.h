// Writes a parsed guide as an engine document in the package form: the
// folder holding "structure.xml", "format.xml", "document.txt" and the
// pictures in "Images". Chapter n of the document is topic n; headings with
// an anchor are bookmarks, cross-references are "link" variables showing
// their bookmark's text, and web links are link knots. The same guide always
// gives the same bytes.
#pragma once

#include "GuideSource.h"

#include <QString>
#include <QStringList>

namespace guide {

// Replaces whatever is at `packagePath` with the guide; the errors of
// writing, empty on success.
QStringList WriteGuide(const Guide& guide, const QString& packagePath);

} // namespace guide
