// Projection into layout space, placement over world positions and the pane setters' change tolerance.
#include "game/screens/screen_pane_helpers.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"
#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_test_support.h"

namespace {

using qhgl::S_VECTOR3;
using screen_test::CScreenTestHost;
using screen_test::CTestManager;

class ScreenPaneHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        host.AddLayout("00_common_date", screen_test::WriteScreenLayout({}));
        manager.AssignLayout(1, &screen);
        ASSERT_NE(screen.GetLayout(), nullptr);
        qhgl::MatrixIdentity(&views.viewProjection[0]);
        qhgl::MatrixIdentity(&views.viewProjection[1]);
        qhgl::MatrixIdentity(&views.screenSpace);
    }
    void TearDown() override {
        SetGameViewMatrices(nullptr);
        screen.ReleaseLayout();
    }
    qhgl::scl::CPane& Pane(int32_t id) { return *screen.GetLayout()->FindPaneById(id); }

    CScreenTestHost host;
    CTestManager manager;
    CScreenLayoutBase screen;
    SGameViewMatrices views{};
};

TEST_F(ScreenPaneHelpers, WithoutGameViewsProjectionIsZeroAndNothingMoves) {
    const qhgl::S_VECTOR4 p = ProjectToLayoutSpace(0, S_VECTOR3{0.5f, 0.5f, 0.5f}, 1920, 1080);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    const qhgl::S_VECTOR4 before = Pane(1).GetTranslation();
    SetPaneWorldPosition(screen, 0, S_VECTOR3{0.5f, 0.5f, 0.5f}, 1);
    EXPECT_FALSE(PlacePaneIfOnScreen(screen, S_VECTOR3{0.0f, 0.0f, 0.5f}, 1));
    EXPECT_EQ(Pane(1).GetTranslation().x, before.x);
}

TEST_F(ScreenPaneHelpers, ProjectsIntoTheCentredLayoutSpace) {
    SetGameViewMatrices(&views);
    qhgl::S_VECTOR4 p = ProjectToLayoutSpace(0, S_VECTOR3{0.0f, 0.0f, 0.25f}, 1920, 1080);
    EXPECT_EQ(p.x, 0.0f); // the point looked at is the centre
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.25f);
    EXPECT_EQ(p.w, 0.0f);
    p = ProjectToLayoutSpace(1, S_VECTOR3{1.0f, -1.0f, 0.0f}, 1920, 1080);
    EXPECT_EQ(p.x, 960.0f);
    EXPECT_EQ(p.y, -540.0f);
    p = ProjectToLayoutSpace(2, S_VECTOR3{1.0f, 1.0f, 0.0f}, 1920, 1080);
    EXPECT_EQ(p.x, 0.0f);

    SetPaneWorldPosition(screen, 0, S_VECTOR3{0.5f, 0.5f, 0.0f}, 1);
    EXPECT_EQ(Pane(1).GetTranslation().x, 480.0f);
    EXPECT_EQ(Pane(1).GetTranslation().y, 270.0f);
}

TEST_F(ScreenPaneHelpers, PlacesOnlyPointsOnScreenEdgesIncluded) {
    SetGameViewMatrices(&views);
    EXPECT_TRUE(PlacePaneIfOnScreen(screen, S_VECTOR3{0.0f, 540.0f, 1.0f}, 1)); // the left edge
    EXPECT_FALSE(PlacePaneIfOnScreen(screen, S_VECTOR3{-0.5f, 540.0f, 0.5f}, 1));
    EXPECT_FALSE(PlacePaneIfOnScreen(screen, S_VECTOR3{10.0f, 10.0f, 1.5f}, 1));
    views.screenSpace.r[3].w = 0.0f; // w = 0: behind the camera
    EXPECT_FALSE(PlacePaneIfOnScreen(screen, S_VECTOR3{10.0f, 10.0f, 0.0f}, 1));
}

TEST_F(ScreenPaneHelpers, SettersKeepValuesWithinTheTolerance) {
    qhgl::scl::CPane& pane = Pane(1);
    SetPaneScale(screen, 1.0005f, 1);
    EXPECT_EQ(pane.GetScale().x, 1.0f);
    SetPaneScale(screen, 1.002f, 1);
    EXPECT_EQ(pane.GetScale().x, 1.002f);
    EXPECT_EQ(pane.GetScale().y, 1.002f);
    SetPaneScaleXY(screen, 2.0f, 3.0f, 1);
    EXPECT_EQ(pane.GetScale().y, 3.0f);
    SetPaneRotation(screen, S_VECTOR3{0.0f, 0.0f, 45.0f}, 1);
    EXPECT_EQ(pane.GetRotation().z, 45.0f);
    SetPaneTranslate(screen, 0, S_VECTOR3{5.0f, 6.0f, 0.0f}, 1);
    EXPECT_EQ(pane.GetTranslation().y, 6.0f);
    SetPaneTranslate(screen, 2, S_VECTOR3{9.0f, 9.0f, 0.0f}, 1); // gated by the view index
    EXPECT_EQ(pane.GetTranslation().y, 6.0f);
    SetPaneVertexColor(screen, 0x11, 0x22, 0x33, 1);
    EXPECT_EQ(pane.GetColor(2), 0xFF332211u);
    SetPaneScale(screen, 5.0f, 99); // no such pane: nothing
}

TEST(ScreenPaneHelpersFree, DistanceScale) {
    const S_VECTOR3 a{0.0f, 0.0f, 0.0f};
    const S_VECTOR3 b{3.0f, 4.0f, 0.0f};
    EXPECT_EQ(GetDistanceScale(a, b, 0.5f, 2.0f, 0.0f), 0.0f);
    EXPECT_EQ(GetDistanceScale(a, b, 0.5f, 2.0f, 5.0f), 1.0f);
    EXPECT_EQ(GetDistanceScale(a, b, 0.5f, 2.0f, 1.0f), 2.0f);
    EXPECT_EQ(GetDistanceScale(a, b, 3.0f, 2.0f, 10.0f), 2.0f); // the maximum wins
}

} // namespace
