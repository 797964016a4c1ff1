/*
 * Skips an element by reading tags until its level is left.
 */
#include "SkipXmlElement.h"

#include "MKXmlDecoder.h"

bool SkipXmlElement(MKXmlDecoder& decoder) {
    if (!decoder.startTag() || decoder.endTag())
        return true;
    const int64_t inner = decoder.level();
    while (decoder.getNextTag()) {
        // Self-closing tags are both start and end, so they never stop the walk.
        if (decoder.endTag() && !decoder.startTag() && decoder.level() < inner)
            return true;
    }
    return false;
}
