// Tests of the point-array primitive kinds on the recording device: the draw entry's values, draw groups,
// topology and vertex counts, the shader bound by the staged build, shared values and the refusals.
#include "engine/gfx/renderobject/primitive_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_categories.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kTestShaderKindHash =
    TypeHash("TypeInfo::Object::Render::State::3D::Shader::TestShader");

// A shader render-state stand-in whose payload holds one interned value.
class CTestShaderKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "TestShader"; }
    std::uint32_t GetTypeHash() const override { return kTestShaderKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? 0xADC31EB6u : 0u; }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = &holder;
        object->PresetBuildSteps(0xFFu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override { object->ClearInstance(); }
    CRenderResourceHolder holder;
};

class PrimitiveKindsTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* chain = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&engine, chain, count), count);
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kThreeDTypeHash, kObjectCategoryHash>, "3D"),
            NamedStep(&RegisterCategory<kDisplaysetTypeHash, kThreeDTypeHash>, "Displayset"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kTestShaderKindHash, &m_shaderKind)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(RegisterPrimitiveKinds(&engine)));
    }
    void AfterRegistration() override {
        ASSERT_TRUE(test_support::PushNamingLayer(*m_engine));
        // The shader object the primitives name, holding a value of its own.
        const std::uint32_t word = 42;
        m_shaderKind.holder.m_resource = m_renderer->AcquireRenderResource(
            m_engine.get(), nullptr, {0, MakeRenderValueType(1, 1), const_cast<std::uint32_t*>(&word)});
        CObject* shader = m_engine->CreateObject(nullptr, &m_shaderKind, nullptr);
        ASSERT_NE(m_engine->AcquireObjectFromRoot(nullptr, shader, nullptr, kShaderName), nullptr);
        shader->Release(nullptr, m_engine.get());
        m_baseline = m_renderer->ValueTable().EntryCount();
    }
    void AfterObjectsReleased() override {
        EXPECT_EQ(m_renderer->ValueTable().EntryCount(), m_baseline); // every value given back
        m_engine->PopSceneDatabase(nullptr);
        m_renderer->ReleaseRenderResource(m_engine.get(), nullptr, m_shaderKind.holder.m_resource);
    }
    CObject* Make(std::uint32_t kind, const std::vector<float>& points,
                  std::vector<S_PARAMETER_RECORD> extra = {}) {
        extra.push_back(
            {kHashTypeCode, qhgl::ComputeNameHash("QHGLShaderObjectHash"), nullptr, 0, &kShaderName});
        if (!points.empty()) {
            extra.push_back({0x08000000u | std::uint32_t(points.size()),
                             qhgl::ComputeNameHash("PositionArray"), nullptr, 0, points.data()});
        }
        return test::RenderKindTest::Make(kind, extra);
    }
    static const std::uint32_t* DrawRecord(const CPointArrayDisplayset* set) {
        const auto* value = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::DrawRecords]);
        return static_cast<const std::uint32_t*>(value->m_elements);
    }

    static constexpr std::uint32_t kHashTypeCode = 0x05000001u;
    static constexpr std::uint32_t kShaderName = 0x5AD0u;
    static constexpr std::uint32_t kLineList = 0xB527C14Au, kTriangles = 0x63BA13CDu,
                                   kTriangleList = 0xA9B3C11Eu;
    static constexpr std::uint32_t kQuadrangle = 0x295BCA80u, kTrianglesEx = 0x0118E31Au;
    static constexpr std::uint32_t kQuadrangleEx = 0x37D6E4D3u, kFreeShape = 0x82C549B9u;
    static constexpr std::uint32_t kCylinder = 0x8DBADC47u, kPlane = 0x45207EA7u;
    static constexpr std::uint32_t kWater = 0x3BC0342Du, kBlendMap = 0xB9EEA163u, kGrass = 0x916EAAA2u;
    CTestShaderKind m_shaderKind;
    CSceneDatabaseTypeInfo m_scene;
    std::uint32_t m_baseline = 0;
};

