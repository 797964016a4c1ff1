// The RTF writer's lowest layer: writing control words and their values,
// the colour table's registry, text with RTF's escapes, and formatting
// written as the difference between two property records, each atom of the
// difference becoming one or a few control words by its RTF code.
#pragma once

#include "Kolor.h"
#include "properties/PropertyRecord.h"
#include "export/RtfKeyInfos.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

struct Molecule;

// How EmitControlAndValue writes the value after the word.
enum RtfValueMode : uint32_t {
    kRtfNoValue = 0,
    kRtfFlagOff = 2,  // nothing for a set flag, "0" for a clear one
    kRtfFlagOn = 3,   // nothing for a clear flag, "1" for a set one
    kRtfMeasure = 15, // EMU written as twips
    kRtfInteger = 16, // the value itself
};

struct RtfWriter {
    QString output;
    // Set after a control word: text that follows starts with a space, so
    // that RTF does not read the text as part of the word or its number.
    bool delimiter = false;
    // The colour table; entry 0 is opaque black, RTF's default colour.
    QList<Kolor> colors;
    // Groups opened for character formatting and not closed yet.
    uint32_t openGroups = 0;
    // Writes the document's background picture (the document record's
    // picture index); none leaves it out.
    std::function<void(RtfWriter&, uint32_t picture)> emitBackgroundPicture;
};

// Appends RTF syntax as it stands ("{", "}", "\*", a line feed, ...).
void EmitRaw(RtfWriter& writer, QStringView syntax);
// Appends "\" and the row's word; row `par` is "\" and a line feed.
void EmitControlWord(RtfWriter& writer, uint32_t row);
// The word, then the value as the mode says.
void EmitControlAndValue(RtfWriter& writer, uint32_t row, int64_t value, uint32_t mode);

// The same for a word that is not a row of the table (the atom tables' words).
void EmitWord(RtfWriter& writer, const char* word);
void EmitWordAndValue(RtfWriter& writer, const char* word, int64_t value, uint32_t mode);

// EMU to twips, in single precision and truncated as the format's readers expect.
int32_t EmuToTwips(int64_t emu);

// Text with RTF's escapes: "\", "{" and "}" get a "\" before them, the knot
// markers U+0000 and U+0001 are left out, typographic characters become
// their control words, other control characters "\'hh" and every unit
// above U+007F "\u" with its value, so the output is plain ASCII.
void EmitEscapedText(RtfWriter& writer, QStringView text);
// A field instruction's quoted argument (a link target): besides the
// escapes above, "\" and '"' are escaped for the field's own syntax, so a
// target can neither end the quotation nor unbalance the groups.
void EmitFieldArgument(RtfWriter& writer, QStringView text);

// Adds a colour to the table once; a value that is no colour is skipped,
// or with `keepNone` registered as 0.
void RegisterColor(RtfWriter& writer, Kolor color, bool keepNone);
// The colour's entry; 0 for no colour or one not registered.
uint32_t IndexForColor(const RtfWriter& writer, Kolor color);
// Marks the record's font used and registers its colour and background.
void RegisterCharProps(RtfWriter& writer, const CharBody& chr, std::vector<uint8_t>* fontsUsed);

// Writes what turns `base` into `record`; nothing when they agree.
void EmitProps(RtfWriter& writer, const PropertyRecord& record, const PropertyRecord& base);
// Writes each atom of the change set, in order; `record` is the record the
// set was taken from (some atoms depend on its other fields).
void EmitKeywordsForMolecule(RtfWriter& writer, const Molecule& molecule,
                             const PropertyRecord& record);
