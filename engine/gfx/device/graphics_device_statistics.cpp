// The device's per-frame statistics text: header, frame lines, platform, memory, display-list and
// state-object lines, drawn through the statistics printer with the text state set and restored.
#include "engine/core/clock.h"
#include "engine/core/system.h"
#include "engine/gfx/device/debug_hud.h"
#include "engine/gfx/device/debug_text_writer.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

namespace {

constexpr u32 kFrameColour = 0xAF2FAF2Fu;
constexpr u32 kValueColour = 0xAF5FAFAFu;
constexpr u32 kLineColour = 0xAFFFFFFFu;
constexpr u32 kTextBlendMode = 0x00554400u;

} // namespace

void CGraphicsDevice::PrintPlatformInfo() {
    CDebugTextWriter* w = m_statisticsPrinter;
    if (!w)
        return;
    // 1. Frame time and the draw counts of every context.
    const u64 now = u64(GetSystemClockCount());
    const u64 t = now - m_statisticsClock;
    m_statisticsClock = now;
    // The replay side's counters as the last frame end copied them (other threads may be replaying now).
    const u32 draws2D = m_drawCount2D, draws3D = m_drawCount3D, dispatches = m_dispatchCount;
    // 2. The text state, each recorded only when it differs; the previous values are kept.
    const u8 stencil = m_stencilEnable, alphaTest = m_alphaTestEnable, blend = m_blendEnable[0];
    const s32 alphaFunc = m_alphaTestFunc, alphaRef = m_alphaTestRef;
    u32 blendModes[8];
    for (u32 i = 0; i < 8; ++i)
        blendModes[i] = m_blendMode[i];
    const u8 writeRGB = m_colorWriteRGB[0], writeAlpha = m_colorWriteAlpha[0];
    const u8 scissor = m_scissorEnable, depthBias = m_depthBiasEnable;
    const s32 format2D = m_pixelFormat2D;
    CVertexShaderProgram* vertexShader2D = m_vertexShader2DOverride;

    auto setFlag = [this](u8& recorded, u8 value, u32 opcode, u32 argument) {
        if (recorded != value) {
            WriteCommand(opcode, argument, nullptr, 0);
            recorded = value;
        }
    };
    auto setAlphaFunc = [this](s32 func, s32 ref) {
        if (m_alphaTestFunc != func || m_alphaTestRef != ref) {
            WriteCommand(dl::SetAlphaTestFunc, (u32(func) & 0xFF) | (u32(ref) & 0xFF) << 8, nullptr, 0);
            m_alphaTestFunc = func;
            m_alphaTestRef = ref;
        }
    };
    auto setBlendModes = [this](const u32* modes) {
        bool differ = false;
        for (u32 i = 0; i < 8; ++i)
            differ |= m_blendMode[i] != modes[0];
        if (differ) {
            WriteCommand(dl::SetBlendMode, 255, &modes[0], 1);
            for (u32& m : m_blendMode)
                m = modes[0];
        }
    };
    auto setWriteMask = [this](u8 rgb, u8 alpha) {
        if (m_colorWriteRGB[0] != rgb || m_colorWriteAlpha[0] != alpha) {
            WriteCommand(dl::SetColorWriteMask, (rgb ? 0x7u << 8 : 0u) | (alpha ? 0xFu << 12 : 0u), nullptr,
                         0);
            m_colorWriteRGB[0] = rgb;
            m_colorWriteAlpha[0] = alpha;
        }
    };
    auto setVertexShader2D = [this](CVertexShaderProgram* program) {
        if (m_vertexShader2DOverride != program) {
            u32 words[2];
            WritePointer(words, program);
            WriteCommand(dl::Set2DVertexShader, 0, words, 2);
            m_vertexShader2DOverride = program;
        }
    };
    setFlag(m_stencilEnable, 0, dl::SetStencilEnable, 0);
    setFlag(m_alphaTestEnable, 1, dl::SetAlphaTestEnable, 1);
    setAlphaFunc(4, 100);
    setFlag(m_blendEnable[0], 1, dl::SetBlendEnable, 0 | 1u << 8);
    const u32 textModes[1] = {kTextBlendMode};
    setBlendModes(textModes);
    setWriteMask(1, 1);
    setFlag(m_scissorEnable, 0, dl::SetScissorEnable, 0);
    setFlag(m_depthBiasEnable, 0, dl::SetDepthBiasEnable, 0);
    if (m_pixelFormat2D != 4 || m_customPixelShader2D)
        Set2DVertexFormat(4, nullptr);
    setVertexShader2D(nullptr);

    // 3. The text.
    if (Begin2D()) {
        const u64 frequency = GetSystem() ? GetSystem()->GetClockFrequency() : GetSystemClockFrequency();
        w->SetColor(kFrameColour).Print("-- QHGL For DX11(x64)[");
        w->SetColor(kValueColour).Printf("R%s", "2.7.3");
        w->SetColor(kFrameColour).Print(":");
        w->SetColor(kValueColour).Printf("%s", "RTL");
        w->SetColor(kFrameColour).Print("] CS[");
        w->SetColor(kValueColour).Printf("%s", m_committedParams.colorSpace == 1 ? "sRGB" : "Linear");
        w->SetColor(kFrameColour).Print("] --\n");
        w->SetColor(kLineColour);
        if (m_statisticsLevel >= 1) {
            const u64 wait = m_presentTicks;
            const u64 frame = t ? t : 1;
            const u64 busy = t - wait ? t - wait : 1;
            w->Printf("PU CLCK %6d(%6d)\n", int(t - wait), int(t));
            w->Printf("V  WAIT %6d\n", int(wait));
            w->Printf("FPS     %2.2f(%4.2f)\n", double(frequency) / double(frame),
                      double(frequency) / double(busy));
            w->Printf("DRAW CALL 2D[%d] 3D[%d]\n", int(draws2D), int(draws3D));
            w->Printf("DISPATCH %d\n", int(dispatches));
        }
        if (m_statisticsLevel >= 2) {
            w->SetColor(kValueColour);
            w->Print("-- QHGL PLATFORM INFO --\n");
            w->Printf("CPU TIME %.3fms\n", double(m_cpuFrameMilliseconds));
            w->Printf("GPU TIME %.3fms\n", double(m_gpuFrameMilliseconds));
            w->Print("Approximate Video Memory Usage:\n");
            w->Printf(" S_Texture    : %10llu\n",
                      static_cast<unsigned long long>(m_memory.staticTexture.load()));
            w->Printf(" D_Texture    : %10llu\n",
                      static_cast<unsigned long long>(m_memory.dynamicTexture.load()));
            w->Printf(" S_Buffer     : %10llu\n",
                      static_cast<unsigned long long>(m_memory.staticBuffer.load()));
            w->Printf(" D_Buffer     : %10llu\n",
                      static_cast<unsigned long long>(m_memory.dynamicBuffer.load()));
            w->Printf(" Shader       : %10llu\n", static_cast<unsigned long long>(m_memory.shader.load()));
            if (m_displayListInfo) {
                const double size = m_listParams.listBufferBytes ? double(m_listParams.listBufferBytes) : 1.0;
                w->Print("Synergistic List Info:\n");
                w->Printf(" Usage        : %d (%.1f%%)\n", int(m_listBytesLastFrame),
                          100.0 * double(m_listBytesLastFrame) / size);
                w->Printf(" Usage Peak   : %d (%.1f%%)\n", int(m_listBytesMaximum),
                          100.0 * double(m_listBytesMaximum) / size);
                w->Printf(" Flush Count  : %d\n", int(m_submitsLastFrame));
                w->Printf(" Wait Finish  : %.3fms\n",
                          double(m_ownerWaitTicks) * 1000.0 / double(frequency ? frequency : 1));
                w->Printf(" Wait Enq     : %d\n", int(m_ringFullWaitsLastFrame));
                w->Print("Display List Info:\n");
                w->Printf(" Command List : %d\n", int(m_emptySyncSubmitsLastFrame));
            }
            // Counted at the previous frame end: the dispatcher may be replaying into the caches now.
            w->Print("Number of State Objects:\n");
            w->Printf(" Sampler      : %d\n", int(m_stateObjectCounts[0]));
            w->Printf(" Rasterizer   : %d\n", int(m_stateObjectCounts[1]));
            w->Printf(" Blend        : %d\n", int(m_stateObjectCounts[2]));
            w->Printf(" DepthStencil : %d\n", int(m_stateObjectCounts[3]));
        }
        // The HUD's title line and page follow the device's own lines.
        if (auto* hud = dynamic_cast<CDebugHud*>(m_overlay))
            hud->DrawOverlay(w);
        End2D();
    }
    // 4. Back to the remembered state.
    setFlag(m_stencilEnable, stencil, dl::SetStencilEnable, stencil);
    setFlag(m_alphaTestEnable, alphaTest, dl::SetAlphaTestEnable, alphaTest);
    setFlag(m_blendEnable[0], blend, dl::SetBlendEnable, u32(blend) << 8);
    setBlendModes(blendModes);
    setAlphaFunc(alphaFunc, alphaRef);
    setWriteMask(writeRGB, writeAlpha);
    setFlag(m_scissorEnable, scissor, dl::SetScissorEnable, scissor);
    setFlag(m_depthBiasEnable, depthBias, dl::SetDepthBiasEnable, depthBias);
    if (m_pixelFormat2D != format2D || m_customPixelShader2D)
        Set2DVertexFormat(format2D, nullptr);
    setVertexShader2D(vertexShader2D);
}

} // namespace qhgl
