// Point-array primitive kinds: creation of the vertex data and the draw entry, the staged build that binds
// the shader, release of the entry's values.
#include "engine/gfx/renderobject/primitive_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/math/scalar.h"
#include "engine/core/resource.h"
#include "engine/core/sorted_key_table.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/internal/model_kind_support.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "engine/gfx/renderobject/parameter_binding_table.h"
#include "engine/gfx/renderobject/render_object_type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/renderresource/render_state_kinds.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"
#include "engine/physics/figure/figure_ops.h"

namespace wexo::impl_qhgl {

std::uint8_t PackColourChannel(float c) {
    const float scaled = c * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? std::uint8_t(scaled) : 0;
}

void CSingleEntryDisplayset::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                            std::uint32_t* count) const {
    if (group >= kDrawGroupCount) {
        *entries = nullptr;
        *count = 0;
        return;
    }
    *entries = m_entryPointer;
    *count = group == m_drawGroup ? 1u : 0u;
}

namespace {

// Bounds with fourth components 0.
bool WriteBounds(const float* from, const float* to, float minimum[4], float maximum[4]) {
    for (int i = 0; i < 3; ++i) {
        minimum[i] = from[i];
        maximum[i] = to[i];
    }
    minimum[3] = maximum[3] = 0.0f;
    return true;
}

} // namespace

bool CBoxedPrimitiveDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

bool CScreenLayoutFreeShapeDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

bool CCylinderPrimitiveDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

bool CProjectionMapPlaneDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    const float low[3] = {-0.5f, -0.5f, 0.0f};
    const float high[3] = {0.5f, 0.5f, 0.0f};
    return WriteBounds(low, high, minimum, maximum);
}

bool CStreamWaterRiverDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

void CBlendMapDisplayset::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                         std::uint32_t* count) const {
    *entries = group < kDrawGroupCount ? m_entryPointer : nullptr;
    *count = group <= 1 ? 1u : 0u;
}

bool CBlendMapDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

bool CPointArrayDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    return WriteBounds(m_minimum, m_maximum, minimum, maximum);
}

namespace {

enum class E_POINT_KIND { LineList, Triangles, TriangleList };

constexpr std::uint32_t kHashTypeCode = 0x05000001u;
constexpr std::uint32_t kFloatArrayTypeCode = 0x08000000u;
constexpr std::uint32_t kColourTypeCode = 0x08000004u;
constexpr std::uint32_t kBooleanTypeCode = 0x00000001u;
constexpr std::uint32_t kFloatElementKind = 8;

constexpr SRenderObjectProperty kLineListProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                         {"PositionArray", kFloatArrayTypeCode},
                                                         {"LineColor", kColourTypeCode},
                                                         {"IsAlphaPrimitive", kBooleanTypeCode}};
constexpr SRenderObjectProperty kTrianglesProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                          {"PositionArray", kFloatArrayTypeCode},
                                                          {"TriangleColor", kColourTypeCode},
                                                          {"PrimitiveType", kHashTypeCode}};
constexpr SRenderObjectProperty kTriangleListProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                             {"PositionArray", kFloatArrayTypeCode},
                                                             {"TriangleColor", kColourTypeCode}};

// Device element formats and usages of the vertex declarations.
constexpr std::uint8_t kFloat3 = 2;
constexpr std::uint8_t kUsagePosition = 0;
constexpr std::uint8_t kUsageNormal = 3;

// The empty parameter block: no items, mode 0xFFFF.
void MakeEmptyParameterBlock(std::uint8_t out[kParameterBlockElementSize]) {
    std::uint8_t source[200] = {};
    const std::uint16_t header[4] = {0, 0, 0xFFFF, 0};
    std::memcpy(source, header, sizeof header);
    MakeParameterBlockElement(out, source);
}

// A block of one item {0, 0x00010001, third}.
void MakeOneItemParameterBlock(std::uint8_t out[kParameterBlockElementSize], std::uint32_t third) {
    std::uint8_t source[200] = {};
    const std::uint16_t header[4] = {1, 1, 0xFFFF, 0};
    const std::uint32_t item[3] = {0, 0x00010001u, third};
    std::memcpy(source, header, sizeof header);
    std::memcpy(source + 8, item, sizeof item);
    MakeParameterBlockElement(out, source);
}

// The material record of the screen-layout material kinds: white, opaque, flag 0x31; the word at byte 60
// holds the float 1.0 with its byte 62 (the alpha threshold byte) cleared.
void MakeScreenLayoutMaterialRecord(std::uint8_t out[kMaterialRecordSize]) {
    SMaterialProperties material;
    std::fill_n(material.diffuse, 3, 1.0f);
    std::fill_n(material.ambient, 3, 1.0f);
    std::fill_n(material.specular, 4, 1.0f);
    std::fill_n(material.emission, 3, 1.0f);
    material.transparency = 1.0f;
    material.materialFlag = 0x31;
    MakeMaterialRecord(material, out);
    const float one = 1.0f;
    std::memcpy(out + 60, &one, 4);
    out[62] = 0;
    out[64] = 0;
    RehashMaterialRecord(out);
}

