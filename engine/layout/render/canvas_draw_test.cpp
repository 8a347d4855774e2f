// Canvas primitive lists on the recording device: state between primitives, masks taking stencil bits in
// turn (none past the eighth), inside and outside tests, untextured drawing without a resolver.
#include "engine/layout/render/canvas_draw.h"

#include <vector>

#include "engine/gfx/device/render_context_test_support.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/layout/canvas_pane.h"
#include "engine/layout/texture_region.h"

namespace qhgl::test {
namespace {

using scl::SCanvasPrimitive;

SCanvasPrimitive Quad(float x, float y) {
    SCanvasPrimitive p;
    p.type = scl::E_CANVAS_QUAD;
    const float points[4][2] = {{x, y}, {x + 10, y}, {x, y + 10}, {x + 10, y + 10}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        p.points[i][0] = points[i][0];
        p.points[i][1] = points[i][1];
        p.texCoords[i][0] = uvs[i][0];
        p.texCoords[i][1] = uvs[i][1];
        p.colours[i] = 0xFF808080u;
    }
    return p;
}

SCanvasPrimitive Mask(u32 mode) {
    SCanvasPrimitive p = Quad(0, 0);
    p.type = scl::E_CANVAS_MASK;
    p.value = mode;
    return p;
}

SCanvasPrimitive State(s32 type, u32 value) {
    SCanvasPrimitive p;
    p.type = type;
    p.value = value;
    return p;
}

class CanvasDrawTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        m_target = m_device->CreateRenderTargetTexture(128, 128, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_context->PushRenderTargetSet(&m_target, nullptr, 1));
        m_context->ApplyRenderTargets();
        m_context->SetWholeTargetViewport();
        ClearLog();
    }
    void TearDown() override {
        if (m_context) {
            while (m_context->m_renderTargetTopIndex >= 0)
                m_context->DiscardRenderTargetSet();
        }
        if (m_target)
            m_target->Release();
        ContextTest::TearDown();
    }
    CRenderTarget* m_target = nullptr;
};

TEST_F(CanvasDrawTest, QuadsTakeTheCurrentBlendRasterAndTexture) {
    CTexture* texture = m_device->CreateRenderTarget(8, 8, 1, 1, 0, 0);
    ASSERT_NE(texture, nullptr);
    scl::CTextureRef reference;
    reference.kind = 1;
    reference.object = texture;
    struct SResolver {
        CTexture* texture;
        u32 calls = 0;
        static CTexture* Resolve(const scl::CTextureRef* ref, void* user) {
            auto* self = static_cast<SResolver*>(user);
            ++self->calls;
            return static_cast<CTexture*>(ref->object);
        }
    } resolver{texture};

    SCanvasPrimitive textured = State(scl::E_CANVAS_TEXTURE, 0);
    textured.texture = &reference;
    SCanvasPrimitive line;
    line.type = scl::E_CANVAS_LINE;
    const std::vector<SCanvasPrimitive> records = {State(scl::E_CANVAS_BLEND, 3),
                                                   State(scl::E_CANVAS_RASTER, 0x2004),
                                                   textured,
                                                   Quad(0, 0),
                                                   line,
                                                   State(42, 0)};
    EXPECT_EQ(scl::DrawPrimitiveList(*m_context, records.data(), u32(records.size()), &SResolver::Resolve,
                                     &resolver),
              2u); // the quad and the line; the unknown type is passed over
    EXPECT_EQ(resolver.calls, 1u);
    EXPECT_EQ(m_context->m_blendMode[0], 3u);
    EXPECT_EQ(m_context->m_alphaTestFunc, 4);
    EXPECT_EQ(m_context->m_alphaTestRef, 0x20);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], texture->m_record.View());
    EXPECT_EQ(m_context->m_stencilEnable, 0); // no mask: no stencil test

    // Without a resolver the same list draws untextured.
    EXPECT_EQ(scl::DrawPrimitiveList(*m_context, records.data(), u32(records.size()), nullptr, nullptr), 2u);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], nullptr);
    texture->Release();
}

TEST_F(CanvasDrawTest, MasksTakeStencilBitsInTurnAndLimitLaterQuads) {
    struct SCase {
        u32 masks;
        u32 mode;
        s32 compare;
        u32 bit;
    } cases[] = {
        {1, 1, scl::kCompareEqual, 0x01},    // inside the first mask
        {2, 0, scl::kCompareNotEqual, 0x02}, // outside the second
        {8, 1, scl::kCompareEqual, 0x80},    // the last bit the stencil has
        {9, 1, scl::kCompareEqual, 0x00},    // the ninth mask has no bit
    };
    for (const SCase& c : cases) {
        std::vector<SCanvasPrimitive> records(c.masks, Mask(c.mode));
        records.push_back(Quad(20, 20));
        scl::DrawPrimitiveList(*m_context, records.data(), u32(records.size()), nullptr, nullptr);
        EXPECT_EQ(m_context->m_stencilEnable, 1) << c.masks;
        EXPECT_EQ(m_context->m_stencilFunc, c.compare) << c.masks;
        EXPECT_EQ(m_context->m_stencilReadMask, c.bit) << c.masks;
        EXPECT_EQ(m_context->m_stencilWriteMask, 0u) << c.masks; // quads never write the stencil
        EXPECT_NE(m_context->m_colorWriteRGB[0], 0) << c.masks;  // colour writes back on after the mask
    }
    // A list without masks switches the test off again.
    const SCanvasPrimitive plain = Quad(0, 0);
    scl::DrawPrimitiveList(*m_context, &plain, 1, nullptr, nullptr);
    EXPECT_EQ(m_context->m_stencilEnable, 0);
}

} // namespace
} // namespace qhgl::test
