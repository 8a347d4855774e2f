// The application object's state word, its resource start-up and release, and its main loop.
#include "app/application/zevra_application.h"

#include "app/application/database_names.h"

#include <cstdio>
#include <new>

#include "app/application/app_memory.h"
#include "app/application/app_task_graph_callbacks.h"
#include "app/application/engine_helpers.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "engine/core/lock_object.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/device/graphics_device.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"

namespace {

using app_data::kEditorDatabases;
using app_data::kProjectDatabases;
using app_data::kSystemPackages;
using app_data::kVoiceDatabases;
static_assert(sizeof(kSystemPackages) / sizeof(kSystemPackages[0]) == CZevraApplication::kSystemPackageCount);

constexpr uint32_t kPinnedTypeRecords[CZevraApplication::kPinnedTypeRecordCount] = {
    0x1E5544DD, 0x9D8E811F, 0xA2798D9D, 0xC6565593, 0x8617D1CE, 0xA4DAFF7C, 0xB82C3BBF,
    0x5CB534E1, 0x5C8A2843, 0x5F066893, 0x6C0B209D, 0xA54B3E4D, 0x3DE2E18A, 0x42ED52ED,
    0x6CB9F85A, 0x0F33242A, 0x590740EB, 0x7A8DD73E, 0xA64DAE7B, 0x1466CDA8, 0x23625BF7,
    0xFD20CB1A, 0x19DBE085, 0x7AB3A93C, 0xC5BC597A};

// Display format codes tried for the display target, best first.
constexpr int32_t kDisplayFormats[9] = {8, 7, 6, 3, 2, 0, 5, 4, 1};

// Named objects bound after the databases, in binding order: the name table, cameras 0 and 1, the three
// start-up objects, the binding object, binding inputs 0 to 2, the environment object.
constexpr uint32_t kBoundObjectHashes[kBoundObjectCount] = {0x61AD16CF, 0x38D04576, 0x1F3FB203, 0x43035CAD,
                                                            0x07A37D0F, 0x0DF449AE, 0x4BAEAED6, 0x93A75767,
                                                            0x6AB10A8E, 0x2781C3E5, 0xB82579E4};

// Pushes each database as a new layer, then polls the loading until nothing is pending.
bool PushDatabases(wexo::CEngine* engine, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!wexo::IsSuccess(
                engine->PushDatabaseLayer(nullptr, qhgl::ComputeNameHash(names[i]), false, false))) {
            return false;
        }
    }
    while (!engine->WaitForPendingBuilds(nullptr)) {
        plat::Sleep(0);
    }
    return true;
}

// The `VoiceLang` setting with values above 1 read as 0.
int32_t VoiceSetting() {
    const int32_t setting = GetVoiceLanguageSetting();
    return setting > 1 ? 0 : setting;
}

// Loads a database into the current top layer unless it is loaded; true when it is loaded afterwards.
bool LoadIntoCurrentLayer(wexo::CEngine* engine, const char* name) {
    const uint32_t hash = qhgl::ComputeNameHash(name);
    if (engine->IsDatabaseLoaded(nullptr, hash)) {
        return true;
    }
    if (!wexo::IsSuccess(engine->AddDatabaseToLayer(nullptr, hash, false, false))) {
        return false;
    }
    while (!engine->WaitForPendingBuilds(nullptr)) {
        plat::Sleep(0);
    }
    return engine->IsDatabaseLoaded(nullptr, hash);
}

// One strong reference on the object a name holds, or null when the name is unknown.
wexo::CObject* BindObject(wexo::CEngine* engine, uint32_t nameHash) {
    return engine->FindObjectStrong(nullptr, nameHash);
}

constexpr uint32_t kObjectTypeRecordHash = 0x208BE13A;

using Analyzer = wexo::CPackageResourceInformationSectionDataAnalyzer<262144>;

} // namespace

const char* GetStartupFailureText(E_APP_STARTUP_FAILURE failure) {
    switch (failure) {
    case E_APP_STARTUP_FAILURE::kNone:
        return "none";
    case E_APP_STARTUP_FAILURE::kTypeRegistration:
        return "type registration failed";
    case E_APP_STARTUP_FAILURE::kResourceInformation:
        return "resource information could not be opened";
    case E_APP_STARTUP_FAILURE::kSystemPackage:
        return "a system resource package could not be opened";
    case E_APP_STARTUP_FAILURE::kDecompressStream:
        return "the decompressing stream could not start";
    case E_APP_STARTUP_FAILURE::kResourceInformationRead:
        return "the resource information could not be read";
    case E_APP_STARTUP_FAILURE::kDisplay:
        return "no display format could be set up";
    case E_APP_STARTUP_FAILURE::kProjectDatabase:
        return "a project database could not be pushed";
    case E_APP_STARTUP_FAILURE::kEditorDatabase:
        return "an editor database could not be pushed";
    }
    return "unknown";
}