// The operations the primitive kinds share over their payload: the staged build that binds the shader
// and the release of the entry's values.
template <class Payload> class TPrimitiveTypeInfo : public CRenderObjectTypeInfo {
public:
    using CRenderObjectTypeInfo::CRenderObjectTypeInfo;

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<Payload*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        CObject* shader = set->m_shader;
        if (shader == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (!IsSuccess(shader->Build(context, engine))) {
            return MakeResult(false);
        }
        // Only a shader render-state object's payload holds the shader's render value.
        if (shader->m_instance == nullptr || shader->m_typeInfo == nullptr ||
            !engine->IsKindOf(shader->m_typeInfo, kShaderCategoryHash)) {
            *failed = true;
            return MakeResult(false);
        }
        set->m_entry.parts[SDrawItem::Shader] =
            static_cast<CRenderResourceHolder*>(shader->m_instance)->m_resource;
        if (!FinishEntry(context, engine, set)) {
            *failed = true;
            return MakeResult(false);
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* set = static_cast<Payload*>(object->m_instance);
        if (set != nullptr) {
            ReleaseValues(engine, context, set);
            set->m_entryPointer = nullptr;
            ReleaseHeld(context, engine, set->m_shader);
            set->m_shader = nullptr;
            set->~Payload();
            engine->GetObjectAllocator()->Free(set);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

protected:
    // What a kind adds to its entry once the shader value is in place; false fails the build.
    virtual bool FinishEntry(CWorkerContext*, CEngine*, Payload*) const { return true; }

    // Ends a creation: the payload becomes the instance with the kind's open steps, or, when `made` is
    // false, everything it holds is given back and the creation fails.
    ResultWord FinishCreation(CWorkerContext* context, CEngine* engine, CObject* object, Payload* set,
                              bool made) const {
        if (!made) {
            ReleaseValues(engine, context, set);
            ReleaseHeld(context, engine, set->m_shader);
            set->~Payload();
            engine->GetObjectAllocator()->Free(set);
            return FailCreation(engine, object);
        }
        object->m_instance = set;
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    static void ReleaseValues(CEngine* engine, CWorkerContext* context, Payload* set) {
        CRenderer* renderer = GetEngineRenderer(engine);
        for (std::uint32_t part = 0; part < SDrawItem::PartCount; ++part) {
            // The shader's value and the textures value are not the entry's own.
            auto* value = static_cast<S_RENDER_RESOURCE*>(const_cast<void*>(set->m_entry.parts[part]));
            if (part != SDrawItem::Shader && part != SDrawItem::Textures && value != nullptr &&
                renderer != nullptr) {
                renderer->ReleaseRenderResource(engine, context, value);
            }
            set->m_entry.parts[part] = nullptr;
        }
    }
};

// Acquires one value of the entry; false when the table could not intern it.
bool AcquirePart(CRenderer* renderer, CEngine* engine, CWorkerContext* context, SDrawItem& entry,
                 std::uint32_t part, std::uint32_t kind, std::uint32_t count, const void* data) {
    const S_RENDER_RESOURCE_VALUE key{0, MakeRenderValueType(kind, count), const_cast<void*>(data)};
    entry.parts[part] = renderer->AcquireRenderResource(engine, context, key);
    return entry.parts[part] != nullptr;
}

// The draw record of one draw: topology, stream word and vertex count over the common words.
void MakeDrawRecord(std::uint32_t out[14], std::uint32_t topology, std::uint32_t streamWord,
                    std::uint32_t vertices) {
    std::memset(out, 0, 14 * 4);
    out[2] = 0x00100000u; // one transform matrix from matrix 0
    out[3] = topology << 23;
    out[4] = streamWord;
    out[8] = vertices;
    out[9] = 0x00BBBB55u;
    out[10] = 0x7FFFFFFFu;
}

// The values every primitive shares: shader word 0, identity rows, rasteriser key 0x13.
bool AcquireCommonParts(CRenderer* renderer, CEngine* engine, CWorkerContext* context, SDrawItem& entry,
                        std::uint64_t rasterizer = 0x13 /* solid fill, no culling */) {
    const std::uint64_t shaderWord = 0;
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    return AcquirePart(renderer, engine, context, entry, SDrawItem::ShaderValue, E_RENDER_VALUE_SHADER_SWITCH,
                       1, &shaderWord) &&
           AcquirePart(renderer, engine, context, entry, SDrawItem::WorldTransforms, 4, 3, rows) &&
           AcquirePart(renderer, engine, context, entry, SDrawItem::StateWord, E_RENDER_VALUE_RASTERIZER_KEY,
                       1, &rasterizer);
}

class CPointArrayTypeInfo final : public TPrimitiveTypeInfo<CPointArrayDisplayset> {
public:
    CPointArrayTypeInfo(std::uint32_t typeHash, std::span<const SRenderObjectProperty> properties,
                        E_POINT_KIND kind, std::uint32_t defaultShader)
        : TPrimitiveTypeInfo(*FindRenderObjectKind(typeHash), properties), m_kind(kind),
          m_defaultShader(defaultShader) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;

private:
    bool CreateBody(CEngine* engine, CWorkerContext* context, CPointArrayDisplayset* set,
                    const float* vertices, std::uint32_t vertexCount, const float colour[4],
                    std::uint32_t primitiveType) const;

    E_POINT_KIND m_kind;
    std::uint32_t m_defaultShader;
};

ResultWord CPointArrayTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                       const CParameterList* list) {
    std::uint32_t shaderHash = m_defaultShader;
    // No colour preset is given: primitives made without one draw opaque white.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint8_t alpha = 0;
    std::uint32_t primitiveType = 0;
    void* destinations[4] = {&shaderHash, nullptr, colour, nullptr};
    std::uint32_t sizes[4] = {4, 0, 16, 0};
    if (m_kind == E_POINT_KIND::LineList) {
        destinations[3] = &alpha;
        sizes[3] = 1;
    } else if (m_kind == E_POINT_KIND::Triangles) {
        destinations[3] = &primitiveType;
        sizes[3] = 4;
    }
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 4, list);

    CObject* shader = nullptr;
    if (shaderHash != 0) {
        CObjectReference* reference = engine->FindObjectByNameHash(context, shaderHash);
        shader = CObjectReference::Get(reference);
        if (shader != nullptr) {
            shader->AddRef();
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
    }
    // The positions: three floats per point, nine per triangle of a triangle list.
    S_PROPERTY_DESCRIPTOR positions{};
    EnumerateProperties(&positions, 1, 1);
    const S_PARAMETER_RECORD* record =
        list != nullptr ? list->Find(positions.nameHash, kFloatElementKind) : nullptr;
    const std::uint32_t floats = record != nullptr ? record->typeCode & 0xFFFFFFu : 0u;
    const std::uint32_t multiple = m_kind == E_POINT_KIND::TriangleList ? 9u : 3u;
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    if (record != nullptr && (floats == 0 || floats % multiple != 0 || record->value == nullptr)) {
        ReleaseHeld(context, engine, shader);
        return FailCreation(engine, object);
    }
    const std::uint32_t points = floats / 3;
    const std::uint32_t stride = m_kind == E_POINT_KIND::TriangleList ? 6u : 3u;
    float* vertices = nullptr;
    if (points != 0) {
        vertices =
            static_cast<float*>(allocator->Allocate(std::uint64_t(points) * stride * 4, &kFrameworkTag));
        if (vertices == nullptr) {
            ReleaseHeld(context, engine, shader);
            return FailCreation(engine, object);
        }
        const auto* source = static_cast<const float*>(record->value);
        if (m_kind != E_POINT_KIND::TriangleList) {
            std::memcpy(vertices, source, std::uint64_t(floats) * 4);
        } else {
            for (std::uint32_t t = 0; t < points / 3; ++t) {
                const float* a = source + 9 * t;
                const float* b = a + 3;
                const float* c = a + 6;
                const float u[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
                const float v[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
                float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A zero-area triangle keeps the zero normal rather than dividing by zero.
                for (float& component : n) {
                    component = length > 0.0f ? component / length : 0.0f;
                }
                for (int corner = 0; corner < 3; ++corner) {
                    float* out = vertices + (3 * t + corner) * 6;
                    std::memcpy(out, a + 3 * corner, 12);
                    std::memcpy(out + 3, n, 12);
                }
            }
        }
    }
    void* memory = allocator->AllocateCleared(sizeof(CPointArrayDisplayset), &kFrameworkTag);
    if (memory == nullptr) {
        allocator->Free(vertices);
        ReleaseHeld(context, engine, shader);
        return FailCreation(engine, object);
    }
    auto* set = new (memory) CPointArrayDisplayset();
    set->m_shader = shader;
    set->m_drawGroup = m_kind == E_POINT_KIND::LineList    ? (alpha != 0 ? 1u : 0u)
                       : m_kind == E_POINT_KIND::Triangles ? 0u
                                                           : 1u;
    const bool made = CreateBody(engine, context, set, vertices, points, colour, primitiveType);
    allocator->Free(vertices);
    return FinishCreation(context, engine, object, set, made);
}

bool CPointArrayTypeInfo::CreateBody(CEngine* engine, CWorkerContext* context, CPointArrayDisplayset* set,
                                     const float* vertices, std::uint32_t vertexCount, const float colour[4],
                                     std::uint32_t primitiveType) const {
    CRenderer* renderer = GetEngineRenderer(engine);
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (renderer == nullptr || device == nullptr) {
        return false;
    }
    const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count, const void* data) {
        return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
    };
    const bool normals = m_kind == E_POINT_KIND::TriangleList;
    const qhgl::S_VERTEX_ELEMENT elements[2] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                {0, 12, kFloat3, 0, kUsageNormal, 0}};
    qhgl::CVertexDeclaration* declaration = device->GetVertexDeclaration(elements, normals ? 2 : 1);
    if (declaration == nullptr) {
        return false;
    }
    qhgl::CResource* declarationObject = declaration;
    const bool declared =
        acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
    qhgl::ReleaseEngineObjectRef(declaration);
    if (!declared) {
        return false;
    }
    // Bounds of the points, from the largest float downwards; no widening.
    const std::uint32_t stride = normals ? 6u : 3u;
    for (int i = 0; i < 3; ++i) {
        set->m_minimum[i] = std::numeric_limits<float>::max();
        set->m_maximum[i] = std::numeric_limits<float>::lowest();
    }
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        for (int i = 0; i < 3; ++i) {
            set->m_minimum[i] = std::min(set->m_minimum[i], vertices[v * stride + i]);
            set->m_maximum[i] = std::max(set->m_maximum[i], vertices[v * stride + i]);
        }
    }
    // Without points there is no buffer: the entry keeps no stream and draws nothing.
    std::uint32_t drawnVertices = 0;
    if (vertexCount != 0) {
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, vertexCount * stride * 4, 0);
        if (buffer != nullptr) {
            struct {
                qhgl::CResource* buffer;
                std::uint32_t stride, offset, count;
            } stream{buffer, stride * 4, 0, vertexCount};
            const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
            buffer->Release();
            if (!streamed) {
                return false;
            }
            drawnVertices = vertexCount;
        }
    }
    if (!AcquireCommonParts(renderer, engine, context, set->m_entry)) {
        return false;
    }
    // Material: the colour goes through bytes, as the draw side reads it back.
    float c[4];
    for (int i = 0; i < 4; ++i) {
        c[i] = float(PackColourChannel(colour[i])) / 255.0f;
    }
    SMaterialProperties material;
    if (m_kind == E_POINT_KIND::LineList) {
        std::copy(c, c + 3, material.diffuse);
        material.materialFlag = 0x1;
    } else if (m_kind == E_POINT_KIND::Triangles) {
        std::copy(c, c + 3, material.emission);
        material.materialFlag = 0x1111;
    } else {
        std::copy(c, c + 3, material.diffuse);
        material.specular[0] = material.specular[1] = material.specular[2] = 0.1f;
        material.materialFlag = 0x101;
    }
    material.transparency = c[3];
    std::uint8_t record[kMaterialRecordSize];
    MakeMaterialRecord(material, record);
    std::uint8_t parameters[kParameterBlockElementSize];
    MakeEmptyParameterBlock(parameters);
    const std::uint32_t topology = m_kind == E_POINT_KIND::LineList    ? 1u
                                   : m_kind == E_POINT_KIND::Triangles ? (primitiveType & 15u)
                                                                       : 3u;
    std::uint32_t draw[14];
    MakeDrawRecord(draw, topology, 0x00001000u, drawnVertices);
    return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
           acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
           acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
}

enum class E_BOXED_KIND { Quadrangle, QuadrangleEx, TrianglesEx };

constexpr SRenderObjectProperty kQuadrangleProperties[] = {
    {"QHGLShaderObjectHash", kHashTypeCode}, {"PositionArray", 0x0800000Cu}, {"Color", kColourTypeCode}};
constexpr SRenderObjectProperty kTrianglesExProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode}};
constexpr std::uint8_t kFloat2 = 1;
constexpr std::uint8_t kUnsignedBytes4 = 13;
constexpr std::uint8_t kUsageTexture = 5;
constexpr std::uint8_t kUsageColour = 10;
constexpr std::uint8_t kFloat4 = 3;
constexpr std::uint8_t kUsageTangent = 6;

class CBoxedPrimitiveTypeInfo final : public TPrimitiveTypeInfo<CBoxedPrimitiveDisplayset> {
public:
    CBoxedPrimitiveTypeInfo(std::uint32_t typeHash, std::span<const SRenderObjectProperty> properties,
                            E_BOXED_KIND kind)
        : TPrimitiveTypeInfo(*FindRenderObjectKind(typeHash), properties), m_kind(kind) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t shaderHash = 0;
        // No corner preset is given: a quadrangle made without corners is a point at the origin.
        float corners[12] = {};
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        void* const destinations[3] = {&shaderHash, corners, colour};
        const std::uint32_t sizes[3] = {4, 48, 16};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes,
                                            m_kind == E_BOXED_KIND::TrianglesEx ? 1 : 3, list);
        qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
        void* memory = allocator->AllocateCleared(sizeof(CBoxedPrimitiveDisplayset), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CBoxedPrimitiveDisplayset();
        set->m_drawGroup = m_kind == E_BOXED_KIND::Quadrangle ? 0u : 1u;
        if (m_kind == E_BOXED_KIND::QuadrangleEx) {
            return FinishCreation(context, engine, object, set,
                                  CreateExBody(engine, context, set, corners) &&
                                      TakeShader(context, engine, set, shaderHash));
        }
        bool made = CreateBody(engine, context, set, corners, colour);
        // These kinds need their shader object at creation.
        CObjectReference* reference =
            made && shaderHash != 0 ? engine->FindObjectByNameHash(context, shaderHash) : nullptr;
        CObject* shader = CObjectReference::Get(reference);
        if (shader != nullptr) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        return FinishCreation(context, engine, object, set, made && shader != nullptr);
    }

protected:
    bool FinishEntry(CWorkerContext* context, CEngine* engine,
                     CBoxedPrimitiveDisplayset* set) const override {
        if (m_kind != E_BOXED_KIND::QuadrangleEx) {
            return true;
        }
        set->m_entry.parts[SDrawItem::BindingTables] = MakeParameterBindingTable(
            GetEngineRenderer(engine), engine, context,
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::Shader]),
            GetScreenLayoutMaterialParameters(false));
        return set->m_entry.parts[SDrawItem::BindingTables] != nullptr;
    }

