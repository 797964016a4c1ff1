// Chapters of the user guide that the journal opens (its Help command and the
// help buttons of its dialogs), with their titles. The guide's generator
// refuses a guide whose topic list does not hold each of them under this
// number and title, so the journal and its guide cannot drift apart.
#pragma once

namespace HelpTopic {
inline constexpr int Welcome = 0;
inline constexpr int Days = 2;
inline constexpr int Pictures = 7;
inline constexpr int Months = 8;
inline constexpr int Password = 15;
inline constexpr int Printing = 17;
inline constexpr int FieldNames = 21;
inline constexpr int FieldConfigurations = 22;
inline constexpr int Find = 27;
inline constexpr int Preferences = 23;
inline constexpr int FindAndReplace = 28;
inline constexpr int GoTo = 29;
inline constexpr int Acronyms = 33;
inline constexpr int Support = 38;

struct Required {
    int number;
    const char* title;
};
inline constexpr Required kRequired[] = {
    {Welcome, "Welcome to Duderud"},
    {Days, "The journal window"},
    {Pictures, "Pictures"},
    {Months, "Month views"},
    {Password, "Protecting your journal with a password"},
    {Printing, "Printing and exporting"},
    {FieldNames, "Field names"},
    {FieldConfigurations, "Field configurations"},
    {Preferences, "Preferences"},
    {Find, "Finding entries"},
    {FindAndReplace, "Find and replace"},
    {GoTo, "Going to a date"},
    {Acronyms, "Acronyms"},
    {Support, "About, updates and support"},
};
// The guide covers every command, so it has at least this many chapters.
inline constexpr int kMinimumChapters = 39;
} // namespace HelpTopic
