// What follows a hit of the current search: selecting it and flashing it in
// an ordinary document, or handing it to the help window ("krv.helpFound")
// in a help document; and the find dispatch that runs the current search
// through a document's current pane.
#pragma once

#include "EngineTypes.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>

struct KorvelDoc;

// Posted in a help document with the document's window as object; the user
// info's "range" holds the hit (FoundRangeUserInfo).
inline constexpr const char* kHelpFoundNotification = "krv.helpFound";

// The user info of "krv.helpFound": "range" is a list {location, length}.
QVariantMap FoundRangeUserInfo(uint32_t location, uint32_t length);
// The hit a "krv.helpFound" user info carries; nothing when it holds none.
std::optional<DocRange> FoundRangeFromUserInfo(const QVariantMap& userInfo);

// Takes a hit. Nothing happens for a document without a window. With
// `select` and not `noShow`: a help document posts "krv.helpFound" and
// selects nothing itself; any other document selects the hit (a whole link
// when the hit starts inside one), scrolls it into view and flashes it.
// Otherwise only the current pane's selection is set to the hit.
void SelectFoundText(DocRange hit, bool select, bool noShow);

// Runs the current search forward or backward through `doc` (from the
// beginning when asked; backward, object finds start from the selection)
// and takes its hit with SelectFoundText. Forward, a help document runs
// only text searches; backward, only text and object searches run, never
// those of properties or bookmark references. Answers whether something
// was found; the caller beeps when nothing was, except for broken
// references, whose find beeps itself.
bool PerformFind(KorvelDoc* doc, bool fromStart, bool forward);
