// Flag words, the saturating difference and the language test.
#include "app/game/game_unit_helpers.h"

#include <cstring>

#include "app/application/app_memory.h"
#include "app/game/main_game.h"
#include "engine/core/allocator.h"
#include "platform/store/store_client.h"

void SetFlag255(uint32_t (&words)[8], uint32_t flag, bool on) {
    if (flag > 254) {
        return;
    }
    const uint32_t bit = 1u << (flag & 31);
    if (on) {
        words[flag >> 5] |= bit;
    } else {
        words[flag >> 5] &= ~bit;
    }
}

bool TestFlag255(const uint32_t (&words)[8], uint32_t flag) {
    return flag <= 254 && (words[flag >> 5] & (1u << (flag & 31))) != 0;
}

int32_t SaturatingDifference(int32_t a, int32_t b, int32_t c) {
    const int64_t difference = static_cast<int64_t>(a) - b;
    return difference >= c && difference <= a ? static_cast<int32_t>(difference) : c;
}

bool IsWesternLanguage() {
    switch (CMain::GetInstance().GetLanguageIndex()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return true;
    default:
        return false;
    }
}

void* ActAllocate(uint64_t size, uint64_t alignment) {
    return AppAlloc(alignment, size);
}

void ActFree(void* block) {
    AppFree(block);
}

void FreeWithAllocator(void* block, qhgl::IMemoryAllocator* allocator) {
    if (allocator != nullptr) {
        allocator->Free(block);
    }
}

bool COwnedBuffer::Init(int32_t count, uint32_t elementSize, void* buffer) {
    if (count <= 0) {
        return false;
    }
    Release();
    const uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
    if (buffer == nullptr) {
        buffer = ActAllocate(bytes, 16);
        if (buffer == nullptr) {
            return false;
        }
        m_owned = true;
    }
    std::memset(buffer, 0, bytes);
    m_data = buffer;
    m_capacity = count;
    return true;
}

void COwnedBuffer::Release() {
    if (m_owned) {
        ActFree(m_data);
    }
    m_data = nullptr;
    m_owned = false;
    m_capacity = 0;
}

template <int32_t Id> void CCallbackImpl<Id>::Register(std::function<void(int32_t, const void*)> handler) {
    Unregister();
    m_registration = plat::store::SteamAPI_RegisterCallback(Id, std::move(handler));
}

template <int32_t Id> void CCallbackImpl<Id>::Unregister() {
    if (m_registration != 0) {
        plat::store::SteamAPI_UnregisterCallback(m_registration);
        m_registration = 0;
    }
}

template class CCallbackImpl<1>;
template class CCallbackImpl<plat::store::kCallbackGameOverlayActivated>;

SScenarioRuntimeData* GetScenarioRuntimeData() {
    return nullptr;
}

bool IsScenarioRuntimeModeOne() {
    // Without runtime data there is no mode to test.
    return false;
}
