// The structural promises every engine document keeps after any edit,
// checked in one place so that edit tests and the randomised test agree.
#pragma once

#include "document/KorvelDoc.h"

#include <string>

// An empty string when the document is sound, else what is wrong first:
// among others rows outside tables and tables without rows.
std::string DocumentFault(KorvelDoc* doc);
