// Game parameter blocks: fifteen arrays of little-endian 32-bit integers, one archive file each.
#include "game/data/game_param_blocks.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "game/data/file_threads.h"

namespace {

std::atomic<CGameParamBlocks*> g_blocks{nullptr};
// Written at start-up before the action code runs, read-only afterwards.
S_ACTION_MOTION_TUNING g_tuning;

float ReadFloat(const uint8_t* b) {
    const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return std::isfinite(value) ? value : 0.0f;
}

void WriteFloat(float value, uint8_t* b) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

} // namespace

void CGameParamBlocks::Load() {
    for (int32_t k = 0; k < kBlockCount; ++k) {
        if (m_blocks[k] == nullptr) {
            m_blocks[k] = new (std::nothrow) int32_t[static_cast<size_t>(kCounts[k])]();
        }
    }
    Reload();
}

void CGameParamBlocks::Reload() {
    for (int32_t k = 0; k < kBlockCount; ++k) {
        if (m_blocks[k] == nullptr) {
            continue;
        }
        const int32_t fileId = kFirstFileId + k;
        const uint32_t bytes = static_cast<uint32_t>(kCounts[k]) * 4u;
        // A short file would leave the block half old, half new: keep it whole instead.
        if (GetLinkFileSize(fileId) < bytes) {
            continue;
        }
        void* file = ReadLinkFile(fileId, nullptr, 0, 0, nullptr);
        if (file == nullptr) {
            continue;
        }
        const auto* src = static_cast<const uint8_t*>(file);
        for (int32_t n = 0; n < kCounts[k]; ++n) {
            const uint8_t* b = src + 4 * n;
            m_blocks[k][n] =
                static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        }
        qhgl::CEngineHeap::Get().Free(file);
    }
}

void CGameParamBlocks::Free() {
    for (int32_t*& block : m_blocks) {
        delete[] block;
        block = nullptr;
    }
}

int32_t CGameParamBlocks::Get(int32_t k, int32_t n) const {
    const int32_t* block = GetBlock(k);
    return block != nullptr && n >= 0 && n < kCounts[k] ? block[n] : 0;
}

CGameParamBlocks* CreateGameParamBlocks() {
    static CGameParamBlocks instance;
    g_blocks.store(&instance, std::memory_order_release);
    LoadGameParamBlocks(&instance);
    ActionMotionTuning::Load();
    return &instance;
}

void LoadGameParamBlocks(CGameParamBlocks* blocks) {
    if (blocks != nullptr) {
        blocks->Load();
    }
}

void ReloadGameParamBlocks(CGameParamBlocks* blocks) {
    if (blocks != nullptr) {
        blocks->Reload();
    }
}

void FreeGameParamBlocks(CGameParamBlocks* blocks) {
    if (blocks != nullptr) {
        blocks->Free();
    }
}

void DestroyGameParamBlocks() {
    CGameParamBlocks* blocks = g_blocks.exchange(nullptr, std::memory_order_acq_rel);
    FreeGameParamBlocks(blocks);
    ActionMotionTuning::Reset();
}

CGameParamBlocks* GetGameParamBlocks() {
    return g_blocks.load(std::memory_order_acquire);
}

void GameParamFrameHook() {}

int32_t GetGameParam(int32_t block, int32_t entry) {
    const CGameParamBlocks* blocks = GetGameParamBlocks();
    return blocks != nullptr ? blocks->Get(block, entry) : 0;
}

int32_t GetStickDeadZoneRadius() {
    const CGameParamBlocks* blocks = GetGameParamBlocks();
    if (blocks == nullptr || blocks->GetBlock(1) == nullptr) {
        return 1;
    }
    const int32_t radius = blocks->Get(1, 0);
    return radius < 0 ? 0 : radius > 255 ? 255 : radius;
}

bool ActionMotionTuning::Decode(const uint8_t* bytes, size_t size, S_ACTION_MOTION_TUNING* out) {
    if (bytes == nullptr || out == nullptr || size < kFileSize) {
        return false;
    }
    out->orbitTime[0] = ReadFloat(bytes);
    out->orbitTime[1] = ReadFloat(bytes + 4);
    out->kind59Time = ReadFloat(bytes + 8);
    out->launchSpeed[0] = ReadFloat(bytes + 12);
    out->launchSpeed[1] = ReadFloat(bytes + 16);
    return true;
}

void ActionMotionTuning::Encode(const S_ACTION_MOTION_TUNING& values, uint8_t out[kFileSize]) {
    WriteFloat(values.orbitTime[0], out);
    WriteFloat(values.orbitTime[1], out + 4);
    WriteFloat(values.kind59Time, out + 8);
    WriteFloat(values.launchSpeed[0], out + 12);
    WriteFloat(values.launchSpeed[1], out + 16);
}

bool ActionMotionTuning::Load() {
    const uint32_t size = GetLinkFileSize(kFileId);
    if (size < kFileSize) {
        return false;
    }
    void* file = ReadLinkFile(kFileId, nullptr, 0, 0, nullptr);
    if (file == nullptr) {
        return false;
    }
    const bool read = Decode(static_cast<const uint8_t*>(file), size, &g_tuning);
    qhgl::CEngineHeap::Get().Free(file);
    return read;
}

void ActionMotionTuning::Reset() {
    g_tuning = S_ACTION_MOTION_TUNING{};
}

float ActionMotionTuning::GetOrbitTime(int32_t index) {
    return index >= 0 && index < 2 ? g_tuning.orbitTime[index] : 0.0f;
}

float ActionMotionTuning::GetKind59Time() {
    return g_tuning.kind59Time;
}

float ActionMotionTuning::GetLaunchSpeed(int32_t index) {
    return index >= 0 && index < 2 ? g_tuning.launchSpeed[index] : 0.0f;
}
