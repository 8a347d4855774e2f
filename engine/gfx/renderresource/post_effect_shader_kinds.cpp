// The post-effect shader kinds: byte code handed to the renderer's effect builders, the shader objects that
// own what they build and create the textures and resources they ask for, and the interning of the object.
#include "engine/gfx/renderresource/post_effect_shader_kinds.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/render_target_refresh.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "platform/kernel/thread.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kStateBases[] = {kStateKindHash};
constexpr SResourceProperty kByteCodeProperties[] = {{"ByteCode", kByteArrayProperty}};
constexpr std::uint32_t kByteElementKind = 1;

std::atomic<PostEffectAllocatorProxyFactory> g_proxyFactory{nullptr};
std::atomic<std::uint32_t> g_frameThread{0};

void ReleaseCounted(qhgl::CResource*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Makes `owner` the builder's current owner (null: none), giving back the previous one's reference.
void SetCurrentOwner(IPostEffectBuilderBase* builder, qhgl::CResource* owner) {
    if (owner != nullptr) {
        owner->AddReference();
    }
    qhgl::CResource* previous = builder->m_currentOwner;
    builder->m_currentOwner = owner;
    if (previous != nullptr) {
        previous->Release();
    }
}

template <typename T> T* MakeShaderObject(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(T), &kFrameworkTag);
    if (memory == nullptr) {
        return nullptr;
    }
    T* object = new (memory) T(engine);
    object->SetReferenceCount(1);
    return object;
}

// Interns the object as a one-element value of `kind`; the handle, or null (the object's creation reference
// is given up either way).
CRenderValueHandle* Intern(CWorkerContext* context, CEngine* engine, qhgl::CResource* object,
                           E_RENDER_VALUE_KIND kind) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CRenderValueHandle), &kFrameworkTag);
    CRenderValueHandle* handle = memory != nullptr ? new (memory) CRenderValueHandle() : nullptr;
    bool acquired = false;
    if (handle != nullptr) {
        const S_RENDER_RESOURCE_VALUE key{0, MakeRenderValueType(kind, 1), &object};
        acquired = IsSuccess(handle->Acquire(context, engine, key));
    }
    object->Release(); // from here the table's reference owns it
    if (!acquired && handle != nullptr) {
        handle->~CRenderValueHandle();
        engine->GetObjectAllocator()->Free(memory);
        handle = nullptr;
    }
    return handle;
}

class CPostEffectShaderTypeInfo final : public CRenderResourceTypeInfo {
public:
    CPostEffectShaderTypeInfo(const char* name, std::uint32_t hash, bool pipeline)
        : CRenderResourceTypeInfo(name, hash, kStateBases, kByteCodeProperties), m_pipeline(pipeline) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        CPostEffectShaderObjectBase* shader = m_pipeline
                                                  ? static_cast<CPostEffectShaderObjectBase*>(
                                                        MakeShaderObject<CPostEffect3ShaderObject>(engine))
                                                  : MakeShaderObject<CPostEffectShaderObject>(engine);
        if (shader == nullptr) {
            return FailCreation(engine, object);
        }
        const bool built = Build(engine, shader, list);
        if (!built) {
            shader->Release();
            return FailCreation(engine, object);
        }
        CRenderValueHandle* handle =
            Intern(context, engine, shader,
                   m_pipeline ? E_RENDER_VALUE_PIPELINE_STAGE : E_RENDER_VALUE_COUNTED_OBJECT);
        if (handle == nullptr) {
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, handle);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        CRenderValueHandle::Release(engine, context, static_cast<CRenderValueHandle*>(object->m_instance));
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    // Copies the byte code and lets the renderer's builder make the effect or pipeline; false when nothing
    // was built.
    bool Build(CEngine* engine, CPostEffectShaderObjectBase* shader, const CParameterList* list) const {
        S_PROPERTY_DESCRIPTOR descriptor{};
        EnumerateProperties(&descriptor, 1, 0);
        const S_PARAMETER_RECORD* record =
            list != nullptr ? list->Find(descriptor.nameHash, kByteElementKind) : nullptr;
        const std::uint64_t size = record != nullptr ? std::uint64_t(record->typeCode & 0xFFFFFFu) : 0u;
        if (size == 0 || record->value == nullptr) {
            return false;
        }
        CRenderer* renderer = GetEngineRenderer(engine);
        if (renderer == nullptr) {
            return false;
        }
        CPostEffect3ShaderObject* pipelineObject = nullptr;
        IPostEffectBuilderBase* builder = nullptr;
        if (m_pipeline) {
            pipelineObject = static_cast<CPostEffect3ShaderObject*>(shader);
            const PostEffectAllocatorProxyFactory factory = g_proxyFactory.load(std::memory_order_acquire);
            pipelineObject->m_proxy = factory != nullptr ? factory(engine->GetObjectAllocator()) : nullptr;
            if (pipelineObject->m_proxy == nullptr) {
                return false;
            }
            builder = dynamic_cast<IPostEffectPipelineBuilder*>(renderer->PostEffectPipelineBuilder());
        } else {
            builder = dynamic_cast<IPostEffectSet*>(renderer->PostEffectSet());
        }
        if (builder == nullptr) {
            return false;
        }
        qhgl::IMemoryAllocator* work = engine->GetSecondAllocator() != nullptr ? engine->GetSecondAllocator()
                                                                               : engine->GetObjectAllocator();
        void* copy = work->Allocate(size, &kFrameworkTag);
        if (copy == nullptr) {
            return false;
        }
        std::memcpy(copy, record->value, size);
        SetCurrentOwner(builder, shader);
        qhgl::CMemoryInputStream stream;
        stream.Open(copy, 0, size);
        const std::uint32_t width = renderer->ScreenWidth();
        const std::uint32_t height = renderer->ScreenHeight();
        bool made = false;
        if (m_pipeline) {
            auto* pipelineBuilder = static_cast<IPostEffectPipelineBuilder*>(builder);
            pipelineObject->m_pipeline =
                pipelineBuilder->BuildPipeline(&stream, qhgl::GetGraphicsDevice(), width, height);
            if (pipelineObject->m_pipeline != nullptr) {
                pipelineObject->m_stage = pipelineObject->m_pipeline->GetStage(0, nullptr);
            }
            made = pipelineObject->m_pipeline != nullptr;
        } else {
            auto* effectObject = static_cast<CPostEffectShaderObject*>(shader);
            effectObject->m_effect =
                static_cast<IPostEffectSet*>(builder)->BuildEffect(&stream, width, height);
            if (effectObject->m_effect != nullptr) {
                effectObject->m_stage = effectObject->m_effect->GetStage(0);
            }
            made = effectObject->m_effect != nullptr;
        }
        SetCurrentOwner(builder, nullptr);
        stream.Close();
        work->Free(copy);
        return made;
    }

