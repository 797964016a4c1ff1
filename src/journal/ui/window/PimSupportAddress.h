// Where the start-up failure messages send the user for help.
#pragma once

inline constexpr const char* kMakerWebAddress = "https://tesslywren.com/support";
