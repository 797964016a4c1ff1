// Saving the journal in a child process that is killed at random moments of
// its saves, or at chosen steps of them, and checking after every kill what a
// start-up would find: the journal whole in one of its two versions, a whole
// backup, and at most a partly written temporary file. Shared by the journal
// tests (short runs) and the kill-save program (a long one).
#pragma once

#include <QStringList>

#include <array>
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

// The steps of a save, in their order, as the calls that change files show
// them: what comes before the temporary file is made, writing it, flushing it
// to the disk, keeping the previous journal under the backup's temporary
// name, the rename that puts the new journal in place, the rename that
// replaces the backup, flushing the folder, tidying after (the unused
// pictures deleted), and the save done.
enum class SaveStep { Prepare, Write, Sync, Keep, Replace, Backup, Flush, Tidy, Done };
constexpr int kSaveStepCount = int(SaveStep::Done) + 1;
const char* SaveStepName(SaveStep step);

struct AimedKillsTally {
    int kills = 0;
    // Kills of each step of a save of the first version (over the second)
    // and of the second (over the first).
    std::array<std::array<int, kSaveStepCount>, 2> landed{};
    // What was found wrong; empty when every kill left the folder as the
    // step it landed in should.
    QStringList faults;
};

// Kills a child saving the journal at g_databasePath just before each call
// of its save that changes a file (and once after the save), in turn, for a
// save of each version over the other; the child is traced, so that the
// kills land at the same calls whatever the machine's load. After a kill in a
// step before the replacing rename the journal must be the old version and
// the backup the one before; after it the new journal; after the backup's
// rename the old journal as the backup; a picture nothing names is deleted
// only in the tidying. The journal state is that of the caller (a generated
// journal); it is left as it was.
AimedKillsTally RunAimedKills();

// Whether this process may trace its children (the aimed kills need it).
bool CanTraceChildren();
