// The layout file names of the game's screens by layout id (0 to 198) and their name hashes.
#pragma once

#include <cstdint>

inline constexpr int32_t kScreenLayoutNameCount = 199;

// Layout ids the screen manager itself uses.
inline constexpr int32_t kLayoutIdFxaa = 10;
inline constexpr int32_t kLayoutIdLoading = 12;
inline constexpr int32_t kLayoutIdScreenBlack = 51;
inline constexpr int32_t kLayoutIdSituationWindow = 66;
inline constexpr int32_t kLayoutIdGameOver = 85;

// The file name of a layout id; null outside 0 to 198.
const char* GetScreenLayoutName(int32_t layoutId);
// The name hash of that name; 0 outside the table.
uint32_t GetScreenLayoutNameHash(int32_t layoutId);
