// The replacement core: every change to a document's text goes through
// ReplaceRangeSimple (units for a range, keeping every cp-keyed table, the
// panes and the live ranges in step) or ReplaceRangeCore (a range for the
// contents of another range, cut in pieces around knots, with runs, knots,
// pictures and bookmarks copied along).
#pragma once

#include "EngineTypes.h"

#include <QString>

#include <cstdint>

class MKArrayCP;
struct Pane;

// The most user text a document may hold.
inline constexpr int64_t kMaxUserLength = 2000000000;

// Process-wide editing state; main thread only.
struct EditingState {
    bool forceEdit = false;   // a replacement may start at cp 0
    bool knotEditing = false; // replacements leave the list-number cache and list knots alone
    uint32_t postReplaceCp = kNone;
};
EditingState& CurrentEditingState();
// The start-up state, for tests.
void ResetEditingState();

// Sets one editing flag for the lifetime of a scope, putting back what was there.
class ScopedEditFlag {
public:
    explicit ScopedEditFlag(bool EditingState::*flag)
        : m_flag(flag), m_old(CurrentEditingState().*flag) {
        CurrentEditingState().*m_flag = true;
    }
    ~ScopedEditFlag() { CurrentEditingState().*m_flag = m_old; }
    ScopedEditFlag(const ScopedEditFlag&) = delete;
    ScopedEditFlag& operator=(const ScopedEditFlag&) = delete;

private:
    bool EditingState::*m_flag;
    bool m_old;
};

// Replaces [start, limit) by `count` units. Refused (false, nothing
// changed) for a range that is reversed or leaves the text, a start at cp 0
// outside force mode, and a result of more than kMaxUserLength units of
// user text (which also sets sizeLimitHit). `out` (may be null, may be the
// target) becomes {doc, start, start + count}.
bool ReplaceRangeSimple(const DocRange& target, DocRange* out, const char16_t* text,
                        uint32_t count);
bool ReplaceRangeSimpleWithString(const DocRange& target, DocRange* out, const QString& text);

// Replaces the target by the contents of `source` (null: by nothing).
// The target's start may move down to the first piece edited; with a
// source its limit becomes the end of the copied text. In force mode the
// range is taken as it is, at cp 0 too, and an empty source still counts.
bool ReplaceRangeCore(DocRange* target, const DocRange* source, bool force);

// Deletes the entries of a cp table at [start, limit - 1] (never entry 0
// with keepFirst); when some were deleted and others follow, the panes'
// lines from start to the user text's end are marked for redisplay.
void DeleteEntriesInRange(const DocRange& target, MKArrayCP* table, bool keepFirst);

// Empties a pane's line cache and puts its top at its start when asked or
// when the top lies past the pane's range; the pane's view, when it has
// one, redraws and learns the new position.
void TrashDraft(KorvelDoc* doc, Pane* pane, bool resetTop);

namespace detail {
// For tests: the next replacement that needs a new text block fails as if
// the block could not be allocated.
void FailNextBlockAllocation();
} // namespace detail
