// Bitmaps of 16-byte constant registers: which registers of a constant buffer a parameter layout has
// taken. Pure functions over caller memory.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// 32 words: 2048 registers, byte offsets 0 to 32767. Bit r stands for the register at byte offset 16 r.
inline constexpr u32 kRegisterBitmapWords = 32;
inline constexpr u32 kRegisterBitmapRegisters = kRegisterBitmapWords * 64;

// A range is (byte offset, register count of 1 to 64); its first register is the offset's low 16 bits / 16.
// Registers past the bitmap are never written and count as taken, so a placement there is refused.
u64* ClearRegisterBitmap(u64* bitmap);
bool TestRegisterRange(const u64* bitmap, u32 offset, u32 count);
void ClearRegisterRange(u64* bitmap, u32 offset, u32 count);
void SetRegisterRange(u64* bitmap, u32 offset, u32 count);

} // namespace qhgl
