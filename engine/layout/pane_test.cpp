// Pane tree: visibility, matrix updates along the tree and effective alpha.
#include "engine/layout/pane.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/layout/animation.h"
#include "engine/layout/animation_curve.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/text_box_pane.h"

namespace qhgl::scl {
namespace {

// Panes with their creation reference, released at the end of each test.
struct SPanes {
    std::vector<CPane*> all;
    CMaterialPane* Make(const char* name, s16 w = 100, s16 h = 50) {
        SPaneCreateParameters params;
        params.width = w;
        params.height = h;
        auto* pane =
            static_cast<CMaterialPane*>(CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, name, nullptr, params));
        all.push_back(pane);
        return pane;
    }
    ~SPanes() {
        for (CPane* pane : all) {
            pane->Release();
        }
    }
};

TEST(Pane, VisibilityFollowsTheWholeParentChain) {
    SPanes p;
    CPane* root = p.Make("root");
    CPane* mid = p.Make("mid");
    CPane* leaf = p.Make("leaf");
    ASSERT_TRUE(root->AddChild(mid));
    ASSERT_TRUE(mid->AddChild(leaf));
    EXPECT_TRUE(leaf->IsVisibleInTree());
    root->SetVisible(false);
    leaf->SetVisible(true);
    EXPECT_TRUE(leaf->IsVisible());
    EXPECT_FALSE(leaf->IsVisibleInTree());
    root->SetVisible(true);
    mid->SetVisible(false);
    EXPECT_FALSE(leaf->IsVisibleInTree());
    EXPECT_TRUE(root->IsVisibleInTree());
}

TEST(Pane, AddChildRefusesCyclesSelfAndSecondParents) {
    SPanes p;
    CPane* a = p.Make("a");
    CPane* b = p.Make("b");
    CPane* c = p.Make("c");
    ASSERT_TRUE(a->AddChild(b));
    ASSERT_TRUE(b->AddChild(c));
    EXPECT_FALSE(c->AddChild(a));
    EXPECT_FALSE(a->AddChild(a));
    EXPECT_FALSE(c->AddChild(b));
    EXPECT_FALSE(a->AddChild(nullptr));
    EXPECT_EQ(a->GetChildCount(), 1u);
}

TEST(Pane, RootWorldMatrixIsItsLocalMatrix) {
    SPanes p;
    CPane* root = p.Make("root");
    root->SetTranslation(10.0f, 20.0f, 3.0f);
    root->SetScale(2.0f, 3.0f);
    EXPECT_EQ(root->UpdateMatrix(nullptr, false), E_PANE_MATRIX_UPDATE_FULL);
    const S_MATRIX& w = root->GetWorldMatrix();
    EXPECT_FLOAT_EQ(w.r[3].x, 10.0f);
    EXPECT_FLOAT_EQ(w.r[3].y, 20.0f);
    EXPECT_FLOAT_EQ(w.r[0].x, 2.0f);
    EXPECT_FLOAT_EQ(w.r[1].y, 3.0f);
    EXPECT_FLOAT_EQ(root->GetWorldScale().x, 2.0f);
    EXPECT_EQ(root->UpdateMatrix(nullptr, false), E_PANE_MATRIX_UPDATE_NONE);
}

TEST(Pane, ChildSitsAtItsAnchorInTheParentRectangle) {
    struct SCase {
        u8 anchor;
        float x;
        float y;
    };
    // Parent 100 x 50 at (10, 20); y grows upwards.
    const SCase cases[] = {{0x00, 10.0f - 50.0f, 20.0f + 25.0f},
                           {0x11, 10.0f, 20.0f},
                           {0x22, 10.0f + 50.0f, 20.0f - 25.0f},
                           {0x02, 10.0f - 50.0f, 20.0f - 25.0f}};
    for (const SCase& c : cases) {
        SPanes p;
        CPane* parent = p.Make("parent");
        CPane* child = p.Make("child");
        parent->SetTranslation(10.0f, 20.0f, 0.0f);
        child->SetAnchor(c.anchor);
        parent->AddChild(child);
        parent->UpdateTree(nullptr, true);
        EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].x, c.x) << int(c.anchor);
        EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].y, c.y) << int(c.anchor);
    }
}

