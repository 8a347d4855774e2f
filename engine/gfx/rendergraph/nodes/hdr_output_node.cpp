// The "HdrOutput" node and the tone curve's white normalisation.
#include "engine/gfx/rendergraph/nodes/hdr_output_node.h"

#include <cmath>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

void GetToneMapWhiteNormalization(std::int32_t type, float white, float (&out)[2]) {
    switch (type) {
    case 1:
    case 4:
        out[0] = 1.0f / white;
        out[1] = white;
        break;
    case 2:
        out[0] = static_cast<float>(std::log10(2.0) / std::log10(static_cast<double>(white) + 1.0));
        out[1] = white + 1.0f;
        break;
    case 3:
        out[0] = 1.0f / (white * white);
        out[1] = 0.5f * white * white;
        break;
    default:
        out[0] = white;
        out[1] = white;
        break;
    }
}

bool CHdrOutputNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || context == nullptr ||
        renderer->GetDevice() == nullptr) {
        return false;
    }
    if (m_mode == 1) {
        BeginScaledOutput(*renderer, context->GetViewResolutionScale(0));
    } else if (m_mode == 3) {
        Output(*renderer, *context);
    }
    return false; // bracketing the frame is not drawing
}

void CHdrOutputNode::BeginScaledOutput(CRenderGraphRenderer& renderer, float scale) {
    qhgl::CGraphicsDevice* device = renderer.GetDevice();
    const qhgl::CRenderTarget* display = device->GetCurrentRenderTarget(0);
    if (display == nullptr) {
        return;
    }
    if (scale == 1.0f && static_cast<std::uint32_t>(display->m_width) == renderer.RenderWidth &&
        static_cast<std::uint32_t>(display->m_height) == renderer.RenderHeight) {
        return;
    }
    const auto width = static_cast<qhgl::s32>(static_cast<float>(renderer.RenderWidth) * scale);
    const auto height = static_cast<qhgl::s32>(static_cast<float>(renderer.RenderHeight) * scale);
    if (m_intermediate != nullptr &&
        (m_intermediate->m_width != width || m_intermediate->m_height != height ||
         m_intermediate->m_format != display->m_format)) {
        renderer.QueueDeferredRelease(m_intermediate);
        m_intermediate = nullptr;
    }
    if (m_intermediate == nullptr && width > 0 && height > 0) {
        m_intermediate =
            device->CreateRenderTargetTexture(static_cast<qhgl::u32>(width), static_cast<qhgl::u32>(height),
                                              display->m_format, 0, 0, false, true);
    }
    if (m_intermediate == nullptr) {
        return; // the frame renders into the current target
    }
    renderer.SetOutputTexture(m_intermediate);
    device->PushRenderTargets(&m_intermediate, 1, true, 0, 0);
}

void CHdrOutputNode::Output(CRenderGraphRenderer& renderer, const CRenderGraphFrameContext& context) {
    qhgl::CGraphicsDevice* device = renderer.GetDevice();
    qhgl::CRenderTarget* output = renderer.GetOutputTexture();
    if (output == nullptr) {
        // The crop to the capture rectangle needs the full-screen copy texture object, which the renderer's
        // object kinds provide; without them there is nothing to crop with.
        return;
    }
    device->PopRenderTargets(1);
    if (!renderer.Begin2D()) {
        return;
    }
    renderer.SetColorTargetWriteState(0x0100000000000000ull);
    RecordAlphaTestEnable(device, 0);
    device->SetRenderTargetWriteMask(0, 1, 1);
    const qhgl::S_TEXTURE record = qhgl::MakeTextureRecord(
        output->m_texture, output->m_shaderView, nullptr, nullptr, static_cast<qhgl::u32>(output->m_width),
        static_cast<qhgl::u32>(output->m_height), 1, output->m_format, 0, 1, false);
    qhgl::CmdSetTextureAndSampler(device, 4, 0, &record);
    device->Set2DVertexFormat(3, nullptr);
    const qhgl::CRenderTarget* display = device->GetCurrentRenderTarget(0);
    const IRenderGraphView* view = context.GetView(0);
    float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (view != nullptr) {
        float capture[4];
        view->GetCaptureRectangle(capture);
        if (capture[2] > 0.0f && capture[3] > 0.0f) {
            source[0] = capture[0];
            source[1] = capture[1];
            source[2] = capture[0] + capture[2];
            source[3] = capture[1] + capture[3];
        }
    }
    if (display != nullptr) {
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(display->m_width),
                               static_cast<float>(display->m_height)};
        device->StretchRect(rect, source, 0xFFFFFFFFu, 0.0f);
    }
    qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
    renderer.End2D();
}

void CHdrOutputNode::OnDeviceReset(CEngine* engine) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (m_intermediate != nullptr) {
        if (renderer != nullptr) {
            renderer->QueueDeferredRelease(m_intermediate);
        } else {
            m_intermediate->Release();
        }
        m_intermediate = nullptr;
    }
}

void CHdrOutputNode::ReleaseNodeReferences(CEngine* engine) {
    OnDeviceReset(engine);
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kHdrOutputProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U8, 1), "Mode"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "ColorRenderTargetObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "OffscreenRenderTargetObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "FullscreenCopyTemporaryTextureObjectNameHash"},
};
} // namespace

CHdrOutputTypeInfo::CHdrOutputTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_HDROUTPUT), kHdrOutputProperties, 4) {}

CRenderGraphNode* CHdrOutputTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint8_t mode = 0;
    std::uint32_t colourHash = 0; // used only with HDR display output, which this renderer never has
    std::uint32_t offscreenHash = 0;
    std::uint32_t copyHash = 0;
    void* destinations[] = {&mode, &colourHash, &offscreenHash, &copyHash};
    const std::uint32_t sizes[] = {1, 4, 4, 4};
    ReadParameters(destinations, sizes, 4, list);
    if (mode == 3) {
        offscreenHash = offscreenHash != 0 ? offscreenHash : CHdrOutputNode::kOffscreenDefault;
        copyHash = copyHash != 0 ? copyHash : CHdrOutputNode::kFullscreenCopyDefault;
    }
    return AllocateNode<CHdrOutputNode>(engine, 0, mode, offscreenHash, copyHash);
}

} // namespace wexo::impl_qhgl
