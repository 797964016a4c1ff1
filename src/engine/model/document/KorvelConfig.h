// The engine's switch block: process-wide switches that change how the
// engine copies, finds, lays out and draws. Zero at start; only the help
// window's set-up writes it, so every other switch keeps its zero here.
#pragma once

#include "Kolor.h"

#include <cstdint>

struct KorvelConfig {
    uint8_t offerHtml = 0;
    uint8_t picturesNaturalSize = 0;
    uint8_t offerRtf = 0;
    uint8_t quotesMatchInFind = 0;
    uint8_t beepOnFailedFind = 0;
    uint8_t tripleClickSelectsLine = 0;
    uint8_t enterShowsSelection = 0;
    uint8_t shiftArrowMovesLastEnd = 0;
    uint8_t darkModeAdjust = 0;
    // Caret 3 pixels wide, grid-line clips widened by 6 points and lines at
    // least 3 points wide, instead of 1, 2 and 1.
    uint8_t wideDrawingAids = 0;
    uint8_t marksAtSelectedBreaks = 0;
    // Every document, not only help documents, gets the top inset.
    uint8_t topInsetForAll = 0;
    uint8_t plainTitleRowFill = 0;
    // Points above the first line of a help document, at scale 1.
    float helpTopInset = 0;
    Kolor titleRowFill = 0;
    uint16_t markClass0Glyph = 0;
    uint32_t steadyCaret = 0;
};

extern KorvelConfig g_korvelConfig;

// Puts every switch back to zero (for tests).
void ResetKorvelConfig();