const char* CZevraApplication::GetSystemPackageName(uint32_t index) {
    return index < kSystemPackageCount ? kSystemPackages[index] : nullptr;
}

CZevraApplication& CZevraApplication::GetInstance() {
    static CZevraApplication instance;
    return instance;
}

uint32_t CZevraApplication::SetStateBits(uint32_t bits) {
    return m_state.fetch_or(bits, std::memory_order_acq_rel);
}

uint32_t CZevraApplication::ClearStateBits(uint32_t bits) {
    return m_state.fetch_and(~bits, std::memory_order_acq_rel);
}

bool CZevraApplication::LoadResourceDatabases(wexo::CEngine* engine, const S_APP_STARTUP_RECORD& record) {
    m_engine = engine;
    m_window = record.window;
    m_startupFailure = E_APP_STARTUP_FAILURE::kNone;
    if (!wexo::IsSuccess(RegisterTypes(engine))) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kTypeRegistration;
        return false;
    }
    if (!LoadSystemResources(engine, record)) {
        return false;
    }
    if (!InitDisplay(engine)) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kDisplay;
        return false;
    }
    // Type records held for the whole run; a hash the table does not know leaves a null entry.
    const qhgl::AllocationTag tag(0x30);
    void* array = engine->GetObjectAllocator()->AllocateCleared(
        sizeof(wexo::CObjectEntry*) * kPinnedTypeRecordCount, &tag);
    if (array != nullptr) {
        m_pinnedTypeRecords = static_cast<wexo::CObjectEntry**>(array);
        m_pinnedTypeRecordCount = kPinnedTypeRecordCount;
        for (uint32_t i = 0; i < kPinnedTypeRecordCount; ++i) {
            wexo::CObjectEntry* entry =
                kPinnedTypeRecords[i] != 0 ? engine->FindTypeRecord(kPinnedTypeRecords[i]) : nullptr;
            if (entry != nullptr) {
                wexo::CObjectTable::AddPackedRef(&engine->GetObjectTable(), entry);
                wexo::CObjectEntry::WaitForTypeInfo(entry, nullptr, engine);
            }
            m_pinnedTypeRecords[i] = entry;
        }
    }
    m_rendererFrameId = 0;
    InitSoundSystem(engine);
    if (!PushDatabases(engine, kProjectDatabases, sizeof(kProjectDatabases) / sizeof(kProjectDatabases[0]))) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kProjectDatabase;
        return false;
    }
    // The voice databases: the common one into the current layer, then the English one over it.
    if (m_voiceDatabaseIndex != 1 && LoadIntoCurrentLayer(engine, kVoiceDatabases[1])) {
        m_voiceDatabaseIndex = 1;
        if (LoadIntoCurrentLayer(engine, kVoiceDatabases[0])) {
            m_voiceDatabaseIndex = 0;
        }
    }
    if (CConfigSetting::GetSound() == 0) {
        ApplySoundConfiguration(engine, false);
    }
    if (!PushDatabases(engine, kEditorDatabases, sizeof(kEditorDatabases) / sizeof(kEditorDatabases[0]))) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kEditorDatabase;
        return false;
    }
    BindSoundObjects(engine);
    if (IsVoiceDatabaseStale()) {
        SelectVoiceLanguageDatabase(engine, VoiceSetting());
    }
    for (uint32_t i = 0; i < kBoundObjectCount; ++i) {
        m_boundObjects[i] = BindObject(engine, kBoundObjectHashes[i]);
    }
    // The object type record of the general creations; the lookup and second created objects and the
    // effect counter come from the binding object's content, which the databases hold.
    m_objectTypeRecord = engine->FindTypeRecord(kObjectTypeRecordHash);
    if (m_objectTypeRecord != nullptr) {
        wexo::CObjectTable::AddPackedRef(&engine->GetObjectTable(), m_objectTypeRecord);
        wexo::CObjectEntry::WaitForTypeInfo(m_objectTypeRecord, nullptr, engine);
    }
    return true;
}

