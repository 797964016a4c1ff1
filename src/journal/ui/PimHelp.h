// The one way the journal opens its user guide at a chapter (HelpTopics.h).
#pragma once

#include <functional>

// Opens the user guide at `topic`. Without a help window to show it in, or
// when the guide cannot be read, "Can't load help file" is logged and nothing
// is shown.
void displayHelp(int topic);

// What a dialog's help button does: opens `topic` and remembers in the
// settings that help has been shown.
void showHelpTopic(int topic);

// Installs the help window's opener; it answers whether the guide was shown.
// An empty function takes the opener away again.
void SetHelpDisplayer(std::function<bool(int topic)> displayer);
