// The system beep that tells the user a command found nothing to do, the
// program's one way to beep, with a count of the beeps sounded, so that a
// caller can tell a silent refusal from a beep.
#pragma once

#include <cstdint>

// Sounds the system beep.
void SystemBeep();
// The beeps SystemBeep sounded in this process.
uint64_t SystemBeepCount();