private:
    static bool TakeShader(CWorkerContext* context, CEngine* engine, CBoxedPrimitiveDisplayset* set,
                           std::uint32_t shaderHash) {
        CObjectReference* reference =
            shaderHash != 0 ? engine->FindObjectByNameHash(context, shaderHash) : nullptr;
        CObject* shader = CObjectReference::Get(reference);
        if (shader != nullptr) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        return shader != nullptr;
    }

    // Five vertices whose colours and texture coordinates tell the screen-layout material shader which
    // corner it draws; only the first four are drawn.
    bool CreateExBody(CEngine* engine, CWorkerContext* context, CBoxedPrimitiveDisplayset* set,
                      const float corners[12]) const {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        const qhgl::S_VERTEX_ELEMENT elements[6] = {
            {0, 0, kFloat3, 0, kUsagePosition, 0}, {0, 12, kFloat3, 0, kUsageNormal, 0},
            {0, 24, kFloat2, 0, kUsageTexture, 0}, {0, 32, kFloat2, 0, kUsageTexture, 1},
            {0, 40, kFloat2, 0, kUsageTexture, 2}, {0, 48, kUnsignedBytes4, 0, kUsageColour, 0}};
        qhgl::CVertexDeclaration* declaration = device->GetVertexDeclaration(elements, 6);
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        if (!declared) {
            return false;
        }
        constexpr std::uint32_t kStride = 52;
        const float uv0[5][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}};
        const std::uint8_t colours[5][4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
        const float normal[3] = {0.0f, 0.0f, 1.0f};
        const float uv12[2] = {0.0f, 1.0f};
        std::uint8_t vertices[5 * kStride] = {};
        for (std::uint32_t v = 0; v < 5; ++v) {
            std::uint8_t* out = vertices + v * kStride;
            std::memcpy(out, corners + 3 * (v % 4), 12);
            std::memcpy(out + 12, normal, 12);
            std::memcpy(out + 24, uv0[v], 8);
            std::memcpy(out + 32, uv12, 8);
            std::memcpy(out + 40, uv12, 8);
            std::memcpy(out + 48, colours[v], 4);
        }
        qhgl::S_AABB box{};
        float* minimum = &box.min.x;
        float* maximum = &box.max.x;
        for (int i = 0; i < 3; ++i) {
            minimum[i] =
                std::min(std::min(corners[i], corners[3 + i]), std::min(corners[6 + i], corners[9 + i]));
            maximum[i] =
                std::max(std::max(corners[i], corners[3 + i]), std::max(corners[6 + i], corners[9 + i]));
            if (maximum[i] - minimum[i] < 0.1f) {
                maximum[i] = minimum[i] + 1.0f;
            }
        }
        qhgl::InflateDegenerateAabb(&box);
        set->m_maximum[0] = box.max.x, set->m_maximum[1] = box.max.y, set->m_maximum[2] = box.max.z;
        set->m_minimum[0] = box.min.x, set->m_minimum[1] = box.min.y, set->m_minimum[2] = box.min.z;
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, sizeof vertices, 0);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, kStride, 0, 5};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry)) {
            return false;
        }
        std::uint8_t record[kMaterialRecordSize];
        MakeScreenLayoutMaterialRecord(record);
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeOneItemParameterBlock(parameters, 0x00040004u);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 4, 0x00001000u, 4);
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }

    bool CreateBody(CEngine* engine, CWorkerContext* context, CBoxedPrimitiveDisplayset* set,
                    const float corners[12], const float colour[4]) const {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        const bool quadrangle = m_kind == E_BOXED_KIND::Quadrangle;
        const qhgl::S_VERTEX_ELEMENT quadElements[3] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                        {0, 12, kFloat3, 0, kUsageNormal, 0},
                                                        {0, 24, kUnsignedBytes4, 0, kUsageColour, 0}};
        const qhgl::S_VERTEX_ELEMENT exElements[2] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                      {0, 12, kFloat2, 0, kUsageTexture, 0}};
        qhgl::CVertexDeclaration* declaration = quadrangle ? device->GetVertexDeclaration(quadElements, 3)
                                                           : device->GetVertexDeclaration(exElements, 2);
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        if (!declared) {
            return false;
        }
        // Vertices and bounds.
        std::uint8_t vertices[5 * 28] = {};
        std::uint32_t stride = 20, count = 3;
        qhgl::S_AABB box{};
        if (quadrangle) {
            stride = 28;
            count = 5;
            const std::uint32_t packed = std::uint32_t(PackColourChannel(colour[0])) |
                                         std::uint32_t(PackColourChannel(colour[1])) << 8 |
                                         std::uint32_t(PackColourChannel(colour[2])) << 16 |
                                         std::uint32_t(PackColourChannel(colour[3])) << 24;
            const float normal[3] = {0.0f, 0.0f, 1.0f};
            for (std::uint32_t v = 0; v < 5; ++v) {
                std::uint8_t* out = vertices + v * stride;
                std::memcpy(out, corners + 3 * (v % 4), 12);
                std::memcpy(out + 12, normal, 12);
                std::memcpy(out + 24, &packed, 4);
            }
            float* minimum = &box.min.x;
            float* maximum = &box.max.x;
            for (int i = 0; i < 3; ++i) {
                minimum[i] =
                    std::min(std::min(corners[i], corners[3 + i]), std::min(corners[6 + i], corners[9 + i]));
                maximum[i] =
                    std::max(std::max(corners[i], corners[3 + i]), std::max(corners[6 + i], corners[9 + i]));
                if (maximum[i] - minimum[i] < 0.1f) {
                    maximum[i] = minimum[i] + 1.0f;
                }
            }
        } else {
            box.max = {100.0f, 100.0f, 100.0f, 0.0f};
        }
        qhgl::InflateDegenerateAabb(&box);
        set->m_maximum[0] = box.max.x, set->m_maximum[1] = box.max.y, set->m_maximum[2] = box.max.z;
        set->m_minimum[0] = box.min.x, set->m_minimum[1] = box.min.y, set->m_minimum[2] = box.min.z;
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, stride * count, 0);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, stride, 0, count};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry)) {
            return false;
        }
        // Materials, parameter block and draw records.
        SMaterialProperties fill;
        fill.diffuse[0] = fill.diffuse[1] = fill.diffuse[2] = 1.0f;
        fill.transparency = 1.0f;
        fill.materialFlag = 0x1111;
        std::uint8_t records[2][kMaterialRecordSize];
        std::uint8_t parameters[kParameterBlockElementSize];
        std::uint32_t draws[2][14];
        if (quadrangle) {
            fill.ambient[0] = fill.ambient[1] = fill.ambient[2] = 1.0f;
            fill.specular[3] = 20.0f;
            SMaterialProperties outline = fill;
            outline.diffuse[1] = outline.ambient[1] = 0.0f;
            MakeMaterialRecord(fill, records[0]);
            MakeMaterialRecord(outline, records[1]);
            MakeEmptyParameterBlock(parameters);
            MakeDrawRecord(draws[0], 4, 0x00001000u, 4); // the fill: a triangle strip
            MakeDrawRecord(draws[1], 2, 0x00101000u, 5); // the outline: a line strip with material 1
        } else {
            MakeMaterialRecord(fill, records[0]);
            MakeOneItemParameterBlock(parameters, 0x00010001u);
            MakeDrawRecord(draws[0], 4, 0x00001000u, 3);
        }
        const std::uint32_t recordCount = quadrangle ? 2u : 1u;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, recordCount, records) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, recordCount, draws);
    }

    E_BOXED_KIND m_kind;
};

constexpr SRenderObjectProperty kFreeShapeProperties[] = {
    {"QHGLShaderObjectHash", kHashTypeCode}, {"ScreenLayoutShapeInfoResourceHash", kHashTypeCode}};

// "ScreenLayoutFreeShape": the mesh of a shape resource, made in the staged build once the resource and
// the shader are built.
class CFreeShapeTypeInfo final : public TPrimitiveTypeInfo<CScreenLayoutFreeShapeDisplayset> {
public:
    CFreeShapeTypeInfo() : TPrimitiveTypeInfo(*FindRenderObjectKind(0x82C549B9u), kFreeShapeProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t hashes[2] = {};
        void* const destinations[2] = {&hashes[0], &hashes[1]};
        const std::uint32_t sizes[2] = {4, 4};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 2, list);
        qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
        void* memory = allocator->AllocateCleared(sizeof(CScreenLayoutFreeShapeDisplayset), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CScreenLayoutFreeShapeDisplayset();
        set->m_drawGroup = 1;
        CObjectEntry* entry = hashes[1] != 0 ? CObjectTable::FindEntry(engine, hashes[1]) : nullptr;
        if (entry != nullptr) {
            CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        }
        CObjectReference* reference =
            hashes[0] != 0 ? engine->FindObjectByNameHash(context, hashes[0]) : nullptr;
        CObject* shader = CObjectReference::Get(reference);
        if (shader != nullptr) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        if (shader == nullptr || !CObjectList::Append(object, engine, &entry, 1)) {
            if (entry != nullptr) {
                CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            }
            return FinishCreation(context, engine, object, set, false);
        }
        return FinishCreation(context, engine, object, set, true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<CScreenLayoutFreeShapeDisplayset*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        CObject* shader = set->m_shader;
        if (!IsSuccess(shader->Build(context, engine))) {
            return MakeResult(false);
        }
        if (shader->m_instance == nullptr || shader->m_typeInfo == nullptr ||
            !engine->IsKindOf(shader->m_typeInfo, kShaderCategoryHash)) {
            *failed = true;
            return MakeResult(false);
        }
        CObjectEntry* entry = CObjectList::GetAt(object, 0);
        const auto* shape = static_cast<const CScreenLayoutShapeInfo*>(
            entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr);
        if (shape == nullptr || !CreateBody(engine, context, set, shape)) {
            *failed = true;
            return MakeResult(false);
        }
        set->m_entry.parts[SDrawItem::Shader] =
            static_cast<CRenderResourceHolder*>(shader->m_instance)->m_resource;
        set->m_entry.parts[SDrawItem::BindingTables] = MakeParameterBindingTable(
            GetEngineRenderer(engine), engine, context,
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::Shader]),
            GetScreenLayoutMaterialParameters(true));
        if (set->m_entry.parts[SDrawItem::BindingTables] == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        *step = 1;
        return MakeResult(true);
    }

private:
    static bool CreateBody(CEngine* engine, CWorkerContext* context, CScreenLayoutFreeShapeDisplayset* set,
                           const CScreenLayoutShapeInfo* shape) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        const std::uint32_t vertexCount = shape->vertexCount;
        const std::uint32_t indexCount = shape->indexCount;
        // The shape comes from a file: its counts must fit the buffers and every index must name a vertex.
        if (renderer == nullptr || device == nullptr || vertexCount == 0 || indexCount == 0 ||
            shape->vertices == nullptr || shape->indices == nullptr || indexCount > 0xFFFFFFFFu / 4 ||
            vertexCount > 0xFFFFFFFFu / kShapeSourceStride) {
            return false;
        }
        for (std::uint32_t i = 0; i < indexCount; ++i) {
            if (shape->indices[i] >= vertexCount) {
                return false;
            }
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        qhgl::CIndexBuffer* indices = device->CreateIndexBuffer(shape->indices, indexCount * 4, 2, 0);
        if (indices == nullptr) {
            return false;
        }
        qhgl::CResource* indexObject = indices;
        const bool indexed = acquire(SDrawItem::IndexBuffers, E_RENDER_VALUE_INDEX_BUFFER, 1, &indexObject);
        indices->Release();
        const qhgl::S_VERTEX_ELEMENT elements[3] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                    {0, 12, kFloat2, 0, kUsageTexture, 0},
                                                    {0, 20, kUnsignedBytes4, 0, kUsageColour, 0}};
        qhgl::CVertexDeclaration* declaration = indexed ? device->GetVertexDeclaration(elements, 3) : nullptr;
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
        auto* copy = declared ? static_cast<std::uint8_t*>(allocator->Allocate(
                                    std::uint64_t(vertexCount) * kShapeStride, &kFrameworkTag))
                              : nullptr;
        if (copy == nullptr) {
            return false;
        }
        const auto* source = static_cast<const std::uint8_t*>(shape->vertices);
        qhgl::S_AABB box{};
        float* minimum = &box.min.x;
        float* maximum = &box.max.x;
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            std::memcpy(copy + v * kShapeStride, source + std::uint64_t(v) * kShapeSourceStride,
                        kShapeStride);
            float position[3];
            std::memcpy(position, copy + v * kShapeStride, 12);
            for (int i = 0; i < 3; ++i) {
                minimum[i] = v == 0 ? position[i] : std::min(minimum[i], position[i]);
                maximum[i] = v == 0 ? position[i] : std::max(maximum[i], position[i]);
            }
        }
        qhgl::InflateDegenerateAabb(&box);
        set->m_maximum[0] = box.max.x, set->m_maximum[1] = box.max.y, set->m_maximum[2] = box.max.z;
        set->m_minimum[0] = box.min.x, set->m_minimum[1] = box.min.y, set->m_minimum[2] = box.min.z;
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(copy, vertexCount * kShapeStride, 0);
        allocator->Free(copy);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, kShapeStride, 0, vertexCount};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry)) {
            return false;
        }
        std::uint8_t record[kMaterialRecordSize];
        MakeScreenLayoutMaterialRecord(record);
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeEmptyParameterBlock(parameters);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 3, 0x00001000u, indexCount);
        draw[3] |= 0x80000000u; // indexed, from index buffer 0
        draw[6] = indexCount + 1;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }

    static constexpr std::uint32_t kShapeStride = 24;
    static constexpr std::uint32_t kShapeSourceStride = 64;
};

