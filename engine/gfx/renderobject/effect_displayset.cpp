// The "Effect" kind: creation from its placement and source overrides, the build that makes the effect
// instance with the object's texture set, release through the renderer's deferred-release list.
#include "engine/gfx/renderobject/effect_displayset.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/internal/model_kind_support.h"
#include "engine/gfx/renderobject/render_object_type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<IEffectRuntime*> g_runtime{nullptr};

constexpr std::uint32_t kHash = 0x5000001u, kFloat = 0x8000001u, kFloat3 = 0x8000003u, kFloat4 = 0x8000004u;
constexpr SRenderObjectProperty kProperties[] = {
    {"QHGLEffectDataResourceHash", kHash},
    {"QHGLEffectMeshDataResourceHash", kHash},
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
static_assert(std::size(kProperties) == 21);
// The emitter source parameter each flag bit (and source slot) sets.
constexpr std::uint32_t kSourceParameter[12] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7};

class CEffectTypeInfo final : public CRenderObjectTypeInfo {
public:
    CEffectTypeInfo() : CRenderObjectTypeInfo(*FindRenderObjectKind(kEffectTypeHash), kProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t effectHash = 0, meshHash = 0, shaderHash = 0, texturesHash = 0, systemId = 0, flags = 0;
        float position[3] = {}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1}, sources[12] = {};
        void* destinations[21] = {&effectHash, &meshHash, &shaderHash, &texturesHash,
                                  &systemId,   position,  rotation,    &flags};
        std::uint32_t sizes[21] = {4, 4, 4, 4, 4, 12, 16, 4};
        for (std::uint32_t i = 8; i < 18; ++i) {
            destinations[i] = &sources[i - 8];
            sizes[i] = 4;
        }
        destinations[18] = scale;
        sizes[18] = 12;
        destinations[19] = &sources[10];
        destinations[20] = &sources[11];
        sizes[19] = sizes[20] = 4;
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 21, list);
        CObjectEntry* effect = effectHash != 0 ? CObjectTable::FindEntry(engine, effectHash) : nullptr;
        if (effect == nullptr) {
            return FailCreation(engine, object);
        }
        CObjectEntry* mesh = meshHash != 0 ? CObjectTable::FindEntry(engine, meshHash) : nullptr;
        for (CObjectEntry* entry : {effect, mesh}) {
            if (entry != nullptr) {
                CObjectTable::AddUse(&engine->GetObjectTable(), entry);
            }
        }
        CObject* textures = TakeObject(context, engine, texturesHash);
        CObject* shader = TakeObject(context, engine, shaderHash);
        void* memory =
            engine->GetObjectAllocator()->AllocateCleared(sizeof(CEffectDisplayset), &kFrameworkTag);
        // The list holds the mesh data first when there is one.
        CObjectEntry* const entries[2] = {effect, mesh};
        if (memory == nullptr || !CObjectList::Append(object, engine, entries, mesh != nullptr ? 2 : 1)) {
            for (CObjectEntry* entry : {effect, mesh}) {
                if (entry != nullptr) {
                    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
                }
            }
            ReleaseHeld(context, engine, textures);
            ReleaseHeld(context, engine, shader);
            engine->GetObjectAllocator()->Free(memory);
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CEffectDisplayset();
        std::copy_n(position, 3, set->m_position);
        std::copy_n(rotation, 4, set->m_rotation);
        std::copy_n(scale, 3, set->m_scale);
        std::copy_n(sources, 12, set->m_sources);
        set->m_flags = flags;
        set->m_textures = textures;
        set->m_shader = shader;
        set->m_effectSystemId = systemId;
        object->m_instance = set;
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<CEffectDisplayset*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        if (!CObjectList::IsAllReady(object, engine) ||
            !BuildHeld(context, engine, set->m_textures, failed) ||
            !BuildHeld(context, engine, set->m_shader, failed)) {
            return MakeResult(false);
        }
        const bool withMesh = CObjectList::GetCount(object) == 2;
        CObjectEntry* first = CObjectList::GetAt(object, 0);
        void* firstInstance = CObjectEntry::GetInstanceIfReady(first, engine);
        CObjectEntry* second = withMesh ? CObjectList::GetAt(object, 1) : nullptr;
        void* effectData = withMesh ? CObjectEntry::GetInstanceIfReady(second, engine) : firstInstance;
        void* meshData = withMesh ? firstInstance : nullptr;
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CResource* system = renderer != nullptr ? renderer->EffectSystem() : nullptr;
        IEffectRuntime* runtime = g_runtime.load(std::memory_order_acquire);
        if (system == nullptr || runtime == nullptr || effectData == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        qhgl::CTextureSet* textures = nullptr;
        if (set->m_textures != nullptr) {
            textures = MakeTextureSet(HeldValue(set->m_textures));
            if (textures == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        qhgl::CResource* instance =
            runtime->CreateInstance(system, effectData, textures, engine->GetObjectAllocator());
        if (textures != nullptr) {
            textures->Release();
        }
        if (instance == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (meshData != nullptr) {
            runtime->AttachMesh(instance, meshData);
        }
        set->m_instance = instance;
        set->ApplyToInstance(instance);
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* set = static_cast<CEffectDisplayset*>(object->m_instance)) {
            set->BeforeRelease();
            ReleaseHeld(context, engine, set->m_textures);
            ReleaseHeld(context, engine, set->m_shader);
            set->m_textures = set->m_shader = nullptr;
            if (set->m_instance != nullptr) {
                CRenderer* renderer = GetEngineRenderer(engine);
                // Frames in flight may still draw the instance: it goes through the deferred release.
                if (renderer == nullptr ||
                    !QueueDeferredRelease(renderer->DeferredReleases(), set->m_instance)) {
                    set->m_instance->Release();
                }
                set->m_instance = nullptr;
            }
            set->~CEffectDisplayset();
            engine->GetObjectAllocator()->Free(set);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    // A texture set of the textures object's texture list (a value of element kind 20 whose object is the
    // list); null when there is none or the device cannot make the set.
    static qhgl::CTextureSet* MakeTextureSet(const S_RENDER_RESOURCE* value) {
        if (value == nullptr || RenderValueKind(value->m_typeWord) != E_RENDER_VALUE_OWNED_OBJECT ||
            RenderValueCount(value->m_typeWord) == 0) {
            return nullptr;
        }
        qhgl::CResource* object = nullptr;
        std::memcpy(&object, value->m_elements, sizeof object);
        auto* list = dynamic_cast<qhgl::CTextureSet*>(object);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (list == nullptr || device == nullptr) {
            return nullptr;
        }
        qhgl::CTextureSet* set = device->CreateTextureSet(list->m_count);
        if (set != nullptr) {
            std::copy_n(list->Entries(), std::max(list->m_count, 0), set->Entries());
        }
        return set;
    }
};

} // namespace

void SetEffectRuntime(IEffectRuntime* runtime) {
    g_runtime.store(runtime, std::memory_order_release);
}

IEffectRuntime* GetEffectRuntime() {
    return g_runtime.load(std::memory_order_acquire);
}

void CEffectDisplayset::ApplyToInstance(qhgl::CResource* instance) {
    IEffectRuntime* runtime = g_runtime.load(std::memory_order_acquire);
    if (instance == nullptr || runtime == nullptr) {
        return;
    }
    const float x = m_rotation[0], y = m_rotation[1], z = m_rotation[2], w = m_rotation[3];
    const float world[4][4] = {{(1 - 2 * (y * y + z * z)) * m_scale[0], 2 * (x * y + z * w) * m_scale[0],
                                2 * (x * z - y * w) * m_scale[0], 0},
                               {2 * (x * y - z * w) * m_scale[1], (1 - 2 * (x * x + z * z)) * m_scale[1],
                                2 * (y * z + x * w) * m_scale[1], 0},
                               {2 * (x * z + y * w) * m_scale[2], 2 * (y * z - x * w) * m_scale[2],
                                (1 - 2 * (x * x + y * y)) * m_scale[2], 0},
                               {m_position[0], m_position[1], m_position[2], 1}};
    const std::uint32_t emitters = runtime->GetEmitterCount(instance);
    for (std::uint32_t e = 0; e < emitters; ++e) {
        float* matrix = runtime->GetEmitterMatrix(instance, e);
        for (std::uint32_t row = 0; matrix != nullptr && row < 4; ++row) {
            float out[4] = {};
            for (std::uint32_t c = 0; c < 4; ++c) {
                for (std::uint32_t k = 0; k < 4; ++k) {
                    out[c] += matrix[row * 4 + k] * world[k][c];
                }
            }
            std::copy_n(out, 4, matrix + row * 4);
        }
    }
    for (std::uint32_t bit = 0; bit < 12; ++bit) {
        if ((m_flags >> bit & 1u) == 0) {
            continue;
        }
        for (std::uint32_t e = 0; e < emitters; ++e) {
            runtime->SetEmitterSource(instance, e, kSourceParameter[bit], m_sources[bit]);
        }
    }
}

ResultWord RegisterEffectKind(CEngine* engine) {
    static CEffectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