    bool m_pipeline;
};

} // namespace

void SetPostEffectAllocatorProxyFactory(PostEffectAllocatorProxyFactory factory) {
    g_proxyFactory.store(factory, std::memory_order_release);
}

qhgl::CResource* CPostEffectShaderObjectBase::CreateEffectTexture(std::int32_t width, std::int32_t height,
                                                                  std::uint8_t format,
                                                                  std::uint8_t colourSpace,
                                                                  bool asRenderTarget, bool usage,
                                                                  std::uint32_t role) {
    CObject** slot = nullptr;
    if (role < kRoleSlots) {
        slot = &m_roles[role];
        if (role != 0) {
            colourSpace = 0;
        }
    } else if (role <= 4) {
        asRenderTarget = true;
        for (CObject*& extra : m_extra) {
            if (extra == nullptr) {
                slot = &extra;
                break;
            }
        }
    }
    if (slot == nullptr || m_engine == nullptr) {
        return nullptr;
    }
    auto* kind = dynamic_cast<const CRenderResourceTypeInfo*>(
        m_engine->FindTypeInfoConst(asRenderTarget ? kPlaneTargetKindHash : kPlaneTextureKindHash));
    if (kind == nullptr) {
        return nullptr;
    }
    // The values of the kind's first fifteen properties, by name.
    const float bias = 0.0f;
    const std::uint8_t one = 1, zero = 0, two = 2, usageByte = usage ? 1 : 0;
    S_PARAMETER_RECORD records[15];
    std::uint32_t count = 0;
    for (const SResourceProperty& property : kind->Properties()) {
        if (count == 15) {
            break;
        }
        const std::string_view name = property.name;
        const void* value = &zero;
        if (name == "Width") {
            value = &width;
        } else if (name == "Height") {
            value = &height;
        } else if (name == "MipLodBias") {
            value = &bias;
        } else if (name == "LevelNum" || name == "AddressU" || name == "AddressV" || name == "MagFilter" ||
                   name == "MinFilter") {
            value = &one;
        } else if (name == "PixelFormat") {
            value = &format;
        } else if (name == "ColorSpace") {
            value = &colourSpace;
        } else if (name == "Usage") {
            value = &usageByte;
        } else if (name == "MipFilter") {
            value = &two;
        }
        records[count++] = S_PARAMETER_RECORD{property.typeCode, qhgl::ComputeNameHash(property.name),
                                              property.name, 0, value};
    }
    const CParameterList list{count, records};
    CObject* made = m_engine->CreateObject(nullptr, const_cast<CRenderResourceTypeInfo*>(kind), &list);
    if (made == nullptr) {
        return nullptr;
    }
    made->Build(nullptr, m_engine);
    *slot = made;
    auto* holder = static_cast<CTextureResource*>(made->m_instance);
    qhgl::CResource* texture = nullptr;
    if (holder != nullptr) {
        texture = asRenderTarget ? ResolveRenderTarget(dynamic_cast<CRenderTargetTextureResource*>(holder))
                                 : holder->GetTexture();
    }
    if (texture != nullptr) {
        texture->AddReference();
    }
    return texture;
}

