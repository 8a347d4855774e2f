// The graph host functions over the graphics device's display list and state caches.
#include "engine/script/scenehost/graph_functions.h"

#include <cstring>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_host_shared.h"
#include "engine/script/scenehost/scene_placeable.h"

namespace wexo::graph {

namespace {

using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

constexpr std::uint32_t kAllTargets = 255;
constexpr std::uint32_t kTextureStage2D = 4;
constexpr std::uint32_t kTargetCount = 8;

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

// Runs `body` with the device; nothing happens without one.
template <typename Body> std::uint16_t WithDevice(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    return device != nullptr ? body(call, device) : std::uint16_t{0};
}

void* StateShader(const CSceneHostCall& call, int k, std::uint32_t kind) {
    CObject* state = call.Object(k, impl_qhgl::kRenderStateKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    return state != nullptr && Services() != nullptr
               ? Services()->FindStateShaderProgram(call.Engine(), state, kind)
               : nullptr;
}

} // namespace

std::uint16_t EnableAlphaBlending(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        device->SetRenderTargetEnable(static_cast<std::uint32_t>(call.Integer(0)) & 0xFF,
                                      call.Boolean(1) ? 1 : 0);
        return std::uint16_t{0};
    });
}

std::uint16_t IsEnableAlphaBlending(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    const auto index = static_cast<std::uint32_t>(call.Integer(0));
    return call.Push(device != nullptr && index < kTargetCount && device->m_blendEnable[index] == 1);
}

std::uint16_t SetAlphaBlendingMethod(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const std::uint32_t mode =
            impl_qhgl::PackBlendMode(static_cast<std::uint32_t>(call.Integer(0)) & 0xF,
                                     static_cast<std::uint32_t>(call.Integer(1)) & 0xF,
                                     static_cast<std::uint32_t>(call.Integer(2)) & 0xF);
        bool differs = false;
        for (const std::uint32_t m : device->m_blendMode) {
            differs |= m != mode;
        }
        if (differs) {
            device->WriteCommand(qhgl::dl::SetBlendMode, kAllTargets, &mode, 1);
            for (std::uint32_t& m : device->m_blendMode) {
                m = mode;
            }
        }
        return std::uint16_t{0};
    });
}

std::uint16_t GetAlphaBlendingMethod(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    const std::uint32_t mode = device != nullptr ? device->m_blendMode[0] : 0;
    return static_cast<std::uint16_t>(call.Push(static_cast<std::int32_t>(mode & 0xF)) +
                                      call.Push(static_cast<std::int32_t>((mode >> 8) & 0xF)) +
                                      call.Push(static_cast<std::int32_t>((mode >> 16) & 0xF)));
}

std::uint16_t EnableAlphaTest(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const std::uint8_t on = call.Boolean(0) ? 1 : 0;
        if (device->m_alphaTestEnable != on) {
            device->WriteCommand(qhgl::dl::SetAlphaTestEnable, on, nullptr, 0);
            device->m_alphaTestEnable = on;
        }
        return std::uint16_t{0};
    });
}

std::uint16_t GetAlphaTestParam(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    return static_cast<std::uint16_t>(call.Push(device != nullptr ? device->m_alphaTestFunc : 0) +
                                      call.Push(device != nullptr ? device->m_alphaTestRef : 0));
}

std::uint16_t EnableRenderColor(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        device->SetRenderTargetWriteMask(static_cast<std::uint32_t>(call.Integer(0)), call.Boolean(1) ? 1 : 0,
                                         call.Boolean(2) ? 1u : 0u);
        return std::uint16_t{0};
    });
}

std::uint16_t Draw2DSprite(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const float first[4] = {call.Decimal(0), call.Decimal(1), call.Decimal(2), call.Decimal(3)};
        const float second[4] = {call.Decimal(4), call.Decimal(5), call.Decimal(6), call.Decimal(7)};
        const std::uint32_t colour = (static_cast<std::uint32_t>(call.Integer(8)) & 0xFF) |
                                     (static_cast<std::uint32_t>(call.Integer(9)) & 0xFF) << 8 |
                                     (static_cast<std::uint32_t>(call.Integer(10)) & 0xFF) << 16 |
                                     (static_cast<std::uint32_t>(call.Integer(11)) & 0xFF) << 24;
        device->StretchRect(first, second, colour, call.Decimal(12));
        return std::uint16_t{0};
    });
}

