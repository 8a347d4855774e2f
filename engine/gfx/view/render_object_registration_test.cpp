// Tests of the render-object registrations: chains of chunks per view, first-only records, the WorldPQ
// groups, the screen-layout texture merge and the object list.
#include "engine/gfx/view/render_object_registration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

// A layout render context that logs its calls (one shared log for every context made).
class CLayoutLog final : public ILayoutRenderContext {
public:
    std::vector<std::string> calls;
    bool BeginPass(std::uint32_t pass) override {
        calls.push_back("begin " + std::to_string(pass));
        return true;
    }
    void DrawItem(void*) override { calls.push_back("item"); }
    void Finish(bool multithreaded) override {
        calls.push_back(std::string("finish ") + (multithreaded ? "1" : "0"));
    }
    void EndPass() override { calls.push_back("end"); }
};

// A View with two views (slots 0 and 1) and an open frame.
struct S_Open {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    CRenderGraphContext* frame = nullptr;
    S_Open() {
        for (std::uint32_t i = 0; i < 2; ++i) {
            EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x100 + i), nullptr);
            EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x200 + i), nullptr);
        }
        view = k.MakeView({0x100, 0x101}, {0x200, 0x201});
        EXPECT_EQ(V()->RunBeginRegisterLightTask(nullptr, &k.engine, 0x3, nullptr, 0), 0x3u);
        frame = V()->GetCurrentContext();
    }
    ~S_Open() {
        V()->FinishFrameContext(nullptr, &k.engine, 0)->EndFrame(nullptr, &k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject* V() { return &test::View(view); }
};

bool WriteIndex(std::uint8_t* entry, CViewFrame*, std::uint32_t n, void* argument) {
    const std::uint32_t value = *static_cast<std::uint32_t*>(argument) * 10 + n;
    std::memcpy(entry, &value, 4);
    return true;
}

TEST(RenderObjectRegistration, FiveEntriesMakeTwoChunks) {
    S_Open f;
    CObject* terrain = f.k.Make(kViewParamTypeHash, {});
    const std::uint32_t before = terrain->GetStrongCount();
    for (std::uint32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(RegisterChainEntryToViews(f.V(), 0x3, terrain, CHAIN_EDIT_TERRAIN, &WriteIndex, &i), 0x3u);
    }
    EXPECT_EQ(terrain->GetStrongCount(), before + 5) << "kept once per registration that a view took";
    std::uint8_t* newest = f.frame->m_views[1]->m_editTerrainChain;
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(GetChunkCount(newest, kEditTerrainChunk), 1u);
    std::uint8_t* older = GetChunkLink(newest, kEditTerrainChunk);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(GetChunkCount(older, kEditTerrainChunk), 4u);
    std::vector<std::uint32_t> values;
    ForEachChunkEntry(newest, kEditTerrainChunk, [&values](std::uint8_t* entry) {
        std::uint32_t v;
        std::memcpy(&v, entry, 4);
        values.push_back(v);
    });
    EXPECT_EQ(values, (std::vector<std::uint32_t>{11, 21, 31, 41, 51}));
    EXPECT_EQ(f.V()->m_kindGroupLocks[GROUP_EDIT_AND_STAGE_STATICS], 0u);
    terrain->Release(nullptr, &f.k.engine);
}

TEST(RenderObjectRegistration, FullArenaBeforeTheFirstChunkLeavesTheViewOut) {
    S_Open f;
    CObject* river = f.k.Make(kViewParamTypeHash, {});
    const std::uint32_t before = river->GetStrongCount();
    f.frame->m_arena.used.store(f.frame->m_arena.capacity - 100);
    std::uint32_t i = 1;
    EXPECT_EQ(RegisterChainEntryToViews(f.V(), 0x3, river, CHAIN_RIVER, &WriteIndex, &i), 0u);
    EXPECT_EQ(river->GetStrongCount(), before) << "no view took it: not kept";
    river->Release(nullptr, &f.k.engine);
}

TEST(RenderObjectRegistration, NatureStaticWorldPQAndScreenLayouts) {
    S_Open f;
    std::vector<std::uint8_t> first(kNatureStaticRecordBytes, 1);
    std::vector<std::uint8_t> second(kNatureStaticRecordBytes, 2);
    EXPECT_EQ(RegisterNatureStaticToViews(f.V(), 0x3, nullptr, first.data()), 0x3u);
    EXPECT_EQ(RegisterNatureStaticToViews(f.V(), 0x3, nullptr, second.data()), 0u)
        << "the first of the frame stays";
    EXPECT_EQ(f.frame->m_views[0]->m_natureStaticRecord[0], 1);

    CViewFrame& v0 = *f.frame->m_views[0];
    v0.m_camera.Params.EffectRenderLevelTable0 = 2;
    v0.m_camera.Params.EffectRenderLevelTable1 = 4;
    CObject* effect = f.k.Make(kViewParamTypeHash, {});
    EXPECT_EQ(RegisterWorldPQToViews(f.V(), 0x1, effect, 0, -1), 0x1u);
    ASSERT_NE(v0.m_effectGroups[2].mainChain, nullptr);
    EXPECT_EQ(GetChunkCount(v0.m_effectGroups[2].mainChain, kPointerChunk), 1u);
    EXPECT_EQ(RegisterWorldPQToViews(f.V(), 0x1, effect, 1, 3), 0x1u)
        << "level 4: registered, appended nowhere";
    for (const EffectRenderLevelGroup& group : v0.m_effectGroups) {
        for (std::uint8_t* chain : group.layerChains) {
            EXPECT_EQ(chain, nullptr);
        }
    }
    EXPECT_EQ(RegisterWorldPQToViews(f.V(), 1u << 16, effect, 0, -1), 0u)
        << "views 16 and up take no WorldPQ";
    std::vector<void*> seen;
    ProcessObjectChain(
        v0.m_effectGroups[2].mainChain,
        [](void* object, void* out) { static_cast<std::vector<void*>*>(out)->push_back(object); }, &seen);
    EXPECT_EQ(seen, std::vector<void*>{effect});
    EXPECT_EQ(GetChunkCount(v0.m_effectGroups[2].mainChain, kPointerChunk), 0u);

    S_SCREEN_TEXTURE_ENTRY textures[2] = {};
    textures[0].key = 7;
    textures[0].content[0] = 1;
    textures[0].next = &textures[1];
    textures[1].key = 8;
    int item = 0;
    EXPECT_EQ(RegisterScreenLayoutToViews(f.V(), 0x1, nullptr, textures, 2, &item, true), 0x1u);
    textures[0].content[0] = 9;
    EXPECT_EQ(RegisterScreenLayoutToViews(f.V(), 0x1, nullptr, textures, 1, &item, false), 0x1u);
    int entries = 0;
    for (auto* e = reinterpret_cast<S_SCREEN_TEXTURE_ENTRY*>(v0.m_screenTextureEntries); e != nullptr;
         e = e->next) {
        ++entries;
        if (e->key == 7) {
            EXPECT_EQ(e->content[0], 9) << "the same key replaces the content";
        }
    }
    EXPECT_EQ(entries, 2);
    EXPECT_NE(v0.m_screenLayoutChains[0], nullptr);
    EXPECT_NE(v0.m_screenLayoutChains[1], nullptr);

    // The render jobs hand each chain to a layout render context and empty both chains.
    SetLayoutRenderContextFactory([](CEngine*, const std::uint32_t*) -> ILayoutRenderContext* {
        static CLayoutLog log;
        return &log;
    });
    const std::uint32_t sizes[4] = {1, 2, 3, 4};
    EXPECT_EQ(RenderScreenLayoutJobs(&v0, &f.k.engine, f.frame->m_layoutContexts, sizes, true), 2u);
    EXPECT_EQ(v0.m_screenLayoutChains[0], nullptr);
    EXPECT_EQ(v0.m_screenLayoutChains[1], nullptr);
    ASSERT_NE(f.frame->m_layoutContexts.m_created, nullptr);
    S_LAYOUT_CONTEXT_NODE* newest = f.frame->m_layoutContexts.m_created;
    f.frame->m_layoutContexts.Recycle();
    EXPECT_EQ(f.frame->m_layoutContexts.Acquire(&f.k.engine, sizes), newest) << "contexts are reused";
    auto* log = static_cast<CLayoutLog*>(f.frame->m_layoutContexts.m_created->context);
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"begin 0", "item", "end", "begin 1", "item", "finish 1", "end"}));
    SetLayoutRenderContextFactory(nullptr);
    effect->Release(nullptr, &f.k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
