// GPU profile events of a render context: through the annotation interface, or through the profile
// library's functions when the context has none; disabled events cost nothing.
#include "engine/gfx/device/render_context_test_support.h"

#include <string>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class EventLibraryTest : public ContextTest {
protected:
    S_DISPLAY_LIST_PARAMS ListParams() override {
        S_DISPLAY_LIST_PARAMS params = ContextTest::ListParams();
        params.noAnnotationInterface = 1;
        return params;
    }
    std::vector<d::S_CALL> LibraryCalls(const char* name) { return d::CTestFace::Get().CallsNamed(name); }
};

using EventAnnotationTest = ContextTest;

TEST_F(EventLibraryTest, LibraryFunctionsTakeRedAndBlueExchanged) {
    ASSERT_EQ(m_context->m_annotation, nullptr);
    const int64_t loaded = d::CTestFace::Get().m_loadedLibraries.load();
    EXPECT_FALSE(m_context->BeginProfileEvent(0x11223344u, "off")); // disabled
    EXPECT_TRUE(m_context->SetProfileEventsEnable(true));
    EXPECT_TRUE(m_context->SetProfileEventsEnable(true));
    EXPECT_TRUE(m_context->SetProfileEventsEnable(false));
    EXPECT_TRUE(m_context->SetProfileEventsEnable(true));
    EXPECT_LE(d::CTestFace::Get().m_loadedLibraries.load(), loaded + 1); // the library is loaded once
    EXPECT_TRUE(m_context->BeginProfileEvent(0x11223344u, "pass"));
    m_context->EndProfileEvent();
    const auto begins = LibraryCalls("D3DPERF_BeginEvent");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].args, (std::vector<uint64_t>{0x11443322u, 4}));
    EXPECT_EQ(LibraryCalls("D3DPERF_EndEvent").size(), 1u);
    // Formatted forms; text past 1023 characters is cut.
    EXPECT_TRUE(m_context->BeginProfileEventColored(0xFF000000u, "%s %d", "draw", 7));
    EXPECT_TRUE(m_context->BeginProfileEventPlain("%s", std::string(3000, 'x').c_str()));
    const auto all = LibraryCalls("D3DPERF_BeginEvent");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].args, (std::vector<uint64_t>{0xFF000000u, 6}));
    EXPECT_EQ(all[2].args, (std::vector<uint64_t>{0, 1023}));
}

TEST_F(EventLibraryTest, MissingLibraryKeepsEventsOff) {
    d::CTestFace::Get().m_profileLibraryMissing = true;
    EXPECT_FALSE(m_context->SetProfileEventsEnable(true));
    EXPECT_EQ(m_context->m_profileEventsEnabled, 0);
    EXPECT_FALSE(m_context->BeginProfileEvent(0, "x"));
    d::CTestFace::Get().m_profileLibraryMissing = false;
}

TEST_F(EventAnnotationTest, AnnotationEventsAndTheOpenBatch) {
    ASSERT_NE(m_context->m_annotation, nullptr);
    const S_VERTEX_2D tri[3] = {};
    m_context->Add2DTriangles(tri, 3);
    ASSERT_TRUE(m_context->Is2DBatchOpen());
    EXPECT_FALSE(m_context->BeginProfileEvent(0, "off"));
    EXPECT_TRUE(m_context->Is2DBatchOpen()); // disabled events do not flush
    ASSERT_TRUE(m_context->SetProfileEventsEnable(true));
    ClearLog();
    EXPECT_TRUE(m_context->BeginProfileEvent(0, "on"));
    EXPECT_FALSE(m_context->Is2DBatchOpen());
    m_context->EndProfileEvent();
    const auto names = CallNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "BeginEvent");
    EXPECT_EQ(names.back(), "EndEvent");
    EXPECT_TRUE(d::CTestFace::Get().CallsNamed("D3DPERF_BeginEvent").empty());
}

} // namespace
} // namespace qhgl::test
