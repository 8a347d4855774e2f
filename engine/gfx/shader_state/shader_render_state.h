// Shader render-state objects: the type info of a shader kind, which creates an object from a shader-binary
// file resource and other render-state objects, builds its shader in two steps, links it into the
// renderer's shared resources and releases it all again.
#pragma once

#include <cstdint>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/shader_state/render_resource.h"

namespace qhgl {
class CGraphicsDevice;
class CResource;
class CShader;
class CShaderBinary;
class CShaderContext;
class CShadowMap;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo {
namespace impl_qhgl {

constexpr std::uint32_t kShaderCategoryHash = 0xADC31EB6u; // "TypeInfo::Object::Render::State::3D::Shader"
static_assert(TypeHash("TypeInfo::Object::Render::State::3D::Shader") == kShaderCategoryHash);
constexpr std::uint32_t kG1SFileResourceHashName = 0x193025DFu;
static_assert(TypeHash("G1SFileResourceHash") == kG1SFileResourceHashName);
constexpr std::uint32_t kShaderRenderStateObjectHashName = TypeHash("QHGL3DShaderRenderStateObjectHash");
constexpr std::uint32_t kG1SFileResourceTypeCode = 0x5000001u;  // one name hash
constexpr std::uint32_t kShaderReferencesTypeCode = 0x5000000u; // a list of name hashes
// Hash lists longer than this leave the stack for the object allocator while the shader list is built.
constexpr std::uint32_t kShaderListStackElements = 2048;

// What the build of a render-state object takes from the renderer's side. The shared render resources come
// from the engine's renderer (its IRenderResourceTable) unless a table is bound here; the ambient parameter
// object always comes from the engine's renderer. Without a device and a table every build ends without a
// shader.
struct S_SHADER_RENDER_STATE_SERVICES {
    IRenderResourceTable* m_renderer = nullptr; // null: the engine's renderer
    qhgl::CGraphicsDevice* m_device = nullptr;
    qhgl::CShaderContext* m_context = nullptr;
    // Payloads and shaders come from it; null: the system's default allocator.
    qhgl::IMemoryAllocator* m_shaderAllocator = nullptr;
};

// Binds the services to `engine` (null services unbind). One engine at a time.
void SetShaderRenderStateServices(const CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES* services);
// The services bound to `engine`, or null.
const S_SHADER_RENDER_STATE_SERVICES* GetShaderRenderStateServices(const CEngine* engine);

// The payload of a render-state object: the held render resource, then the references in one block.
class CShaderRenderStatePayload final : public CRenderResourceHolder {
public:
    std::uint64_t m_referenceCount = 0;
    // The allocator the block came from, so that it goes back there whatever services are bound by then.
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    CObject** References() { return reinterpret_cast<CObject**>(this + 1); }
};
static_assert(sizeof(CShaderRenderStatePayload) % alignof(CObject*) == 0);

// The shadow-map object a shadow-map kind makes before its shader.
enum class EShadowMapForm : std::uint8_t { None, Plain, LSP, General, GeneralLSP, Cube };

// What a kind's creator is given.
struct S_SHADER_CREATION {
    qhgl::CGraphicsDevice* m_device;
    qhgl::CShaderBinary* m_binary;
    qhgl::IMemoryAllocator* m_allocator;
    qhgl::CShaderContext* m_context;
    qhgl::CShadowMap* m_shadowMap; // shadow-map kinds only
};

// The per-kind choices the shared algorithms run with.
struct S_SHADER_KIND_OPERATIONS {
    // References resolved per batch: 16 for shadow-map kinds, 32 for the others.
    std::uint32_t m_batchSize;
    EShadowMapForm m_shadowMapForm;
    // Consumes one reference on the binary (the plain form's caller adds it; the shadow-map form adds its
    // own). The shader with one reference, or null.
    qhgl::CShader* (*m_create)(const S_SHADER_CREATION& creation);
    // Runs after the link on the linked shader; cannot fail the build.
    void (*m_initialize)(CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES& services,
                         qhgl::CShader* shader);
    // Undoes what the initializer attached, before the render resource goes back.
    void (*m_release)(CEngine* engine, qhgl::CShader* shader);
};

// The algorithms every kind shares (shader_render_state.cpp).
std::uint32_t EnumerateShaderRenderStateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                   std::uint32_t first);
ResultWord CreateShaderRenderState(const IObjectTypeInfo* info, const S_SHADER_KIND_OPERATIONS& kind,
                                   CWorkerContext* context, CEngine* engine, CObject* object,
                                   const CParameterList* list);
ResultWord BuildShaderRenderStateStep(const S_SHADER_KIND_OPERATIONS& kind, CWorkerContext* context,
                                      CEngine* engine, CObject* object, std::uint32_t* step, bool* finish);
void ReleaseShaderRenderState(const S_SHADER_KIND_OPERATIONS& kind, CWorkerContext* context, CEngine* engine,
                              CObject* object);
// Element 0 of a held shader-list render resource: the object's own shader, or null.
qhgl::CShader* GetRenderStateShader(const CObject* object);

// How a `Shader` argument creates its shader; the primary form uses the factory's decorator, shader classes
// that are not built yet specialise it to answer null (shader_kinds.h).
template <class X> struct CShaderKindClass;

// The type info of one shader kind. `Initializer` provides the kind's initializer and release steps,
// `Shader` its shader class (through CShaderKindClass), NameHash the hash of
// "TypeInfo::Object::Render::State::3D::Shader::" and the kind name.
template <class Initializer, class Shader, std::int32_t NameHash, int Unused = 0>
class CTemplate3DShaderRenderStateObjectTypeInfo final : public IObjectTypeInfo {
public:
    static constexpr std::uint32_t kTypeHash = static_cast<std::uint32_t>(NameHash);

    CTemplate3DShaderRenderStateObjectTypeInfo(const char* const& name, const char* const& description)
        : m_name(name), m_description(description) {}

    // The registration entry: the static is built from the first call's texts.
    static ResultWord Register(CEngine* engine, const char* name, const char* description) {
        static CTemplate3DShaderRenderStateObjectTypeInfo info(name, description);
        return engine->RegisterTypeInfo(kTypeHash, &info);
    }

    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        return EnumerateShaderRenderStateProperties(out, count, first);
    }
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return kTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index < GetParentCount() && index == 0 ? kShaderCategoryHash : 0;
    }
    const char* GetDescription() const override { return m_description; }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        return CreateShaderRenderState(this, Operations(), context, engine, object, list);
    }
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        ReleaseShaderRenderState(Operations(), context, engine, object);
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR*, std::uint32_t,
                                                std::uint32_t) const override {
        return 0;
    }
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* finish) override {
        return BuildShaderRenderStateStep(Operations(), context, engine, object, step, finish);
    }
    bool GetPropertyValue(CWorkerContext*, CObject*, std::uint32_t, CParameterList*) const override {
        return false;
    }

    static const S_SHADER_KIND_OPERATIONS& Operations() {
        static constexpr S_SHADER_KIND_OPERATIONS kOperations{
            CShaderKindClass<Shader>::kShadowMapForm != EShadowMapForm::None ? 16u : 32u,
            CShaderKindClass<Shader>::kShadowMapForm, &CShaderKindClass<Shader>::Create,
            &Initializer::Initialize, &Initializer::Release};
        return kOperations;
    }

private:
    const char* m_name;
    const char* m_description;
};

} // namespace impl_qhgl
} // namespace wexo