// "CylinderPrimitive": an open red cylinder around the y axis, ring 0 at the top.
constexpr SRenderObjectProperty kCylinderProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                         {"Radius", 0x08000001u},
                                                         {"Height", 0x08000001u},
                                                         {"Slices", 0x04000001u},
                                                         {"Stacks", 0x04000001u}};
// Large enough for any mesh a scene asks for, small enough that the byte sizes fit 32 bits.
constexpr std::int32_t kMaxCylinderSegments = 4096;

class CCylinderTypeInfo final : public TPrimitiveTypeInfo<CCylinderPrimitiveDisplayset> {
public:
    CCylinderTypeInfo() : TPrimitiveTypeInfo(*FindRenderObjectKind(0x8DBADC47u), kCylinderProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t shaderHash = 0xABE59FA7u;
        float radius = 200.0f, height = 400.0f;
        std::int32_t slices = 16, stacks = 1;
        void* const destinations[5] = {&shaderHash, &radius, &height, &slices, &stacks};
        const std::uint32_t sizes[5] = {4, 4, 4, 4, 4};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 5, list);
        // Fewer than one segment makes no quad and divides by zero in the generator.
        if (slices < 1 || stacks < 1 || slices > kMaxCylinderSegments || stacks > kMaxCylinderSegments) {
            return FailCreation(engine, object);
        }
        void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(CCylinderPrimitiveDisplayset),
                                                                     &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CCylinderPrimitiveDisplayset();
        set->m_drawGroup = 1;
        CObjectReference* reference =
            shaderHash != 0 ? engine->FindObjectByNameHash(context, shaderHash) : nullptr;
        if (CObject* shader = CObjectReference::Get(reference)) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        const bool made =
            CreateBody(engine, context, set, radius, height, std::uint32_t(slices), std::uint32_t(stacks));
        return FinishCreation(context, engine, object, set, made);
    }

private:
    static bool CreateBody(CEngine* engine, CWorkerContext* context, CCylinderPrimitiveDisplayset* set,
                           float r, float h, std::uint32_t n, std::uint32_t m) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const float low[3] = {-r, -h / 2.0f, -r};
        const float high[3] = {r, h / 2.0f, r};
        std::copy_n(low, 3, set->m_minimum);
        std::copy_n(high, 3, set->m_maximum);
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        qhgl::IMemoryAllocator* work = engine->GetObjectAllocator();
        const std::uint32_t indexCount = n * m * 6;
        auto* indices =
            static_cast<std::uint32_t*>(work->Allocate(std::uint64_t(indexCount) * 4, &kFrameworkTag));
        if (indices == nullptr) {
            return false;
        }
        std::uint32_t* out = indices;
        for (std::uint32_t k = 0; k < m; ++k) {
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t a = k * (n + 1) + j;
                const std::uint32_t b = a + n + 1;
                const std::uint32_t triangles[6] = {a, a + 1, b, a + 1, b + 1, b};
                out = std::copy_n(triangles, 6, out);
            }
        }
        qhgl::CIndexBuffer* indexBuffer = device->CreateIndexBuffer(indices, indexCount * 4, 2, 0);
        work->Free(indices);
        if (indexBuffer == nullptr) {
            return false;
        }
        qhgl::CResource* indexObject = indexBuffer;
        const bool indexed = acquire(SDrawItem::IndexBuffers, E_RENDER_VALUE_INDEX_BUFFER, 1, &indexObject);
        indexBuffer->Release();
        const qhgl::S_VERTEX_ELEMENT elements[4] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                    {0, 12, kFloat3, 0, kUsageNormal, 0},
                                                    {0, 24, kUnsignedBytes4, 0, kUsageColour, 0},
                                                    {0, 28, kFloat2, 0, kUsageTexture, 0}};
        qhgl::CVertexDeclaration* declaration = indexed ? device->GetVertexDeclaration(elements, 4) : nullptr;
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        const std::uint32_t vertexCount = (m + 1) * (n + 1);
        auto* vertices = declared ? static_cast<std::uint8_t*>(work->Allocate(
                                        std::uint64_t(vertexCount) * kCylinderStride, &kFrameworkTag))
                                  : nullptr;
        if (vertices == nullptr) {
            return false;
        }
        const float step = 2.0f * 3.14159265358979f / float(n);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        for (std::uint32_t i = 0; i <= m; ++i) {
            const float y = float(m - i) * (h / float(m)) - h / 2.0f;
            for (std::uint32_t j = 0; j <= n; ++j) {
                const std::uint32_t g = j == n ? 0u : j;
                float sine = 0.0f, cosine = 0.0f;
                qhgl::ScalarSinCos(step * float(g), &sine, &cosine);
                const float position[3] = {r * cosine, y, r * sine};
                const float normal[3] = {cosine, 0.0f, sine};
                const float uv[2] = {j == n ? 1.0f : float(g) / float(n), float(i) / float(m)};
                std::uint8_t* v = vertices + std::uint64_t(i * (n + 1) + j) * kCylinderStride;
                std::memcpy(v, position, 12);
                std::memcpy(v + 12, normal, 12);
                std::memcpy(v + 24, white, 4);
                std::memcpy(v + 28, uv, 8);
            }
        }
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, vertexCount * kCylinderStride, 0);
        work->Free(vertices);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, kCylinderStride, 0, vertexCount};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry)) {
            return false;
        }
        SMaterialProperties material;
        material.diffuse[0] = 1.0f;
        material.transparency = 1.0f;
        material.materialFlag = 0x1;
        std::uint8_t record[kMaterialRecordSize];
        MakeMaterialRecord(material, record);
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeEmptyParameterBlock(parameters);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 3, 0x00001000u, indexCount);
        draw[3] |= 0x80000000u; // indexed, from index buffer 0
        draw[6] = indexCount + 1;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }

    static constexpr std::uint32_t kCylinderStride = 36;
};

// "ProjectionMapPlane": a two-faced unit plane with tangents, drawn with a textures object and the
// projection parameters.
constexpr SRenderObjectProperty kPlaneProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                      {"TexturesRenderStateObjectHash", kHashTypeCode},
                                                      {"AlbedoScale", 0x08000003u},
                                                      {"ReflectanceScale", 0x08000001u},
                                                      {"GlossinessScale", 0x08000001u},
                                                      {"TransparencyScale", 0x08000001u},
                                                      {"DrawType", 0x01000001u},
                                                      {"AlphaThreshold", 0x01000001u}};