TEST_F(PrimitiveKindsTest, LineListEntryAndShader) {
    CObject* lines = Make(kLineList, {0, 0, 0, 1, 2, 3});
    ASSERT_NE(lines, nullptr);
    auto* set = static_cast<CPointArrayDisplayset*>(lines->m_instance);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 9;
    set->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    set->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    set->GetDrawEntries(3, 0.0f, &entries, &count);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(DrawRecord(set)[3], 1u << 23); // line list
    EXPECT_EQ(DrawRecord(set)[8], 2u);       // two vertices
    EXPECT_EQ(set->m_entry.parts[SDrawItem::Shader], nullptr);
    ASSERT_TRUE(IsSuccess(lines->Build(nullptr, m_engine.get())));
    EXPECT_EQ(set->m_entry.parts[SDrawItem::Shader], m_shaderKind.holder.m_resource);
    float minimum[4], maximum[4];
    ASSERT_TRUE(set->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(maximum[1], 2.0f);
    EXPECT_EQ(minimum[2], 0.0f);

    // A second line list shares every value but its stream.
    CObject* other = Make(kLineList, {5, 5, 5, 6, 6, 6});
    auto* second = static_cast<CPointArrayDisplayset*>(other->m_instance);
    EXPECT_EQ(second->m_entry.parts[SDrawItem::MaterialColours],
              set->m_entry.parts[SDrawItem::MaterialColours]);
    EXPECT_EQ(second->m_entry.parts[SDrawItem::VertexDeclarations],
              set->m_entry.parts[SDrawItem::VertexDeclarations]);
    EXPECT_NE(second->m_entry.parts[SDrawItem::VertexStreams], set->m_entry.parts[SDrawItem::VertexStreams]);

    const std::uint8_t alpha = 2;
    CObject* blended = Make(kLineList, {0, 0, 0, 1, 1, 1},
                            {{0x00000001u, qhgl::ComputeNameHash("IsAlphaPrimitive"), nullptr, 0, &alpha}});
    static_cast<CPointArrayDisplayset*>(blended->m_instance)->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
}

TEST_F(PrimitiveKindsTest, TopologiesCountsAndRefusals) {
    EXPECT_EQ(Make(kLineList, {0, 0, 0, 1, 1, 1, 2}), nullptr); // seven floats
    EXPECT_EQ(Make(kTriangleList, std::vector<float>(12, 0.0f)), nullptr);
    CObject* list = Make(kTriangleList, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(DrawRecord(static_cast<CPointArrayDisplayset*>(list->m_instance))[8], 6u);
    EXPECT_EQ(DrawRecord(static_cast<CPointArrayDisplayset*>(list->m_instance))[3], 3u << 23);
    const std::uint32_t type = 19;
    CObject* triangles = Make(kTriangles, {0, 0, 0},
                              {{kHashTypeCode, qhgl::ComputeNameHash("PrimitiveType"), nullptr, 0, &type}});
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(DrawRecord(static_cast<CPointArrayDisplayset*>(triangles->m_instance))[3], 3u << 23);
    CObject* points = Make(kTriangles, {0, 0, 0});
    EXPECT_EQ(DrawRecord(static_cast<CPointArrayDisplayset*>(points->m_instance))[3], 0u);
    // Without a shader the object is made and its build fails: it ends without a payload.
    const std::uint32_t none = 0;
    std::vector<S_PARAMETER_RECORD> records = {
        {kHashTypeCode, qhgl::ComputeNameHash("QHGLShaderObjectHash"), nullptr, 0, &none}};
    const CParameterList list0{1, records.data()};
    CObject* shaderless = m_engine->CreateObject(
        nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kLineList)), &list0);
    ASSERT_NE(shaderless, nullptr);
    m_objects.push_back(shaderless);
    EXPECT_TRUE(IsSuccess(shaderless->Build(nullptr, m_engine.get()))); // finished, by failing
    EXPECT_EQ(shaderless->m_instance, nullptr);
}