std::uint16_t Set2DHLVertexShader(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        auto* shader = call.Integer(0) != 0 ? static_cast<qhgl::CVertexShaderProgram*>(
                                                  StateShader(call, 0, impl_qhgl::kHighLevelVertexShaderKind))
                                            : nullptr;
        if (call.Integer(0) != 0 &&
            call.Object(0, impl_qhgl::kRenderStateKindHash, E_KIND_TEST::KIND_OR_EXACTLY) == nullptr) {
            return std::uint16_t{0};
        }
        if (device->m_vertexShader2DOverride != shader) {
            std::uint32_t words[2];
            qhgl::WritePointer(words, shader);
            device->WriteCommand(qhgl::dl::Set2DVertexShader, 0, words, 2);
            device->m_vertexShader2DOverride = shader;
        }
        return std::uint16_t{0};
    });
}

std::uint16_t Set2DTexOp(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const std::int32_t operation = call.Integer(0);
        if (operation < 0) {
            return std::uint16_t{0};
        }
        if (call.Integer(1) != 0 &&
            call.Object(1, impl_qhgl::kRenderStateKindHash, E_KIND_TEST::KIND_OR_EXACTLY) == nullptr) {
            return std::uint16_t{0};
        }
        auto* shader = call.Integer(1) != 0 ? static_cast<qhgl::CPixelShaderProgram*>(
                                                  StateShader(call, 1, impl_qhgl::kHighLevelPixelShaderKind))
                                            : nullptr;
        device->Set2DVertexFormat(operation, shader);
        return std::uint16_t{0};
    });
}

std::uint16_t SetTexture(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const std::int32_t slot = call.Integer(0);
        if (slot < 0) {
            return std::uint16_t{0};
        }
        const qhgl::S_TEXTURE* record = nullptr;
        if (call.Integer(1) != 0) {
            CObject* texture = call.Object(1, impl_qhgl::kTextureCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
            record = texture != nullptr && Services() != nullptr
                         ? Services()->FindTextureRecord(call.Engine(), texture)
                         : nullptr;
            if (record == nullptr) {
                return std::uint16_t{0};
            }
        }
        qhgl::CmdSetTextureAndSampler(device, kTextureStage2D, static_cast<std::uint32_t>(slot), record);
        return std::uint16_t{0};
    });
}

