// "ZevraFilePathBasedFixModel": creation from two paths and a bind table hash, and the display set built on
// first request from the texture file, the model file and the bind table.
#include "engine/script/filepath/file_path_fix_model.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/io/file_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/physics/rigid/model_data_callback.h"
#include "engine/script/filepath/file_path_texture_sets.h"
#include "platform/kernel/clock.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kTag{0x3069};
constexpr std::uint32_t kModelPathHash = TypeHash("ModelResourceFilePath");
constexpr std::uint32_t kTexturePathHash = TypeHash("TextureResourceFilePath");
constexpr std::uint32_t kBindTableHash = TypeHash("QHGLShaderBindTableResourceHash");

std::atomic<IFixModelDisplaysetBuilder*> g_builder{nullptr};

// Lets the framework move while a caller waits: the object table serves its requests (through its own
// thread when it runs one), the renderer drains its deferred work when its lock is free, then 1 ms passes.
void PumpFramework(CEngine* engine) {
    CObjectTable& table = engine->GetObjectTable();
    if (table.IsSchedulerStarted()) {
        CObjectTable::WakeScheduler(&table);
    } else {
        table.ServeRequests();
    }
    if (CRenderer* renderer = GetEngineRenderer(engine); renderer != nullptr && renderer->TryLock()) {
        renderer->DrainDeferredReleases(false);
        renderer->Unlock();
    }
    plat::Sleep(1);
}

// Copies a path parameter of 1 to kFixModelPathCapacity characters; false otherwise.
bool CopyPath(const CParameterList* list, std::uint32_t nameHash, char* out) {
    const S_PARAMETER_RECORD* r = CParameterList::Find(list, nameHash, E_PROPERTY_U8);
    const std::uint32_t length = r != nullptr && r->value != nullptr ? GetPropertyCount(r->typeCode) : 0;
    if (length == 0 || length > kFixModelPathCapacity) {
        return false;
    }
    std::memcpy(out, r->value, length);
    out[length] = '\0';
    return true;
}

} // namespace

void SetFixModelDisplaysetBuilder(IFixModelDisplaysetBuilder* builder) {
    g_builder.store(builder, std::memory_order_release);
}

CDisplayset* CFilePathFixModelData::Fail(CWorkerContext* context, CEngine* engine) {
    ReleaseBuilt(context, engine);
    m_flags |= kFailedFlag;
    return nullptr;
}

CDisplayset* CFilePathFixModelData::GetDisplayset(CWorkerContext* context, CEngine* engine) {
    if (m_displayset != nullptr) {
        return m_displayset;
    }
    if (HasFailed()) {
        return nullptr;
    }
    // The textures object over the texture file, when its kind is registered.
    if (auto* kind = dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(kFilePathTexturesKindHash))) {
        const std::uint32_t pathLength = static_cast<std::uint32_t>(std::strlen(m_texturePath));
        const std::uint32_t noScene = 0;
        const S_PARAMETER_RECORD records[] = {
            {0x1000000u | pathLength, TypeHash("FilePath"), "FilePath", 0, m_texturePath},
            {0x1000000u, TypeHash("NamePrefix"), "NamePrefix", 0, ""},
            {0x1000000u, TypeHash("NameBody"), "NameBody", 0, ""},
            {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("RegistrationSceneDBHash"),
             "RegistrationSceneDBHash", 0, &noScene}};
        const CParameterList list{4, records};
        m_textures = engine->CreateObject(context, kind, &list);
        if (m_textures == nullptr) {
            return Fail(context, engine);
        }
        while (!IsSuccess(m_textures->Build(context, engine))) {
            PumpFramework(engine);
        }
        if (m_textures->m_instance == nullptr) {
            return Fail(context, engine);
        }
    }
    CObjectEntry* entry = m_bindTableHash != 0 ? CObjectTable::FindEntry(engine, m_bindTableHash) : nullptr;
    if (entry == nullptr) {
        return Fail(context, engine);
    }
    CObjectTable::AddPackedRef(&engine->GetObjectTable(), entry);
    m_bindTable = entry;
    void* bindTable = nullptr;
    while ((bindTable = CObjectEntry::GetInstanceIfReady(entry, engine)) == nullptr) {
        // An entry whose build failed stays unbuilt: waiting on would never end.
        if ((entry->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
            return Fail(context, engine);
        }
        PumpFramework(engine);
    }
    {
        qhgl::CFileInputStream file;
        if (file.Open(m_modelPath, 0, qhgl::kFileOpenModeRead)) {
            m_model = qhgl::CreateG1MModelData(&file, qhgl::GetGraphicsDevice(), engine->GetObjectAllocator(),
                                               nullptr);
            file.Close();
        }
    }
    IFixModelDisplaysetBuilder* builder = g_builder.load(std::memory_order_acquire);
    if (m_model == nullptr || builder == nullptr) {
        return Fail(context, engine);
    }
    CDisplayset* displayset = builder->Create(engine, context, m_textures, m_model, bindTable);
    if (displayset == nullptr) {
        return Fail(context, engine);
    }
    int state = 0;
    while ((state = builder->Build(engine, context, displayset)) == 0) {
        PumpFramework(engine);
    }
    m_displayset = displayset;
    if (state < 0) {
        return Fail(context, engine);
    }
    return m_displayset;
}