TEST_F(PrimitiveKindsTest, QuadranglesAndTrianglesEx) {
    const float corners[12] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
    const float colour[4] = {1.0f, 0.5f, 0.0f, 2.0f};
    const std::vector<S_PARAMETER_RECORD> properties = {
        {0x0800000Cu, qhgl::ComputeNameHash("PositionArray"), nullptr, 0, corners},
        {0x08000004u, qhgl::ComputeNameHash("Color"), nullptr, 0, colour}};
    CObject* quad = Make(kQuadrangle, {}, properties);
    ASSERT_NE(quad, nullptr);
    auto* set = static_cast<CBoxedPrimitiveDisplayset*>(quad->m_instance);
    float minimum[4], maximum[4];
    ASSERT_TRUE(set->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(maximum[2], 1.0f); // the zero z extent widened to 1.0
    EXPECT_EQ(maximum[0], 1.0f);
    const auto* draws = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::DrawRecords]);
    EXPECT_EQ(draws->m_typeWord & 0xFFFFFF3Fu, 0x216u);
    const auto* words = static_cast<const std::uint32_t*>(draws->m_elements);
    EXPECT_EQ(words[3], 0x02000000u); // the fill's triangle strip
    EXPECT_EQ(words[8], 4u);
    EXPECT_EQ(words[14 + 3], 0x01000000u); // the outline's line strip
    EXPECT_EQ(words[14 + 4], 0x00101000u);
    EXPECT_EQ(words[14 + 8], 5u);
    EXPECT_EQ(PackColourChannel(0.5f), 127);
    EXPECT_EQ(PackColourChannel(2.0f), 255);
    ASSERT_TRUE(IsSuccess(quad->Build(nullptr, m_engine.get())));
    EXPECT_EQ(set->m_entry.parts[SDrawItem::Shader], m_shaderKind.holder.m_resource);
    // A second quadrangle shares every value but the vertex stream.
    const float moved[12] = {5, 5, 0, 5, 6, 0, 6, 5, 0, 6, 6, 0};
    CObject* other =
        Make(kQuadrangle, {}, {{0x0800000Cu, qhgl::ComputeNameHash("PositionArray"), nullptr, 0, moved}});
    auto* second = static_cast<CBoxedPrimitiveDisplayset*>(other->m_instance);
    ASSERT_TRUE(IsSuccess(other->Build(nullptr, m_engine.get())));
    for (std::uint32_t part = 0; part < SDrawItem::PartCount; ++part) {
        if (part != SDrawItem::VertexStreams) {
            EXPECT_EQ(second->m_entry.parts[part], set->m_entry.parts[part]) << part;
        }
    }
    EXPECT_NE(second->m_entry.parts[SDrawItem::VertexStreams], set->m_entry.parts[SDrawItem::VertexStreams]);

    CObject* ex = Make(kTrianglesEx, {});
    ASSERT_NE(ex, nullptr);
    auto* exSet = static_cast<CBoxedPrimitiveDisplayset*>(ex->m_instance);
    ASSERT_TRUE(exSet->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(maximum[0], 100.0f);
    EXPECT_EQ(minimum[1], 0.0f);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    exSet->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);

    // The shader is required at creation.
    const std::uint32_t none = 0;
    const S_PARAMETER_RECORD shaderless{kHashTypeCode, qhgl::ComputeNameHash("QHGLShaderObjectHash"), nullptr,
                                        0, &none};
    const CParameterList list{1, &shaderless};
    EXPECT_EQ(m_engine->CreateObject(
                  nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kQuadrangle)), &list),
              nullptr);
}

