// The view scene pass against a view of scripted groups: settings check, group counts, the three paths'
// group selection, stencil references and colour words, and the stencil state left on the device.
#include "engine/gfx/viewpasses/view_scene_pass.h"

#include <map>
#include <string>
#include <vector>

#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

// Groups with their masks; every group has a non-empty main list unless listed as empty.
class CScriptedView final : public IViewScenePassServices {
public:
    bool GetViewGroups(std::uint32_t slot, std::atomic<std::int32_t>** word,
                       std::uint32_t* capacity) override {
        if (slot != 0) {
            return false;
        }
        *word = &m_countWord;
        *capacity = static_cast<std::uint32_t>(m_groups.size());
        return true;
    }
    bool GetGroup(std::uint32_t, std::uint32_t index, S_VIEW_DRAW_GROUP* group) override {
        if (index >= m_groups.size()) {
            return false;
        }
        *group = m_groups[index];
        return true;
    }
    bool GetGroupList(std::uint32_t, std::uint32_t index, std::uint32_t selector, std::int32_t blurLayer,
                      S_VIEW_DRAW_LIST* list) override {
        if (blurLayer >= 0) {
            return false;
        }
        list->items = this;
        list->count = m_empty.count(index) != 0 ? 0 : 1 + selector;
        return true;
    }
    std::uint32_t SetupShadingEnvironment(std::uint32_t, std::uint32_t groupIndex, const void*, bool,
                                          const void*) override {
        m_environments.push_back(groupIndex);
        return 0x5Au;
    }
    void ResetShadingEnvironment(std::uint32_t, std::uint32_t bits) override { m_resets.push_back(bits); }
    std::uint32_t DrawListItems(const S_VIEW_SCENE_DRAW& draw) override {
        m_drawn.push_back(draw.groupIndex);
        m_stencilAtDraw.push_back(m_device != nullptr ? m_device->m_stencilRef : 0);
        return draw.list->count;
    }
    void SetColorTargetWriteState(std::uint64_t word) override { m_colourWords.push_back(word); }
    void ApplyDepthStencilState(std::uint64_t word) override { m_depthWords.push_back(word); }
    void ApplyClipPlanes(bool on) override { m_clip.push_back(on); }
    void SetIndexedRampSelectors(std::int32_t a, std::int32_t b) override { m_ramp = {a, b}; }
    void SetRendererStateBit4() override { m_stateBit4 = true; }

    void Groups(std::vector<std::int32_t> masks, std::int32_t countWord) {
        m_groups.clear();
        for (std::int32_t mask : masks) {
            m_groups.push_back(S_VIEW_DRAW_GROUP{1ull << 28, mask, nullptr});
        }
        m_countWord.store(countWord);
    }

    std::vector<S_VIEW_DRAW_GROUP> m_groups;
    std::map<std::uint32_t, bool> m_empty;
    std::atomic<std::int32_t> m_countWord{0};
    std::vector<std::uint32_t> m_drawn, m_environments, m_resets, m_stencilAtDraw;
    std::vector<std::uint64_t> m_colourWords, m_depthWords;
    std::vector<bool> m_clip;
    std::pair<std::int32_t, std::int32_t> m_ramp{-1, -1};
    bool m_stateBit4 = false;
    qhgl::CGraphicsDevice* m_device = nullptr;
};

S_VIEW_SCENE_SETTINGS AllVisible() {
    S_VIEW_SCENE_SETTINGS s;
    s.visiblityFlag = 0xFFFFFFFFu;
    return s;
}

TEST(ViewScenePass, PublishedCountsAndRampSelectors) {
    std::atomic<std::int32_t> word{7};
    EXPECT_EQ(ReadPublishedCount(word, 3), 7u) << "an open count is taken as it is";
    word = -5;
    EXPECT_EQ(ReadPublishedCount(word, 3), 3u) << "a closed count is capped by the capacity";
    word = -3;
    EXPECT_EQ(ReadPublishedCount(word, 8), 2u);
    word = -1;
    EXPECT_EQ(ReadPublishedCount(word, 8), 0u);

    const std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>> cases[] = {
        {1, {1, 3}}, {3, {3, 3}}, {4, {4, 4}}, {7, {7, 3}},
        {8, {3, 8}}, {9, {3, 9}}, {0, {0, 3}}, {10, {0, 3}}};
    for (const auto& [m, pair] : cases) {
        std::int32_t a = -1, b = -1;
        GetIndexedRampSelectors(m, &a, &b);
        EXPECT_EQ(std::make_pair(a, b), pair) << m;
    }
}

