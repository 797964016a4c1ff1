// The help window's Copy, Start Speaking and Use Selection for Find: what
// each does with the current pane's selection of the guide, and when each
// is offered.
#pragma once

#include <QString>

class KVDocument;
class KVDraftView;

// Copy is offered for any selection that is not a caret; Start Speaking
// also not for a lone picture. Neither while `view` (may be null) is in
// the middle of a mouse selection.
bool CanCopySelection(KVDocument& document, const KVDraftView* view);
bool CanSpeakSelection(KVDocument& document, const KVDraftView* view);

// The text Start Speaking reads: the selection widened to whole words, or
// for a block of table cells each cell's so widened, row by row; each
// non-empty piece followed by one space.
QString SelectionSpeechText(KVDocument& document);
// Hands SelectionSpeechText to the shared speech manager for `owner`; the
// manager stops any speech in progress first.
void SpeakSelection(KVDocument& document, const void* owner);

// The engine's text scan holds at most this many UTF-16 units.
inline constexpr int kMaxFindTextLength = 255;

// Makes the selection's plain text the current search (a text search; none
// when the selection gives no text), trimmed of white space at both ends
// with `wholeWord`, cut to kMaxFindTextLength units. No search runs. Answers
// the text with caret codes written in, for the search field.
QString UseSelectionForFind(KVDocument& document, bool wholeWord);

// `text` with the characters that have a caret code (objects, tab, line
// ends, "^", soft hyphen) written as that code.
QString CaretCodedText(const QString& text);