std::uint16_t GetTextureSize(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* texture = call.Object(0, impl_qhgl::kTextureCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    const qhgl::S_TEXTURE* record = texture != nullptr && Services() != nullptr
                                        ? Services()->FindTextureRecord(call.Engine(), texture)
                                        : nullptr;
    if (record == nullptr) {
        return 0;
    }
    return static_cast<std::uint16_t>(call.Push(static_cast<std::int32_t>(record->width)) +
                                      call.Push(static_cast<std::int32_t>(record->height)) +
                                      call.Push(static_cast<std::int32_t>(record->depth)));
}

std::uint16_t CopyColorRenderTarget(zop::CHostCallContext* context) {
    return WithDevice(context, [](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        CObject* target =
            call.Object(0, impl_qhgl::kRenderTargetObjectKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
        qhgl::CTexture* texture =
            target != nullptr && Services() != nullptr
                ? Services()->FindRenderTargetTexture(call.Engine(), target,
                                                      static_cast<std::uint32_t>(call.Integer(2)))
                : nullptr;
        if (texture == nullptr) {
            return std::uint16_t{0};
        }
        const qhgl::s32 source[4] = {call.Integer(4), call.Integer(5), call.Integer(6), call.Integer(7)};
        const qhgl::s32 destination[4] = {call.Integer(8), call.Integer(9), call.Integer(10),
                                          call.Integer(11)};
        device->CopyRenderTargetToTexture(static_cast<std::uint32_t>(call.Integer(3)), source, texture,
                                          destination);
        return std::uint16_t{0};
    });
}

// ---------------------------------------------------------------- shader constants

namespace {

const char* StringAt(const CSceneHostCall& call, int k) {
    const zop::S_STRING_CONSTANT* text = nullptr;
    return call.Has(k) && call.Slot(k).ReadStringConstant(&text) && text != nullptr ? text->m_text : nullptr;
}

// The register of a named constant of the state object's vertex (23) or pixel (24) program; 0 when none.
std::uint32_t ConstantRegister(const CSceneHostCall& call, int nameSlot, int objectSlot, std::uint32_t kind) {
    const char* name = StringAt(call, nameSlot);
    void* program = name != nullptr ? StateShader(call, objectSlot, kind) : nullptr;
    if (program == nullptr) {
        return 0;
    }
    return kind == impl_qhgl::kHighLevelVertexShaderKind
               ? static_cast<qhgl::CVertexShaderProgram*>(program)->FindConstant(name)
               : static_cast<qhgl::CPixelShaderProgram*>(program)->FindConstant(name);
}

std::uint16_t ShaderFloats(zop::CHostCallContext* context, std::uint32_t kind, int count) {
    return WithDevice(context, [=](const CSceneHostCall& call, qhgl::CGraphicsDevice* device) {
        const std::uint32_t reg = ConstantRegister(call, count, count + 1, kind);
        if (reg == 0) {
            return std::uint16_t{0};
        }
        std::uint32_t words[4] = {reg, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const float v = call.Decimal(i);
            std::memcpy(&words[1 + i], &v, 4);
        }
        const auto opcode = kind == impl_qhgl::kHighLevelVertexShaderKind ? qhgl::dl::SetVertexConstants
                                                                          : qhgl::dl::SetPixelConstants;
        device->WriteCommand(opcode, static_cast<std::uint32_t>(count), words,
                             static_cast<std::uint32_t>(1 + count));
        return std::uint16_t{0};
    });
}

std::uint16_t ShaderVectors(zop::CHostCallContext* context, std::uint32_t kind) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    const std::uint32_t reg = device != nullptr ? ConstantRegister(call, 3, 4, kind) : 0;
    if (reg == 0) {
        return 0;
    }
    // A count of 0 takes every element from the first one to the end of the array.
    std::int64_t count = call.Integer(0);
    if (count == 0) {
        std::int64_t available = 0;
        call.ArrayFromStart(1, sizeof(qhgl::S_VECTOR4), &available);
        count = available;
    }
    const qhgl::S_VECTOR4* vectors = count > 0 ? call.Vectors(1, count) : nullptr;
    if (vectors == nullptr) {
        return 0;
    }
    std::vector<std::uint32_t> words(2 + static_cast<std::size_t>(count) * 4);
    words[0] = reg;
    words[1] = static_cast<std::uint32_t>(count) << 16;
    std::memcpy(words.data() + 2, vectors, static_cast<std::size_t>(count) * sizeof(qhgl::S_VECTOR4));
    const auto opcode = kind == impl_qhgl::kHighLevelVertexShaderKind ? qhgl::dl::SetVertexConstantRows
                                                                      : qhgl::dl::SetPixelConstantRows;
    device->WriteCommand(opcode, 16, words.data(), static_cast<std::uint32_t>(words.size()));
    return 0;
}

} // namespace

std::uint16_t SetHLVertexShaderParamFloat(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelVertexShaderKind, 1);
}
std::uint16_t SetHLVertexShaderParamFloat2(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelVertexShaderKind, 2);
}
std::uint16_t SetHLVertexShaderParamFloat3(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelVertexShaderKind, 3);
}
std::uint16_t SetHLPixelShaderParamFloat(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelPixelShaderKind, 1);
}
std::uint16_t SetHLPixelShaderParamFloat2(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelPixelShaderKind, 2);
}
std::uint16_t SetHLPixelShaderParamFloat3(zop::CHostCallContext* context) {
    return ShaderFloats(context, impl_qhgl::kHighLevelPixelShaderKind, 3);
}
std::uint16_t SetHLVertexShaderParamVectorArray(zop::CHostCallContext* context) {
    return ShaderVectors(context, impl_qhgl::kHighLevelVertexShaderKind);
}
std::uint16_t SetHLPixelShaderParamVectorArray(zop::CHostCallContext* context) {
    return ShaderVectors(context, impl_qhgl::kHighLevelPixelShaderKind);
}

} // namespace wexo::graph

