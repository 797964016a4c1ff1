// The clipboard document: the engine document a copy fills before the
// pasteboard is written from it. One exists at a time; a new one replaces
// and destroys the old.
#pragma once

#include "document/KorvelDoc.h"

// The current clipboard document; null before the first is made.
extern KorvelDocPtr g_clipboardDoc;

// Makes a new, empty clipboard document (nothing copied into it yet) with a
// pane and installs it. With a source document the new one takes the
// source's document properties, normal records and styles. `range` (may be
// null) gets its insertion range, from after its chapter knot to before its
// final paragraph mark. False when it cannot be made; the old one then stays.
bool NewGlobalClipDocument(KorvelDoc* source, DocRange* range);

// Destroys the clipboard document (start-up state), for tests.
void ResetClipboardDocument();

namespace detail {
// For tests: the next NewGlobalClipDocument fails as if out of memory.
void FailNextGlobalClipDocument();
} // namespace detail
