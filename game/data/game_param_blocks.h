// The fifteen blocks of tuning integers the game reads from the archive at start-up, the readers of
// single entries through which the game systems consult them, and the action code's tuning floats.
#pragma once

#include <cstddef>
#include <cstdint>

class CGameParamBlocks {
public:
    static constexpr int32_t kBlockCount = 15;
    static constexpr int32_t kFirstFileId = 8131; // block k is file 8131 + k
    // Integers per block.
    static constexpr int32_t kCounts[kBlockCount] = {145, 79, 499, 181, 130, 100, 78, 3,
                                                     12,  44, 43,  73,  12,  3,   83};

    CGameParamBlocks() = default;
    ~CGameParamBlocks() { Free(); }
    CGameParamBlocks(const CGameParamBlocks&) = delete;
    CGameParamBlocks& operator=(const CGameParamBlocks&) = delete;

    // Allocates every missing block (zeroed), then reads them.
    void Load();
    // Copies the first count x 4 bytes of each block's file into the block; a file that cannot be read
    // or is shorter than the block leaves that block as it was.
    void Reload();
    void Free();

    // The block's integers, null when it could not be allocated or k is not 0..14.
    const int32_t* GetBlock(int32_t k) const { return k >= 0 && k < kBlockCount ? m_blocks[k] : nullptr; }
    // Entry n of block k; 0 when the block is missing or n lies outside it.
    int32_t Get(int32_t k, int32_t n) const;

private:
    int32_t* m_blocks[kBlockCount] = {};
};

// The one instance: created and loaded by the first call (later calls return it unloaded again),
// destroyed by DestroyGameParamBlocks. GetGameParamBlocks answers null outside that span.
CGameParamBlocks* CreateGameParamBlocks();
void LoadGameParamBlocks(CGameParamBlocks* blocks);
void ReloadGameParamBlocks(CGameParamBlocks* blocks);
void FreeGameParamBlocks(CGameParamBlocks* blocks);
void DestroyGameParamBlocks();
CGameParamBlocks* GetGameParamBlocks();
// Per-frame hook of the game module stack; nothing to do.
void GameParamFrameHook();

// Entry n of block k of the loaded blocks; 0 before they are created, or out of range.
int32_t GetGameParam(int32_t block, int32_t entry);
// The stick dead-zone radius in analog units 0..255 (block 1, entry 0, brought into that range);
// 1 before the blocks are created.
int32_t GetStickDeadZoneRadius();

// Tuning values of the action code that are not integers, read at start-up with the blocks from one
// archive file of five little-endian 32-bit floats: the two orbit times and the kind-59 time (frames),
// then the two knock-back launch speeds.
struct S_ACTION_MOTION_TUNING {
    float orbitTime[2] = {0.0f, 0.0f};
    float kind59Time = 0.0f;
    float launchSpeed[2] = {0.0f, 0.0f};
};

class ActionMotionTuning {
public:
    static constexpr int32_t kFileId = 9893;
    static constexpr size_t kFileSize = 20;

    // The file's bytes into values; false (out unchanged) when fewer than kFileSize bytes are given.
    // A value that is not finite reads as 0. Encode writes the same layout (kFileSize bytes).
    static bool Decode(const uint8_t* bytes, size_t size, S_ACTION_MOTION_TUNING* out);
    static void Encode(const S_ACTION_MOTION_TUNING& values, uint8_t out[kFileSize]);

    // Reads the file; a missing or short file leaves the values as they were (false).
    static bool Load();
    // Back to all 0.
    static void Reset();

    // Orbit time 0..1 and the kind-59 time in frames, launch speed 0..1; 0 outside or before loading.
    static float GetOrbitTime(int32_t index);
    static float GetKind59Time();
    static float GetLaunchSpeed(int32_t index);
};
