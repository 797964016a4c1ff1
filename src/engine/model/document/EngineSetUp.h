// The engine's share of the program's start-up: the live-range registry,
// the preference document, the first (empty) clipboard document, the
// document vocabulary and the font-name list.
#pragma once

// Sets the engine up. When the preference document or the clipboard
// document cannot be made, the rest (its pane, the vocabulary, the font
// names) is skipped without a message and false is answered; the program
// goes on without native documents.
bool SetUpEngine();

// Puts all of it back to the state before SetUpEngine, for tests.
void ResetEngineSetUp();
