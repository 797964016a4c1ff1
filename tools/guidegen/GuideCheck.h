// Reads a written guide back with the engine's own reader, as the help window
// will, and checks what the reader made of it: every required topic under
// its title, the outline levels, every cross-reference landing on a
// bookmark with text, every picture loaded and every link followable.
#pragma once

#include <QString>
#include <QStringList>

namespace guide {

// The faults found in the guide at `packagePath`; empty when it is sound.
// Sets the engine up for the read and puts it back afterwards.
QStringList CheckGuideDocument(const QString& packagePath);

} // namespace guide
