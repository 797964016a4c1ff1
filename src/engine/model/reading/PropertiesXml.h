// Property records in the engine's native XML: one element per record whose
// children each set one field of the group's body (the child's name picks
// the field, its text gives the value; tab stops and list markers carry
// attributes).
#pragma once

#include "properties/PropertyRecord.h"

#include <cstdint>

class MKXmlDecoder;

// Reads the property element the decoder stands on into `record` of
// `group`, starting from the group's base values. Children that name no
// field of the group are read past. Leaves the decoder on the element's end.
void ReadPropsFromXml(MKXmlDecoder& decoder, PropertyRecord* record, uint32_t group);
