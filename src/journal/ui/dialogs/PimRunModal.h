// The application-modal run of the journal's dialogs.
#pragma once

class QDialog;

// Runs `dialog` modally and answers its result. Afterwards the window it was
// opened over is made active again: menu commands go to the active window's
// controller, and without a window manager to hand the keyboard back no
// window would be active and every command would stay disabled.
int RunModal(QDialog& dialog);