void CPostEffectShaderObjectBase::ReleaseEffectTextures() {
    for (CObject*& texture : m_roles) {
        if (texture != nullptr) {
            texture->Release(nullptr, m_engine);
            texture = nullptr;
        }
    }
    for (CObject*& texture : m_extra) {
        if (texture != nullptr) {
            texture->Release(nullptr, m_engine);
            texture = nullptr;
        }
    }
}

CPostEffectShaderObjectBase::CPostEffectShaderObjectBase(CEngine* engine)
    : m_engine(engine), m_allocator(engine->GetObjectAllocator()) {}

void CPostEffectShaderObjectBase::FreeSelf() {
    qhgl::IMemoryAllocator* allocator = m_allocator;
    m_engine = nullptr;
    this->~CPostEffectShaderObjectBase();
    allocator->Free(this);
}

void CPostEffectShaderObject::DeleteThis() {
    qhgl::CResource* stage = m_stage;
    ReleaseCounted(stage);
    qhgl::CResource* effect = m_effect;
    ReleaseCounted(effect);
    ReleaseEffectTextures();
    FreeSelf();
}

void CPostEffect3ShaderObject::DeleteThis() {
    ReleaseCounted(m_stage);
    qhgl::CResource* pipeline = m_pipeline;
    ReleaseCounted(pipeline);
    qhgl::CResource* proxy = m_proxy;
    ReleaseCounted(proxy);
    ReleaseEffectTextures();
    FreeSelf();
}

void CPostEffect3ShaderObject::SetFrameThread(std::uint32_t threadId) {
    g_frameThread.store(threadId, std::memory_order_release);
}

qhgl::CResource* CPostEffect3ShaderObject::CreateResource(qhgl::CGraphicsDevice* device,
                                                          const SPostEffectResourceDescriptor& descriptor,
                                                          void* extra) {
    if (m_proxy == nullptr) {
        return nullptr;
    }
    SPostEffectResourceDescriptor copy = descriptor;
    const bool clear = descriptor.clear[0] != 0 || descriptor.clear[1] != 0;
    copy.clear[1] = clear ? 1 : 0;
    qhgl::CResource* resource = m_proxy->CreateResource(device, copy, extra);
    const std::uint32_t frameThread = g_frameThread.load(std::memory_order_acquire);
    if (resource != nullptr && clear && device != nullptr && frameThread != 0 &&
        plat::CurrentThreadId() == frameThread && device->GetCurrentRenderTarget(0) != nullptr) {
        auto* texture = dynamic_cast<qhgl::CTexture*>(resource);
        qhgl::CRenderTarget* target =
            texture != nullptr && texture->m_renderTargetCount != 0 ? &texture->m_renderTargets[0] : nullptr;
        if (target != nullptr && device->PushRenderTargets(&target, 1, true, 15, 0)) {
            device->PopRenderTargets(0);
        }
    }
    return resource;
}

CRenderValueHandle* CPostEffect3ShaderObject::CloneForSize(CEngine* engine, CRenderer* renderer,
                                                           const CPostEffect3ShaderObject* source,
                                                           std::uint32_t width, std::uint32_t height) {
    auto* object = MakeShaderObject<CPostEffect3ShaderObject>(engine);
    if (object == nullptr) {
        return nullptr;
    }
    const PostEffectAllocatorProxyFactory factory = g_proxyFactory.load(std::memory_order_acquire);
    object->m_proxy = factory != nullptr ? factory(engine->GetObjectAllocator()) : nullptr;
    auto* builder = renderer != nullptr
                        ? dynamic_cast<IPostEffectPipelineBuilder*>(renderer->PostEffectPipelineBuilder())
                        : nullptr;
    if (builder != nullptr && source != nullptr && source->m_pipeline != nullptr) {
        SetCurrentOwner(builder, object);
        object->m_pipeline =
            builder->ClonePipeline(source->m_pipeline, qhgl::GetGraphicsDevice(), width, height);
        SetCurrentOwner(builder, nullptr);
        if (object->m_pipeline != nullptr) {
            object->m_stage = object->m_pipeline->GetStage(0, nullptr);
        }
    }
    return Intern(nullptr, engine, object, E_RENDER_VALUE_PIPELINE_STAGE);
}

ResultWord RegisterPostEffectShaderKinds(CEngine* engine) {
    static CPostEffectShaderTypeInfo effect("PostEffectShader", kPostEffectShaderHash, false);
    static CPostEffectShaderTypeInfo pipeline("PostEffect3Shader", kPostEffect3ShaderHash, true);
    for (CPostEffectShaderTypeInfo* info : {&effect, &pipeline}) {
        const ResultWord result = engine->RegisterTypeInfo(info->GetTypeHash(), info);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
