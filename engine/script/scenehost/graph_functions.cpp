// The graph host functions over the graphics device's display list and state caches.
#include "engine/script/scenehost/graph_functions.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/script/scenehost/scene_host_call.h"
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
        CObject* target = call.Object(0, impl_qhgl::kRenderTargetKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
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

} // namespace wexo::graph