TEST_F(PrimitiveKindsTest, QuadrangleExBindingTable) {
    const float corners[12] = {0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0};
    CObject* quad =
        Make(kQuadrangleEx, {}, {{0x0800000Cu, qhgl::ComputeNameHash("PositionArray"), nullptr, 0, corners}});
    ASSERT_NE(quad, nullptr);
    auto* set = static_cast<CQuadrangleExDisplayset*>(quad->m_instance);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    set->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    const auto* stream = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::VertexStreams]);
    EXPECT_EQ(static_cast<const std::uint32_t*>(stream->m_elements)[2], 52u); // stride
    const auto* material = static_cast<const std::uint8_t*>(
        static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::MaterialColours])->m_elements);
    const std::uint8_t word60[4] = {0, 0, 0, 0x3F};
    EXPECT_EQ(std::memcmp(material + 60, word60, 4), 0);
    EXPECT_EQ(material[28], 0x31);

    // The shader value is a list of three stages without parameter directories: 36 x 3 indexes, all -1.
    S_RENDER_RESOURCE* previous = m_shaderKind.holder.m_resource;
    const void* stages[3] = {};
    m_shaderKind.holder.m_resource =
        m_renderer->AcquireRenderResource(m_engine.get(), nullptr, {0, MakeRenderValueType(16, 3), stages});
    ASSERT_NE(m_shaderKind.holder.m_resource, nullptr);
    ASSERT_TRUE(IsSuccess(quad->Build(nullptr, m_engine.get())));
    const auto* table = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::BindingTables]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_typeWord & 0xFFFFFF3Fu, 0x2615u);
    const auto* elements = static_cast<S_RENDER_RESOURCE* const*>(table->m_elements);
    EXPECT_EQ(elements[0]->m_typeWord & 0xFFFFFF3Fu, (108u << 8) | 5u);
    EXPECT_EQ(static_cast<const std::int32_t*>(elements[0]->m_elements)[107], -1);
    EXPECT_EQ(elements[1]->m_typeWord & 0xFFFFFF3Fu, 0x2405u);
    const auto* hashes = static_cast<const std::uint32_t*>(elements[1]->m_elements);
    EXPECT_EQ(hashes[0], qhgl::ComputeNameHash("BlendTexture1BlendModeOfColor"));
    EXPECT_EQ(hashes[35], qhgl::ComputeNameHash("SamplingNum"));
    std::uint32_t gamma = 0;
    std::memcpy(&gamma, elements[2 + 25]->m_elements, 4);
    EXPECT_EQ(gamma, 0x3EE8BA1Fu);
    Release(quad); // the table's values go with it
    m_renderer->ReleaseRenderResource(m_engine.get(), nullptr, m_shaderKind.holder.m_resource);
    m_shaderKind.holder.m_resource = previous;

    // A shader value that is not a stage list gives an empty index table.
    CObject* plain = Make(kQuadrangleEx, {});
    ASSERT_TRUE(IsSuccess(plain->Build(nullptr, m_engine.get())));
    const auto* plainTable = static_cast<const S_RENDER_RESOURCE*>(
        static_cast<CQuadrangleExDisplayset*>(plain->m_instance)->m_entry.parts[SDrawItem::BindingTables]);
    EXPECT_EQ(RenderValueCount(static_cast<S_RENDER_RESOURCE* const*>(plainTable->m_elements)[0]->m_typeWord),
              0u);

    // "ScreenLayoutFreeShape" needs its shader; without a shape resource its build fails and leaves no
    // payload.
    CObject* shape = Make(kFreeShape, {});
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(IsSuccess(shape->Build(nullptr, m_engine.get())));
    EXPECT_EQ(shape->m_instance, nullptr);
    const std::uint32_t none = 0;
    const S_PARAMETER_RECORD shaderless{kHashTypeCode, qhgl::ComputeNameHash("QHGLShaderObjectHash"), nullptr,
                                        0, &none};
    const CParameterList list{1, &shaderless};
    EXPECT_EQ(m_engine->CreateObject(
                  nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kFreeShape)), &list),
              nullptr);
    EXPECT_EQ(GetScreenLayoutMaterialParameters(true).size(), 10u);
    EXPECT_STREQ(GetScreenLayoutMaterialParameters(true)[8].name, "Gamma");
}

TEST_F(PrimitiveKindsTest, CylinderMeshes) {
    const auto stream = [](const CCylinderPrimitiveDisplayset* set) {
        return static_cast<const std::uint32_t*>(
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::VertexStreams])->m_elements);
    };
    const auto draw = [](const CCylinderPrimitiveDisplayset* set) {
        return static_cast<const std::uint32_t*>(
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::DrawRecords])->m_elements);
    };
    // The defaults: 16 slices, 1 stack, radius 200, height 400.
    CObject* plain = Make(kCylinder, {}, {});
    ASSERT_NE(plain, nullptr);
    auto* set = static_cast<CCylinderPrimitiveDisplayset*>(plain->m_instance);
    EXPECT_EQ(stream(set)[4], 34u); // vertex count
    EXPECT_EQ(draw(set)[3], 0x81800000u);
    EXPECT_EQ(draw(set)[6], 97u);
    EXPECT_EQ(draw(set)[8], 96u);
    float minimum[4], maximum[4];
    ASSERT_TRUE(set->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(std::vector<float>(minimum, minimum + 3), (std::vector<float>{-200, -200, -200}));
    EXPECT_EQ(std::vector<float>(maximum, maximum + 3), (std::vector<float>{200, 200, 200}));
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    set->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);

    const std::int32_t four = 4, two = 2;
    CObject* small = Make(kCylinder, {},
                          {{0x04000001u, qhgl::ComputeNameHash("Slices"), nullptr, 0, &four},
                           {0x04000001u, qhgl::ComputeNameHash("Stacks"), nullptr, 0, &two}});
    ASSERT_NE(small, nullptr);
    auto* smallSet = static_cast<CCylinderPrimitiveDisplayset*>(small->m_instance);
    EXPECT_EQ(stream(smallSet)[4], 15u);
    EXPECT_EQ(draw(smallSet)[8], 48u);
    ASSERT_TRUE(IsSuccess(small->Build(nullptr, m_engine.get())));
    EXPECT_EQ(smallSet->m_entry.parts[SDrawItem::Shader], m_shaderKind.holder.m_resource);

    const std::int32_t none = 0;
    EXPECT_EQ(Make(kCylinder, {}, {{0x04000001u, qhgl::ComputeNameHash("Slices"), nullptr, 0, &none}}),
              nullptr);
}