class CProjectionPlaneTypeInfo final : public TPrimitiveTypeInfo<CProjectionMapPlaneDisplayset> {
public:
    CProjectionPlaneTypeInfo() : TPrimitiveTypeInfo(*FindRenderObjectKind(0x45207EA7u), kPlaneProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t shaderHash = 0, texturesHash = 0;
        float albedo[3] = {1.0f, 1.0f, 1.0f};
        float reflectance = 1.0f, glossiness = 1.0f, transparency = 1.0f;
        std::uint8_t drawType = 1, threshold = 0;
        void* const destinations[8] = {&shaderHash, &texturesHash, albedo,    &reflectance,
                                       &glossiness, &transparency, &drawType, &threshold};
        const std::uint32_t sizes[8] = {4, 4, 12, 4, 4, 4, 1, 1};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 8, list);
        void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(CProjectionMapPlaneDisplayset),
                                                                     &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CProjectionMapPlaneDisplayset();
        set->m_groupFlag = drawType == 255 ? 1 : 0;
        set->m_drawGroup = drawType == 255 ? 0u : 1u;
        SMaterialProperties material;
        std::copy_n(albedo, 3, material.diffuse);
        std::fill_n(material.ambient, 3, 1.0f);
        std::fill_n(material.specular, 3, reflectance);
        material.specular[3] = glossiness;
        material.transparency = transparency;
        material.materialFlag = 0x111;
        bool made = CreateBody(engine, context, set, material, drawType, threshold);
        CObjectReference* reference =
            made && shaderHash != 0 ? engine->FindObjectByNameHash(context, shaderHash) : nullptr;
        if (CObject* shader = CObjectReference::Get(reference)) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        made = made && set->m_shader != nullptr;
        if (made && texturesHash != 0) {
            reference = engine->FindObjectByNameHash(context, texturesHash);
            if (CObject* textures = CObjectReference::Get(reference)) {
                textures->AddRef();
                set->m_textures = textures;
            }
            if (reference != nullptr) {
                CObjectReference::Release(reference, context, engine);
            }
        }
        return FinishCreation(context, engine, object, set, made);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<CProjectionMapPlaneDisplayset*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(true);
        }
        for (CObject* held : {set->m_textures, set->m_shader}) {
            if (held == nullptr) {
                continue;
            }
            if (!IsSuccess(held->Build(context, engine))) {
                return MakeResult(false);
            }
            if (held->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        if (set->m_textures != nullptr) {
            set->m_entry.parts[SDrawItem::Textures] =
                static_cast<CRenderResourceHolder*>(set->m_textures->m_instance)->m_resource;
        }
        set->m_entry.parts[SDrawItem::Shader] =
            static_cast<CRenderResourceHolder*>(set->m_shader->m_instance)->m_resource;
        static constexpr float kZeros[27] = {};
        static constexpr float kOne = 1.0f;
        static constexpr float kOnes[2] = {1.0f, 1.0f};
        static constexpr S_BINDING_PARAMETER kParameters[] = {{"coeffs", 3, 9, 0, kZeros},
                                                              {"nSlice", 1, 1, 0, kZeros},
                                                              {"emFrq", 1, 1, 0, &kOne},
                                                              {"emRange", 2, 1, 0, kOnes},
                                                              {"emStart", 1, 1, 0, kZeros}};
        set->m_entry.parts[SDrawItem::BindingTables] = MakeParameterBindingTable(
            GetEngineRenderer(engine), engine, context,
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::Shader]), kParameters);
        if (set->m_entry.parts[SDrawItem::BindingTables] == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* set = static_cast<CProjectionMapPlaneDisplayset*>(object->m_instance)) {
            ReleaseHeld(context, engine, set->m_textures);
            set->m_textures = nullptr;
        }
        TPrimitiveTypeInfo::ReleaseContents(context, engine, object);
    }

private:
    static bool CreateBody(CEngine* engine, CWorkerContext* context, CProjectionMapPlaneDisplayset* set,
                           const SMaterialProperties& material, std::uint8_t drawType,
                           std::uint8_t threshold) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        const qhgl::S_VERTEX_ELEMENT elements[4] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                    {0, 12, kFloat2, 0, kUsageTexture, 0},
                                                    {0, 20, kFloat3, 0, kUsageNormal, 0},
                                                    {0, 32, kFloat4, 0, kUsageTangent, 0}};
        qhgl::CVertexDeclaration* declaration = device->GetVertexDeclaration(elements, 4);
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        if (!declared) {
            return false;
        }
        constexpr float kDepth = 1.1920929e-05f;
        const float corners[12][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f},  {0.5f, -0.5f},
                                      {0.5f, 0.5f},  {-0.5f, -0.5f}, {0.5f, 0.5f},  {0.5f, -0.5f},
                                      {-0.5f, 0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}};
        float vertices[12][12] = {};
        for (std::uint32_t v = 0; v < 12; ++v) {
            const bool front = v < 6;
            const float x = corners[v][0], y = corners[v][1];
            const float record[12] = {
                x, y, front ? kDepth : -kDepth, x + 0.5f, 0.5f - y, 0, 0, front ? 1.0f : -1.0f, 0,
                1, 0, front ? 1.0f : -1.0f};
            std::copy_n(record, 12, vertices[v]);
        }
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, sizeof vertices, 0);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, 48, 0, 12};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry, 0x23)) {
            return false;
        }
        std::uint8_t record[kMaterialRecordSize];
        MakeMaterialRecord(material, record);
        record[62] = record[64] = threshold;
        record[65] = drawType;
        RehashMaterialRecord(record);
        std::uint8_t source[200] = {};
        const std::uint16_t header[4] = {4, 1, 1, 0};
        const std::uint32_t items[4][3] = {{0, 0x00010001u, 0x00040004u},
                                           {1, 0x00020002u, 0x00040004u},
                                           {2, 3, 0x00040004u},
                                           {3, 0x00190000u, 0x00040004u}};
        std::memcpy(source, header, sizeof header);
        std::memcpy(source + 8, items, sizeof items);
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeParameterBlockElement(parameters, source);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 3, 0x00001000u, 12);
        draw[3] |= 0x4000u;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }
};

// "StreamWaterRiver" and "BlendMap": one coloured triangle from three positions, drawn indexed; the water
// triangle carries a texture set and the water parameters bound to every program of its shader.
constexpr SRenderObjectProperty kWaterProperties[] = {{"QHGLShaderObjectHash", kHashTypeCode},
                                                      {"TexturesRenderStateObjectHash", kHashTypeCode},
                                                      {"PositionArray", 0x08000009u},
                                                      {"Color", kColourTypeCode}};
constexpr SRenderObjectProperty kBlendMapProperties[] = {
    {"QHGLShaderObjectHash", kHashTypeCode}, {"PositionArray", 0x08000009u}, {"Color", kColourTypeCode}};

template <class Payload> class TTriangleTypeInfo final : public TPrimitiveTypeInfo<Payload> {
    using Base = TPrimitiveTypeInfo<Payload>;
    static constexpr bool kWater = std::is_same_v<Payload, CStreamWaterRiverDisplayset>;

public:
    explicit TTriangleTypeInfo(std::uint32_t typeHash)
        : Base(*FindRenderObjectKind(typeHash),
               kWater ? std::span<const SRenderObjectProperty>(kWaterProperties)
                      : std::span<const SRenderObjectProperty>(kBlendMapProperties)) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t shaderHash = 0, texturesHash = 0;
        // Without positions the triangle collapses at the origin.
        float positions[9] = {};
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if constexpr (kWater) {
            void* const destinations[4] = {&shaderHash, &texturesHash, positions, colour};
            const std::uint32_t sizes[4] = {4, 4, 36, 16};
            IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 4, list);
        } else {
            void* const destinations[3] = {&shaderHash, positions, colour};
            const std::uint32_t sizes[3] = {4, 36, 16};
            IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 3, list);
        }
        void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Payload), &kFrameworkTag);
        if (memory == nullptr) {
            return CRenderObjectTypeInfo::FailCreation(engine, object);
        }
        auto* set = new (memory) Payload();
        bool made = CreateBody(engine, context, set, positions, colour);
        CObjectReference* reference =
            made && shaderHash != 0 ? engine->FindObjectByNameHash(context, shaderHash) : nullptr;
        if (CObject* shader = CObjectReference::Get(reference)) {
            shader->AddRef();
            set->m_shader = shader;
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        made = made && set->m_shader != nullptr;
        if constexpr (kWater) {
            if (made && texturesHash != 0) {
                reference = engine->FindObjectByNameHash(context, texturesHash);
                if (CObject* textures = CObjectReference::Get(reference)) {
                    textures->AddRef();
                    set->m_textures = textures;
                }
                if (reference != nullptr) {
                    CObjectReference::Release(reference, context, engine);
                }
            }
        }
        return Base::FinishCreation(context, engine, object, set, made);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<Payload*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(true);
        }
        CObject* textures = nullptr;
        if constexpr (kWater) {
            textures = set->m_textures;
        }
        for (CObject* held : {textures, set->m_shader}) {
            if (held == nullptr) {
                continue;
            }
            if (!IsSuccess(held->Build(context, engine))) {
                return MakeResult(false);
            }
            if (held->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        set->m_entry.parts[SDrawItem::Shader] =
            static_cast<CRenderResourceHolder*>(set->m_shader->m_instance)->m_resource;
        if constexpr (kWater) {
            if (textures != nullptr) {
                set->m_entry.parts[SDrawItem::Textures] =
                    static_cast<CRenderResourceHolder*>(textures->m_instance)->m_resource;
            }
            static constexpr float kIndex[4] = {1.33f, 1.33f, 1.33f, 1.0f};
            static constexpr float kDepth = 500.0f;
            static constexpr float kColour[3] = {1.0f, 1.0f, 1.0f};
            static constexpr float kSpeed[4] = {1.0f, -2.0f, 0.3f, 0.4f};
            static constexpr S_BINDING_PARAMETER kWaterParameters[] = {{"wtRfIdx", 4, 1, 12, kIndex},
                                                                       {"wtDep", 1, 1, 13, &kDepth},
                                                                       {"wtRfCol", 3, 1, 14, kColour},
                                                                       {"swSpd", 4, 1, 16, kSpeed}};
            set->m_entry.parts[SDrawItem::BindingTables] = MakeParameterBindingTable(
                GetEngineRenderer(engine), engine, context,
                static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::Shader]),
                kWaterParameters);
            if (set->m_entry.parts[SDrawItem::BindingTables] == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if constexpr (kWater) {
            if (auto* set = static_cast<Payload*>(object->m_instance)) {
                CRenderObjectTypeInfo::ReleaseHeld(context, engine, set->m_textures);
                set->m_textures = nullptr;
            }
        }
        Base::ReleaseContents(context, engine, object);
    }

private:
    static bool CreateBody(CEngine* engine, CWorkerContext* context, Payload* set, const float positions[9],
                           const float colour[4]) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        const std::uint32_t indices[3] = {0, 1, 2};
        qhgl::CIndexBuffer* indexBuffer = device->CreateIndexBuffer(indices, sizeof indices, 2, 0);
        if (indexBuffer == nullptr) {
            return false;
        }
        qhgl::CResource* indexObject = indexBuffer;
        const bool indexed = acquire(SDrawItem::IndexBuffers, E_RENDER_VALUE_INDEX_BUFFER, 1, &indexObject);
        indexBuffer->Release();
        const qhgl::S_VERTEX_ELEMENT waterElements[4] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                         {0, 12, kFloat2, 0, kUsageTexture, 0},
                                                         {0, 20, kFloat3, 0, kUsageTangent, 0},
                                                         {0, 32, kUnsignedBytes4, 0, kUsageColour, 0}};
        const qhgl::S_VERTEX_ELEMENT blendElements[3] = {{0, 0, kFloat3, 0, kUsagePosition, 0},
                                                         {0, 12, kFloat3, 0, kUsageNormal, 0},
                                                         {0, 24, kUnsignedBytes4, 0, kUsageColour, 0}};
        qhgl::CVertexDeclaration* declaration = !indexed ? nullptr
                                                : kWater ? device->GetVertexDeclaration(waterElements, 4)
                                                         : device->GetVertexDeclaration(blendElements, 3);
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        if (!declared) {
            return false;
        }
        const std::uint32_t packed = std::uint32_t(PackColourChannel(colour[0])) |
                                     std::uint32_t(PackColourChannel(colour[1])) << 8 |
                                     std::uint32_t(PackColourChannel(colour[2])) << 16 |
                                     std::uint32_t(PackColourChannel(colour[3])) << 24;
        constexpr std::uint32_t kStride = kWater ? 36 : 28;
        std::uint8_t vertices[3 * kStride] = {};
        const float uv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
        const float tangent[3] = {1, 0, 0};
        const float up[3] = {0, 1, 0};
        for (std::uint32_t v = 0; v < 3; ++v) {
            std::uint8_t* out = vertices + v * kStride;
            std::memcpy(out, positions + 3 * v, 12);
            if constexpr (kWater) {
                std::memcpy(out + 12, uv[v], 8);
                std::memcpy(out + 20, tangent, 12);
                std::memcpy(out + 32, &packed, 4);
            } else {
                std::memcpy(out + 12, up, 12);
                std::memcpy(out + 24, &packed, 4);
            }
        }
        qhgl::S_AABB box{};
        float* minimum = &box.min.x;
        float* maximum = &box.max.x;
        for (int i = 0; i < 3; ++i) {
            minimum[i] = std::min({positions[i], positions[3 + i], positions[6 + i]});
            maximum[i] = std::max({positions[i], positions[3 + i], positions[6 + i]});
            if (maximum[i] - minimum[i] < 0.1f) {
                maximum[i] = minimum[i] + 1.0f;
            }
        }
        qhgl::InflateDegenerateAabb(&box);
        set->m_maximum[0] = box.max.x, set->m_maximum[1] = box.max.y, set->m_maximum[2] = box.max.z;
        set->m_minimum[0] = box.min.x, set->m_minimum[1] = box.min.y, set->m_minimum[2] = box.min.z;
        // A refused buffer would leave a stream without data: the creation fails instead.
        qhgl::CVertexBuffer* buffer = device->CreateVertexBuffer(vertices, sizeof vertices, 0);
        if (buffer == nullptr) {
            return false;
        }
        struct {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        } stream{buffer, kStride, 0, 3};
        const bool streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 1, &stream);
        buffer->Release();
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry, 19)) {
            return false;
        }
        std::uint8_t record[kMaterialRecordSize] = {};
        const float first[4] = {1, 1, 1, kWater ? 0.0f : 1.0f};
        const float second[3] = {1, 1, 1};
        const std::uint32_t flag = kWater ? 0x1133u : 0x1111u;
        const float third[4] = {kWater ? 1.0f : 0.0f, kWater ? 1.0f : 0.0f, kWater ? 1.0f : 0.0f,
                                kWater ? 32.0f : 20.0f};
        std::memcpy(record, first, 16);
        std::memcpy(record + 16, second, 12);
        std::memcpy(record + 28, &flag, 4);
        std::memcpy(record + 32, third, 16);
        RehashMaterialRecord(record);
        std::uint8_t source[200] = {};
        if constexpr (kWater) {
            const std::uint16_t header[4] = {2, 0, 0xFFFF, 0};
            const std::uint32_t items[2][3] = {{0, 0x800080u, 0x40004u}, {1, 0x810081u, 0x40004u}};
            std::memcpy(source, header, sizeof header);
            std::memcpy(source + 8, items, sizeof items);
        } else {
            const std::uint16_t header[4] = {1, 1, 0, 0};
            const std::uint32_t items[1][3] = {{0, 0x20001u, 0x40004u}};
            std::memcpy(source, header, sizeof header);
            std::memcpy(source + 8, items, sizeof items);
        }
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeParameterBlockElement(parameters, source);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 3, 0x00001000u, 3);
        draw[3] |= kWater ? 0x80004000u : 0x80000000u;
        draw[6] = 3;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }
};

