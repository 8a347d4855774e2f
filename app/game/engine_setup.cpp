// The engine set-up in its fixed order and the engine tear-down.
#include "app/game/engine_setup.h"

#include <new>

#include "app/application/zevra_renderer.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/file_system.h"
#include "engine/core/lock_object.h"
#include "engine/core/safe_allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/renderer/renderer_creator.h"
#include "engine/gfx/rendergraph/bridge/view_frame_hand_over.h"
#include "engine/script/vm/virtual_machine.h"

using wexo::impl_qhgl::internal::CWEXODebugLogWriter;

namespace {

// Every allocation the set-up makes itself carries the framework's tag.
constexpr qhgl::AllocationTag kSetupTag{0x3069};

E_ENGINE_SETUP_FAILURE s_lastFailure = E_ENGINE_SETUP_FAILURE::kNone;
// The locked allocators under slot 15 of the shared allocators' blocks belong to the set-up: kept here so
// that the tear-down finds them even when the set-up stopped before the shared allocators existed.
qhgl::CExclusiveSafeMemoryAllocator* s_lockedAllocators[3] = {};
// The file system the set-up gave the system object (null when the system already had one).
qhgl::CFileSystem* s_fileSystem = nullptr;

// The application renderer draws the frame's render graph through the renderer core on the graphics
// device; the port, the renderer and the allocator it came from are released by the tear-down.
using AppRenderer = wexo::impl_qhgl::CZevraRenderer;
wexo::impl_qhgl::CGraphicsDevicePort* s_devicePort = nullptr;
AppRenderer* s_renderer = nullptr;
qhgl::IMemoryAllocator* s_rendererAllocator = nullptr;
// The views' frames travel from the frame task graph to the render graph through this object.
wexo::impl_qhgl::CViewFrameHandOver s_frameHandOver;

wexo::impl_qhgl::setup_util::CRendererCreator<AppRenderer>& RendererCreator() {
    static wexo::impl_qhgl::setup_util::CRendererCreator<AppRenderer> creator;
    return creator;
}

CWEXODebugLogWriter& GameWriter(wexo::impl_qhgl::internal::DebugLogCallback callback) {
    static CWEXODebugLogWriter writer(callback, 0);
    return writer;
}

template <class T, class... Args> T* NewFrom(qhgl::IMemoryAllocator* allocator, Args&&... args) {
    void* block = allocator != nullptr
                      ? allocator->AllocateAligned(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), &kSetupTag)
                      : nullptr;
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T> void DeleteFrom(qhgl::IMemoryAllocator* allocator, T* object) {
    if (object != nullptr) {
        object->~T();
        allocator->Free(object);
    }
}

wexo::CEngine* Fail(E_ENGINE_SETUP_FAILURE failure) {
    s_lastFailure = failure;
    return nullptr;
}

// A locked allocator around `lock` over [start, start + size), with the arguments 4, 4 and 16.
qhgl::CExclusiveSafeMemoryAllocator*
MakeLockedAllocator(qhgl::IMemoryAllocator* system, qhgl::CLockObject* lock, void* start, uint64_t size) {
    auto* allocator = NewFrom<qhgl::CExclusiveSafeMemoryAllocator>(system, lock);
    if (allocator != nullptr && !allocator->Initialize(start, size, 4, 4, 16)) {
        DeleteFrom(system, allocator);
        return nullptr;
    }
    return allocator;
}

void InitMeasurement(S_FRAME_MEASUREMENT& record, uint64_t source, const char* name) {
    qhgl::SpinLockAcquire(&record.lock);
    record.source = source;
    record.field = 0;
    record.value = -1;
    record.fieldB = 0;
    record.fieldC = 0;
    record.name = name;
    qhgl::AtomicTakeFlag(&record.lock);
}

} // namespace

S_FRAME_MEASUREMENT* GetFrameMeasurements() {
    static S_FRAME_MEASUREMENT table[kFrameMeasurementCount];
    return table;
}

E_ENGINE_SETUP_FAILURE GetLastEngineSetupFailure() {
    return s_lastFailure;
}