TEST(ViewScenePass, ColourStateWords) {
    S_VIEW_SCENE_SETTINGS s = AllVisible();
    bool plain = false;
    S_VIEW_SCENE_PASS_INPUTS in;
    in.colourState = true;
    EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), 0x0100101001010100ull) << "c = 1 at bits 16 and 36";
    in.renderType = 3;
    EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), 0x0100104001040100ull) << "c = 4";
    in.colourState = false;
    in.renderType = 0;
    in.colourWriteMask = 0x5;
    EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), 0x0500000000000000ull);
    EXPECT_TRUE(plain);
    in.renderType = 1;
    in.forceBlendWord = true;
    EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), 0x0100500005040100ull);
    EXPECT_FALSE(plain);
    in.forceBlendWord = false;
    const std::pair<std::int32_t, std::uint64_t> storage[] = {
        {0, 0x0100001005040100ull}, {2, 0x0100101005040100ull}, {1, 0x0140101005040100ull}};
    for (const auto& [type, word] : storage) {
        s.alphaStorageType = type;
        EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), word) << type;
    }
    EXPECT_EQ(SelectSceneColourStateWord(in, nullptr, &plain), 0x0140101005040100ull) << "no settings";
    s.alphaStorageType = 0;
    in.useBlurLayerLists = true;
    EXPECT_EQ(SelectSceneColourStateWord(in, &s, &plain), 0x0140101005040100ull)
        << "blur-layer lists force (1, 4)";
}

TEST(ViewScenePass, SettingsAndViewPreconditions) {
    CScriptedView view;
    view.Groups({1, 2}, 2);
    S_VIEW_SCENE_SETTINGS s;
    s.visiblityFlag = 0x2u; // render type 1 only
    S_VIEW_SCENE_PASS_INPUTS in;
    in.drawGroups = true;
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 0u) << "render type 0 needs visibility bit 0";
    EXPECT_TRUE(view.m_colourWords.empty()) << "nothing applied";
    in.renderType = 1;
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 2u);
    in.viewSlot = 1;
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 0u) << "an empty slot";
    in.viewSlot = 0;
    view.Groups({1, 2}, 0);
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 0u) << "no groups";
    s.indexedRampType = 8;
    in.renderType = 7;
    RunViewScenePass(view, nullptr, &s, in);
    EXPECT_EQ(view.m_ramp, std::make_pair(3, 8));
}

TEST(ViewScenePass, LightGroupDrawingWalksEveryGroupUpToTheCount) {
    CScriptedView view;
    view.Groups({1, 2, -4, 8, 16}, -4); // closed at three groups
    view.m_empty[1] = true;
    S_VIEW_SCENE_PASS_INPUTS in;
    in.renderType = 1;
    const S_VIEW_SCENE_SETTINGS s = AllVisible();
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 0u) << "without the draw-groups bit nothing is drawn";
    EXPECT_TRUE(view.m_drawn.empty());
    in.drawGroups = true;
    view.m_colourWords.clear();
    view.m_clip.clear();
    EXPECT_EQ(RunViewScenePass(view, nullptr, &s, in), 2u);
    EXPECT_EQ(view.m_drawn, (std::vector<std::uint32_t>{0, 2})) << "the empty list of group 1 is skipped";
    EXPECT_EQ(view.m_resets, (std::vector<std::uint32_t>{0x5A, 0x5A})) << "each environment is restored";
    // The second drawn group switched the colour state after the pass's own word.
    ASSERT_EQ(view.m_colourWords.size(), 2u);
    EXPECT_EQ(view.m_colourWords[1], MakeSwitchingColourStateWord(1));
    EXPECT_EQ(view.m_clip, (std::vector<bool>{true, false}));
}

