// Register range bitmaps: a range touches one word or two consecutive words.
#include "engine/gfx/shaders/register_bitmap.h"

#include <algorithm>
#include <cstring>

namespace qhgl {
namespace {

// The bits of word `w` that the range covers; the range is cut at the end of the bitmap.
struct S_RANGE_WORDS {
    u32 word;
    u64 first;    // bits in `word`
    u64 second;   // bits in `word + 1`
    bool outside; // part of the range lies past the bitmap
};

u64 LowBits(u32 n) {
    return n >= 64 ? ~u64(0) : (u64(1) << n) - 1;
}

S_RANGE_WORDS Split(u32 offset, u32 count) {
    const u32 r = (offset & 0xFFFF) / 16;
    const u32 n = std::min(count, 64u);
    S_RANGE_WORDS out{r / 64, 0, 0, false};
    if (n == 0)
        return out;
    const u32 s = r % 64;
    out.first = LowBits(std::min(s + n, 64u) - s) << s;
    if (s + n > 64)
        out.second = LowBits(s + n - 64);
    if (out.word >= kRegisterBitmapWords) {
        out.outside = true;
        out.first = 0;
    }
    if (out.second != 0 && out.word + 1 >= kRegisterBitmapWords) {
        out.outside = true;
        out.second = 0;
    }
    return out;
}

} // namespace

u64* ClearRegisterBitmap(u64* bitmap) {
    std::memset(bitmap, 0, kRegisterBitmapWords * sizeof(u64));
    return bitmap;
}

bool TestRegisterRange(const u64* bitmap, u32 offset, u32 count) {
    const S_RANGE_WORDS r = Split(offset, count);
    if (r.outside)
        return true;
    return (r.first != 0 && (bitmap[r.word] & r.first) != 0) ||
           (r.second != 0 && (bitmap[r.word + 1] & r.second) != 0);
}

void ClearRegisterRange(u64* bitmap, u32 offset, u32 count) {
    const S_RANGE_WORDS r = Split(offset, count);
    if (r.first != 0)
        bitmap[r.word] &= ~r.first;
    if (r.second != 0)
        bitmap[r.word + 1] &= ~r.second;
}

void SetRegisterRange(u64* bitmap, u32 offset, u32 count) {
    const S_RANGE_WORDS r = Split(offset, count);
    if (r.first != 0)
        bitmap[r.word] |= r.first;
    if (r.second != 0)
        bitmap[r.word + 1] |= r.second;
}

} // namespace qhgl