wexo::CEngine* SetupEngine(const S_ENGINE_SETUP_RECORD& record, S_ENGINE_SETUP_OUT* out) {
    s_lastFailure = E_ENGINE_SETUP_FAILURE::kNone;
    // 1. The game's log writer, unless one is installed already.
    if (qhgl::GetDebugLogWriter() == nullptr) {
        CWEXODebugLogWriter& writer = GameWriter(record.logCallback);
        qhgl::SetDebugLogWriter(&writer);
        qhgl::SetDebugLogLevelMask(wexo::impl_qhgl::internal::kDebugLogInstalledLevelMask);
        writer.SetFlags(wexo::impl_qhgl::internal::kDebugLogWriterInstalledFlags);
    }

    // 2. The system object at the end of the system region; its allocator serves everything below.
    qhgl::CSystem* system =
        qhgl::CreateSystem(record.memoryBlock, record.systemRegionSize, record.systemParameters);
    if (system == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kSystem);
    }
    qhgl::IMemoryAllocator* systemAllocator = system->GetDefaultAllocator();
    // The engine reads its resource packages through the system object's file system.
    if (system->GetFileSystem() == nullptr) {
        s_fileSystem = NewFrom<qhgl::CFileSystem>(systemAllocator);
        if (s_fileSystem == nullptr || !s_fileSystem->Initialize()) {
            DeleteFrom(systemAllocator, s_fileSystem);
            s_fileSystem = nullptr;
            return Fail(E_ENGINE_SETUP_FAILURE::kSystem);
        }
        system->SetFileSystem(s_fileSystem);
    }

    // 3.-5. Two locks and the locked allocators over the main and second regions.
    qhgl::CLockObject* mainLock = qhgl::CreateCriticalSectionLock(systemAllocator);
    qhgl::CLockObject* secondLock = qhgl::CreateCriticalSectionLock(systemAllocator);
    if (mainLock == nullptr || secondLock == nullptr) {
        qhgl::ReleaseEngineObjectRef(mainLock);
        qhgl::ReleaseEngineObjectRef(secondLock);
        return Fail(E_ENGINE_SETUP_FAILURE::kLocks);
    }
    auto* block = static_cast<unsigned char*>(record.memoryBlock);
    unsigned char* mainRegion = block + record.systemRegionSize;
    unsigned char* secondRegion = mainRegion + record.mainRegionSize;
    s_lockedAllocators[0] = MakeLockedAllocator(systemAllocator, mainLock, mainRegion, record.mainRegionSize);
    s_lockedAllocators[1] =
        MakeLockedAllocator(systemAllocator, secondLock, secondRegion, record.secondRegionSize);
    // The allocators hold their own references.
    qhgl::ReleaseEngineObjectRef(mainLock);
    qhgl::ReleaseEngineObjectRef(secondLock);
    if (s_lockedAllocators[0] == nullptr || s_lockedAllocators[1] == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kLockedAllocators);
    }

    // 6.-7. Parameter blocks and the two shared allocators.
    wexo::S_SHARED_ALLOCATOR_PARAMETERS mainBlock;
    wexo::S_SHARED_ALLOCATOR_PARAMETERS secondBlock;
    if (record.allocatorTable != nullptr &&
        !record.allocatorTable(&mainBlock, &secondBlock, record.allocatorTableUserData)) {
        mainBlock = {};
        secondBlock = {};
    }
    mainBlock.slots[wexo::kSharedAllocatorDefaultSlot] = s_lockedAllocators[0];
    secondBlock.slots[wexo::kSharedAllocatorDefaultSlot] = s_lockedAllocators[1];
    out->mainAllocator = NewFrom<wexo::CMainSharedAllocator>(systemAllocator, mainBlock);
    out->secondAllocator = NewFrom<wexo::CSecondSharedAllocator>(systemAllocator, secondBlock);
    if (out->mainAllocator == nullptr || out->secondAllocator == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kSharedAllocators);
    }

    // 8. The allocator reference that engine objects below are made through.
    out->allocatorReference = NewFrom<wexo::CAllocatorReference>(systemAllocator, out->mainAllocator);
    if (out->allocatorReference == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kSharedAllocators);
    }
    qhgl::IMemoryAllocator* reference = out->allocatorReference;

    // 9. The optional third region.
    if (record.thirdRegionSize != 0) {
        qhgl::CLockObject* thirdLock = qhgl::CreateCriticalSectionLock(systemAllocator);
        if (thirdLock == nullptr) {
            return Fail(E_ENGINE_SETUP_FAILURE::kThirdRegion);
        }
        s_lockedAllocators[2] = MakeLockedAllocator(
            systemAllocator, thirdLock, secondRegion + record.secondRegionSize, record.thirdRegionSize);
        qhgl::ReleaseEngineObjectRef(thirdLock);
        if (s_lockedAllocators[2] == nullptr) {
            return Fail(E_ENGINE_SETUP_FAILURE::kThirdRegion);
        }
        wexo::S_SHARED_ALLOCATOR_PARAMETERS thirdBlock;
        thirdBlock.slots[wexo::kSharedAllocatorDefaultSlot] = s_lockedAllocators[2];
        out->thirdAllocator = NewFrom<wexo::CSecondSharedAllocator>(systemAllocator, thirdBlock);
        if (out->thirdAllocator == nullptr) {
            return Fail(E_ENGINE_SETUP_FAILURE::kThirdRegion);
        }
    }

    // 10. The script virtual machine, with its state in a block of its own.
    zop::S_MACHINE_DESC machine;
    machine.m_allocator = reference;
    machine.m_ownerValue = 1;
    machine.m_flags = 1;
    out->scriptMachine = zop::CVirtualMachine::Create(machine);
    if (out->scriptMachine == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kScriptMachine);
    }

    // 11.-12. The graphics device: created here, its device and swap chain made by the display set-up.
    qhgl::S_DEVICE_DESC defaultSettings;
    qhgl::S_DEVICE_DESC* settings =
        record.graphicsSettings != nullptr ? record.graphicsSettings : &defaultSettings;
    if (settings->loadAllocator == nullptr) {
        settings->loadAllocator = out->secondAllocator;
    }
    qhgl::CGraphicsDevice* device =
        record.deviceCreator != nullptr
            ? record.deviceCreator(0, settings, reference, record.deviceCreatorUserData)
            : qhgl::CreateGraphicsDevice(settings, reference);
    if (device == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kGraphicsDevice);
    }

    // 13.-15. Shader system, material feature registry and global render parameter objects: the shader
    // system is not part of the program yet; the engine runs without one (no features are registered and
    // no render parameter object is installed).
    // 16.-17. Secondary-motion physics work buffer and collision world: not part of the program yet.
    // 18. Fixed-size allocators: the main game object's record (first byte 1) leaves them alone; the
    // default and record-driven set-ups belong to the behaviour-tree allocator manager, not built here.
    // 19. The figure-resource creator of the system's callback table: not part of the program yet.
    // 20. The renderer: the render-graph renderer over the renderer core, drawing on the graphics device,
    // its values and nodes from the render allocator the record chooses. Without one the engine runs its
    // render graph unrendered.
    qhgl::IMemoryAllocator* renderAllocator =
        record.renderAllocatorChoice == 1   ? static_cast<qhgl::IMemoryAllocator*>(out->secondAllocator)
        : record.renderAllocatorChoice == 2 ? record.ownRenderAllocator
                                            : static_cast<qhgl::IMemoryAllocator*>(out->mainAllocator);
    if (renderAllocator == nullptr) {
        renderAllocator = out->mainAllocator;
    }
    s_devicePort = NewFrom<wexo::impl_qhgl::CGraphicsDevicePort>(systemAllocator, device);
    if (s_devicePort == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kRenderer);
    }
    wexo::impl_qhgl::SRendererCreateParams rendererParams;
    rendererParams.valueAllocator = renderAllocator;
    rendererParams.nodeAllocator = renderAllocator;
    rendererParams.blockAllocator = reference;
    rendererParams.device = s_devicePort;
    s_renderer = static_cast<AppRenderer*>(RendererCreator().Create(renderAllocator, rendererParams));
    if (s_renderer == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kRenderer);
    }
    s_rendererAllocator = renderAllocator;
    // 21.-22. Sound manager and shader initialiser context: not part of the program yet; the engine holds
    // neither.

    // 23. Named frame measurements.
    static const bool measurementsReady = [system] {
        S_FRAME_MEASUREMENT* table = GetFrameMeasurements();
        InitMeasurement(table[0], 0, "RenderGraphGPU"); // the renderer's timer object; no renderer
        InitMeasurement(table[1], system->GetTimingValue(), "RenderGraphCPU");
        InitMeasurement(table[2], system->GetTimingValue(), "AllRender");
        InitMeasurement(table[3], system->GetTimingValue(), "TaskGraphCPU");
        InitMeasurement(table[4], 1, "RenderGraphGPUCommandNum");
        return true;
    }();
    (void)measurementsReady;

    // 24. The framework engine.
    wexo::S_ENGINE_SETUP engineSetup;
    engineSetup.objectAllocator = out->mainAllocator;
    engineSetup.secondAllocator = out->secondAllocator;
    engineSetup.instanceAllocator = reference;
    auto* engine = NewFrom<wexo::CEngine>(systemAllocator, engineSetup);
    if (engine == nullptr) {
        return Fail(E_ENGINE_SETUP_FAILURE::kEngine);
    }
    engine->SetRenderer(s_renderer->AsEngineRenderer());
    s_frameHandOver.Install(engine);
    return engine;
}

