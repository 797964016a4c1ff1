// Makes the program's own widgets readable by screen readers: installs the
// factories of the accessibility interfaces of the day views, the month
// columns, the date scroller, the help view, the toolbars and their
// customization panel, and the named pop-ups. Installing costs nothing much: an interface is made only when an
// assistive tool asks for one.
#pragma once

void InstallAccessibility();
