// Terrain compute shaders: defaults, tile counts and dispatch sizes, and the unordered views and compute
// textures one commit binds and the pass end unbinds.
#include "engine/gfx/shaders/terrain_compute_shaders.h"

#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC Binary() {
    test::S_S2G_SPEC spec;
    spec.name = "terrain compute";
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "t.cs")};
    spec.switchRowSize = 8;
    spec.switchRows = {test::SwitchRow(2, {}), test::SwitchRow(2, {{0, 1}})};
    spec.bindingLists = {{0, {}}, {0, {{128, 0, 3, 8, "src"}, {129, 0, 4, 8, "src2"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class TerrainComputeTest : public test::ShaderClassTest {
protected:
    static s32 Int(const CShader* shader, s32 n) {
        s32 v;
        std::memcpy(&v, shader->m_mainParameters->Record(n).value, 4);
        return v;
    }
};

TEST_F(TerrainComputeTest, TileCopyDefaultsTilesDispatchAndBindings) {
    auto* copy = Make<CTerrainTileCopyShader2048>(Binary());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Int(copy, CTerrainTileCopyShaderBase::kTileNum), 65);
    EXPECT_EQ(Int(copy, CTerrainTileCopyShaderBase::kDstResH), 2049);
    EXPECT_EQ(Int(copy, CTerrainTileCopyShaderBase::kCpySizW), 64);
    u32 x = 0, y = 0, z = 0;
    EXPECT_FALSE(copy->GetDispatchSize(&x, &y, &z)) << "no textures yet";

    CTexture* destination = m_device->CreateUnorderedTexture2D(100, 40, 1, 1, 0);
    CTexture* source = m_device->CreateEmptyTexture2D(64, 130, 1, 1, 0);
    ASSERT_NE(destination, nullptr);
    ASSERT_NE(source, nullptr);
    copy->SetCopyTextures(destination, source);
    EXPECT_EQ(Int(copy, CTerrainTileCopyShaderBase::kTileNum), 130 / 32 + 1) << "the largest side";
    ASSERT_TRUE(copy->GetDispatchSize(&x, &y, &z));
    EXPECT_EQ(x, 100u / 32 + 1) << "the widest texture";
    EXPECT_EQ(y, x);
    EXPECT_EQ(z, 1u);

    const u32* from = m_device->WritePosition();
    copy->CommitParameters();
    copy->InvalidatePass();
    u32 uavs = 0, textures = 0;
    const u32* end = m_device->WritePosition();
    for (const u32* at = from; at < end;) {
        const u32 size = GetCommandSize(at, end);
        if (size == 0)
            break;
        uavs += TokenOpcode(*at) == dl::SetComputeUAV ? 1 : 0;
        textures += TokenOpcode(*at) == dl::SetTextureAndSampler ? 1 : 0;
        at += size;
    }
    EXPECT_EQ(uavs, 2u) << "bound, then unbound";
    EXPECT_EQ(textures, 2u);
    const s32 region[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    copy->SetCopyRegion(region);
    EXPECT_EQ(Int(copy, CTerrainTileCopyShaderBase::kCpySizH), 10);
    destination->Release();
    source->Release();
}

TEST_F(TerrainComputeTest, BrushDefaultsAndCircles) {
    auto* brush = Make<CTerrainMaterialBrushShader>(Binary());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(Int(brush, CTerrainBrushShaderBase::kTileNum), 65);
    u32 x, y, z;
    ASSERT_TRUE(brush->GetDispatchSize(&x, &y, &z));
    EXPECT_EQ(x, 2048u / 32 + 1);
    const f32 circle[4] = {5, 6, 7, 8};
    brush->SetCircleBrushes(circle);
    f32 second[4];
    std::memcpy(second, brush->m_mainParameters->Record(CTerrainBrushShaderBase::kCrlBrsh1).value, 16);
    EXPECT_EQ(second[0], 5.0f);
    EXPECT_EQ(second[1], 0.0f);
    brush->SetBrushTextures(nullptr, nullptr, nullptr, 4096);
    EXPECT_EQ(Int(brush, CTerrainBrushShaderBase::kTileNum), 129);

    auto* plain = Make<CTerrainBrushShader>(Binary());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Int(plain, CTerrainBrushShaderBase::kTileNum), 129);
    f32 range[4];
    std::memcpy(range, plain->m_mainParameters->Record(CTerrainBrushShaderBase::kTrnRange).value, 16);
    EXPECT_EQ(range[2], 64000.0f);
}

} // namespace
} // namespace qhgl