bool CZevraApplication::LoadSystemResources(wexo::CEngine* engine, const S_APP_STARTUP_RECORD& record) {
    if (m_analyzer == nullptr) {
        void* block = engine->GetObjectAllocator()->AllocateCleared(sizeof(Analyzer), &wexo::kFrameworkTag);
        m_analyzer =
            block != nullptr ? new (block) Analyzer(engine, kSystemPackageCount, 0, 2, nullptr, 0) : nullptr;
    }
    if (!wexo::IsSuccess(engine->BeginResourceInformation(kSystemPackageCount, m_analyzer, nullptr, 0))) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kResourceInformation;
        return false;
    }
    for (uint32_t i = 0; i < kSystemPackageCount; ++i) {
        char path[1024];
        std::snprintf(path, sizeof(path), "%s/%s", record.resourceRoot != nullptr ? record.resourceRoot : ".",
                      kSystemPackages[i]);
        if (!wexo::IsSuccess(engine->AddResourcePackage(path, 0, 2))) {
            m_startupFailure = E_APP_STARTUP_FAILURE::kSystemPackage;
            m_failedPackage = static_cast<int32_t>(i);
            return false;
        }
    }
    wexo::S_RESOURCE_SCHEDULER_SETUP parameters;
    wexo::InitResourceReadParameters(&parameters, engine);
    parameters.stackSize = 0x20000;
    parameters.zlibWorkerCount = 3;
    if (m_decompressStream == nullptr) {
        void* block = engine->GetObjectAllocator()->AllocateCleared(
            sizeof(wexo::CCustomDecompressInputStream), &wexo::kFrameworkTag);
        m_decompressStream = block != nullptr ? new (block) wexo::CCustomDecompressInputStream() : nullptr;
    }
    wexo::S_WORKER_THREAD_PARAMETERS workers;
    workers.priorityLevel = parameters.zlibWorkerPriorityLevel;
    workers.stackSize = parameters.zlibWorkerStackSize;
    if (m_decompressStream == nullptr ||
        !wexo::IsSuccess(m_decompressStream->StartWorkers(parameters.zlibWorkerCount,
                                                          engine->GetObjectAllocator(), &workers))) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kDecompressStream;
        return false;
    }
    if (engine->IsShuttingDown() || (engine->GetState() & wexo::kEngineResourceInformationBit) == 0 ||
        !engine->LoadResourceInformation(&parameters, false, false, 0, nullptr, 0, m_decompressStream)) {
        m_startupFailure = E_APP_STARTUP_FAILURE::kResourceInformationRead;
        return false;
    }
    return true;
}

bool CZevraApplication::InitDisplay(wexo::CEngine*) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    CMain& main = CMain::GetInstance();
    qhgl::S_DEVICE_CREATE_PARAMS request;
    request.width = main.GetClientWidth() > 0 ? main.GetClientWidth() : 0;
    request.height = main.GetClientHeight() > 0 ? main.GetClientHeight() : 0;
    request.bufferCount = 3;
    request.depthFormat = 1;
    request.syncInterval = CConfigSetting::GetPresentInterval();
    request.depthWidth = request.width;
    request.depthHeight = request.height;
    request.depthReadable = 1;
    request.colorSpace = 1;
    for (int32_t format : kDisplayFormats) {
        request.colorFormat = format;
        if (device->CreateOrReset(request, &main.GetDeviceDescription().settings)) {
            m_displayFormat = format;
            // The renderer's display size and buffer configuration follow here once a renderer exists.
            return true;
        }
    }
    return false;
}