TEST(ViewScenePass, GroupWalkAndStencilTagsPickGroupsBySign) {
    CScriptedView view;
    view.Groups({1, -2, 4, -8}, 4);
    view.m_groups.push_back(S_VIEW_DRAW_GROUP{2ull << 28, -16, nullptr}); // another kind ends the walk
    view.m_groups.push_back(S_VIEW_DRAW_GROUP{1ull << 28, -32, nullptr});
    view.m_countWord = 6;
    S_VIEW_SCENE_PASS_INPUTS in;
    in.renderType = 1;
    in.groupWalk = true;
    const S_VIEW_SCENE_SETTINGS s = AllVisible();
    RunViewScenePass(view, nullptr, &s, in);
    EXPECT_EQ(view.m_drawn, (std::vector<std::uint32_t>{1, 3})) << "negative masks only, up to another kind";
    view.m_drawn.clear();
    in.drawGroups = true;
    RunViewScenePass(view, nullptr, &s, in);
    EXPECT_EQ(view.m_drawn, (std::vector<std::uint32_t>{0, 2}));

    view.m_drawn.clear();
    in.groupWalk = false;
    in.stencilTag = true;
    in.drawGroups = false;
    RunViewScenePass(view, nullptr, &s, in);
    EXPECT_EQ(view.m_drawn, (std::vector<std::uint32_t>{1, 3}));
}

TEST(ViewScenePass, StencilTagReferencesAndColourMasks) {
    std::uint32_t r = 0;
    ASSERT_TRUE(ComputeStencilTagReference(3, 0, 0x80, true, false, false, &r));
    EXPECT_EQ(r, 0x83u);
    ASSERT_TRUE(ComputeStencilTagReference(3, 0, 0x60, false, true, true, &r));
    EXPECT_EQ(r, 0xD3u) << "shadow-only tag";
    ASSERT_TRUE(ComputeStencilTagReference(3, 0, 0x80, false, true, false, &r));
    EXPECT_EQ(r, 3u);
    EXPECT_FALSE(ComputeStencilTagReference(4, 4, 0x80, false, false, false, &r))
        << "the tagged group is skipped";
    ASSERT_TRUE(ComputeStencilTagReference(4, 4, 0x80, true, false, false, &r));
    EXPECT_EQ(r, 0x84u);
    EXPECT_EQ(StencilTagColourMaskIndex(1), 0);
    EXPECT_EQ(StencilTagColourMaskIndex(4), 2);
    EXPECT_EQ(StencilTagColourMaskIndex(8), 3);
    EXPECT_EQ(StencilTagColourMaskIndex(0), -1);
}

class ViewScenePassDeviceTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        if (m_device)
            m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
    }
};

// The stencil-tag path with tag s = 4 and no tag selection: the group of mask 4 is not drawn, the others
// draw with their masks as reference, a colour mask of the table changes the word for its group only, and
// the stencil test is off again afterwards.
TEST_F(ViewScenePassDeviceTest, StencilTagPathOnTheDevice) {
    CScriptedView view;
    view.m_device = m_device;
    view.Groups({1, 4, 2}, 3);
    S_VIEW_SCENE_SETTINGS s = AllVisible();
    s.forceSpecialAlphaLightGroup = 3; // s = 4
    s.colourMasks[1] = 0x3;            // group mask 2 -> index 1
    S_VIEW_SCENE_PASS_INPUTS in;
    in.renderType = 1;
    in.stencilTag = true;
    in.drawGroups = true;
    in.colourWriteMask = 0xF;
    EXPECT_EQ(RunViewScenePass(view, m_device, &s, in), 2u);
    EXPECT_EQ(view.m_drawn, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(view.m_stencilAtDraw, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(view.m_colourWords, (std::vector<std::uint64_t>{0x0F00000000000000ull, 0x0300000000000000ull,
                                                              0x0F00000000000000ull}));
    EXPECT_EQ(m_device->m_stencilEnable, 0);
    EXPECT_EQ(m_device->m_stencilPassOp, 2);

    // Light-group drawing puts the stencil function it found back after each group.
    view.m_stencilAtDraw.clear();
    in.stencilTag = false;
    m_device->m_stencilRef = 0x40;
    RunViewScenePass(view, m_device, &s, in);
    EXPECT_EQ(view.m_stencilAtDraw, (std::vector<std::uint32_t>{0x41, 0x44, 0x42}))
        << "mask | saved reference";
    EXPECT_EQ(m_device->m_stencilRef, 0x40u);
}

} // namespace
} // namespace wexo::impl_qhgl
