// The engine set-up: builds the engine in its fixed order from one set-up record, handing back what it
// made as it goes, and the engine tear-down that releases it all again (also after a failed set-up).
#pragma once

#include <cstdint>

#include "app/game/debug_log_writer.h"
#include "app/game/shared_memory_allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/device/device_types.h"

namespace wexo {
class CEngine;
}
namespace zop {
class CVirtualMachine;
}

class CZevraApplication;

// Fills the two shared allocators' parameter blocks; false leaves both empty (except slot 15).
using AllocatorTableCallback = bool (*)(wexo::S_SHARED_ALLOCATOR_PARAMETERS* main,
                                        wexo::S_SHARED_ALLOCATOR_PARAMETERS* second, uintptr_t userData);
// Replaces the default graphics-device creation when set.
using DeviceCreatorOverride = qhgl::CGraphicsDevice* (*)(uint32_t zero, qhgl::S_DEVICE_DESC* settings,
                                                         qhgl::IMemoryAllocator* allocator,
                                                         uintptr_t userData);

struct S_COLLISION_PARAMETERS {
    uint32_t count = 1;
    const void* body = nullptr;
    uint32_t limit = 512;
    uint32_t flag = 0;
};

struct S_ENGINE_SETUP_RECORD {
    wexo::impl_qhgl::internal::DebugLogCallback logCallback = nullptr;
    void* memoryBlock = nullptr;
    AllocatorTableCallback allocatorTable = nullptr;
    uintptr_t allocatorTableUserData = 0;
    uint32_t systemRegionSize = 0;
    uint32_t mainRegionSize = 0;
    uint32_t secondRegionSize = 0;
    uint32_t thirdRegionSize = 0;
    uint32_t rendererValueA = 0;
    uint32_t rendererValueB = 0;
    uint32_t engineValue = 0;
    // 0: main shared allocator, 1: second shared allocator, 2: ownRenderAllocator.
    uint32_t renderAllocatorChoice = 0;
    const qhgl::S_SYSTEM_PARAMETERS* systemParameters = nullptr;
    qhgl::S_DEVICE_DESC* graphicsSettings = nullptr;
    DeviceCreatorOverride deviceCreator = nullptr;
    uintptr_t deviceCreatorUserData = 0;
    CZevraApplication* application = nullptr;
    uint8_t rendererFlags[5] = {};
    const S_COLLISION_PARAMETERS* collisionParameters = nullptr;
    // Point-light and spot-light shadow resource counts; none: 3 and 3.
    const uint32_t* lightShadowCounts = nullptr;
    // First byte 0: initialise the fixed-size allocators from the record; other: leave them alone.
    const uint8_t* fixedSizePoolRecord = nullptr;
    void* engineExtra = nullptr;
    qhgl::IMemoryAllocator* ownRenderAllocator = nullptr;
};

// What the set-up made, written as soon as each part exists, so that the tear-down can release it after
// a failure part way.
struct S_ENGINE_SETUP_OUT {
    wexo::CMainSharedAllocator* mainAllocator = nullptr;
    wexo::CSecondSharedAllocator* secondAllocator = nullptr;
    wexo::CAllocatorReference* allocatorReference = nullptr;
    wexo::CSecondSharedAllocator* thirdAllocator = nullptr;
    zop::CVirtualMachine* scriptMachine = nullptr;
};

// Where a set-up stopped; kNone after success.
enum class E_ENGINE_SETUP_FAILURE : uint8_t {
    kNone,
    kSystem,
    kLocks,
    kLockedAllocators,
    kSharedAllocators,
    kThirdRegion,
    kScriptMachine,
    kGraphicsDevice,
    kRenderParameters,
    kRenderer,
    kEngine,
};

// Named frame measurements: a static table of 128 records, the first five initialised by the set-up.
struct S_FRAME_MEASUREMENT {
    uint32_t lock = 0;
    uint64_t source = 0;
    uint64_t field = 0;
    int64_t value = -1;
    uint64_t fieldB = 0;
    uint64_t fieldC = 0;
    uint64_t samples[10] = {};
    const char* name = nullptr;
};
inline constexpr uint32_t kFrameMeasurementCount = 128;
S_FRAME_MEASUREMENT* GetFrameMeasurements();

// Builds the engine; null on failure, with `out` as far as it was written (see SetupEngineFailure).
wexo::CEngine* SetupEngine(const S_ENGINE_SETUP_RECORD& record, S_ENGINE_SETUP_OUT* out);
E_ENGINE_SETUP_FAILURE GetLastEngineSetupFailure();

// The engine tear-down; every argument may be none.
void ShutdownEngine(wexo::CEngine* engine, S_ENGINE_SETUP_OUT* out);