void CZevraApplication::ReleaseResources(wexo::CEngine* engine) {
    if (engine != nullptr && m_pinnedTypeRecords != nullptr) {
        for (uint32_t i = 0; i < m_pinnedTypeRecordCount; ++i) {
            if (m_pinnedTypeRecords[i] != nullptr) {
                wexo::CObjectTable::ReleaseRefCount24(&engine->GetObjectTable(), m_pinnedTypeRecords[i]);
            }
        }
        engine->GetObjectAllocator()->Free(m_pinnedTypeRecords);
    }
    m_pinnedTypeRecords = nullptr;
    m_pinnedTypeRecordCount = 0;
    ReleaseStageObject();
    // The sound objects go with the others (the engine holds no sound system to test for).
    ReleaseSoundObjects(engine);
    if (m_objectTypeRecord != nullptr && engine != nullptr) {
        wexo::CObjectTable::ReleaseRefCount24(&engine->GetObjectTable(), m_objectTypeRecord);
    }
    m_objectTypeRecord = nullptr;
    for (wexo::CObjectEntry*& record : m_startupTypeRecords) {
        if (record != nullptr && engine != nullptr) {
            wexo::CObjectTable::ReleaseRefCount24(&engine->GetObjectTable(), record);
        }
        record = nullptr;
    }
    for (wexo::CObject*& object : m_startupObjects) {
        if (object != nullptr && engine != nullptr) {
            object->Release(nullptr, engine);
        }
        object = nullptr;
    }
    for (wexo::CObject*& object : m_boundObjects) {
        if (object != nullptr && engine != nullptr) {
            object->Release(nullptr, engine);
        }
        object = nullptr;
    }
    if (m_analyzer != nullptr) {
        qhgl::IMemoryAllocator* allocator = engine != nullptr ? engine->GetObjectAllocator() : nullptr;
        m_analyzer->~IResourceInformationSectionDataAnalyzer();
        if (allocator != nullptr) {
            allocator->Free(m_analyzer);
        }
        m_analyzer = nullptr;
    }
    if (m_appLock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_appLock);
        m_appLock = nullptr;
    }
    if (m_decompressStream != nullptr) {
        m_decompressStream->Close();
        m_decompressStream->ShutdownWorkers();
        m_decompressStream->~CCustomDecompressInputStream();
        if (engine != nullptr) {
            engine->GetObjectAllocator()->Free(m_decompressStream);
        }
        m_decompressStream = nullptr;
    }
    m_engine = nullptr;
}

void CZevraApplication::BindSoundObjects(wexo::CEngine* engine) {
    static constexpr uint32_t kSoundObjects[3] = {0xF3764FE8, 0x36113AA8, 0x4CBB8FC0};
    for (uint32_t i = 0; i < 3; ++i) {
        if (engine == nullptr || m_soundObjects[i] != nullptr) {
            continue;
        }
        m_soundObjects[i] = BindObject(engine, kSoundObjects[i]);
        if (m_soundObjects[i] != nullptr) {
            while (!wexo::IsSuccess(m_soundObjects[i]->Build(nullptr, engine))) {
            }
        }
    }
}

void CZevraApplication::ReleaseSoundObjects(wexo::CEngine* engine) {
    for (int32_t i = 2; i >= 0; --i) {
        if (m_soundObjects[i] != nullptr && engine != nullptr) {
            m_soundObjects[i]->Release(nullptr, engine);
        }
        m_soundObjects[i] = nullptr;
    }
}

void CZevraApplication::ApplySoundConfiguration(wexo::CEngine* engine, bool useEmbedded) {
    if (useEmbedded || CConfigSetting::GetSound() == 1) {
        // The program carries no embedded sound configuration here: nothing changes and the flag keeps
        // its value.
        return;
    }
    static constexpr uint32_t kSoundConfigurationObject = 0xE45F0020;
    if (engine != nullptr) {
        if (wexo::CObject* configuration = BindObject(engine, kSoundConfigurationObject)) {
            // A built configuration goes to the sound manager's loader, which is not part of the program.
            if (WaitEngineObjectBuilt(nullptr, engine, configuration)) {
                configuration->Release(nullptr, engine);
            }
        }
    }
    m_embeddedSoundConfiguration = 0;
}

void CZevraApplication::InitSoundSystem(wexo::CEngine*) {
    // The engine holds no sound manager to create the sound system with.
}

void CZevraApplication::AttachInputDevices(wexo::CEngine* engine) {
    if (m_window == nullptr || engine == nullptr) {
        return;
    }
    // The user-interface manager kind whose input devices take the window is not registered.
    if (engine->FindTypeInfo(wexo::TypeHash("TypeInfo::Object::UserInterface::StandardManager")) == nullptr) {
        return;
    }
}

bool CZevraApplication::IsVoiceDatabaseStale() const {
    return VoiceSetting() != m_voiceDatabaseIndex;
}

bool CZevraApplication::IsSoundConfigurationStale() const {
    return CConfigSetting::GetSound() != m_embeddedSoundConfiguration;
}

