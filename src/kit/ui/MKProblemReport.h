// The problem report as the user asks for it: copied to the clipboard as
// plain text, or put into a mail draft to the maker's support address. The
// user hears about it when there is nothing to report or no mail program.
#pragma once

// The report on the clipboard; false (after an alert) when there is none.
bool CopyProblemReport();
// Opens a mail draft with the report. A report too long for a mail link
// keeps its newest lines after a header naming the program and the system
// and a note, and the whole text goes to the clipboard. False (after an
// alert) when there is no report; "Contact failed." follows when no mail
// program takes the draft.
bool MailProblemReport();
