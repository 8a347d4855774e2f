// Screen-layout functions on a real layout: overlapping panes hit from the end of the list, pane tags,
// animations through the layout object, keyboard keys and the touch defaults.
#include "engine/script/scenehost/screen_layout_functions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/list_container.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"
#include "engine/layout/pane_kinds.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo {
namespace {

using base::test::B;
using base::test::D;
using base::test::I;

class CLayoutKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "StaticScreenLayout"; }
    std::uint32_t GetTypeHash() const override { return impl_qhgl::kStaticScreenLayoutKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

class CTestServices final : public impl_qhgl::IScreenLayoutServices {
public:
    qhgl::scl::CLayout* FindLayout(CEngine*, CObject* object) override {
        return object == layoutObject ? layout : nullptr;
    }
    bool IsAnimationEnded(CObject*, std::int32_t index) override { return index >= 2; }
    void PlayAnimation(CObject*, std::int32_t index, float start, bool, bool loop) override {
        played.push_back(index);
        lastStart = start;
        lastLoop = loop;
    }
    void StopAnimation(CObject*, std::int32_t index) override { stopped.push_back(index); }
    const std::uint8_t* FindKeyboard(CEngine*, CObject*, std::int32_t index, std::uint32_t* count) override {
        *count = 4;
        return index == 0 ? keys : nullptr;
    }
    CObject* layoutObject = nullptr;
    qhgl::scl::CLayout* layout = nullptr;
    std::vector<std::int32_t> played, stopped;
    float lastStart = 0;
    bool lastLoop = false;
    std::uint8_t keys[4] = {0, 1, 7, 0};
};

class ScreenLayoutFunctions : public ::testing::Test {
protected:
    ScreenLayoutFunctions() : m_rig({&m_kind}, {m_kind.GetTypeHash()}) {
        m_layout = new qhgl::scl::CLayout();
        m_layout->AddReference();
        const char* tags[] = {"7", "12abc"};
        for (const char* tag : tags) {
            qhgl::scl::SPaneCreateParameters params;
            params.width = 100;
            params.height = 50;
            qhgl::scl::CPane* pane =
                qhgl::scl::CPaneFactory::CreatePane(qhgl::scl::E_PANE_KIND_NULL, "pane", tag, params);
            m_layout->AddPane(pane);
            m_panes.push_back(pane);
            pane->Release();
        }
        m_services.layoutObject = m_rig.Make(&m_kind, kLayout);
        m_services.layout = m_layout;
        m_rig.MakeList(impl_qhgl::kScreenLayoutPrimitiveListNameHash, {});
        impl_qhgl::SetScreenLayoutServices(&m_services);
        m_array = h.Objects({m_services.layoutObject, m_rig.MakeParallel(0, 0)});
    }
    ~ScreenLayoutFunctions() override {
        impl_qhgl::SetScreenLayoutServices(nullptr);
        m_layout->Release();
    }
    static constexpr std::uint32_t kLayout = 0xB100;
    CLayoutKind m_kind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    qhgl::scl::CLayout* m_layout = nullptr;
    std::vector<qhgl::scl::CPane*> m_panes;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_array = 0;
};

TEST_F(ScreenLayoutFunctions, OverlappingPanesAreHitFromTheEndAndTagsReadAsIntegers) {
    const qhgl::scl::CPane::SScreenRect r = m_panes[0]->GetScreenRect();
    ASSERT_EQ(
        h.Call(&placeable::screenlayout::DoPaneHitTest, {I(m_array), I(0), I(r.left + 1), I(r.top + 1)}), 2);
    EXPECT_EQ(h.Integer(0), m_panes[1]->GetId()) << "the last pane of the list is met first";
    EXPECT_TRUE(h.Boolean(1));
    ASSERT_EQ(h.Call(&placeable::screenlayout::DoPaneHitTest, {I(m_array), I(0), I(r.left - 50), I(r.top)}),
              2);
    EXPECT_EQ(h.Integer(0), -1);
    EXPECT_FALSE(h.Boolean(1));
    ASSERT_EQ(h.Call(&placeable::screenlayout::DoPaneHitTest, {I(m_array), I(1), I(0), I(0)}), 2)
        << "not a layout";
    EXPECT_EQ(h.Integer(0), -1);

    ASSERT_EQ(
        h.Call(&placeable::screenlayout::PaneIDToTagAsInteger, {I(m_array), I(0), I(m_panes[1]->GetId())}),
        2);
    EXPECT_EQ(h.Integer(0), 12);
    EXPECT_TRUE(h.Boolean(1));
    ASSERT_EQ(h.Call(&placeable::screenlayout::PaneIDToTagAsInteger, {I(m_array), I(0), I(99)}), 2);
    EXPECT_EQ(h.Integer(0), -1);
    EXPECT_FALSE(h.Boolean(1));
    EXPECT_EQ(impl_qhgl::TagAsInteger("-4x"), -4);
    EXPECT_EQ(impl_qhgl::TagAsInteger("x"), 0);
    EXPECT_EQ(impl_qhgl::TagAsInteger(nullptr), 0);

    ASSERT_EQ(h.Call(&placeable::screenlayout::AddObjectToSLEPrimitiveContainer, {I(kLayout)}), 0);
    CObject* list = m_rig.Engine().FindObjectStrong(nullptr, impl_qhgl::kScreenLayoutPrimitiveListNameHash);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<CListContainer*>(list->m_instance)->GetCount(), 1u);
    list->Release(nullptr, &m_rig.Engine());
}

