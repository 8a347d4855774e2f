// Creation, staged build and release of shader render-state objects, shared by every shader kind.
#include "engine/gfx/shader_state/shader_render_state.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/system.h"
#include "engine/framework/engine.h"
#include "engine/framework/object_table.h"
#include "engine/framework/renderer_interface.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shadow_map.h"

namespace wexo::impl_qhgl {

namespace {

struct S_BOUND_SERVICES {
    std::mutex lock;
    const CEngine* engine = nullptr;
    S_SHADER_RENDER_STATE_SERVICES services;
};

S_BOUND_SERVICES& BoundServices() {
    static S_BOUND_SERVICES bound;
    return bound;
}

const S_SHADER_RENDER_STATE_SERVICES kNoServices{};

qhgl::IMemoryAllocator* ShaderAllocator(const S_SHADER_RENDER_STATE_SERVICES& services) {
    return qhgl::ResolveAllocator(services.m_shaderAllocator);
}

const S_SHADER_RENDER_STATE_SERVICES& ServicesOf(const CEngine* engine) {
    const S_SHADER_RENDER_STATE_SERVICES* services = GetShaderRenderStateServices(engine);
    return services != nullptr ? *services : kNoServices;
}

// The table shared render resources come from: the bound services' table, else the engine's renderer.
IRenderResourceTable* RenderResourceTableOf(const CEngine* engine,
                                            const S_SHADER_RENDER_STATE_SERVICES& services) {
    if (services.m_renderer != nullptr)
        return services.m_renderer;
    return engine != nullptr ? dynamic_cast<IRenderResourceTable*>(engine->GetRenderer()) : nullptr;
}

// Strong release of a referenced object: through the reference that links it, else directly.
void ReleaseStrong(CObject* object, CWorkerContext* context, CEngine* engine) {
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

// The shadow-map object of a shadow-map kind: the shared "sbias" table, the cube chain for cube maps.
qhgl::CShadowMap* CreateShadowMapObject(EShadowMapForm form, qhgl::IMemoryAllocator* allocator) {
    switch (form) {
    case EShadowMapForm::LSP:
        return qhgl::CreateShadowmapObjectLSP(allocator, qhgl::GetShadowMapParameterTable());
    case EShadowMapForm::General:
        return qhgl::CreateShadowMapGeneral(allocator, qhgl::GetShadowMapParameterTable());
    case EShadowMapForm::GeneralLSP:
        return qhgl::CreateShadowmapObjectGeneralLSP(allocator, qhgl::GetShadowMapParameterTable());
    case EShadowMapForm::Cube:
        return qhgl::CreateShadowmapObjectCube(allocator, qhgl::GetShadowMapCubeParameterList());
    case EShadowMapForm::Plain:
        return qhgl::CreateShadowmapObject(allocator, qhgl::GetShadowMapParameterTable());
    case EShadowMapForm::None:
        break;
    }
    return nullptr;
}

qhgl::CShader* FirstShaderOf(const S_RENDER_RESOURCE* resource) {
    if (resource == nullptr ||
        (resource->m_typeWord & kRenderResourceTypeMask) != kRenderResourceShaderList ||
        (resource->m_typeWord >> 8) == 0 || resource->m_elements == nullptr) {
        return nullptr;
    }
    return static_cast<qhgl::CShader**>(resource->m_elements)[0];
}

} // namespace

void SetShaderRenderStateServices(const CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES* services) {
    S_BOUND_SERVICES& bound = BoundServices();
    std::lock_guard<std::mutex> guard(bound.lock);
    bound.engine = services != nullptr ? engine : nullptr;
    bound.services = services != nullptr ? *services : S_SHADER_RENDER_STATE_SERVICES{};
}

const S_SHADER_RENDER_STATE_SERVICES* GetShaderRenderStateServices(const CEngine* engine) {
    S_BOUND_SERVICES& bound = BoundServices();
    std::lock_guard<std::mutex> guard(bound.lock);
    return engine != nullptr && bound.engine == engine ? &bound.services : nullptr;
}

qhgl::CShader* GetRenderStateShader(const CObject* object) {
    const auto* payload = static_cast<const CShaderRenderStatePayload*>(object->m_instance);
    return payload != nullptr ? FirstShaderOf(payload->m_resource) : nullptr;
}

std::uint32_t EnumerateShaderRenderStateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                   std::uint32_t first) {
    static const S_PROPERTY_DESCRIPTOR kProperties[2] = {
        {kG1SFileResourceTypeCode, kG1SFileResourceHashName, "G1SFileResourceHash",
         reinterpret_cast<std::uint64_t>("")},
        {kShaderReferencesTypeCode, kShaderRenderStateObjectHashName, "QHGL3DShaderRenderStateObjectHash",
         reinterpret_cast<std::uint64_t>("")},
    };
    std::uint32_t written = 0;
    while (written < count) {
        const std::uint64_t index = std::uint64_t(first) + written;
        if (index >= 2) {
            return written;
        }
        out[written] = kProperties[index];
        ++written;
    }
    return count;
}

ResultWord CreateShaderRenderState(const IObjectTypeInfo* info, const S_SHADER_KIND_OPERATIONS& kind,
                                   CWorkerContext* context, CEngine* engine, CObject* object,
                                   const CParameterList* list) {
    // 1. The file hash, only from a record of exactly one name hash.
    std::uint32_t fileHash = 0;
    void* destination = &fileHash;
    const std::uint32_t size = sizeof(fileHash);
    IObjectTypeInfo::CopyPropertyValues(info, &destination, &size, 1, list);
    // 2. The reference list: any element count of the name-hash kind.
    S_PROPERTY_DESCRIPTOR descriptor{0xE000000u, 0, nullptr, 0};
    info->EnumerateProperties(&descriptor, 1, 1);
    const S_PARAMETER_RECORD* references =
        list != nullptr ? CParameterList::Find(list, descriptor.nameHash, (descriptor.typeCode >> 24) & 0xFu)
                        : nullptr;
    const std::uint32_t count = references != nullptr ? (references->typeCode & 0xFFFFFFu) : 0;
    const std::uint32_t elementSize =
        references != nullptr ? GetPropertyElementSize(references->typeCode) : 0;
    // 3-5. Fail before acquiring anything.
    CObjectEntry* entry = fileHash != 0 ? CObjectTable::FindEntry(engine, fileHash) : nullptr;
    void* memory = nullptr;
    qhgl::IMemoryAllocator* allocator = ShaderAllocator(ServicesOf(engine));
    if (entry != nullptr && (count == 0 || (references->value != nullptr && elementSize >= 4))) {
        memory = allocator != nullptr ? allocator->Allocate(sizeof(CShaderRenderStatePayload) +
                                                                std::size_t(count) * sizeof(CObject*),
                                                            &kFrameworkTag)
                                      : nullptr;
    }
    if (memory == nullptr) {
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    auto* payload = new (memory) CShaderRenderStatePayload();
    payload->m_referenceCount = count;
    payload->m_allocator = allocator;
    // 7. References in batches of the kind's size; each found object with contents gains a strong reference
    // before the lookup's reference goes.
    CObject** slots = payload->References();
    const auto* values = static_cast<const std::uint8_t*>(count != 0 ? references->value : nullptr);
    std::uint32_t hashes[32];
    const std::uint32_t batch = std::clamp<std::uint32_t>(kind.m_batchSize, 1, 32);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t m = std::min(count - done, batch);
        for (std::uint32_t i = 0; i < m; ++i) {
            std::memcpy(&hashes[i], values + std::size_t(done + i) * elementSize, 4);
        }
        for (std::uint32_t i = 0; i < m; ++i) {
            CObject* found = nullptr;
            if (hashes[i] != 0) {
                CObjectReference* reference = engine->FindObjectByNameHash(context, hashes[i]);
                if (reference != nullptr) {
                    CObject* target = CObjectReference::Get(reference);
                    if (target != nullptr && target->m_instance != nullptr) {
                        target->AddRef();
                        found = target;
                    }
                    CObjectReference::Release(reference, nullptr, engine);
                }
            }
            slots[done + i] = found;
        }
        done += m;
    }
    // 8-11. One use of the file resource (its first use requests its build), the payload, the dependency
    // list and the two pending steps.
    CObjectTable::AddUse(&engine->GetObjectTable(), entry);
    object->m_instance = payload;
    CObjectEntry* entries[1] = {entry};
    CObjectList::Append(object, engine, entries, 1);
    std::uint32_t word = object->m_buildWord.load(std::memory_order_acquire);
    std::uint32_t fresh;
    do {
        fresh = (word & ~(3u << kBuildStepShift)) | (0x3Fu << (kBuildStepShift + 2));
    } while (!object->m_buildWord.compare_exchange_weak(word, fresh, std::memory_order_acq_rel));
    // 12. Step 0 at once; the object counts as created whatever it answers.
    const ResultWord built = object->Build(context, engine);
    return (built & ~ResultWord(0xFF)) | 1u;
}

ResultWord BuildShaderRenderStateStep(const S_SHADER_KIND_OPERATIONS& kind, CWorkerContext* context,
                                      CEngine* engine, CObject* object, std::uint32_t* step, bool* finish) {
    auto* payload = static_cast<CShaderRenderStatePayload*>(object->m_instance);
    if (payload == nullptr) {
        *finish = true;
        return MakeResult(true);
    }
    const std::uint64_t count = payload->m_referenceCount;
    CObject** references = payload->References();
    if (*step == 0) {
        bool complete = true;
        for (std::uint64_t i = 0; i < count; ++i) {
            CObject* reference = references[i];
            if (reference == nullptr) {
                continue;
            }
            if (complete) {
                complete = IsSuccess(reference->Build(context, engine));
            }
            if (reference->m_instance == nullptr) {
                *finish = true; // a reference whose build gave up: so does this one
                return MakeResult(true);
            }
        }
        if (!complete) {
            return MakeResult(false);
        }
        *step = 1;
    }
    if (*step != 1) {
        return MakeResult(*step >= 2);
    }
    if (!CObjectList::IsAllReady(object, engine)) {
        return MakeResult(false);
    }
    const auto* instance = static_cast<qhgl::CShaderBinary* const*>(
        CObjectEntry::GetInstanceIfReady(CObjectList::GetFirst(object), engine));
    qhgl::CShaderBinary* binary = instance != nullptr ? *instance : nullptr;
    const S_SHADER_RENDER_STATE_SERVICES& services = ServicesOf(engine);
    qhgl::CShader* shader = nullptr;
    if (binary != nullptr) {
        S_SHADER_CREATION creation{services.m_device, binary, ShaderAllocator(services), services.m_context,
                                   nullptr};
        if (kind.m_shadowMapForm == EShadowMapForm::None) {
            binary->LockedAddReference();
            shader = kind.m_create(creation);
        } else {
            creation.m_shadowMap = CreateShadowMapObject(kind.m_shadowMapForm, engine->GetObjectAllocator());
            if (creation.m_shadowMap != nullptr) {
                shader = kind.m_create(creation);
                creation.m_shadowMap->Release();
            }
        }
    }
    if (shader == nullptr) {
        *finish = true;
        return MakeResult(false);
    }
    // The shader list: the own shader, then each reference's own shader (null where there is none).
    const std::uint64_t elements = count + 1;
    qhgl::CShader* onStack[kShaderListStackElements];
    qhgl::CShader** list = onStack;
    if (elements > kShaderListStackElements) {
        list = static_cast<qhgl::CShader**>(
            engine->GetObjectAllocator()->Allocate(elements * sizeof(qhgl::CShader*), &kFrameworkTag));
    }
    S_RENDER_RESOURCE* resource = nullptr;
    if (list != nullptr && elements <= 0xFFFFFFu) {
        list[0] = shader;
        for (std::uint64_t i = 0; i < count; ++i) {
            // Only a shader render-state object's payload holds a shader list; other kinds give no shader.
            CObject* reference = references[i];
            list[i + 1] = reference != nullptr && reference->m_typeInfo != nullptr &&
                                  engine->IsKindOf(reference->m_typeInfo, kShaderCategoryHash)
                              ? GetRenderStateShader(reference)
                              : nullptr;
        }
        const S_RENDER_RESOURCE_VALUE value{0, std::uint32_t(elements << 8) | kRenderResourceShaderList,
                                            list};
        IRenderResourceTable* table = RenderResourceTableOf(engine, services);
        resource = table != nullptr ? table->AcquireRenderResource(engine, context, value) : nullptr;
        payload->m_resource = resource;
    }
    if (resource != nullptr) {
        kind.m_initialize(engine, services, shader);
    }
    shader->Release(); // the render resource's copy keeps a linked shader alive
    if (list != onStack && list != nullptr) {
        engine->GetObjectAllocator()->Free(list);
    }
    if (resource == nullptr) {
        *finish = true;
        return MakeResult(false);
    }
    *step = 2;
    return MakeResult(true);
}

void ReleaseShaderRenderState(const S_SHADER_KIND_OPERATIONS& kind, CWorkerContext* context, CEngine* engine,
                              CObject* object) {
    auto* payload = static_cast<CShaderRenderStatePayload*>(object->m_instance);
    if (payload != nullptr) {
        const S_SHADER_RENDER_STATE_SERVICES& services = ServicesOf(engine);
        if (S_RENDER_RESOURCE* resource = payload->m_resource; resource != nullptr) {
            if (qhgl::CShader* shader = FirstShaderOf(resource); shader != nullptr) {
                kind.m_release(engine, shader);
            }
            if (IRenderResourceTable* table = RenderResourceTableOf(engine, services); table != nullptr) {
                table->ReleaseRenderResource(engine, context, resource);
            }
        }
        CObject** references = payload->References();
        for (std::uint64_t i = 0; i < payload->m_referenceCount; ++i) {
            if (references[i] != nullptr) {
                ReleaseStrong(references[i], context, engine);
                references[i] = nullptr;
            }
        }
        qhgl::IMemoryAllocator* allocator = payload->m_allocator;
        payload->~CShaderRenderStatePayload();
        allocator->Free(payload);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