// "Grass": one blade card of four vertices drawn indexed and instanced; "GrassModel": the first entry of a
// model turned into an instanced draw with a per-instance transform stream.
constexpr SRenderObjectProperty kGrassProperties[] = {
    {"QHGLShaderObjectHash", kHashTypeCode}, {"GrassTexturesRenderStateObjectHash", kHashTypeCode},
    {"GrassDisplayMaxNum", kHashTypeCode},   {"IsEnablePBS", kHashTypeCode},
    {"IsEnablePB2", kHashTypeCode},          {"IsEnableNormalMap", kHashTypeCode},
    {"IsEnableSpecularMap", kHashTypeCode}};
constexpr SRenderObjectProperty kGrassModelProperties[] = {{"QHGLModelDataResourceHash", kHashTypeCode},
                                                           {"QHGLShaderBindTableResourceHash", kHashTypeCode},
                                                           {"TexturesRenderStateObjectHash", kHashTypeCode},
                                                           {"GrassDisplayMaxNum", kHashTypeCode}};
constexpr std::uint8_t kFloat1 = 0;
constexpr std::uint8_t kUsageBlendWeight = 1;
constexpr std::uint8_t kUsagePointSize = 4;

// The textures and shader objects' builds; false while one runs, `*failed` when one ended without instance.
bool BuildTexturesAndShader(CWorkerContext* context, CEngine* engine, CObject* textures, CObject* shader,
                            bool* failed) {
    for (CObject* held : {textures, shader}) {
        if (held == nullptr) {
            continue;
        }
        if (!IsSuccess(held->Build(context, engine))) {
            return false;
        }
        if (held->m_instance == nullptr) {
            *failed = true;
            return false;
        }
    }
    return true;
}
S_RENDER_RESOURCE* HolderValue(const CObject* object) {
    return object != nullptr ? static_cast<CRenderResourceHolder*>(object->m_instance)->m_resource : nullptr;
}

class CGrassTypeInfo final : public TPrimitiveTypeInfo<CGrassDisplayset> {
public:
    CGrassTypeInfo() : TPrimitiveTypeInfo(*FindRenderObjectKind(0x916EAAA2u), kGrassProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t values[7] = {0, 0, 100000, 0, 0, 0, 0};
        void* const destinations[7] = {&values[0], &values[1], &values[2], &values[3],
                                       &values[4], &values[5], &values[6]};
        const std::uint32_t sizes[7] = {4, 4, 4, 4, 4, 4, 4};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 7, list);
        void* memory =
            engine->GetObjectAllocator()->AllocateCleared(sizeof(CGrassDisplayset), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = new (memory) CGrassDisplayset();
        set->m_displayMaxNum = values[2];
        set->m_isPBS = values[3] != 0;
        set->m_isPB2 = values[4] != 0;
        set->m_isNormalMap = values[5] != 0;
        set->m_isSpecularMap = values[6] != 0;
        if (!CreateBody(engine, context, set)) {
            return FinishCreation(context, engine, object, set, false);
        }
        for (const auto& [hash, field] :
             {std::pair{values[0], &set->m_shader}, std::pair{values[1], &set->m_textures}}) {
            CObjectReference* reference = hash != 0 ? engine->FindObjectByNameHash(context, hash) : nullptr;
            if (CObject* held = CObjectReference::Get(reference)) {
                held->AddRef();
                *field = held;
            }
            if (reference != nullptr) {
                CObjectReference::Release(reference, context, engine);
            }
        }
        return FinishCreation(context, engine, object, set, true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<CGrassDisplayset*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(true);
        }
        if (!BuildTexturesAndShader(context, engine, set->m_textures, set->m_shader, failed)) {
            return MakeResult(false);
        }
        set->m_entry.parts[SDrawItem::Textures] = HolderValue(set->m_textures);
        set->m_entry.parts[SDrawItem::Shader] = HolderValue(set->m_shader);
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* set = static_cast<CGrassDisplayset*>(object->m_instance)) {
            ReleaseHeld(context, engine, set->m_textures);
            set->m_textures = nullptr;
        }
        TPrimitiveTypeInfo::ReleaseContents(context, engine, object);
    }

    // The parameter block the flags choose.
    static void MakeGrassParameterBlock(const CGrassDisplayset& set,
                                        std::uint8_t out[kParameterBlockElementSize]) {
        static constexpr std::uint32_t kPbs[4][3] = {
            {0, 0x10001u, 0x40004u}, {1, 0x20000u, 0}, {2, 3, 0}, {3, 0x190000u, 0}};
        static constexpr std::uint32_t kPb2[4][3] = {
            {0, 0x10001u, 0x40004u}, {1, 0x3B0002u, 0x40004u}, {2, 0x80003u, 0x40004u}, {3, 5, 0x40004u}};
        static constexpr std::uint32_t kBoth[3][3] = {{0, 0x10001u, 0x40004u}, {1, 0x20000u, 0}, {2, 3, 0}};
        static constexpr std::uint32_t kNormal[2][3] = {{0, 0x10001u, 0x40004u}, {2, 3, 0}};
        static constexpr std::uint32_t kSpecular[2][3] = {{0, 0x10001u, 0x40004u}, {1, 0x20000u, 0}};
        const std::uint32_t(*items)[3] = kBoth;
        std::uint16_t count = 1;
        if (set.m_isPBS) {
            items = kPbs, count = 4;
        } else if (set.m_isPB2) {
            items = kPb2, count = 4;
        } else if (set.m_isNormalMap && set.m_isSpecularMap) {
            items = kBoth, count = 3;
        } else if (set.m_isNormalMap) {
            items = kNormal, count = 2;
        } else if (set.m_isSpecularMap) {
            items = kSpecular, count = 2;
        }
        const bool mode1 = set.m_isSpecularMap || set.m_isPBS || set.m_isPB2;
        std::uint8_t source[200] = {};
        const std::uint16_t header[4] = {count, 1, std::uint16_t(mode1 ? 1 : 0xFFFF), 0};
        std::memcpy(source, header, sizeof header);
        std::memcpy(source + 8, items, std::size_t(count) * 12);
        MakeParameterBlockElement(out, source);
    }

