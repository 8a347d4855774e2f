// The sound library's result codes: 0 for success, a negative code for each kind of failure. Codes travel
// unchanged through the layers, so one failure has one code wherever it is detected.
#pragma once

#include <cstdint>

namespace qhgl {

using QHSLResult = std::int32_t;

inline constexpr QHSLResult kQHSLOk = 0;
inline constexpr QHSLResult kQHSLBadArgument = -1;
inline constexpr QHSLResult kQHSLBusy = -2;
inline constexpr QHSLResult kQHSLTimedOut = -3;
inline constexpr QHSLResult kQHSLWrongState = -4;
inline constexpr QHSLResult kQHSLPlatformFailed = -5;
inline constexpr QHSLResult kQHSLWatcherFailed = -6;
inline constexpr QHSLResult kQHSLBlockTooSmall = -7;
inline constexpr QHSLResult kQHSLLimitReached = -10;
inline constexpr QHSLResult kQHSLNothingFree = -11;
inline constexpr QHSLResult kQHSLBadGraph = -15;
inline constexpr QHSLResult kQHSLAlreadyDone = -16;
inline constexpr QHSLResult kQHSLOtherCategory = -18;
inline constexpr QHSLResult kQHSLUnlistedType = -19;
inline constexpr QHSLResult kQHSLStatusOtherCategory = -20;
inline constexpr QHSLResult kQHSLStatusUnlistedType = -21;
inline constexpr QHSLResult kQHSLRecordTooSmall = -22;
inline constexpr QHSLResult kQHSLForeignTag = -23;
inline constexpr QHSLResult kQHSLBadSource = -24;
inline constexpr QHSLResult kQHSLNoLoop = -25;
inline constexpr QHSLResult kQHSLUnsupported = -26;
inline constexpr QHSLResult kQHSLNoOutput = -27;
inline constexpr QHSLResult kQHSLNotSupportedByClass = -28;
inline constexpr QHSLResult kQHSLOutputIndexRange = -31;
inline constexpr QHSLResult kQHSLEffectSlotRange = -32;
inline constexpr QHSLResult kQHSLChannelCount = -33;
inline constexpr QHSLResult kQHSLTrackCount = -35;
inline constexpr QHSLResult kQHSLNoSource = -36;
inline constexpr QHSLResult kQHSLUnsupportedFormat = -37;
inline constexpr QHSLResult kQHSLAlreadyAttached = -38;
inline constexpr QHSLResult kQHSLNotAttached = -39;
inline constexpr QHSLResult kQHSLPositionRange = -40;
inline constexpr QHSLResult kQHSLFetchCancelled = -41;
inline constexpr QHSLResult kQHSLReadFailed = -42;
inline constexpr QHSLResult kQHSLNoHeader = -43;
inline constexpr QHSLResult kQHSLNotEnoughData = -44;
inline constexpr QHSLResult kQHSLNotStarted = -46;
inline constexpr QHSLResult kQHSLQueueFull = -47;
inline constexpr QHSLResult kQHSLMisaligned = -48;
inline constexpr QHSLResult kQHSLAfterEnd = -49;
inline constexpr QHSLResult kQHSLNotLent = -50;
inline constexpr QHSLResult kQHSLOutOfMemory = -51;
inline constexpr QHSLResult kQHSLInvalidBank = -52;
inline constexpr QHSLResult kQHSLChunkTooShort = -53;
inline constexpr QHSLResult kQHSLBadVersion = -54;
inline constexpr QHSLResult kQHSLNotRegistered = -55;
inline constexpr QHSLResult kQHSLHasDataSource = -56;
inline constexpr QHSLResult kQHSLNotFound = -57;
inline constexpr QHSLResult kQHSLListenerIndex = -58;
inline constexpr QHSLResult kQHSLNoSuchObject = -59;
inline constexpr QHSLResult kQHSLNoSuchCategory = -60;
inline constexpr QHSLResult kQHSLNoMapping = -61;
inline constexpr QHSLResult kQHSLNoSubEntry = -63;
inline constexpr QHSLResult kQHSLAlreadyStepped = -64;
inline constexpr QHSLResult kQHSLNotStepped = -65;

} // namespace qhgl
