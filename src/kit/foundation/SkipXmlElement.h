// Stepping past an element the reader does not take, with all it holds.
#pragma once

class MKXmlDecoder;

// Steps past the rest of the element whose start tag the decoder stands on,
// up to and including its end tag; an element already closed (or a decoder
// not on a start tag) is left as it is. False when the input ends first.
bool SkipXmlElement(MKXmlDecoder& decoder);
