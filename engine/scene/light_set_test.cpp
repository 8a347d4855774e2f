// Light sets: the layout fixed by the capacity word, clamped setters, scalars, and the hand-over of records
// and ambient colour to the shader context by apply, remove and replace.
#include "engine/scene/light_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl {
namespace {

std::vector<S_VECTOR4> Records(u32 count, u32 rows, float first) {
    std::vector<S_VECTOR4> v(count * rows);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = S_VECTOR4{first + float(i), 0, 0, 0};
    }
    return v;
}

TEST(LightSetTest, LayoutClampingAndScalars) {
    test::CTestAllocator allocator;
    const u32 capacity = MakeLightSetCapacity(4, 2, 1, 3, false, true);
    CLightSet* set = CLightSet::Create(&capacity, &allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetReferenceCount(), 1);
    EXPECT_EQ(set->GetCurrentWord(), 0u);
    // The object sits behind its data: the records start the allocation.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(set->GetRecords(0)) % 16, 0u);
    EXPECT_LT(reinterpret_cast<const void*>(set->GetRecords(0)), reinterpret_cast<const void*>(set));
    EXPECT_EQ(set->GetRecords(1), set->GetRecords(0) + 4 * 2);
    EXPECT_EQ(set->GetRecords(3), set->GetRecords(2) + 1 * 6);
    // Scalars of kind 1 follow the kind-0 capacity, not the kind-0 records in use; all start at 1.
    EXPECT_EQ(set->GetScalars(1), set->GetScalars(0) + 4);
    EXPECT_EQ(set->GetScalars(2), set->GetScalars(1) + 2);
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(set->GetScalars(k)[0], 1.0f);
    }

    const auto kind0 = Records(20, 2, 100);
    const float scalars[20] = {5, 6, 7, 8, 9};
    set->SetKind0(20, kind0.data(), scalars);
    EXPECT_EQ(set->GetCount(0), 4u);
    EXPECT_FLOAT_EQ(set->GetRecords(0)[7].x, 107.0f);
    EXPECT_FLOAT_EQ(set->GetScalars(0)[3], 8.0f);
    EXPECT_FLOAT_EQ(set->GetScalars(1)[0], 1.0f) << "the next kind's scalars are untouched";
    const auto kind3 = Records(9, 3, 0);
    set->SetKind3(9, kind3.data());
    EXPECT_EQ(set->GetCount(3), 3u);
    EXPECT_EQ(set->GetCount(0), 4u) << "another kind's field is kept";
    set->SetKind0(1, kind0.data());
    EXPECT_EQ(set->GetCurrentWord(), 1u | 3u << 12);

    // No ambient slot: the colour is ignored and reported as zero.
    set->SetAmbient(S_VECTOR4{1, 2, 3, 4});
    S_SHADER_VIEW_ENVIRONMENT view{};
    view.ambient = S_VECTOR4{9, 9, 9, 9};
    const f32* viewScalars[3] = {};
    set->GetLightsWithScalars(&view, viewScalars);
    EXPECT_EQ(view.lightCounts[0], 1);
    EXPECT_EQ(view.lightCounts[3], 3);
    EXPECT_EQ(view.lights[1], set->GetRecords(1));
    EXPECT_FLOAT_EQ(view.ambient.x, 0.0f);
    EXPECT_EQ(viewScalars[2], set->GetScalars(2));
    set->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);

    const u32 plain = MakeLightSetCapacity(1, 0, 0, 0, true, false);
    CLightSet* noScalars = CLightSet::Create(&plain, &allocator);
    ASSERT_NE(noScalars, nullptr);
    EXPECT_EQ(noScalars->GetScalars(0), nullptr);
    noScalars->SetAmbient(S_VECTOR4{1, 2, 3, 4});
    noScalars->GetLightsWithScalars(&view, viewScalars);
    EXPECT_FLOAT_EQ(view.ambient.z, 3.0f);
    EXPECT_EQ(viewScalars[0], nullptr);
    noScalars->Release();
    allocator.FailAfter(0);
    EXPECT_EQ(CLightSet::Create(&plain, &allocator), nullptr);
}

class LightSetContextTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_context = CShaderContext::GetOrCreate(m_device, &m_allocator);
        ASSERT_NE(m_context, nullptr);
        m_context->SetViewEnvironment(&m_view);
    }
    void TearDown() override {
        m_context->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    S_VECTOR4 AmbientParameter() const {
        S_VECTOR4 v;
        std::memcpy(&v, m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT)->Record(kLightAmbient).value, 16);
        return v;
    }
    test::CTestAllocator m_allocator;
    CShaderContext* m_context = nullptr;
    S_SHADER_VIEW_ENVIRONMENT m_view{};
};

TEST_F(LightSetContextTest, ApplyAndRemoveHandExtraLightsAndAmbientToTheContext) {
    const u32 capacity = MakeLightSetCapacity(2, 2, 0, 0, true, false);
    CLightSet* base = CLightSet::Create(&capacity, &m_allocator);
    CLightSet* set = CLightSet::Create(&capacity, &m_allocator);
    ASSERT_TRUE(base && set);
    base->SetAmbient(S_VECTOR4{0.5f, 0.5f, 0.5f, 0});
    const auto points = Records(2, 4, 1);
    set->SetKind1(2, points.data());
    set->SetAmbient(S_VECTOR4{0.25f, 0.5f, 1.0f, 0});

    S_VECTOR4 accumulator{1, 1, 1, 0};
    m_context->m_fogUpdatePending = 0;
    set->Apply(&accumulator, m_context);
    EXPECT_EQ(m_context->m_extraLightCounts[E_LIGHT_POINT], 2);
    EXPECT_EQ(m_context->m_extraLights[E_LIGHT_POINT], set->GetRecords(1));
    EXPECT_EQ(m_context->m_extraLightCounts[E_LIGHT_DIRECTIONAL], 0) << "an empty kind is not touched";
    EXPECT_FLOAT_EQ(accumulator.x, 1.25f);
    EXPECT_FLOAT_EQ(accumulator.z, 2.0f);
    EXPECT_FLOAT_EQ(AmbientParameter().y, 1.5f);
    EXPECT_EQ(m_context->m_fogUpdatePending, 1);

    m_context->m_fogUpdatePending = 0;
    set->Remove(&accumulator, m_context, base);
    EXPECT_EQ(m_context->m_extraLightCounts[E_LIGHT_POINT], 0);
    EXPECT_EQ(m_context->m_extraLights[E_LIGHT_POINT], nullptr);
    EXPECT_FLOAT_EQ(accumulator.x, 0.5f);
    EXPECT_FLOAT_EQ(AmbientParameter().z, 0.5f);
    EXPECT_EQ(m_context->m_fogUpdatePending, 1);
    base->Release();
    set->Release();
}

TEST_F(LightSetContextTest, ReplaceClearsKindsOnlyThePreviousSetHad) {
    const u32 capacity = MakeLightSetCapacity(2, 2, 0, 1, true, false);
    CLightSet* previous = CLightSet::Create(&capacity, &m_allocator);
    CLightSet* next = CLightSet::Create(&capacity, &m_allocator);
    ASSERT_TRUE(previous && next);
    const auto directional = Records(2, 2, 10);
    const auto hemisphere = Records(1, 3, 20);
    previous->SetKind0(2, directional.data());
    previous->SetAmbient(S_VECTOR4{1, 1, 1, 1});
    next->SetKind3(1, hemisphere.data());

    m_view.lightCounts[1] = 7; // a kind neither set uses keeps its value
    next->Replace(&m_view, m_context, previous);
    EXPECT_EQ(m_view.lightCounts[0], 0);
    EXPECT_EQ(m_view.lights[0], next->GetRecords(0));
    EXPECT_EQ(m_view.lightCounts[3], 1);
    EXPECT_EQ(m_view.lights[3], next->GetRecords(3));
    EXPECT_EQ(m_view.lightCounts[1], 7);
    // The previous set had an ambient colour, this one none: zero goes to the view and the parameter.
    EXPECT_FLOAT_EQ(m_view.ambient.x, 0.0f);
    EXPECT_FLOAT_EQ(AmbientParameter().x, 0.0f);
    // The light-array block now reads the environment's hemisphere records.
    const S_SHADER_PARAMETER& hemi =
        m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT_ARRAY)->Record(E_LIGHT_HEMISPHERE);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(hemi), static_cast<const void*>(next->GetRecords(3)));
    previous->Release();
    next->Release();
}

} // namespace
} // namespace qhgl