TEST_F(ScreenLayoutFunctions, AnimationsKeysAndTouch) {
    ASSERT_EQ(h.Call(&placeable::screenlayout::PlayAnimationLoop, {I(m_array), I(0), I(1), D(5), B(true)}),
              0);
    EXPECT_TRUE(m_services.lastLoop);
    EXPECT_EQ(m_services.lastStart, 5.0f);
    ASSERT_EQ(
        h.Call(&placeable::screenlayout::PlayAnimationOneTime, {I(m_array), I(0), I(0), D(0), B(false)}), 0);
    EXPECT_FALSE(m_services.lastLoop);
    ASSERT_EQ(h.Call(&placeable::screenlayout::StopAnimation, {I(m_array), I(0), I(1), D(0), B(false)}), 0);
    EXPECT_EQ(m_services.stopped, std::vector<std::int32_t>{1});
    ASSERT_EQ(h.Call(&placeable::screenlayout::IsAnimationFrameEnd, {I(m_array), I(0), I(1)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&placeable::screenlayout::IsAnimationFrameEnd, {I(m_array), I(1), I(0)}), 1);
    EXPECT_TRUE(h.Boolean(0)) << "an invalid object counts as ended";

    const struct {
        std::int32_t key;
        bool pressed, oneShot;
    } kKeys[] = {{0, false, false}, {1, true, true}, {2, true, false}, {9, false, false}, {-1, false, false}};
    for (const auto& k : kKeys) {
        ASSERT_EQ(h.Call(&ui::IsPushKeyboardKey, {I(m_array), I(1), I(0), I(k.key)}), 1);
        EXPECT_EQ(h.Boolean(0), k.pressed) << k.key;
        ASSERT_EQ(h.Call(&ui::IsPushKeyboardKeyOneShot, {I(m_array), I(1), I(0), I(k.key)}), 1);
        EXPECT_EQ(h.Boolean(0), k.oneShot) << k.key;
    }
    ASSERT_EQ(h.Call(&ui::IsPushKeyboardKey, {I(m_array), I(1), I(3), I(1)}), 1);
    EXPECT_FALSE(h.Boolean(0)) << "no such keyboard";

    ASSERT_EQ(h.Call(&ui::GetTouchedCoordinate, {I(0), I(0), I(0), I(0)}), 3);
    EXPECT_EQ(h.Integer(0), -1);
    EXPECT_EQ(h.Integer(1), -1);
    EXPECT_FALSE(h.Boolean(2));
    ASSERT_EQ(h.Call(&zevra::lw::isAnyTouchOn, {I(1)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&zevra::lw::isSclPaneTappedByName, {I(m_array), I(0)}), 1) << "two arguments: no name";
    EXPECT_FALSE(h.Boolean(0));
}

} // namespace
} // namespace wexo