bool CZevraApplication::SelectVoiceLanguageDatabase(wexo::CEngine* engine, int32_t index) {
    if (index > 1 || index < 0 || engine == nullptr) {
        return false;
    }
    if (m_voiceDatabaseIndex == 1) {
        if (index == 1) {
            return true;
        }
        if (!LoadIntoCurrentLayer(engine, kVoiceDatabases[0])) {
            return false;
        }
        m_voiceDatabaseIndex = 0;
        return true;
    }
    if (m_voiceDatabaseIndex == 0) {
        for (const char* name : kVoiceDatabases) {
            const uint32_t hash = qhgl::ComputeNameHash(name);
            if (engine->IsDatabaseLoaded(nullptr, hash)) {
                engine->UnloadDatabase(nullptr, hash);
            }
        }
        m_voiceDatabaseIndex = -1;
    }
    if (!LoadIntoCurrentLayer(engine, kVoiceDatabases[1])) {
        return false;
    }
    m_voiceDatabaseIndex = 1;
    if (index == 1) {
        return true;
    }
    if (!LoadIntoCurrentLayer(engine, kVoiceDatabases[0])) {
        return false;
    }
    m_voiceDatabaseIndex = 0;
    return true;
}

wexo::ResultWord CZevraApplication::LoadStartupResources() {
    wexo::CEngine* engine = m_engine;
    if (engine == nullptr) {
        return wexo::MakeResult(false);
    }
    if (m_appLock == nullptr) {
        m_appLock = qhgl::CreateCriticalSectionLock(GetAppHeapAllocator());
        if (m_appLock == nullptr) {
            return wexo::MakeResult(false);
        }
    }
    using app_data::kStartupDatabases;
    if (!PushDatabases(engine, kStartupDatabases, 2)) {
        return wexo::MakeResult(false);
    }
    static constexpr uint32_t kStartupObjects[6] = {0xE65D70AE, 0x3E3E42CD, 0x175E5FDB,
                                                    0x27FABDE8, 0xFD5CA92E, 0x619339CF};
    for (uint32_t i = 0; i < 6; ++i) {
        if (m_startupObjects[i] == nullptr) {
            m_startupObjects[i] = BindObject(engine, kStartupObjects[i]);
        }
    }
    static constexpr uint32_t kStartupTypeRecords[2] = {0x2082AD97, 0x97485E9B};
    for (uint32_t i = 0; i < 2; ++i) {
        if (m_startupTypeRecords[i] == nullptr) {
            m_startupTypeRecords[i] = engine->FindTypeRecord(kStartupTypeRecords[i]);
            if (m_startupTypeRecords[i] != nullptr) {
                wexo::CObjectTable::AddPackedRef(&engine->GetObjectTable(), m_startupTypeRecords[i]);
                wexo::CObjectEntry::WaitForTypeInfo(m_startupTypeRecords[i], nullptr, engine);
            }
        }
    }
    AttachInputDevices(engine);
    while (!engine->WaitForPendingBuilds(nullptr)) {
        plat::Sleep(0);
    }
    return wexo::MakeResult(true);
}

wexo::ResultWord CZevraApplication::Run(wexo::CEngine* engine) {
    wexo::S_TASK_SCHEDULER_START start;
    wexo::InitSchedulerStartRecord(&start);
    const uint32_t processors = wexo::GetProcessorCount();
    start.workerCount = processors <= 2 ? 1 : processors - 1;
    start.stackSize = 0x80000;
    wexo::S_APPLICATION_FRAME_HOOK hook;
    hook.frame = &RunApplicationFrame;
    hook.application = this;
    engine->SetApplicationFrameHook(hook);
    const wexo::ResultWord result =
        engine->RunMainLoop(kAppTaskGraphHash, kAppRenderGraphHash, &start, 0, 0, 0, 0);
    engine->SetApplicationFrameHook(wexo::S_APPLICATION_FRAME_HOOK{});
    return result;
}

void CZevraApplication::ResetForTest() {
    m_state.store(kAppStateCameraReset, std::memory_order_release);
    m_window = nullptr;
    m_engine = nullptr;
    m_settleCountdown = 0;
    m_soundSilenced = false;
    m_camerasResetRequested = false;
    m_exitComplete = false;
    m_pauseFlag = false;
    m_renderingHold = false;
    m_startupFailure = E_APP_STARTUP_FAILURE::kNone;
    m_failedPackage = -1;
    m_displayFormat = -1;
    m_voiceDatabaseIndex = -1;
    m_embeddedSoundConfiguration = 1;
}
