// Point-array primitive kinds: creation of the vertex data and the draw entry, the staged build that binds
// the shader, release of the entry's values.
#include "engine/gfx/renderobject/primitive_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/render_object_type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/renderresource/render_state_kinds.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"

namespace wexo::impl_qhgl {

std::uint8_t PackColourChannel(float c) {
    const float scaled = c * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? std::uint8_t(scaled) : 0;
}

void CPointArrayDisplayset::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                           std::uint32_t* count) const {
    if (group >= kDrawGroupCount) {
        *entries = nullptr;
        *count = 0;
        return;
    }
    *entries = m_entryPointer;
    *count = group == m_drawGroup ? 1u : 0u;
}

bool CPointArrayDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    for (int i = 0; i < 3; ++i) {
        minimum[i] = m_minimum[i];
        maximum[i] = m_maximum[i];
    }
    minimum[3] = maximum[3] = 0.0f;
    return true;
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

class CPointArrayTypeInfo final : public CRenderObjectTypeInfo {
public:
    CPointArrayTypeInfo(std::uint32_t typeHash, std::span<const SRenderObjectProperty> properties,
                        E_POINT_KIND kind, std::uint32_t defaultShader)
        : CRenderObjectTypeInfo(*FindRenderObjectKind(typeHash), properties), m_kind(kind),
          m_defaultShader(defaultShader) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;

private:
    bool CreateBody(CEngine* engine, CWorkerContext* context, CPointArrayDisplayset* set,
                    const float* vertices, std::uint32_t vertexCount, const float colour[4],
                    std::uint32_t primitiveType) const;
    static void ReleaseValues(CEngine* engine, CWorkerContext* context, CPointArrayDisplayset* set);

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
    if (!made) {
        ReleaseValues(engine, context, set);
        ReleaseHeld(context, engine, set->m_shader);
        set->~CPointArrayDisplayset();
        allocator->Free(memory);
        return FailCreation(engine, object);
    }
    object->m_instance = set;
    PresetOpenSteps(object);
    return MakeResult(true);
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
        const S_RENDER_RESOURCE_VALUE key{0, MakeRenderValueType(kind, count), const_cast<void*>(data)};
        set->m_entry.parts[part] = renderer->AcquireRenderResource(engine, context, key);
        return set->m_entry.parts[part] != nullptr;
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
    const std::uint64_t shaderWord = 0;
    if (!acquire(SDrawItem::ShaderValue, E_RENDER_VALUE_SHADER_SWITCH, 1, &shaderWord)) {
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
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const std::uint32_t topology = m_kind == E_POINT_KIND::LineList    ? 1u
                                   : m_kind == E_POINT_KIND::Triangles ? (primitiveType & 15u)
                                                                       : 3u;
    std::uint32_t draw[14] = {};
    draw[2] = 0x00100000u; // one transform matrix from matrix 0
    draw[3] = topology << 23;
    draw[4] = 0x00001000u; // one vertex stream
    draw[8] = drawnVertices;
    draw[9] = 0x00BBBB55u;
    draw[10] = 0x7FFFFFFFu;
    const std::uint64_t rasterizer = 0x13; // solid fill, no culling
    return acquire(SDrawItem::MaterialColours, E_RENDER_VALUE_MATERIAL_COLOUR, 1, record) &&
           acquire(SDrawItem::ParameterBlock, E_RENDER_VALUE_PARAMETER_BLOCK, 1, parameters) &&
           acquire(SDrawItem::WorldTransforms, 4, 3, rows) &&
           acquire(SDrawItem::DrawRecords, E_RENDER_VALUE_DRAW_RECORD, 1, draw) &&
           acquire(SDrawItem::StateWord, E_RENDER_VALUE_RASTERIZER_KEY, 1, &rasterizer);
}

void CPointArrayTypeInfo::ReleaseValues(CEngine* engine, CWorkerContext* context,
                                        CPointArrayDisplayset* set) {
    CRenderer* renderer = GetEngineRenderer(engine);
    for (std::uint32_t part = 0; part < SDrawItem::PartCount; ++part) {
        // The shader's value and the textures value are not the entry's own.
        if (part == SDrawItem::Shader || part == SDrawItem::Textures) {
            set->m_entry.parts[part] = nullptr;
            continue;
        }
        auto* value = static_cast<S_RENDER_RESOURCE*>(const_cast<void*>(set->m_entry.parts[part]));
        if (value != nullptr && renderer != nullptr) {
            renderer->ReleaseRenderResource(engine, context, value);
        }
        set->m_entry.parts[part] = nullptr;
    }
}

ResultWord CPointArrayTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                          std::uint32_t* step, bool* failed) {
    auto* set = static_cast<CPointArrayDisplayset*>(object->m_instance);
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
    *step = 1;
    return MakeResult(true);
}

void CPointArrayTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* set = static_cast<CPointArrayDisplayset*>(object->m_instance);
    if (set != nullptr) {
        ReleaseValues(engine, context, set);
        set->m_entryPointer = nullptr;
        ReleaseHeld(context, engine, set->m_shader);
        set->m_shader = nullptr;
        set->~CPointArrayDisplayset();
        engine->GetObjectAllocator()->Free(set);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace

ResultWord RegisterPrimitiveKinds(CEngine* engine) {
    static CPointArrayTypeInfo lineList(0xB527C14Au, kLineListProperties, E_POINT_KIND::LineList,
                                        0xABE59FA7u);
    static CPointArrayTypeInfo triangles(0x63BA13CDu, kTrianglesProperties, E_POINT_KIND::Triangles,
                                         0xA796166Cu);
    static CPointArrayTypeInfo triangleList(0xA9B3C11Eu, kTriangleListProperties, E_POINT_KIND::TriangleList,
                                            0xA796166Cu);
    for (CPointArrayTypeInfo* kind : {&lineList, &triangles, &triangleList}) {
        const ResultWord result = engine->RegisterTypeInfo(kind->GetTypeHash(), kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
