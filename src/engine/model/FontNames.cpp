#include "FontNames.h"

#include "PropertyRecord.h"

void SetDefaultFont(KorvelDoc*, PropertyRecord* chr) {
    chr->body.chr.font = 0;
    chr->body.chr.size = 48;
}
