// Context help (Shift+F1, or a dialog's "?" button) puts the desktop in a
// mode where the next click asks a widget for help about itself. The
// program's help is one guide, so the mode is left as soon as it is entered
// and the application delegate is asked to show the guide instead.
#pragma once

// Action sent to the application delegate when the user asks for context help.
inline constexpr const char* kShowNonContextualHelpAction = "showNonContextualHelp";
// Action sent to the application delegate by a window's Help button made
// below the program's own rooms; the sender's property kHelpTopicProperty
// holds the guide's chapter.
inline constexpr const char* kShowHelpTopicAction = "showHelpTopic:";
inline constexpr const char* kHelpTopicProperty = "helpTopic";

class QDialogButtonBox;
class QPushButton;
class QWidget;

// Adds a Help button to `buttons` that asks the delegate for chapter `topic`.
QPushButton* AddHelpButton(QDialogButtonBox* buttons, int topic);
// The same button made in `parent`, for a window that places its own buttons.
QPushButton* MakeHelpButton(int topic, QWidget* parent);

// Starts turning context help into that request, once for the application;
// the delegate asked is the kernel's (MKKernel::appDelegate). Needs a running
// QApplication.
void TurnContextHelpIntoHelpRequests();
