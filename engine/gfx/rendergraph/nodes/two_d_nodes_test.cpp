// 2D nodes on the recording device: sprite colours and draws, and the fade's colour and draw.
#include "engine/gfx/rendergraph/nodes/two_d_nodes.h"

#include <limits>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl::test {
namespace {

using TwoDTest = NodeDeviceTest;

// Records what the view library would apply of the render states.
class CStateLoggingRenderer final : public CRenderGraphRenderer {
public:
    void SetColorTargetWriteState(std::uint64_t word) override { m_colourWords.push_back(word); }
    void ApplyDepthStencilState(std::uint64_t word) override { m_depthWords.push_back(word); }
    std::vector<std::uint64_t> m_colourWords;
    std::vector<std::uint64_t> m_depthWords;
};

TEST(TwoDNodes, SpriteColourBytesAndFadeColours) {
    EXPECT_EQ(SpriteColourByte(1.0f), 255u);
    EXPECT_EQ(SpriteColourByte(0.5f), 127u);
    EXPECT_EQ(SpriteColourByte(0.0f), 0u);
    EXPECT_EQ(SpriteColourByte(1.5f), 126u) << "the low 8 bits of 382";
    EXPECT_EQ(SpriteColourByte(-1.0f), 1u) << "-255 truncated, low 8 bits";
    EXPECT_EQ(SpriteColourByte(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(FadeColour(0.5f), 0x7FFFFFFFu) << "white, alpha 127";
    EXPECT_EQ(FadeColour(-1.0f), 0xFF000000u) << "black, alpha 255";
    EXPECT_EQ(FadeColour(-3.0f), 0xFF000000u) << "clamped";
    EXPECT_EQ(FadeColour(1.0f), 0xFFFFFFFFu);
}

TEST_F(TwoDTest, SpritesNeedTheirStatesAndDrawTheirShape) {
    CStateLoggingRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    CObject* blend = m_engine.AddNamedObject(0xB1E0D001u);
    CObject* depth = m_engine.AddNamedObject(0xDE0D0001u);
    m_access.m_states[blend] = {kRenderStateBlend, 0x0100000000000300ull};
    m_access.m_states[depth] = {kRenderStateBlend, 0x55ull}; // not a depth-stencil record: not applied
    // "FlagmentColors" holds four vector-4 colours: 16 floats under a type code of four elements.
    t::S_STORED_VALUE spriteColours =
        t::StoredValue<float>(E_PROPERTY_F32, TypeHash("FlagmentColors"),
                              {1.0f, 0.5f, 0.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    spriteColours.typeCode = MakePropertyTypeCode(E_PROPERTY_VECTOR4, 4);
    const std::vector<t::S_STORED_VALUE> colours = {
        t::U32Value("Flag", 2),
        t::StoredValue<float>(E_PROPERTY_F32, TypeHash("DestinationPoints"), {10, 20, 110, 220, 0, 0, 0, 0}),
        t::StoredValue<float>(E_PROPERTY_F32, TypeHash("SourceUVs"), {0, 0, 1, 1, 0, 0, 0, 0}),
        spriteColours,
        t::U32Value("DepthStencilObjectNameHash", 0xDE0D0001u),
        t::U32Value("BlendObjectNameHash", 0xB1E0D001u)};
    auto* sprite = static_cast<CDrawSpriteNode*>(Make<CDrawSpriteTypeInfo>(colours));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->IsRectangle());
    EXPECT_EQ(sprite->m_colours[0], 0xFF007FFFu) << "bytes 255, 127, 0, 255 from the low end";
    EXPECT_EQ(sprite->m_colours[1], 0u) << "rectangle mode keeps one colour";
    EXPECT_TRUE(IsSuccess(sprite->Prepare(nullptr, &m_engine.Engine(), nullptr)));
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(sprite->Execute(&m_engine.Engine(), 1, &m_context));
    bool stretched = false;
    for (const auto& command : Commands(from)) {
        stretched = stretched || qhgl::TokenOpcode(command[0]) == dl::StretchRect;
    }
    EXPECT_TRUE(stretched);
    EXPECT_EQ(renderer.m_colourWords, (std::vector<std::uint64_t>{0x0100000000000300ull}));
    EXPECT_TRUE(renderer.m_depthWords.empty());

    auto textured = colours;
    textured[0] = t::U32Value("Flag", 1);
    EXPECT_EQ(Make<CDrawSpriteTypeInfo>(textured), nullptr) << "textured without a texture";
    auto noBlend = colours;
    noBlend.pop_back();
    EXPECT_EQ(Make<CDrawSpriteTypeInfo>(noBlend), nullptr) << "the blend object is required";
    m_engine.Engine().SetRenderer(&m_renderer);
}

TEST_F(TwoDTest, FadeDrawsItsColourOverTheTarget) {
    CObject* view = m_engine.AddNamedObject(0x71E40001u);
    ASSERT_NE(view, nullptr);
    CRenderGraphNode* fade = Make<CFadeTypeInfo>({t::U32Value("ViewObjectNameHash", 0x71E40001u)});
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(Make<CFadeTypeInfo>({}), nullptr) << "the view object is required";
    const auto fadeColour = [&](float weight) -> std::vector<u32> {
        m_view.m_parameters[TypeHash("FadeInOutWeight")] = weight;
        const u32* from = m_device->WritePosition();
        fade->Execute(&m_engine.Engine(), 1, &m_context);
        for (const auto& command : Commands(from)) {
            if (qhgl::TokenOpcode(command[0]) == dl::StretchRect)
                return command;
        }
        return {};
    };
    EXPECT_TRUE(fadeColour(0.003f).empty()) << "a weight within 1/256 draws nothing";
    m_renderer.WorkFlags = kWorkFlagSkip;
    const std::vector<u32> half = fadeColour(0.5f);
    ASSERT_FALSE(half.empty()) << "a fade draws inside a skipped region too";
    EXPECT_NE(std::find(half.begin(), half.end(), 0x7FFFFFFFu), half.end()) << "white, alpha 127";
    m_renderer.WorkFlags = 0;
    const std::vector<u32> black = fadeColour(-1.0f);
    EXPECT_NE(std::find(black.begin(), black.end(), 0xFF000000u), black.end());
    EXPECT_EQ(m_device->m_blendMode[0], 0x554400u);
    EXPECT_FALSE(m_device->InTwoD()) << "2D mode is left";
    m_context.ViewSlots[0] = nullptr;
    EXPECT_TRUE(fadeColour(-1.0f).empty()) << "empty slot";
}

// The copy of colour target 0: into the named texture, or into the capture target the camera of view slot
// 0 names for the node's number, which the node keeps while the name stays and drops on a device reset.
TEST_F(TwoDTest, CopyColorRenderTargetCopiesIntoItsTextureOrTheCapturedTarget) {
    qhgl::CTexture* textures[2] = {};
    for (int i = 0; i < 2; ++i) {
        CObject* object = m_engine.Engine().FindObjectStrong(nullptr, kColour[i]);
        ASSERT_NE(object, nullptr);
        m_access.m_deviceTextures[object] = textures[i] =
            reinterpret_cast<qhgl::CTexture*>(0x1000 + i * 0x100);
        object->Release(nullptr, &m_engine.Engine());
    }
    // Copies recorded since `from`: the texture pointer each one names (words 8-9 of its arguments).
    const auto copies = [&](const u32* from) {
        std::vector<std::uintptr_t> into;
        for (const auto& command : Commands(from)) {
            if (qhgl::TokenOpcode(command[0]) == dl::CopyRenderTargetToTexture) {
                std::uint64_t pointer = 0;
                std::memcpy(&pointer, command.data() + 9, sizeof pointer);
                EXPECT_EQ(command[7], 960u) << "the whole surface";
                into.push_back(static_cast<std::uintptr_t>(pointer));
            }
        }
        return into;
    };
    const auto texture = [&](int i) { return reinterpret_cast<std::uintptr_t>(textures[i]); };

    CRenderGraphNode* named =
        Make<CCopyColorRenderTargetTypeInfo>({t::U32Value("SceneTextureObjectNameHash", kColour[0])});
    ASSERT_NE(named, nullptr);
    RecordBlendEnable(m_device, 0, 1);
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(Run(named));
    EXPECT_EQ(copies(from), (std::vector<std::uintptr_t>{texture(0)}));
    EXPECT_EQ(m_device->m_blendEnable[0], 0) << "blending of target 0 switched off first";
    m_renderer.WorkFlags = kWorkFlagSkip;
    EXPECT_FALSE(Run(named)) << "inside a skipped region";
    m_renderer.WorkFlags = 0;

    const std::uint32_t frameCapture = TypeHash("FrameCaptureTarget");
    CRenderGraphNode* captured = Make<CCopyColorRenderTargetTypeInfo>({t::U32Value("SelfTiming", 2)});
    ASSERT_NE(captured, nullptr);
    EXPECT_FALSE(Run(captured)) << "the camera names no capture target";
    m_view.m_elements[frameCapture] = {0, 0, kColour[1], 0};
    from = m_device->WritePosition();
    EXPECT_TRUE(Run(captured));
    EXPECT_TRUE(Run(captured));
    EXPECT_EQ(copies(from), (std::vector<std::uintptr_t>{texture(1), texture(1)}));
    CObject* held = static_cast<CCopyColorRenderTargetNode*>(captured)->GetCaptureTarget();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetStrongCount(), 2u) << "the name's and the node's";
    m_view.m_elements[frameCapture] = {0, 0, kColour[0], 0};
    from = m_device->WritePosition();
    EXPECT_TRUE(Run(captured));
    EXPECT_EQ(copies(from), (std::vector<std::uintptr_t>{texture(0)})) << "a renamed target is taken anew";
    EXPECT_EQ(held->GetStrongCount(), 1u);
    captured->OnDeviceReset(&m_engine.Engine());
    EXPECT_EQ(static_cast<CCopyColorRenderTargetNode*>(captured)->GetCaptureTarget(), nullptr);
    m_view.m_elements[frameCapture] = {0, 0, kDepth + 0x77, 0};
    EXPECT_FALSE(Run(captured)) << "a name without an object";
    m_context.ViewSlots[0] = nullptr;
    EXPECT_FALSE(Run(captured)) << "no camera in slot 0";
    m_context.ViewSlots[0] = &m_view;
    EXPECT_FALSE(captured->Execute(&m_engine.Engine(), 1, nullptr)) << "no context";

    CRenderGraphNode* beyond = Make<CCopyColorRenderTargetTypeInfo>({t::U32Value("SelfTiming", 4)});
    ASSERT_NE(beyond, nullptr);
    from = m_device->WritePosition();
    EXPECT_FALSE(Run(beyond)) << "number 4 copies nothing";
    EXPECT_TRUE(copies(from).empty());
}

} // namespace
} // namespace wexo::impl_qhgl::test
