// Names of the notifications the journal's windows and views exchange, and
// the keys of their user info.
#pragma once

// Posted with no object when every day view is to redraw.
inline constexpr const char* kRedrawNotification = "krv.redraw";
// Posted with no object when the journal list is to be laid out again; with
// kLayoutResetKey set to true it is also brought back to the current day.
inline constexpr const char* kLayoutEntriesNotification = "revudorer.layoutEntries";
inline constexpr const char* kLayoutResetKey = "reset";
// Queued with the day view as object and {"day"} after a day's anniversary
// text changed, so that every year's view of that date shows it.
inline constexpr const char* kAnniversaryNotification = "revudorer.anniversary";
// Posted with no object after every successful save, which may have moved
// picture files; day views showing a picture read it again, and a password
// changed since the last save goes into the keychain.
inline constexpr const char* kRelayoutNotification = "revudorer.relayout";
// Posted with the sender as object (the window controller or the Find and
// Replace dialog), and {"field", "day"}, after a field of a day was changed
// from outside its day view.
inline constexpr const char* kDayModifiedNotification = "revudorer.dayModified";
// Posted when every day view is to end its field editing.
inline constexpr const char* kNormalizeNotification = "revudorer.normalize";
// Posted with no object after the order of the days (newest first or
// last) changed: the journal list chooses its days again, in the new order.
inline constexpr const char* kSortOrderNotification = "revudorer.sortOrder";
