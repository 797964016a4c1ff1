// The typing properties of an empty selection, taken from the text at the caret.
#pragma once

struct KorvelDoc;
struct Pane;

void SetInsertionPropsFromText(KorvelDoc* doc, Pane* pane);
