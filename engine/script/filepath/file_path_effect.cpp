// The file-path "Effect": creation from its data objects and placement, the build that makes the effect
// instance, and the release that lets its inputs go.
#include "engine/script/filepath/file_path_effect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/script/filepath/file_path_kinds.h"
#include "engine/script/filepath/file_path_texture_sets.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kTag{0x3069};
constexpr std::uint32_t kHash = 0x5000001u, kFloat = 0x8000001u, kFloat3 = 0x8000003u, kFloat4 = 0x8000004u;

struct S_EFFECT_PROPERTY {
    const char* name;
    std::uint32_t typeCode;
};
constexpr S_EFFECT_PROPERTY kProperties[] = {
    {"ZevraFilePathBasedQHGLEffectDataObjectHash", kHash},
    {"ZevraFilePathBasedQHGLEffectMeshDataObjectHash", kHash},
    {"QHGLShaderObjectHash", kHash},
    {"TexturesRenderStateObjectHash", kHash},
    {"QHGLEffectSystemID", kHash},
    {"WorldPosition", kFloat3},
    {"WorldQuaternion", kFloat4},
    {"Flag", kHash},
    {"SourceLifeSpan", kFloat},
    {"SourceScale", kFloat},
    {"SourceMass", kFloat},
    {"SourceAirResistance", kFloat},
    {"SourceCharge", kFloat},
    {"SourceSpeed", kFloat},
    {"SourceRed", kFloat},
    {"SourceGreen", kFloat},
    {"SourceBlue", kFloat},
    {"SourceAlpha", kFloat},
    {"WorldScale", kFloat3},
    {"SourceUser0", kFloat},
    {"SourceUser1", kFloat},
};
constexpr std::uint32_t kPropertyCount = std::uint32_t(std::size(kProperties));
static_assert(kPropertyCount == 21);
// Build steps 0 and 1 stay open at creation.
constexpr std::uint32_t kStepsZeroAndOneOpen = 0xFCu;

// The named object with one strong reference of its own; null for 0 or a name that finds nothing.
CObject* Resolve(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    CObjectReference::Release(reference, context, engine);
    return object;
}

void Drop(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
    object = nullptr;
}

bool IsTextureSetKind(const CObject* object) {
    const std::uint32_t hash = object->m_typeInfo != nullptr ? object->m_typeInfo->GetTypeHash() : 0;
    return hash == kTexturesRenderKindHash || hash == kFilePathTexturesKindHash ||
           hash == kQhidFilePathTexturesKindHash;
}

// Runs one try of a held object's build: true when finished with contents; *failed when finished without.
bool BuildInput(CWorkerContext* context, CEngine* engine, CObject* object, bool* failed, bool* ready) {
    if (object == nullptr) {
        return true;
    }
    if (!IsSuccess(object->Build(context, engine))) {
        *ready = false;
        return false;
    }
    if (object->m_instance == nullptr) {
        *failed = true;
        return false;
    }
    return true;
}

// A new set over the same textures as the set a texture-set object's resource holds; null when the object's
// contents carry no such resource or the device cannot make the set.
qhgl::CTextureSet* CopyTextureSet(const CObject* textures) {
    const auto* holder = static_cast<const CRenderResourceHolder*>(textures->m_instance);
    const S_RENDER_RESOURCE* value = holder != nullptr ? holder->m_resource : nullptr;
    if (value == nullptr || RenderValueKind(value->m_typeWord) != E_RENDER_VALUE_OWNED_OBJECT ||
        RenderValueCount(value->m_typeWord) == 0 || value->m_elements == nullptr) {
        return nullptr;
    }
    qhgl::CResource* element = nullptr;
    std::memcpy(&element, value->m_elements, sizeof element);
    auto* source = dynamic_cast<qhgl::CTextureSet*>(element);
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (source == nullptr || device == nullptr) {
        return nullptr;
    }
    qhgl::CTextureSet* set = device->CreateTextureSet(source->m_count);
    if (set != nullptr) {
        std::copy_n(source->Entries(), std::max(source->m_count, 0), set->Entries());
    }
    return set;
}

} // namespace

void CFilePathEffectPlaceable::BeforeRelease() {
    if (m_engine != nullptr) {
        Drop(nullptr, m_engine, m_effectMeshData);
        Drop(nullptr, m_engine, m_effectData);
    }
}

std::uint32_t CFilePathEffectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                           std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < kPropertyCount && written < count; ++i) {
        out[written++] = {kProperties[i].typeCode, TypeHash(kProperties[i].name), kProperties[i].name, 0};
    }
    return written;
}

