// Saving the journal in a child process that is killed at random moments of
// its saves, and checking after every kill what a start-up would find: the
// journal whole in one of its two versions, a whole backup, and at most a
// partly written temporary file. Shared by the journal tests (a short run)
// and the kill-save program (a long one).
#pragma once

#include <QStringList>

#include <cstdint>

struct KilledSavesTally {
    int kills = 0;
    // Kills after which the journal held the first version (which each child
    // saves first, over the second the folder starts with) or the second.
    int sawFirst = 0;
    int sawSecond = 0;
    // Kills that left a partly written temporary file behind.
    int leftTemporary = 0;
    // The child's own save time, the longest it reported, in microseconds.
    int64_t longestSaveMicroseconds = 0;
    // What was found wrong; empty when every kill left a sound folder.
    QStringList faults;
};

// Kills `kills` children, each saving the journal at g_databasePath in turn
// in two versions that differ in size and in every entry, at a moment drawn
// from `seed` over twice the child's measured save time. The journal state is
// that of the caller (a generated journal); it is left as it was.
KilledSavesTally RunKilledSaves(int kills, uint32_t seed);
