// The program's command line: "--help", "--version" and "--guide-path" print
// their answer and end the program before any window opens; anything else it
// does not know is refused with a hint to "--help". The options of Qt's own
// (such as "-platform") are taken by the application object beforehand.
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

// Needs a QCoreApplication with the program's name and version set.
// `refuseUnknown` off lets options it does not know pass (they may be Qt's,
// which only a QApplication takes).
Outcome parse(const QStringList& arguments, bool refuseUnknown);

// Prints the outcome's texts; its exit status, if any.
std::optional<int> report(const Outcome& outcome);

// The whole command line before the window: builds a QCoreApplication when
// there are arguments, answers "--help", "--version" and "--guide-path" and
// gives their exit status; none when the program is to start its window.
std::optional<int> answerBeforeWindow(int argc, char* argv[]);

} // namespace CommandLine