void ShutdownEngine(wexo::CEngine* engine, S_ENGINE_SETUP_OUT* out) {
    qhgl::CSystem* system = qhgl::GetSystem();
    qhgl::IMemoryAllocator* systemAllocator = system != nullptr ? system->GetDefaultAllocator() : nullptr;
    // 1. The engine, then its renderer (sound manager, shader initialiser context: none exist). The
    // engine's objects give their render values back to the renderer as the engine shuts down, so the
    // renderer goes after the shut-down and before the engine object and the device.
    if (engine != nullptr) {
        engine->Shutdown();
        // The shut-down gave back the frame contexts the engine held.
        s_frameHandOver.Uninstall(engine);
        engine->SetRenderer(nullptr);
    }
    if (s_renderer != nullptr) {
        RendererCreator().Destroy(s_rendererAllocator, s_renderer);
        s_renderer = nullptr;
        s_rendererAllocator = nullptr;
    }
    if (systemAllocator != nullptr) {
        DeleteFrom(systemAllocator, s_devicePort);
    }
    s_devicePort = nullptr;
    if (engine != nullptr) {
        DeleteFrom(systemAllocator, engine);
    }
    // 2.-4. Feature registry, collision world, physics work buffer and render parameter objects: none.
    // 5. Graphics device, script machine, allocator reference, shared allocators with their locked ones.
    if (qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice()) {
        device->Release();
    }
    S_ENGINE_SETUP_OUT empty;
    if (out == nullptr) {
        out = &empty;
    }
    zop::CVirtualMachine::Destroy(out->scriptMachine);
    out->scriptMachine = nullptr;
    if (systemAllocator != nullptr) {
        DeleteFrom(systemAllocator, out->allocatorReference);
        DeleteFrom(systemAllocator, out->mainAllocator);
        DeleteFrom(systemAllocator, out->secondAllocator);
        DeleteFrom(systemAllocator, out->thirdAllocator);
        for (qhgl::CExclusiveSafeMemoryAllocator*& locked : s_lockedAllocators) {
            if (locked != nullptr) {
                locked->Clear();
                DeleteFrom(systemAllocator, locked);
                locked = nullptr;
            }
        }
    }
    *out = {};
    if (s_fileSystem != nullptr && system != nullptr) {
        if (system->GetFileSystem() == s_fileSystem) {
            system->SetFileSystem(nullptr);
        }
        s_fileSystem->Shutdown();
        DeleteFrom(systemAllocator, s_fileSystem);
        s_fileSystem = nullptr;
    }
    // 6. The system object and the log writer.
    if (system != nullptr) {
        system->Release();
    }
    qhgl::SetDebugLogWriter(nullptr);
}