ResultWord CFilePathEffectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                           const CParameterList* list) {
    std::uint32_t effectHash = 0, meshHash = 0, shaderHash = 0, texturesHash = 0, systemId = 0, flags = 0;
    float position[3] = {}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1}, sources[12] = {};
    void* destinations[kPropertyCount] = {&effectHash, &meshHash, &shaderHash, &texturesHash,
                                          &systemId,   position,  rotation,    &flags};
    std::uint32_t sizes[kPropertyCount] = {4, 4, 4, 4, 4, 12, 16, 4};
    for (std::uint32_t i = 8; i < 18; ++i) {
        destinations[i] = &sources[i - 8];
        sizes[i] = 4;
    }
    destinations[18] = scale;
    sizes[18] = 12;
    destinations[19] = &sources[10];
    destinations[20] = &sources[11];
    sizes[19] = sizes[20] = 4;
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, kPropertyCount, list);

    CObject* effectData = Resolve(context, engine, effectHash);
    CObject* meshData = Resolve(context, engine, meshHash);
    CObject* shader = Resolve(context, engine, shaderHash);
    CObject* textures = Resolve(context, engine, texturesHash);
    void* memory =
        effectData != nullptr
            ? engine->GetObjectAllocator()->AllocateCleared(sizeof(CFilePathEffectPlaceable), &kTag)
            : nullptr;
    if (memory == nullptr) {
        for (CObject** held : {&meshData, &effectData, &textures, &shader}) {
            Drop(context, engine, *held);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    auto* effect = new (memory) CFilePathEffectPlaceable();
    std::copy_n(position, 3, effect->m_position);
    std::copy_n(rotation, 4, effect->m_rotation);
    std::copy_n(scale, 3, effect->m_scale);
    std::copy_n(sources, 12, effect->m_sources);
    effect->m_flags = flags;
    effect->m_textures = textures;
    effect->m_shader = shader;
    effect->m_effectSystemId = systemId;
    effect->m_engine = engine;
    effect->m_effectData = effectData;
    effect->m_effectMeshData = meshData;
    object->m_instance = static_cast<CDisplayset*>(effect);
    object->PresetBuildSteps(kStepsZeroAndOneOpen);
    return MakeResult(true);
}

ResultWord CFilePathEffectTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                              std::uint32_t* step, bool* failed) {
    if (*step != 0) {
        return MakeResult(*step == 1);
    }
    auto* effect = static_cast<CFilePathEffectPlaceable*>(static_cast<CDisplayset*>(object->m_instance));
    if (effect == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (!CObjectList::IsAllReady(object, engine)) {
        return MakeResult(false);
    }
    // Every texture-set kind the effect accepts is built first, so an id table's slots are filled.
    bool ready = true;
    if (effect->m_textures != nullptr && IsTextureSetKind(effect->m_textures) &&
        !BuildInput(context, engine, effect->m_textures, failed, &ready)) {
        return MakeResult(false);
    }
    if (!BuildInput(context, engine, effect->m_shader, failed, &ready)) {
        return MakeResult(false);
    }
    const auto* data = static_cast<const S_FILE_PATH_HOLDER*>(effect->m_effectData->m_instance);
    const auto* mesh = effect->m_effectMeshData != nullptr
                           ? static_cast<const S_FILE_PATH_HOLDER*>(effect->m_effectMeshData->m_instance)
                           : nullptr;
    if (data == nullptr || data->object == nullptr ||
        (effect->m_effectMeshData != nullptr && mesh == nullptr)) {
        *failed = true;
        return MakeResult(false);
    }
    CRenderer* renderer = GetEngineRenderer(engine);
    qhgl::CResource* system = renderer != nullptr ? renderer->EffectSystem() : nullptr;
    IEffectRuntime* runtime = GetEffectRuntime();
    if (system == nullptr || runtime == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    qhgl::CTextureSet* set = nullptr;
    if (effect->m_textures != nullptr) {
        set = IsTextureSetKind(effect->m_textures) ? CopyTextureSet(effect->m_textures) : nullptr;
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
    }
    qhgl::CResource* instance =
        runtime->CreateInstance(system, data->object, set, engine->GetObjectAllocator());
    if (set != nullptr) {
        set->Release();
    }
    if (instance == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (mesh != nullptr) {
        runtime->AttachMesh(instance, mesh->object);
    }
    effect->SetEffectInstance(instance);
    *step = 1;
    return MakeResult(true);
}

void CFilePathEffectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (auto* effect =
            static_cast<CFilePathEffectPlaceable*>(static_cast<CDisplayset*>(object->m_instance))) {
        effect->BeforeRelease();
        Drop(context, engine, effect->m_textures);
        Drop(context, engine, effect->m_shader);
        if (effect->m_instance != nullptr) {
            CRenderer* renderer = GetEngineRenderer(engine);
            // Frames in flight may still draw the instance: it goes through the deferred release.
            if (renderer == nullptr ||
                !QueueDeferredRelease(renderer->DeferredReleases(), effect->m_instance)) {
                effect->m_instance->Release();
            }
            effect->m_instance = nullptr;
        }
        effect->~CFilePathEffectPlaceable();
        engine->GetObjectAllocator()->Free(effect);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

ResultWord RegisterFilePathEffectKind(CEngine* engine) {
    static CFilePathEffectTypeInfo info;
    return engine->RegisterTypeInfo(kFilePathEffectKindHash, &info);
}

} // namespace wexo::impl_qhgl