TEST(Pane, TranslationOnlyChangesTakeTheIncrementalPathScaledByTheParent) {
    SPanes p;
    CPane* parent = p.Make("parent");
    CPane* child = p.Make("child");
    parent->SetScale(2.0f, 1.0f);
    parent->AddChild(child);
    parent->UpdateTree(nullptr, true);
    const S_VECTOR4 before = child->GetWorldMatrix().r[3];

    child->SetTranslation(5.0f, 4.0f, 3.0f);
    EXPECT_EQ(child->UpdateMatrix(nullptr, false), E_PANE_MATRIX_UPDATE_TRANSLATION);
    EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].x, before.x + 10.0f); // x doubled by the parent's scale
    EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].y, before.y + 4.0f);
    EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].z, before.z + 3.0f); // z never scaled

    // The parent moving carries the child along on the next update.
    parent->SetTranslation(100.0f, 0.0f, 0.0f);
    parent->UpdateTree(nullptr, true);
    EXPECT_FLOAT_EQ(child->GetWorldMatrix().r[3].x, before.x + 110.0f);
}

TEST(Pane, RotatedPaneMovesThroughTheFullPath) {
    SPanes p;
    CPane* pane = p.Make("pane");
    pane->SetRotation(0.0f, 0.0f, 90.0f);
    pane->UpdateMatrix(nullptr, false);
    pane->UpdateDrawState(nullptr);
    ASSERT_TRUE(pane->HasFlag(kPaneFlagRotated));
    pane->SetTranslation(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(pane->UpdateMatrix(nullptr, false), E_PANE_MATRIX_UPDATE_FULL);
}

TEST(Pane, ChangesWithinTheToleranceAreNotWritten) {
    SPanes p;
    CPane* pane = p.Make("pane");
    pane->UpdateMatrix(nullptr, false);
    pane->SetTranslation(0.001f, 0.0f, 0.0f);
    EXPECT_FALSE(pane->HasFlag(kPaneFlagTranslationChanged));
    pane->SetRotation(0.001f, 0.0f, 0.0f);
    EXPECT_TRUE(pane->HasFlag(kPaneFlagLocalValid));
    pane->SetTranslation(0.01f, 0.0f, 0.0f);
    EXPECT_TRUE(pane->HasFlag(kPaneFlagTranslationChanged));
}

TEST(Pane, KeepWorldTransformLeavesTheChildInPlace) {
    SPanes p;
    CPane* parent = p.Make("parent");
    CPane* child = p.Make("child");
    parent->SetTranslation(30.0f, -10.0f, 0.0f);
    parent->SetScale(2.0f, 2.0f);
    child->SetTranslation(5.0f, 7.0f, 0.0f);
    child->UpdateMatrix(nullptr, false);
    parent->UpdateMatrix(nullptr, false);
    ASSERT_TRUE(parent->AddChild(child, true));
    child->UpdateMatrix(nullptr, false);
    EXPECT_NEAR(child->GetWorldMatrix().r[3].x, 5.0f, 1e-4f);
    EXPECT_NEAR(child->GetWorldMatrix().r[3].y, 7.0f, 1e-4f);
    EXPECT_NEAR(child->GetScale().x, 0.5f, 1e-5f);
}

TEST(Pane, EffectiveAlphaMultipliesThroughParentsThatPassItOn) {
    SPanes p;
    CMaterialPane* root = p.Make("root");
    CMaterialPane* child = p.Make("child");
    CMaterialPane* leaf = p.Make("leaf");
    root->AddChild(child);
    child->AddChild(leaf);
    root->GetColorRecord(0)->alpha = 128;
    child->GetColorRecord(0)->alpha = 255;
    leaf->GetColorRecord(0)->alpha = 128;

    root->UpdateDrawStateTree(nullptr);
    EXPECT_EQ(child->GetAlpha(), 255); // the root does not pass its alpha on
    root->SetFlags(kPaneFlagAlphaToChildren, true);
    child->SetFlags(kPaneFlagAlphaToChildren, true);
    root->UpdateDrawStateTree(nullptr);
    EXPECT_EQ(root->GetAlpha(), 128);
    EXPECT_EQ(child->GetAlpha(), 128);
    EXPECT_EQ(leaf->GetAlpha(), 64); // truncation of 128/255 * 128/255 * 255
}

TEST(Pane, DepthIsNegatedZOrDistanceToTheViewPoint) {
    SPanes p;
    CPane* pane = p.Make("pane");
    pane->SetTranslation(3.0f, 4.0f, 2.0f);
    pane->UpdateMatrix(nullptr, false);
    pane->UpdateDrawState(nullptr);
    EXPECT_FLOAT_EQ(pane->GetDepth(), -2.0f);
    const S_VECTOR4 eye{0.0f, 0.0f, 2.0f, 1.0f};
    pane->UpdateDrawState(&eye);
    EXPECT_FLOAT_EQ(pane->GetDepth(), 5.0f);
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(PaneKinds, EachKindAcceptsItsAttributeCategories) {
    CAnimationCurve track;
    const struct {
        s32 kind;
        u16 code;
        u32 material;
        bool accepted;
    } cases[] = {
        {E_PANE_KIND_NULL, 0, 0, true},      {E_PANE_KIND_NULL, 10, 0, true},
        {E_PANE_KIND_NULL, 20, 0, false},    {E_PANE_KIND_NULL, 54, 0, false},
        {E_PANE_KIND_ATTACH, 0, 3, true},    {E_PANE_KIND_ATTACH, 54, 0, true},
        {E_PANE_KIND_ATTACH, 8, 0, false},   {E_PANE_KIND_PICTURE, 54, 0, true},
        {E_PANE_KIND_PICTURE, 0, 1, false},  {E_PANE_KIND_WINDOW, 10, 9, true},
        {E_PANE_KIND_WINDOW, 10, 10, false}, {E_PANE_KIND_PICTURE, 76, 0, false},
    };
    for (const auto& c : cases) {
        CPane* pane = CPaneFactory::CreatePane(c.kind, "p", nullptr, {});
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->BindAnimation(c.code, &track, false, c.material), c.accepted)
            << c.kind << " " << c.code << " " << c.material;
        pane->Release();
    }
    for (s32 kind : {14, -1}) {
        EXPECT_EQ(CPaneFactory::CreatePane(kind, "p", nullptr, {}), nullptr) << kind;
    }
    EXPECT_EQ(CPaneFactory::CreatePane(E_PANE_KIND_NULL, nullptr, nullptr, {}), nullptr);
}

TEST(Pane, AnimatedSizesSaturateAndNaNGivesZero) {
    // Animated values come from layout files: any key value must give a defined size.
    const struct {
        float value;
        s16 size;
    } cases[] = {{40.0f, 40}, {1e9f, 32767}, {-1e9f, -32768}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        SPanes p;
        CPane* pane = p.Make("sized");
        // The track's clamp range (from the file too) is the value itself, so it comes out as given.
        CAnimationCurve track;
        track.SetRange(c.value, c.value, c.value);
        track.PushKey(S_CURVE_KEY{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c.value, c.value, 1});
        ASSERT_TRUE(pane->BindAnimation(8, &track, false, 0));
        ASSERT_TRUE(pane->BindAnimation(9, &track, false, 0));
        pane->ApplyAnimation(0.0f, ~0u);
        EXPECT_EQ(pane->GetWidth(), c.size) << c.value;
        EXPECT_EQ(pane->GetHeight(), c.size) << c.value;
    }
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(PaneFactory, RunTimeShortFormAndTheGroupAndAnimationFactories) {
    EXPECT_EQ(CPaneFactory::CreatePaneByKind(12, "p", nullptr, 0), nullptr);
    EXPECT_EQ(CPaneFactory::CreatePaneByKind(E_PANE_KIND_POLYGON, "p", nullptr, 0), nullptr);
    CPane* text = CPaneFactory::CreatePaneByKind(E_PANE_KIND_TEXT_BOX, "t", nullptr, 40u << 16 | 120u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetWidth(), 120);
    EXPECT_EQ(text->GetHeight(), 40);
    EXPECT_TRUE(static_cast<CTextBoxPane*>(text)->m_option0);
    EXPECT_TRUE(static_cast<CTextBoxPane*>(text)->m_option1);

    CPaneGroupFactory groups;
    EXPECT_EQ(groups.Create("g"), nullptr); // no layout
    auto* layout = new CLayout();
    layout->AddReference();
    groups.Set(layout);
    CPaneGroup* group = groups.Create("g");
    ASSERT_NE(group, nullptr);
    group->AddPane(text);

    CAnimationData data;
    data.endFrame = 10;
    CAnimationFactory animations;
    animations.Init(layout, nullptr);
    CAnimation* paneAnimation = animations.CreatePaneAnimation(&data, text);
    CAnimation* groupAnimation = animations.CreateGroupAnimation(&data, group);
    ASSERT_NE(paneAnimation, nullptr);
    ASSERT_NE(groupAnimation, nullptr);
    EXPECT_FLOAT_EQ(groupAnimation->GetEndFrame(), 10.0f);
    paneAnimation->Release();
    groupAnimation->Release();
    animations.Release();
    group->Release();
    text->Release();
    layout->Release();
}

} // namespace
} // namespace qhgl::scl
