// The named images of the toolbars: images registered by name (the
// delegates' tool images), Qt resources ":/toolbar/<name>.png", and the
// toolbar's own artwork for "FlexSpaceTool", "SpaceTool", "PrintTool" and
// "MoreTool". Main thread only.
#pragma once

#include <QImage>
#include <QString>

// Makes `image` the image of `name` for every later lookup.
void RegisterToolbarImage(const QString& name, const QImage& image);
// The image of `name`, null when there is none.
QImage ToolbarImageNamed(const QString& name);
