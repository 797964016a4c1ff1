// Catches the web links the program hands to the desktop, for as long as it
// lives, so that tests see what a click would have opened.
#pragma once

#include "DesktopStandIns.h"

class OpenedLinks : public UrlCatcher {
public:
    OpenedLinks() { catchScheme(QStringLiteral("https")); }
};
