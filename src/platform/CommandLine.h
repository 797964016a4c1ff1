// The program's command line: "--help", "--version" and "--guide-path" print
// their answer and end the program before any window opens; anything else it
// does not know is refused with a hint to "--help". All of it is checked
// before the application object that needs a display is made; the options
// of Qt's own (such as "-platform") are left for that object to take.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace CommandLine {

// What the arguments (the program's name first) ask for.
struct Outcome {
    // Set when the program is to end at once with this status.
    std::optional<int> exitStatus;
    // What to print: to standard output for an answer, to standard error for a refusal.
    QString output;
    QString error;
};

// Needs a QCoreApplication with the program's name and version set. The
// options of Qt's own (such as "-platform xcb") pass; anything else the
// program does not know is refused.
Outcome parse(const QStringList& arguments);

// Prints the outcome's texts; its exit status, if any.
std::optional<int> report(const Outcome& outcome);

// The whole command line before the window: builds a QCoreApplication when
// there are arguments, answers "--help", "--version" and "--guide-path",
// refuses what it does not know, and gives the exit status; none when the
// program is to start its window.
std::optional<int> answerBeforeWindow(int argc, char* argv[]);

} // namespace CommandLine