private:
    static bool CreateBody(CEngine* engine, CWorkerContext* context, CGrassDisplayset* set) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            return AcquirePart(renderer, engine, context, set->m_entry, part, kind, count, data);
        };
        const std::uint32_t indices[6] = {0, 2, 3, 3, 1, 0};
        qhgl::CIndexBuffer* indexBuffer = device->CreateIndexBuffer(indices, sizeof indices, 2, 0);
        if (indexBuffer == nullptr) {
            return false;
        }
        // The instanced draw repeats the card displayMaxNum times over its four vertices.
        indexBuffer->m_vertexCount = std::int32_t(set->m_displayMaxNum);
        indexBuffer->m_minIndex = 0;
        indexBuffer->m_indexRange = 4;
        qhgl::CResource* indexObject = indexBuffer;
        const bool indexed = acquire(SDrawItem::IndexBuffers, E_RENDER_VALUE_INDEX_BUFFER, 1, &indexObject);
        indexBuffer->Release();
        const qhgl::S_VERTEX_ELEMENT elements[10] = {
            {0, 0, kFloat4, 0, kUsagePosition, 0}, {0, 16, kFloat3, 0, kUsagePointSize, 0},
            {0, 28, kFloat3, 0, kUsageNormal, 0},  {0, 40, kFloat3, 0, kUsageTangent, 0},
            {0, 52, kFloat2, 0, kUsageTexture, 0}, {0, 60, kUnsignedBytes4, 0, kUsageColour, 0},
            {1, 0, kFloat3, 0, kUsageTexture, 5},  {1, 12, kFloat1, 0, kUsageBlendWeight, 2},
            {1, 16, kFloat2, 0, kUsageColour, 1},  {1, 24, kFloat3, 0, kUsageTexture, 7}};
        qhgl::CVertexDeclaration* declaration =
            indexed ? device->GetVertexDeclaration(elements, 10) : nullptr;
        if (declaration == nullptr) {
            return false;
        }
        qhgl::CResource* declarationObject = declaration;
        const bool declared =
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &declarationObject);
        qhgl::ReleaseEngineObjectRef(declaration);
        if (!declared) {
            return false;
        }
        constexpr float kSide = 0.8660254f;
        const float corners[4][3] = {{-1, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {1, 1, 0}};
        const float normals[4][3] = {
            {-kSide, 0.5f, 0}, {kSide, 0.5f, 0}, {-kSide, 0.5f, 0}, {kSide, 0.5f, 0}};
        const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        std::uint8_t blade[4 * 64] = {};
        for (std::uint32_t v = 0; v < 4; ++v) {
            std::uint8_t* out = blade + v * 64;
            const float position[4] = {0, 0, 0, 1};
            const float tangent[3] = {0, 1, 0};
            const std::uint32_t white = 0xFFFFFFFFu;
            std::memcpy(out, position, 16);
            std::memcpy(out + 16, corners[v], 12);
            std::memcpy(out + 28, normals[v], 12);
            std::memcpy(out + 40, tangent, 12);
            std::memcpy(out + 52, uv[v], 8);
            std::memcpy(out + 60, &white, 4);
        }
        float instance[12] = {};
        instance[9] = instance[10] = instance[11] = 1.0f; // TEXCOORD 7 = (1, 1, 1)
        qhgl::CVertexBuffer* bladeBuffer = device->CreateVertexBuffer(blade, sizeof blade, 0);
        qhgl::CVertexBuffer* instanceBuffer = device->CreateVertexBuffer(instance, sizeof instance, 0);
        bool streamed = false;
        if (bladeBuffer != nullptr && instanceBuffer != nullptr) {
            bladeBuffer->m_stride = 64;
            instanceBuffer->m_stride = 48;
            struct {
                qhgl::CResource* buffer;
                std::uint32_t stride, offset, count;
            } streams[2] = {{bladeBuffer, 64, 0, 4}, {instanceBuffer, 48, 0, 1}};
            streamed = acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 2, streams);
        }
        for (qhgl::CVertexBuffer* buffer : {bladeBuffer, instanceBuffer}) {
            if (buffer != nullptr) {
                buffer->Release();
            }
        }
        if (!streamed || !AcquireCommonParts(renderer, engine, context, set->m_entry, 19)) {
            return false;
        }
        std::uint8_t record[kMaterialRecordSize] = {};
        const float first[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        const float second[3] = {0.6f, 0.6f, 0.6f};
        const std::uint32_t flag = 0x111;
        const float third[4] = {0.5f, 0.5f, 0.5f, 20.0f};
        std::memcpy(record, first, 16);
        std::memcpy(record + 16, second, 12);
        std::memcpy(record + 28, &flag, 4);
        std::memcpy(record + 32, third, 16);
        RehashMaterialRecord(record);
        std::uint8_t parameters[kParameterBlockElementSize];
        MakeGrassParameterBlock(*set, parameters);
        std::uint32_t draw[14];
        MakeDrawRecord(draw, 3, 0x00002000u, 0x80000001u);
        draw[3] |= 0x80000000u;
        return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
               acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
               acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
    }
};

class CGrassModelTypeInfo final : public TPrimitiveTypeInfo<CGrassModelDisplayset> {
public:
    CGrassModelTypeInfo() : TPrimitiveTypeInfo(*FindRenderObjectKind(0xC32486ABu), kGrassModelProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t values[4] = {0, 0, 0, 100000};
        void* const destinations[4] = {&values[0], &values[1], &values[2], &values[3]};
        const std::uint32_t sizes[4] = {4, 4, 4, 4};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 4, list);
        // Appended in this order, listed last first: the model data at position 0.
        CObjectEntry* entries[2] = {values[1] != 0 ? CObjectTable::FindEntry(engine, values[1]) : nullptr,
                                    values[0] != 0 ? CObjectTable::FindEntry(engine, values[0]) : nullptr};
        for (CObjectEntry* entry : entries) {
            if (entry != nullptr) {
                CObjectTable::AddUse(&engine->GetObjectTable(), entry);
            }
        }
        CObject* textures = TakeObject(context, engine, values[2]);
        if (textures != nullptr && !IsOrIsKindOf(textures->m_typeInfo, engine, kTexturesKindHash)) {
            ReleaseHeld(context, engine, textures);
            textures = nullptr;
        }
        void* memory =
            engine->GetObjectAllocator()->AllocateCleared(sizeof(CGrassModelDisplayset), &kFrameworkTag);
        if (memory == nullptr || entries[0] == nullptr || entries[1] == nullptr ||
            !CObjectList::Append(object, engine, entries, 2)) {
            for (CObjectEntry* entry : entries) {
                if (entry != nullptr) {
                    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
                }
            }
            ReleaseHeld(context, engine, textures);
            engine->GetObjectAllocator()->Free(memory);
            // The object is made without a payload; its build then fails.
            object->ClearInstance();
            CObjectList::Clear(object, engine);
            return MakeResult(true);
        }
        auto* set = new (memory) CGrassModelDisplayset();
        set->m_textures = textures;
        set->m_displayMaxNum = values[3];
        object->m_instance = set;
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* set = static_cast<CGrassModelDisplayset*>(object->m_instance);
        if (set == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step == 0) {
            if (!CObjectList::IsAllReady(object, engine)) {
                return MakeResult(false);
            }
            const S_MODEL_RESOURCE_READERS& readers = GetModelResourceReaders();
            CObjectEntry* modelEntry = CObjectList::GetAt(object, 0);
            CObjectEntry* tableEntry = CObjectList::GetNext(object, modelEntry);
            set->m_modelData = CObjectEntry::GetInstanceIfReady(modelEntry, engine);
            void* table =
                tableEntry != nullptr ? CObjectEntry::GetInstanceIfReady(tableEntry, engine) : nullptr;
            set->m_modelView = set->m_modelData != nullptr && readers.modelData != nullptr
                                   ? readers.modelData(set->m_modelData)
                                   : nullptr;
            const IShaderBindTableView* bindTable =
                table != nullptr && readers.bindTable != nullptr ? readers.bindTable(table) : nullptr;
            if (set->m_modelView == nullptr || set->m_modelView->GetDrawEntryCount() == 0 ||
                bindTable == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
            const SDrawItem& source = set->m_modelView->GetDrawEntries()[0];
            const auto shaderHash =
                std::uint32_t(reinterpret_cast<std::uintptr_t>(source.parts[SDrawItem::Shader]));
            const auto* bound = static_cast<const std::uint64_t*>(
                qhgl::FindInSortedKeyTable(bindTable->GetSlotTable(), shaderHash));
            set->m_shader = bound != nullptr ? TakeObject(context, engine, std::uint32_t(*bound)) : nullptr;
            if (set->m_shader == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
            *step = 1;
        }
        if (*step == 1) {
            if (!BuildTexturesAndShader(context, engine, set->m_textures, set->m_shader, failed) ||
                !BuildEntry(context, engine, set)) {
                return MakeResult(false);
            }
            *step = 2;
        }
        if (*step == 2) {
            *step = 3;
        }
        return MakeResult(*step == 3);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* set = static_cast<CGrassModelDisplayset*>(object->m_instance)) {
            ReleaseHeld(context, engine, set->m_textures);
            set->m_textures = nullptr;
            set->m_modelData = nullptr;
            set->m_modelView = nullptr;
        }
        TPrimitiveTypeInfo::ReleaseContents(context, engine, object);
    }

private:
    template <class T> static const T* Element(const void* value, std::uint32_t kind) {
        const auto* resource = static_cast<const S_RENDER_RESOURCE*>(value);
        return resource != nullptr && RenderValueKind(resource->m_typeWord) == kind &&
                       RenderValueCount(resource->m_typeWord) != 0
                   ? static_cast<const T*>(resource->m_elements)
                   : nullptr;
    }

