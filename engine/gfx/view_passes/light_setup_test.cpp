// Light set-up: directional trimming, shadow kinds per light kind, the rebuild rule and the light scales.
#include "engine/gfx/view_passes/light_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/gfx/view/frame_parameters.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

class CContext final : public ILightSetContext {
public:
    int lightSets = 0;
    int updates = 0;
    std::uint32_t type = 0;
    std::uint32_t bias = 0;
    float erase[2] = {};
    void SetLightSet(LightSetRecord*, bool) override { ++lightSets; }
    std::uint32_t GetShadowType() override { return type; }
    void SetShadowType(std::uint32_t t) override { type = t; }
    std::uint32_t GetShadowBias() override { return bias; }
    void SetShadowBias(std::uint32_t b) override { bias = b; }
    void GetShadowEraseRange(float range[2]) override { std::memcpy(range, erase, sizeof(erase)); }
    void SetShadowEraseRange(const float range[2]) override { std::memcpy(erase, range, sizeof(erase)); }
    void UpdateParallelCount(std::uint32_t) override { ++updates; }
    void SetAmbient(const float*) override {}
    void UpdateHemisphereCount(std::uint32_t) override {}
    void UpdatePointCount(std::uint32_t) override { ++updates; }
    void UpdateSpotCount(std::uint32_t) override { ++updates; }
};

std::unique_ptr<S_LIGHT_STATE> MakeLight() {
    auto light = std::make_unique<S_LIGHT_STATE>();
    std::memset(light.get(), 0, sizeof(S_LIGHT_STATE));
    for (S_LIGHT_DIRECTIONAL& d : light->directional)
        d.colour[0] = 1.0f;
    const std::uint32_t all = 0xFFFFFFFFu;
    std::memcpy(light->materialScaleBlock + kMaterialScaleNeutralMaskOffset, &all, 4);
    std::memcpy(light->materialScaleBlock + kMaterialScaleNeutralMask2Offset, &all, 4);
    return light;
}

struct S_Fixture {
    CWEXOCamera camera;
    float defaults[6][4] = {};
    CContext context;
    LightDrawRecord drawRecord{};
    std::uint32_t word = kNoLightYet;
    LightSetRecord lightSet{};
    LightShadowSelection selection{};
    const S_LIGHT_STATE* keyState = nullptr;
    float output = -1.0f;
    const std::uint8_t* outputBlock = nullptr;
    S_LIGHT_SETUP_VIEW view{};
    S_Fixture() {
        camera.Params = CameraParameterBlock{};
        view = {&camera, 0, &view, defaults, nullptr};
    }
    void Run(const S_DRAW_LIGHT& light, std::uint32_t limit = 7, bool oneLight = false) {
        const S_LIGHT_SETUP_ARGS args{&drawRecord, &word,        false,    &lightSet, &selection, nullptr,
                                      &output,     &outputBlock, oneLight, &keyState, limit,      nullptr,
                                      nullptr,     false,        &light,   false};
        SetupLightForDraw(view, context, args);
    }
};

TEST(LightSetup, DirectionalEntriesTrimmedDownToTheFirst) {
    auto light = MakeLight();
    light->directional[1].colour[0] = 0.0f;
    light->directional[2].colour[0] = 0.0f;
    EXPECT_EQ(CountLitDirectionalEntries(*light, 3), 1u);
    light->directional[0].colour[0] = 0.0f;
    EXPECT_EQ(CountLitDirectionalEntries(*light, 3), 1u);
    EXPECT_EQ(CountLitDirectionalEntries(*light, 0), 0u);
    EXPECT_EQ(CountLitDirectionalEntries(*light, 5), 5u); // entry 4 is lit
}

TEST(LightSetup, ParallelShadowKinds) {
    struct S_CASE {
        std::uint8_t type;
        float lightSize;
        std::uint32_t expectedType, expectedFlags;
    };
    const S_CASE cases[] = {
        {108, 2.0f, 8, kShadowSelectionSoftType | kShadowSelectionInUse},
        {108, 0.0f, 1, kShadowSelectionSoftType | kShadowSelectionInUse | kShadowSelectionLowType},
        {5, 0.0f, 5, kShadowSelectionInUse},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(int(c.type));
        S_Fixture f;
        f.camera.Params.ShadowLightGroupID = 1;
        f.camera.Params.ShadowLightSize = c.lightSize;
        f.camera.Params.ShadowmapType = 7;
        f.view.frameFlags = 1u << 30;
        auto light = MakeLight();
        light->shadowType = c.type;
        light->shadowBias = 4;
        const S_DRAW_LIGHT parallel{kLightKindParallel, light.get(), nullptr, nullptr};
        f.Run(parallel);
        EXPECT_EQ(f.selection.shadowType, c.expectedType);
        EXPECT_EQ(f.selection.flags, c.expectedFlags);
        EXPECT_EQ(f.selection.shadowLayout, 8u);
        EXPECT_EQ(f.selection.shadowBias, 4u);
        EXPECT_EQ(f.lightSet.shadowObject, &f.view);
        EXPECT_EQ(f.context.type, c.expectedType);
        EXPECT_EQ(f.keyState, light.get()) << "a neutral block: no scaled copy";
        EXPECT_EQ(f.selection.kind, kLightKindParallel);
        EXPECT_EQ(f.selection.parallelCount, 7u);
        EXPECT_EQ(f.outputBlock, nullptr) << "an entirely neutral block";
    }
}

