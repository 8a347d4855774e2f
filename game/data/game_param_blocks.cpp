// Game parameter blocks: fifteen arrays of little-endian 32-bit integers, one archive file each.
#include "game/data/game_param_blocks.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "game/data/file_threads.h"

namespace {

std::atomic<CGameParamBlocks*> g_blocks{nullptr};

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
