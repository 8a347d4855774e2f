// Fog light records: counts and the empty case, the parallel light's matrix choices and clamped factor,
// shadows running out before the lights, the refused array, and the clip-to-texture conversion.
#include "engine/gfx/view_passes/volumetric_fog_lights.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class CFog final : public IVolumetricFogObject {
public:
    bool accept = true;
    std::vector<S_FOG_LIGHT_RECORD> seen;
    qhgl::CGPUBuffer* lists[2] = {};
    bool AcceptLightRecords(S_FOG_LIGHT_RECORD* records, std::uint32_t count) override {
        seen.assign(records, records + count);
        return accept;
    }
    void SetShadowLists(qhgl::CGPUBuffer* p, qhgl::CGPUBuffer* s) override {
        lists[0] = p;
        lists[1] = s;
    }
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CFog fog;
    S_VOLUMETRIC_FOG_VIEW view;
    std::uint32_t counts[3] = {9, 9, 9};
    S_FOG_LIGHT_RECORD* records = nullptr;

    bool Build() {
        return BuildVolumetricFogLightRecords(&engine, &fog, &view, 1024, 512, &counts[0], &counts[1],
                                              &counts[2], &records);
    }
    ~S_Fixture() { FreeVolumetricFogLightRecords(&engine, records); }
};

TEST(VolumetricFogLights, ClipToTextureConversion) {
    const float clip[16] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 0.5f, 1};
    float out[16];
    ConvertClipToTextureMatrix(clip, 0.0f, 0.0f, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{2.5f, 1.0f, 3.0f, 4.0f}));
    EXPECT_EQ(std::vector<float>(out + 12, out + 16), (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
    ConvertClipToTextureMatrix(clip, 0.25f, 0.5f, out);
    EXPECT_EQ(out[12], -0.5f + 0.75f);
    EXPECT_EQ(out[13], -0.5f + 1.0f);
    float onlyLast[16] = {};
    onlyLast[15] = 1.0f;
    ConvertClipToTextureMatrix(onlyLast, 0.25f, 0.25f, out);
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(onlyLast, onlyLast + 16));
}

TEST(VolumetricFogLights, NoLightsAllocateNothing) {
    S_Fixture f;
    f.view.pointLightCount = 4;
    EXPECT_FALSE(f.Build()) << "fog light intensity 0 and no parallel shadow";
    EXPECT_EQ(f.counts[0] + f.counts[1] + f.counts[2], 0u);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
    EXPECT_TRUE(f.fog.seen.empty());
    EXPECT_FALSE(BuildVolumetricFogLightRecords(&f.engine, &f.fog, nullptr, 1, 1, &f.counts[0], &f.counts[1],
                                                &f.counts[2], &f.records));
}

TEST(VolumetricFogLights, RecordsInOrderWithShadowsAndScatterBlocks) {
    S_Fixture f;
    f.view.frameFlag = 3;
    f.view.hasParallelShadow = true;
    f.view.fogParallelIntensity[1] = 2.0f;
    f.view.fogParallelFactor = 1.5f;
    f.view.fogLightIntensity = 0.75f;
    f.view.pointLightCount = 2;
    f.view.spotLightCount = 3;
    S_FOG_CASCADE_TABLE second;
    second.count = 2;
    second.splits[1] = 40.0f;
    second.matrices[1][15] = 1.0f;
    f.view.parallelShadowKind = 7;
    f.view.cascadeTables[1] = &second;
    f.view.parallelShadowValue = 12.0f;
    const S_FOG_POINT_SHADOW points[1] = {{{5.0f, 6.0f}, 20.0f}};
    f.view.pointShadows = points;
    f.view.pointShadowCount = 1;
    S_FOG_SPOT_SHADOW spots[2] = {};
    spots[0].matrix[3] = 1.0f; // w of the first row
    spots[1].matrix[0] = 1.0f;
    f.view.spotShadows = spots;
    f.view.spotShadowCount = 2;

    ASSERT_TRUE(f.Build());
    ASSERT_NE(f.records, nullptr);
    EXPECT_EQ(f.counts[0], 1u);
    EXPECT_EQ(f.counts[1], 2u);
    EXPECT_EQ(f.counts[2], 3u);
    const std::vector<S_FOG_LIGHT_RECORD>& r = f.fog.seen;
    ASSERT_EQ(r.size(), 6u);

    EXPECT_EQ(r[0].kind, FOG_LIGHT_PARALLEL);
    EXPECT_EQ(r[0].cascadeCount, 2) << "kind 7 reads the second table";
    EXPECT_EQ(r[0].cascadeSplits[1], 40.0f);
    EXPECT_EQ(r[0].shadowValue, 12.0f);
    EXPECT_EQ(r[0].factor, 0.999f);
    EXPECT_EQ(r[0].intensity[1], 2.0f);
    EXPECT_EQ(r[0].intensity[3], 1.0f);
    EXPECT_EQ(r[0].frameFlag, 3);

    EXPECT_EQ(r[1].kind, FOG_LIGHT_POINT);
    EXPECT_EQ(r[1].shadowIndex, 0);
    EXPECT_EQ(r[1].matrix[0], 5.0f);
    EXPECT_EQ(r[1].shadowValue, 80.0f) << "no shadow table";
    EXPECT_EQ(r[2].shadowIndex, -1) << "more point lights than shadows";
    EXPECT_EQ(r[2].factor, 0.5f);
    EXPECT_EQ(r[2].intensity[2], 0.75f);

    EXPECT_EQ(r[3].kind, FOG_LIGHT_SPOT);
    EXPECT_EQ(r[3].shadowIndex, 0);
    EXPECT_FLOAT_EQ(r[3].matrix[0], (0.5f + 0.5f / 1024.0f)) << "half-texel offset in x";
    EXPECT_FLOAT_EQ(r[3].matrix[1], (0.5f + 0.5f / 512.0f));
    EXPECT_EQ(r[4].shadowIndex, 1);
    EXPECT_EQ(r[5].shadowIndex, -1) << "more spot lights than spot shadows";

    // A special parallel shadow wins over the cascades; a negative factor is stored as 0.
    S_Fixture g;
    g.view = f.view;
    g.view.specialParallelShadow = true;
    g.view.fogParallelFactor = -0.2f;
    g.view.fogLightIntensity = 0.0f;
    ASSERT_TRUE(g.Build());
    ASSERT_EQ(g.fog.seen.size(), 1u);
    EXPECT_EQ(g.fog.seen[0].cascadeCount, 0);
    EXPECT_EQ(g.fog.seen[0].shadowIndex, 0);
    EXPECT_EQ(g.fog.seen[0].factor, 0.0f);
}

TEST(VolumetricFogLights, RefusedOrUnallocatedArraysAreNotKept) {
    S_Fixture f;
    f.view.fogLightIntensity = 1.0f;
    f.view.spotLightCount = 2;
    f.fog.accept = false;
    EXPECT_FALSE(f.Build());
    EXPECT_EQ(f.records, nullptr);
    EXPECT_EQ(f.heap.LiveBlocks(), 0) << "the refused array is freed";
    f.fog.accept = true;
    f.heap.FailAfter(0);
    EXPECT_FALSE(f.Build());
    EXPECT_EQ(f.records, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