    // Makes the entry from the model's first entry; false (tried again) while the device gives no
    // declaration.
    static bool BuildEntry(CWorkerContext* context, CEngine* engine, CGrassModelDisplayset* set) {
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (renderer == nullptr || device == nullptr) {
            return false;
        }
        const SDrawItem& source = set->m_modelView->GetDrawEntries()[0];
        SDrawItem& entry = set->m_entry;
        const auto acquire = [&](std::uint32_t part, std::uint32_t kind, std::uint32_t count,
                                 const void* data) {
            if (entry.parts[part] != nullptr) {
                renderer->ReleaseRenderResource(
                    engine, context, static_cast<S_RENDER_RESOURCE*>(const_cast<void*>(entry.parts[part])));
            }
            return AcquirePart(renderer, engine, context, entry, part, kind, count, data);
        };
        if (const auto* indices = Element<qhgl::CIndexBuffer*>(source.parts[SDrawItem::IndexBuffers],
                                                               E_RENDER_VALUE_INDEX_BUFFER)) {
            set->m_sourceIndexBuffer = indices[0];
            const bool narrow = indices[0]->m_format == 57;
            const std::uint32_t count = indices[0]->m_indexCount;
            qhgl::CIndexBuffer* own =
                device->CreateIndexBuffer(nullptr, count * (narrow ? 2u : 4u), narrow ? 1u : 2u, 0);
            if (own != nullptr) {
                set->m_indexBuffer = own;
                qhgl::CResource* object = own;
                acquire(SDrawItem::IndexBuffers, E_RENDER_VALUE_INDEX_BUFFER, 1, &object);
                own->Release();
            }
        }
        if (const auto* declarations = Element<qhgl::CVertexDeclaration*>(
                source.parts[SDrawItem::VertexDeclarations], E_RENDER_VALUE_VERTEX_DECLARATION)) {
            const qhgl::CVertexDeclaration* model = declarations[0];
            const std::uint32_t count = std::uint32_t(std::max(model->m_elementCount, 0));
            std::vector<qhgl::S_VERTEX_ELEMENT> elements(model->Elements(), model->Elements() + count);
            elements.push_back({1, 0, kFloat4, 0, kUsageTexture, 5});
            elements.push_back({1, 16, kFloat4, 0, kUsageColour, 1});
            elements.push_back({1, 32, kFloat4, 0, kUsageTexture, 7});
            elements.push_back({1, 48, kFloat4, 0, kUsageBlendWeight, 2});
            qhgl::CVertexDeclaration* declaration =
                device->GetVertexDeclaration(elements.data(), std::uint32_t(elements.size()));
            if (declaration == nullptr) {
                return false;
            }
            qhgl::CResource* object = declaration;
            acquire(SDrawItem::VertexDeclarations, E_RENDER_VALUE_VERTEX_DECLARATION, 1, &object);
            qhgl::ReleaseEngineObjectRef(declaration);
        }
        struct S_STREAM {
            qhgl::CResource* buffer;
            std::uint32_t stride, offset, count;
        };
        if (const auto* streams =
                Element<S_STREAM>(source.parts[SDrawItem::VertexStreams], E_RENDER_VALUE_VERTEX_STREAM)) {
            const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30000, 1, 1, 0};
            qhgl::CVertexBuffer* instance = device->CreateVertexBuffer(rows, sizeof rows, 0);
            if (instance != nullptr) {
                instance->m_stride = 64;
                const S_STREAM both[2] = {{streams[0].buffer, streams[0].stride, 0, streams[0].count},
                                          {instance, 64, 0, 1}};
                acquire(SDrawItem::VertexStreams, E_RENDER_VALUE_VERTEX_STREAM, 2, both);
                instance->Release();
            }
        }
        const std::uint64_t shaderWord = 0;
        const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        const std::uint64_t rasterizer = 19;
        acquire(SDrawItem::ShaderValue, E_RENDER_VALUE_SHADER_SWITCH, 1, &shaderWord);
        acquire(SDrawItem::WorldTransforms, 4, 3, identity);
        acquire(SDrawItem::StateWord, E_RENDER_VALUE_RASTERIZER_KEY, 1, &rasterizer);
        if (const auto* material = Element<std::uint8_t>(source.parts[SDrawItem::MaterialColours],
                                                         E_RENDER_VALUE_MATERIAL_COLOUR)) {
            std::uint8_t record[kMaterialRecordSize] = {};
            std::memcpy(record, material, 64);
            record[64] = material[62];
            RehashMaterialRecord(record);
            acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record);
        }
        if (const auto* block = Element<std::uint8_t>(source.parts[SDrawItem::ParameterBlock],
                                                      E_RENDER_VALUE_PARAMETER_BLOCK)) {
            std::uint8_t copy[200];
            std::memcpy(copy, block, sizeof copy);
            copy[6] = copy[7] = 0; // the size word, made again by the element maker
            std::uint8_t parameters[kParameterBlockElementSize];
            MakeParameterBlockElement(parameters, copy);
            acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters);
        }
        entry.parts[SDrawItem::Textures] = HolderValue(set->m_textures);
        entry.parts[SDrawItem::Shader] = HolderValue(set->m_shader);
        if (const auto* record =
                Element<std::uint32_t>(source.parts[SDrawItem::DrawRecords], E_RENDER_VALUE_DRAW_RECORD)) {
            set->m_topology = (record[3] >> 23) & 15u;
            std::uint32_t draw[14];
            MakeDrawRecord(draw, set->m_topology, 0x00002000u, 0x80000001u);
            draw[3] |= 0x80000000u;
            acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw);
        }
        return true;
    }
};

} // namespace

std::span<const S_BINDING_PARAMETER> GetScreenLayoutMaterialParameters(bool freeShape) {
    static constexpr std::uint32_t kWords[] = {4, 0, 4, 0};
    static constexpr float kWhite[4] = {1, 1, 1, 1};
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    static constexpr float kOnes[2] = {1, 1};
    static constexpr float kZeros[2] = {0, 0};
    static constexpr float kOne = 1.0f;
    static constexpr float kZero = 0.0f;
    static constexpr std::uint32_t kNone[3] = {0, 0, 0};
    static constexpr std::uint32_t kGamma = 0x3EE8BA1Fu; // 0.454545
    static constexpr float kStrength = 50.0f;
    static constexpr std::uint32_t kRegion[4] = {0, 0, 50, 50};
    static constexpr float kFrequency = 10.0f, kAmplitude = 0.0019f, kSpeed = 0.3f, kSpacing = 2.0f;
    static constexpr S_BINDING_PARAMETER kQuadrangleEx[] = {
        {"BlendTexture1BlendModeOfColor", 5, 1, 0, &kWords[0]},
        {"BlendTexture1BlendModeOfAlpha", 5, 1, 1, &kWords[1]},
        {"BlendTexture2BlendModeOfColor", 5, 1, 2, &kWords[2]},
        {"BlendTexture2BlendModeOfAlpha", 5, 1, 3, &kWords[3]},
        {"WhiteColorInterpolationRGBA", 4, 1, 4, kWhite},
        {"BlackColorInterpolationRGBA", 4, 1, 5, kBlack},
        {"ScaleForCalcOfIndirectTexture", 2, 1, 6, kOnes},
        {"SaturationScale", 1, 1, 7, &kOne},
        {"RenderTextFlg", 5, 1, 18, kNone},
        {"TextRenderTextureNameHash", 5, 1, 20, kNone},
        {"TextDataObjectNameHash", 5, 1, 21, kNone},
        {"UseG1NFontIndex", 5, 1, 22, kNone},
        {"UseG1NColorIndex", 5, 1, 23, kNone},
        {"HVTextAlignType", 5, 1, 24, kNone},
        {"TextLineArrangeType", 5, 1, 25, kNone},
        {"FontColorLT", 4, 1, 26, kWhite},
        {"FontColorRT", 4, 1, 27, kWhite},
        {"FontColorLB", 4, 1, 28, kWhite},
        {"FontColorRB", 4, 1, 29, kWhite},
        {"FontScale", 2, 1, 30, kOnes},
        {"FontSpace", 2, 1, 31, kZeros},
        {"TextSpriteObjectNameHash", 5, 1, 19, kNone},
        {"IsMaintainBaseline", 5, 1, 32, kNone},
        {"Strength", 1, 1, 12, &kStrength},
        {"Region", 4, 1, 14, kRegion},
        {"Gamma", 1, 1, 11, &kGamma},
        {"ContrastValuesOfTexture", 5, 3, 12, kNone},
        {"DistortionFrequency", 1, 1, 13, &kFrequency},
        {"DistortionAmplitude", 1, 1, 14, &kAmplitude},
        {"DistortionSpeed", 1, 1, 15, &kSpeed},
        {"EffectStrength", 1, 1, 16, &kZero},
        {"EffectTime", 1, 1, 17, &kZero},
        {"SamplingSpace", 1, 1, 13, &kSpacing},
        {"IsEnableClampSamplingPoint", 5, 1, 15, kNone},
        {"RadBlurStrength", 1, 1, 22, &kOne},
        {"SamplingNum", 5, 1, 23, kNone},
    };
    static_assert(std::size(kQuadrangleEx) == 36);
    static constexpr S_BINDING_PARAMETER kFreeShape[] = {
        kQuadrangleEx[0], kQuadrangleEx[1], kQuadrangleEx[2], kQuadrangleEx[3],  kQuadrangleEx[4],
        kQuadrangleEx[5], kQuadrangleEx[6], kQuadrangleEx[7], kQuadrangleEx[25], kQuadrangleEx[26],
    };
    if (freeShape) {
        return kFreeShape;
    }
    return kQuadrangleEx;
}

ResultWord RegisterPrimitiveKinds(CEngine* engine) {
    static CPointArrayTypeInfo lineList(0xB527C14Au, kLineListProperties, E_POINT_KIND::LineList,
                                        0xABE59FA7u);
    static CPointArrayTypeInfo triangles(0x63BA13CDu, kTrianglesProperties, E_POINT_KIND::Triangles,
                                         0xA796166Cu);
    static CPointArrayTypeInfo triangleList(0xA9B3C11Eu, kTriangleListProperties, E_POINT_KIND::TriangleList,
                                            0xA796166Cu);
    static CBoxedPrimitiveTypeInfo quadrangle(0x295BCA80u, kQuadrangleProperties, E_BOXED_KIND::Quadrangle);
    static CBoxedPrimitiveTypeInfo trianglesEx(0x0118E31Au, kTrianglesExProperties,
                                               E_BOXED_KIND::TrianglesEx);
    static CBoxedPrimitiveTypeInfo quadrangleEx(0x37D6E4D3u, kQuadrangleProperties,
                                                E_BOXED_KIND::QuadrangleEx);
    static CFreeShapeTypeInfo freeShape;
    static CCylinderTypeInfo cylinder;
    static CProjectionPlaneTypeInfo plane;
    static TTriangleTypeInfo<CStreamWaterRiverDisplayset> water(0x3BC0342Du);
    static TTriangleTypeInfo<CBlendMapDisplayset> blendMap(0xB9EEA163u);
    static CGrassTypeInfo grass;
    static CGrassModelTypeInfo grassModel;
    for (CRenderObjectTypeInfo* kind : std::initializer_list<CRenderObjectTypeInfo*>{
             &lineList, &triangles, &triangleList, &quadrangle, &trianglesEx, &quadrangleEx, &freeShape,
             &cylinder, &plane, &water, &blendMap, &grass, &grassModel}) {
        const ResultWord result = engine->RegisterTypeInfo(kind->GetTypeHash(), kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
