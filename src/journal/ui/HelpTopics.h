// Chapter numbers of the user guide that the journal opens: its Help command
// and the help buttons of its dialogs. The guide's generator numbers its
// chapters from the same list, so the two cannot drift apart.
#pragma once

namespace HelpTopic {
inline constexpr int Welcome = 0;
inline constexpr int Days = 2;
inline constexpr int Months = 8;
inline constexpr int FieldNames = 21;
inline constexpr int FieldConfigurations = 22;
inline constexpr int Find = 27;
inline constexpr int FindAndReplace = 28;
inline constexpr int GoTo = 29;
inline constexpr int Acronyms = 33;
} // namespace HelpTopic
