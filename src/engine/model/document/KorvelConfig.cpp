/*
 * Defines the switch block; the reset assigns a default KorvelConfig.
 */
#include "document/KorvelConfig.h"

KorvelConfig g_korvelConfig;

void ResetKorvelConfig() {
    g_korvelConfig = KorvelConfig{};
}
