// The one way the journal opens its user guide at a chapter (HelpTopics.h):
// in the help window, which logs why when the guide cannot be shown.
#pragma once

// Opens the user guide at `topic`.
void displayHelp(int topic);

// What a dialog's help button does: opens `topic` and remembers in the
// settings that help has been shown.
void showHelpTopic(int topic);

// The Help command: the welcome topic until help has been shown, then the
// month views' topic while months are shown and the journal window's
// topic otherwise; remembers that help has been shown.
void showHelp();