TEST_F(PrimitiveKindsTest, ProjectionPlaneGroupsAndMaterial) {
    const std::uint8_t opaque = 255, threshold = 128;
    CObject* plane = Make(kPlane, {},
                          {{0x01000001u, qhgl::ComputeNameHash("DrawType"), nullptr, 0, &opaque},
                           {0x01000001u, qhgl::ComputeNameHash("AlphaThreshold"), nullptr, 0, &threshold}});
    ASSERT_NE(plane, nullptr);
    auto* set = static_cast<CProjectionMapPlaneDisplayset*>(plane->m_instance);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    set->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    set->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    const auto* record = static_cast<const std::uint8_t*>(
        static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::MaterialColours])->m_elements);
    EXPECT_EQ(record[62], 128);
    EXPECT_EQ(record[64], 128);
    EXPECT_EQ(record[65], 255);
    const auto* rasterizer = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::StateWord]);
    EXPECT_EQ(*static_cast<const std::uint64_t*>(rasterizer->m_elements), 0x23u);
    ASSERT_TRUE(IsSuccess(plane->Build(nullptr, m_engine.get())));
    const auto* table = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::BindingTables]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_typeWord & 0xFFFFFF3Fu, 0x715u);
    const auto* coeffs = static_cast<S_RENDER_RESOURCE* const*>(table->m_elements)[2];
    EXPECT_EQ(coeffs->m_typeWord & 0xFFFFFF3Fu, 0x903u);

    CObject* blended = Make(kPlane, {});
    static_cast<CProjectionMapPlaneDisplayset*>(blended->m_instance)
        ->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    const std::uint32_t zero = 0;
    const S_PARAMETER_RECORD shaderless{kHashTypeCode, qhgl::ComputeNameHash("QHGLShaderObjectHash"), nullptr,
                                        0, &zero};
    const CParameterList list{1, &shaderless};
    EXPECT_EQ(m_engine->CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kPlane)),
                                     &list),
              nullptr);
}