TEST(LightSetup, PointAndSpotShadowKindsFromTheKeyState) {
    struct S_CASE {
        std::uint32_t kind;
        std::uint8_t keyType;
        float size;
        std::uint32_t expected;
    };
    const S_CASE cases[] = {
        {kLightKindPoint, 5, 1.0f, 1}, {kLightKindSpot, 5, 1.0f, 5},  {kLightKindPoint, 9, 1.0f, 8},
        {kLightKindPoint, 8, 0.0f, 1}, {kLightKindPoint, 3, 0.0f, 3}, {kLightKindSpot, 9, 0.0f, 1},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.keyType));
        S_Fixture f;
        auto key = MakeLight();
        key->shadowType = c.keyType;
        auto light = MakeLight();
        light->lightSize = c.size;
        light->flags = 8;
        f.keyState = key.get();
        int holder = 0;
        const S_DRAW_LIGHT local{c.kind, light.get(), &holder, nullptr};
        f.Run(local);
        EXPECT_EQ(f.selection.shadowType, c.expected);
        EXPECT_EQ(f.selection.shadowLayout, c.kind == kLightKindPoint ? 3u : 0u);
        EXPECT_EQ(f.lightSet.shadowObject, &holder);
        EXPECT_EQ(f.selection.kind, c.kind);
        EXPECT_EQ(c.kind == kLightKindPoint ? f.lightSet.pointCount : f.lightSet.spotCount, 1u);
    }
    // Without a holder: no shadow.
    S_Fixture f;
    auto light = MakeLight();
    const S_DRAW_LIGHT spot{kLightKindSpot, light.get(), nullptr, nullptr};
    f.Run(spot);
    EXPECT_EQ(f.selection.flags, 0u);
    EXPECT_EQ(f.selection.shadowLayout, 1u);
}

TEST(LightSetup, SameLightTwiceRebuildsOnceUntilTheWordIsReset) {
    S_Fixture f;
    auto light = MakeLight();
    const S_DRAW_LIGHT parallel{kLightKindParallel, light.get(), nullptr, nullptr};
    f.Run(parallel);
    EXPECT_EQ(f.context.lightSets, 1);
    EXPECT_EQ(f.word, kLightKindParallel);
    f.Run(parallel);
    EXPECT_EQ(f.context.lightSets, 1);
    EXPECT_EQ(f.context.updates, 1);
    f.Run(parallel, 3); // the count changes: rebuilt
    EXPECT_EQ(f.context.lightSets, 2);
    f.word = kNoLightYet;
    f.Run(parallel, 3);
    EXPECT_EQ(f.context.lightSets, 3);
    f.Run(parallel, 3, true); // one light, mode 0: no directional entry
    EXPECT_EQ(f.selection.kind, 0u);
    EXPECT_EQ(f.selection.parallelCount, 0u);
}

TEST(LightSetup, LightScalesGoToAScaledCopy) {
    S_Fixture f;
    auto light = MakeLight();
    std::uint8_t* block = light->materialScaleBlock;
    const std::uint32_t mask = 0;
    std::memcpy(block + kMaterialScaleNeutralMaskOffset, &mask, 4);
    const float scales[6] = {2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f}; // key, sub 1-3, ambient, hemisphere
    std::memcpy(block + 416, scales, sizeof(scales));
    light->ambient[0] = 0.5f;
    const S_DRAW_LIGHT parallel{kLightKindParallel, light.get(), nullptr, nullptr};
    f.Run(parallel);
    ASSERT_NE(f.keyState, light.get());
    EXPECT_EQ(f.keyState->directional[0].colour[0], 2.0f);
    EXPECT_EQ(f.keyState->directional[1].colour[0], 1.0f);
    EXPECT_EQ(f.keyState->ambient[0], 0.25f);
    EXPECT_EQ(light->directional[0].colour[0], 1.0f) << "the light itself is untouched";
    EXPECT_EQ(f.outputBlock, block);
    EXPECT_EQ(f.lightSet.ambient[0], 0.25f);
}

TEST(LightSetup, OutputValueOnlyForTheFloatKind) {
    S_Fixture f;
    auto light = MakeLight();
    const S_DRAW_LIGHT parallel{kLightKindParallel, light.get(), nullptr, nullptr};
    float stored = 3.5f;
    SParameterValue value{0, 25u | 1u << 8, &stored};
    const S_LIGHT_SETUP_ARGS args{
        &f.drawRecord, &f.word,     false, &f.lightSet, &f.selection, &value, &f.output, &f.outputBlock,
        false,         &f.keyState, 7,     nullptr,     nullptr,      false,  &parallel, false};
    SetupLightForDraw(f.view, f.context, args);
    EXPECT_EQ(f.output, 3.5f);
    value.descriptor = 20u | 1u << 8;
    SetupLightForDraw(f.view, f.context, args);
    EXPECT_EQ(f.output, 0.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
