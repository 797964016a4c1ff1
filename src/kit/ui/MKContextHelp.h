// Context help (Shift+F1, or a dialog's "?" button) puts the desktop in a
// mode where the next click asks a widget for help about itself. The
// program's help is one guide, so the mode is left as soon as it is entered
// and the application delegate is asked to show the guide instead.
#pragma once

// Action sent to the application delegate when the user asks for context help.
inline constexpr const char* kShowNonContextualHelpAction = "showNonContextualHelp";

// Starts turning context help into that request, once for the application;
// the delegate asked is the kernel's (MKKernel::appDelegate). Needs a running
// QApplication.
void TurnContextHelpIntoHelpRequests();
