// State shared by every help window of the run: which topics the reader left
// open in the outline, and where the built-in guide is.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Topic name to whether its outline item is open; none until the first help
// window is prepared, which reads it from the settings. The built-in help
// window writes it back when it closes.
std::optional<QVariantMap>& HelpOpenStatus();

// The guide the built-in help window shows: the given package, or when none
// is given the program's resource "Help" of type "TWwrite".
void SetBuiltInGuidePath(const QString& path);
QString BuiltInGuidePath();
// The folder holding the built-in guide's pictures ("Images" inside it): the
// program's resource folder, where pictures of source "resource" are found.
// Empty when there is no built-in guide.
QString BuiltInGuidePictureFolder();

// The built-in help window kept, hidden, after the reader closed it, so that
// the next request shows it again with its document; null when there is
// none. It is let go (deleted) when the state is reset.
class QWidget;
QWidget* KeptHelpWindow();
void SetKeptHelpWindow(QWidget* window);

// Puts the state above back to its start-up values, for tests.
void ResetHelpState();
