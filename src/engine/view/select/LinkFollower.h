// What a click on a reference to a bookmark asks of the view showing a help
// document: lead the reader to the bookmark. The document view answers it.
#pragma once

#include <cstdint>

class LinkFollower {
public:
    virtual ~LinkFollower() = default;
    // A reference to the bookmark whose first cp is `cp` was clicked;
    // answers whether the view took the reference.
    virtual bool followLink(uint32_t cp) = 0;
};
