/*
 * Registers the program's accessibility interface factories with Qt, so that screen readers can
 * get interfaces for its own widgets.
 */
#include "window/PimAccessibility.h"

#include "MKComboAccessible.h"
#include "MKKorvelHelpViewAccessible.h"
#include "day/PimDayAccessible.h"
#include "list/PimMonthAccessible.h"
#include "list/PimScrollerAccessible.h"
#include "toolbar/MKToolbarAccessible.h"
#include "toolbar/MKToolbarEditAccessible.h"

#include <QAccessible>

void InstallAccessibility() {
    // This flag makes every later call return at once, so each factory is installed only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const QAccessible::InterfaceFactory factory :
         {PimDayAccessibleFactory, PimMonthAccessibleFactory, PimScrollerAccessibleFactory,
          MKKorvelHelpViewAccessibleFactory, MKToolbarAccessibleFactory,
          MKToolbarEditAccessibleFactory, MKComboAccessibleFactory})
        QAccessible::installFactory(factory);
}
