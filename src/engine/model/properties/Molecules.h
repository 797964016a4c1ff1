// Property change sets: a Molecule is a packed, sorted list of atoms, each
// one change to one field of a property record. A molecule is the
// difference between two records, and applying it carries that change onto
// another record.
#pragma once

#include "properties/PropertyRecord.h"

#include <QStringView>

#include <cstdint>
#include <memory>

struct KorvelDoc;

// An atom is a u16 header (bits 0-7 the id, 8-11 the group, 12-15 the
// atom's size in bytes) and its value; a 1- or 2-byte value takes the u16
// after the header. Atoms are sorted by group, then id; remove-tab and
// set-tab atoms may repeat and sort among themselves by tab position.
struct Molecule {
    uint32_t count = 0;    // atoms
    uint32_t capacity = 0; // bytes allocated for atoms
    uint32_t used = 0;     // bytes of atoms in use
    uint8_t* atoms = nullptr;
};

// Frees the atoms and the molecule; null does nothing.
void FreeMolecule(Molecule* molecule);

struct MoleculeDeleter {
    void operator()(Molecule* molecule) const { FreeMolecule(molecule); }
};
using MoleculePtr = std::unique_ptr<Molecule, MoleculeDeleter>;

// An empty molecule with room for `capacity` bytes of atoms; null when out
// of memory.
MoleculePtr NewMolecule(uint32_t capacity = 256);
// Inserts the atom in its place, or replaces the value of an equal atom (a
// tab atom is equal only at the same position). `value` holds the row's
// value length in bytes and may be null. False only when the atoms cannot
// grow; the molecule then keeps its atoms.
bool AddAtomToMolecule(Molecule* molecule, uint32_t group, uint32_t atomId, const void* value);
// The atoms that turn `base` into `target` (both of the target's group):
// one per differing field, and for paragraphs the remove-tab and set-tab
// atoms that turn base's tab stops into target's. Flags differ only when
// one is zero and the other not. Null when out of memory.
MoleculePtr MoleculeWithDifferences(const PropertyRecord& target, const PropertyRecord& base);
// Applies the atoms of the record's group to the record. A style atom loads
// the style's own record first (a character style 0 loads the character
// record of the paragraph style at `cp`, of Normal when cp is negative).
void ApplyMoleculeToProps(KorvelDoc* doc, int64_t cp, PropertyRecord* record,
                          const Molecule& molecule);
// The position of the first word equal to `string` ignoring case (a null
// string matches a null word); 0 when none matches.
uint32_t EnumAtomValueForString(QStringView string, const QStringView* words, uint32_t count);