namespace wexo::shader {

namespace {

using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

constexpr std::uint32_t kShaderCategoryHash = TypeHash("TypeInfo::Object::Render::State::3D::Shader");

qhgl::CShader* ShaderAt(const CSceneHostCall& call, int k) {
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    CObject* object = call.Object(k, kShaderCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    return object != nullptr && services != nullptr ? services->FindMaterialShader(call.Engine(), object)
                                                    : nullptr;
}

const char* NameAt(const CSceneHostCall& call, int k) {
    const zop::S_STRING_CONSTANT* text = nullptr;
    return call.Has(k) && call.Slot(k).ReadStringConstant(&text) && text != nullptr ? text->m_text : nullptr;
}

std::uint16_t Floats(zop::CHostCallContext* context, int count) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CShader* shader = ShaderAt(call, 0);
    const char* name = NameAt(call, 2 + count);
    if (shader == nullptr || name == nullptr) {
        return 0;
    }
    float values[3] = {};
    for (int i = 0; i < count; ++i) {
        values[i] = call.Decimal(2 + i);
    }
    shader->SetParameterByName(name, static_cast<std::uint32_t>(count), 1, values);
    return 0;
}

// The named parameter of the shader's main block, when it is of the kind (and, with `elements`, holds that
// many); -1 otherwise.
std::int32_t Parameter(qhgl::CShader* shader, const char* name, std::uint8_t kind, std::uint16_t elements,
                       qhgl::CShaderParameterBlock** block) {
    *block = shader->m_mainParameters;
    if (*block == nullptr || name == nullptr) {
        return -1;
    }
    const std::int32_t n = (*block)->FindParameter(name);
    const qhgl::S_SHADER_PARAMETER_DECL* declaration = n >= 0 ? (*block)->GetDeclaration(n) : nullptr;
    if (declaration == nullptr || declaration->type != kind ||
        (elements != 0 && declaration->arrayLength != elements)) {
        return -1;
    }
    return n;
}

} // namespace

std::uint16_t SetParamFloatByName(zop::CHostCallContext* context) {
    return Floats(context, 1);
}
std::uint16_t SetParamFloat2ByName(zop::CHostCallContext* context) {
    return Floats(context, 2);
}
std::uint16_t SetParamFloat3ByName(zop::CHostCallContext* context) {
    return Floats(context, 3);
}

std::uint16_t SetParamVectorByName(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CShader* shader = ShaderAt(call, 0);
    qhgl::CShaderParameterBlock* block = nullptr;
    const std::int32_t n = shader != nullptr ? Parameter(shader, NameAt(call, 4), 7, 0, &block) : -1;
    const qhgl::S_VECTOR4* v = n >= 0 ? call.Vectors(2, 1) : nullptr;
    if (v != nullptr) {
        block->SetVector4(n, &v->x);
    }
    return 0;
}

std::uint16_t SetParamMatrixByName(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CShader* shader = ShaderAt(call, 0);
    qhgl::CShaderParameterBlock* block = nullptr;
    const std::int32_t n = shader != nullptr ? Parameter(shader, NameAt(call, 4), 7, 0, &block) : -1;
    const qhgl::S_VECTOR4* v = n >= 0 ? call.Vectors(2, 4) : nullptr;
    if (v == nullptr) {
        return 0;
    }
    // Element j of vector i becomes row j, column i.
    float matrix[16];
    for (int i = 0; i < 4; ++i) {
        const float* column = &v[i].x;
        for (int j = 0; j < 4; ++j) {
            matrix[j * 4 + i] = column[j];
        }
    }
    block->SetMatrix(n, matrix);
    return 0;
}

std::uint16_t SetParamVector4x3ByName(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::CShader* shader = ShaderAt(call, 0);
    qhgl::CShaderParameterBlock* block = nullptr;
    const std::int32_t n = shader != nullptr ? Parameter(shader, NameAt(call, 4), 4, 3, &block) : -1;
    const qhgl::S_VECTOR4* v = n >= 0 ? call.Vectors(2, 3) : nullptr;
    if (v != nullptr) {
        block->SetFloat4Range(n, 0, 3, &v->x);
    }
    return 0;
}

std::uint16_t SetIndirectParameter(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        // The material shaders of this engine take no indirect parameters: the base operation ignores them.
        (void)ShaderAt(call, 0);
    }
    return 0;
}

std::uint16_t SetTextureFromUsage(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    qhgl::CShader* shader = ShaderAt(call, 0);
    CObject* texture = call.Object(2, impl_qhgl::kTextureCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    const qhgl::S_TEXTURE* record = shader != nullptr && texture != nullptr
                                        ? services->FindTextureRecord(call.Engine(), texture)
                                        : nullptr;
    if (record == nullptr) {
        return 0;
    }
    auto* token = impl_qhgl::script::CAllocatorReleaseToken::Create(call.Engine()->GetObjectAllocator());
    if (token == nullptr) {
        return 0;
    }
    shader->SetTextureFromUsage(call.Integer(4), token, const_cast<qhgl::S_TEXTURE*>(record));
    token->Release();
    return 0;
}

} // namespace wexo::shader