void CFilePathFixModelData::ReleaseBuilt(CWorkerContext* context, CEngine* engine) {
    if (m_displayset != nullptr) {
        if (IFixModelDisplaysetBuilder* builder = g_builder.load(std::memory_order_acquire)) {
            builder->Release(engine, context, m_displayset);
        }
        m_displayset = nullptr;
    }
    if (m_model != nullptr) {
        qhgl::ReleaseModelData(m_model);
        m_model = nullptr;
    }
    if (m_textures != nullptr) {
        m_textures->Release(context, engine);
        m_textures = nullptr;
    }
    if (m_bindTable != nullptr) {
        CObjectTable::ReleaseUse(&engine->GetObjectTable(), m_bindTable);
        m_bindTable = nullptr;
    }
}

std::uint32_t CFilePathFixModelTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                             std::uint32_t first) const {
    static const S_PROPERTY_DESCRIPTOR kProperties[] = {
        {0x1000000u, kModelPathHash, "ModelResourceFilePath", 0},
        {0x1000000u, kTexturePathHash, "TextureResourceFilePath", 0},
        {0x5000001u, kBindTableHash, "QHGLShaderBindTableResourceHash", 0},
    };
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < 3 && written < count; ++i) {
        out[written++] = kProperties[i];
    }
    return written;
}

ResultWord CFilePathFixModelTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                             const CParameterList* list) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CFilePathFixModelData), &kTag);
    auto* contents = memory != nullptr ? new (memory) CFilePathFixModelData() : nullptr;
    if (contents != nullptr) {
        if (const S_PARAMETER_RECORD* r = CParameterList::Find(list, kBindTableHash, E_PROPERTY_U32);
            r != nullptr && r->value != nullptr) {
            std::memcpy(&contents->m_bindTableHash, r->value, sizeof contents->m_bindTableHash);
        }
    }
    if (contents == nullptr || !CopyPath(list, kModelPathHash, contents->m_modelPath) ||
        !CopyPath(list, kTexturePathHash, contents->m_texturePath)) {
        if (contents != nullptr) {
            contents->~CFilePathFixModelData();
            engine->GetObjectAllocator()->Free(contents);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    object->m_instance = contents;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CFilePathFixModelTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (auto* contents = static_cast<CFilePathFixModelData*>(object->m_instance)) {
        contents->ReleaseBuilt(context, engine);
        contents->~CFilePathFixModelData();
        engine->GetObjectAllocator()->Free(contents);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

ResultWord RegisterFilePathFixModelKind(CEngine* engine) {
    static CFilePathFixModelTypeInfo info;
    return engine->RegisterTypeInfo(kFilePathFixModelKindHash, &info);
}

} // namespace wexo::impl_qhgl
