// Spin locks on bits of 32-bit words that other code also reads and writes as plain record fields.
// Waiting re-reads the word; every 4096th spin gives the processor away: a zero-length sleep while fewer
// than 16384 spins have passed, a 1 ms sleep afterwards.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

inline constexpr u32 kSpinYieldInterval = 4096;
inline constexpr u32 kSpinShortSleepLimit = 16384;

// Waits until no bit of `mask` is set in *word, then sets them all with one compare-and-swap (acquire).
// Returns the word as it was just before. Holders clear their bits themselves (SpinLockReleaseBits).
u32 SpinLockAcquireBits(u32* word, u32 mask);
// Clears the bits of `mask` (release); returns the word as it was before.
u32 SpinLockReleaseBits(u32* word, u32 mask);

// Runs ready work for the waiting thread; true when it ran something. The task framework installs it.
using SpinLockHelpHook = bool (*)(void* task);
void SetSpinLockHelpHook(SpinLockHelpHook hook);
SpinLockHelpHook GetSpinLockHelpHook();
// Same as SpinLockAcquireBits, but while waiting hands `task` to the help hook; only when the hook ran
// nothing does the wait back off as usual.
u32 SpinLockAcquireBitsHelping(u32* word, u32 mask, void* task);

// Whole-word lock: 0 free, 1 held.
void SpinLockAcquire(u32* word);
// One compare-and-swap 0 -> 1; true when it took the lock.
bool TryLockWord(u32* word);
// Compare-and-swap 1 -> 0 (release); returns the value found (1 when it released the lock).
u32 AtomicTakeFlag(u32* word);

// Gives the processor to another ready thread.
void YieldThread();

// Back-off step of the spin loops: call with the spin count so far (starting at 1).
void SpinBackOff(u32 spins);

} // namespace qhgl