TEST_F(PrimitiveKindsTest, WaterAndBlendMapTriangles) {
    const float flat[9] = {0, 0, 0, 0.1f, 0, 0, 0, 0, 0.0999f};
    const float colour[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    const std::vector<S_PARAMETER_RECORD> properties = {
        {0x08000009u, qhgl::ComputeNameHash("PositionArray"), nullptr, 0, flat},
        {0x08000004u, qhgl::ComputeNameHash("Color"), nullptr, 0, colour}};
    CObject* blend = Make(kBlendMap, {}, properties);
    ASSERT_NE(blend, nullptr);
    auto* blendSet = static_cast<CBlendMapDisplayset*>(blend->m_instance);
    float minimum[4], maximum[4];
    ASSERT_TRUE(blendSet->GetLocalBounds(minimum, maximum));
    EXPECT_FLOAT_EQ(maximum[0], 0.1f); // an extent of 0.1 stays
    EXPECT_EQ(maximum[1], 1.0f);       // a flat axis becomes 1.0 high
    EXPECT_EQ(maximum[2], 1.0f);       // 0.0999 is too thin
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    for (std::uint32_t group : {0u, 1u}) {
        blendSet->GetDrawEntries(group, 0.0f, &entries, &count);
        EXPECT_EQ(count, 1u);
    }
    blendSet->GetDrawEntries(2, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    const auto* stream =
        static_cast<const S_RENDER_RESOURCE*>(blendSet->m_entry.parts[SDrawItem::VertexStreams]);
    EXPECT_EQ(static_cast<const std::uint32_t*>(stream->m_elements)[2], 28u);
    ASSERT_TRUE(IsSuccess(blend->Build(nullptr, m_engine.get())));
    EXPECT_EQ(blendSet->m_entry.parts[SDrawItem::BindingTables], nullptr);

    // Water: group 1 only; the binding table over a 30-program shader value binds the first 23.
    S_RENDER_RESOURCE* previous = m_shaderKind.holder.m_resource;
    const void* programs[30] = {};
    m_shaderKind.holder.m_resource = m_renderer->AcquireRenderResource(
        m_engine.get(), nullptr, {0, MakeRenderValueType(16, 30), programs});
    CObject* water = Make(kWater, {}, properties);
    CObject* other = Make(kWater, {}, properties);
    ASSERT_NE(water, nullptr);
    auto* waterSet = static_cast<CStreamWaterRiverDisplayset*>(water->m_instance);
    waterSet->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    waterSet->GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(IsSuccess(water->Build(nullptr, m_engine.get())));
    ASSERT_TRUE(IsSuccess(other->Build(nullptr, m_engine.get())));
    const auto* table =
        static_cast<const S_RENDER_RESOURCE*>(waterSet->m_entry.parts[SDrawItem::BindingTables]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(RenderValueCount(table->m_typeWord), 6u);
    EXPECT_EQ(RenderValueCount(static_cast<S_RENDER_RESOURCE* const*>(table->m_elements)[0]->m_typeWord),
              92u);
    EXPECT_EQ(
        static_cast<CStreamWaterRiverDisplayset*>(other->m_instance)->m_entry.parts[SDrawItem::BindingTables],
        table); // one interned table for both
    const auto* vertices =
        static_cast<const S_RENDER_RESOURCE*>(waterSet->m_entry.parts[SDrawItem::DrawRecords]);
    EXPECT_EQ(static_cast<const std::uint32_t*>(vertices->m_elements)[3], 0x81804000u);
    Release(water);
    Release(other);
    m_renderer->ReleaseRenderResource(m_engine.get(), nullptr, m_shaderKind.holder.m_resource);
    m_shaderKind.holder.m_resource = previous;
    EXPECT_EQ(PackColourChannel(colour[2]), 127);
}

TEST_F(PrimitiveKindsTest, GrassBladeAndParameterItems) {
    const auto header = [](const CGrassDisplayset* set) {
        const auto* block = static_cast<const std::uint16_t*>(
            static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::ParameterBlock])->m_elements);
        return std::vector<std::uint16_t>{block[0], block[2]}; // item count, mode (the size is block[3])
    };
    CObject* grass = Make(kGrass, {});
    ASSERT_NE(grass, nullptr);
    auto* set = static_cast<CGrassDisplayset*>(grass->m_instance);
    const auto* indices = static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::IndexBuffers]);
    qhgl::CIndexBuffer* buffer = nullptr;
    std::memcpy(&buffer, indices->m_elements, sizeof buffer);
    EXPECT_EQ(buffer->m_vertexCount, 100000); // instances of the card
    EXPECT_EQ(buffer->m_indexRange, 4u);
    EXPECT_EQ(header(set), (std::vector<std::uint16_t>{1, 0xFFFF}));
    const auto* draw = static_cast<const std::uint32_t*>(
        static_cast<const S_RENDER_RESOURCE*>(set->m_entry.parts[SDrawItem::DrawRecords])->m_elements);
    EXPECT_EQ(draw[3], 0x81800000u);
    EXPECT_EQ(draw[4], 0x2000u);
    EXPECT_EQ(draw[8], 0x80000001u);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    set->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    set->GetDrawEntries(3, 0.0f, &entries, &count);
    EXPECT_EQ(entries, nullptr);
    ASSERT_TRUE(IsSuccess(grass->Build(nullptr, m_engine.get())));
    EXPECT_EQ(set->m_entry.parts[SDrawItem::Shader], m_shaderKind.holder.m_resource);

    const std::uint32_t on = 1;
    const struct {
        std::vector<const char*> flags;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {{"IsEnablePBS", "IsEnablePB2"}, {4, 1}},
        {{"IsEnablePB2"}, {4, 1}},
        {{"IsEnableSpecularMap"}, {2, 1}},
        {{"IsEnableNormalMap"}, {2, 0xFFFF}},
        {{"IsEnableNormalMap", "IsEnableSpecularMap"}, {3, 1}},
    };
    for (const auto& c : cases) {
        std::vector<S_PARAMETER_RECORD> records;
        for (const char* flag : c.flags) {
            records.push_back({kHashTypeCode, qhgl::ComputeNameHash(flag), nullptr, 0, &on});
        }
        CObject* object = Make(kGrass, {}, records);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(header(static_cast<CGrassDisplayset*>(object->m_instance)), c.expected) << c.flags[0];
    }
}

} // namespace
} // namespace wexo::impl_qhgl
