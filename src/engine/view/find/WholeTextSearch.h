// A help document is searched whole, whatever topic its pane shows: for the
// life of the object its panes stand for the whole text, and afterwards
// for what they stood for before.
#pragma once

#include "document/KorvelDoc.h"

#include <cstdint>

class WholeTextWhileSearching {
public:
    explicit WholeTextWhileSearching(KorvelDoc* doc) : m_doc(doc), m_saved(doc->wholeTextPanes) {
        if (doc->kind == kHelpDoc) {
            doc->wholeTextPanes = 1;
        }
    }
    ~WholeTextWhileSearching() { m_doc->wholeTextPanes = m_saved; }
    WholeTextWhileSearching(const WholeTextWhileSearching&) = delete;
    WholeTextWhileSearching& operator=(const WholeTextWhileSearching&) = delete;

private:
    KorvelDoc* m_doc;
    uint8_t m_saved;
};
