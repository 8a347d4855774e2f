// Tests of the scene placement operations: listener requests with their ranges and member order, emitter
// changes with their dirty bits and bounding radius, occluder and portal records, and missing targets.
#include "engine/sound/core/scene_attributes.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

class SceneAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_emitter.id = 0x51;
        m_emitter.scene.ready = true;
        m_emitter.scene.radius = 3.0f;
        m_system.Emitters().Insert(&m_emitter);
        m_occluder.id = 0x91;
        m_occluder.shape = &m_shape;
        m_system.Occluders().Insert(&m_occluder);
        m_portal.id = 0xa1;
        m_system.Portals().Insert(&m_portal);
    }
    void TearDown() override {
        m_system.Emitters().Remove(&m_emitter);
        m_system.Occluders().Remove(&m_occluder);
        m_system.Portals().Remove(&m_portal);
    }

    CQHSLSystem m_system{QHSLSystemHeaps{}};
    CQHSLEmitter m_emitter;
    QHSLOccluder m_occluder;
    QHSLPortal m_portal;
    int m_shape = 0;
};

TEST_F(SceneAttributesTest, ListenerRequests) {
    QHSLListenerAttributes a{};
    EXPECT_EQ(m_system.SetListenerAttributes(0, 0x2, &a), kQHSLBadArgument); // a zero front
    a.front[2] = -0.5f;
    a.factor1 = 1e-7f;
    EXPECT_EQ(m_system.SetListenerAttributes(0, 0x22, &a), kQHSLBadArgument);
    a.factor1 = 1e6f;
    a.factor4 = 2.0f;
    a.factor3 = 3.0f;
    ASSERT_EQ(m_system.SetListenerAttributes(0, 0x4a2, &a), kQHSLOk);
    const QHSLListener& listener = m_system.Listener(0);
    EXPECT_EQ(listener.front, (QHSLVector4{0, 0, -0.5f, 0}));
    EXPECT_EQ(listener.factor1, 1e6f);
    EXPECT_EQ(listener.factor4, 2.0f); // the request's fourth-from-last float
    EXPECT_EQ(listener.factor3, 3.0f); // and its last
    EXPECT_EQ(listener.top, (QHSLVector4{0, 1, 0, 0}));
    EXPECT_EQ(m_system.SetListenerAttributes(m_system.ListenerCount(), 0x2, &a), kQHSLListenerIndex);
    a.front[2] = 0.0f;
    EXPECT_EQ(m_system.SetListenerAttributes(m_system.ListenerCount(), 0x2, &a),
              kQHSLBadArgument); // checked first
}

TEST_F(SceneAttributesTest, EmitterChangesRaiseTheirBitsAndDropTheRadius) {
    QHSL3DAttributes a{};
    a.position[0] = 0.0f;
    ASSERT_EQ(m_system.SetEmitterAttributes(0x51, 0x1, &a), kQHSLOk); // the stored position: no change
    EXPECT_EQ(m_emitter.scene.dirty, 0u);
    EXPECT_EQ(m_emitter.scene.radius, 3.0f);
    a.rotation[1] = 0.25f;
    ASSERT_EQ(m_system.SetEmitterAttributes(0x51, 0x2, &a), kQHSLOk);
    EXPECT_EQ(m_emitter.scene.dirty, 0x2u);
    EXPECT_EQ(m_emitter.scene.radius, -1.0f);
    EXPECT_EQ(m_emitter.scene.rotation.w, 0.0f);
    a.scalar = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(m_system.SetEmitterAttributes(0x51, 0x10, &a), kQHSLBadArgument);
    EXPECT_EQ(m_system.SetEmitterAttributes(0x52, 0x0, &a), kQHSLNoSuchObject);
    EXPECT_EQ(m_system.SetEmitterAttributes(0, 0x0, &a), kQHSLNoSuchObject);
    m_emitter.scene.ready = false;
    EXPECT_EQ(m_system.SetEmitterAttributes(0x51, 0x0, &a), kQHSLNoSuchObject);
}

TEST_F(SceneAttributesTest, OccludersAndPortals) {
    QHSLOccluderAttributes o{};
    o.lowPass = 10.0f;
    EXPECT_EQ(m_system.SetOccluderAttributes(0x91, 0x4, &o), kQHSLBadArgument);
    o.lowPass = 0.0f; // filter off
    o.gain = 0.5f;
    ASSERT_EQ(m_system.SetOccluderAttributes(0x91, 0x6, &o), kQHSLOk);
    EXPECT_EQ(m_occluder.dirty, 0x18u);
    m_occluder.dirty = 0;
    ASSERT_EQ(m_system.SetOccluderAttributes(0x91, 0x2, &o),
              kQHSLOk); // the same gain again: raised all the same
    EXPECT_EQ(m_occluder.dirty, 0x8u);
    ASSERT_EQ(m_system.SetOccluderAttributes(0x91, 0x0, &o), kQHSLOk);

    QHSLPortalAttributes p{};
    EXPECT_EQ(m_system.SetPortalAttributes(0xa1, 0x0, &p), kQHSLNoSuchObject); // no shape yet
    m_portal.shape = &m_shape;
    p.through = 1.5f;
    EXPECT_EQ(m_system.SetPortalAttributes(0xa1, 0x1, &p), kQHSLBadArgument);
    p.through = 0.75f;
    p.scale[0] = 2.0f;
    ASSERT_EQ(m_system.SetPortalAttributes(0xa1, 0x11, &p), kQHSLOk);
    EXPECT_EQ(m_portal.dirty, 0x44u);
    EXPECT_EQ(m_portal.scale, (QHSLVector4{2, 0, 0, 1}));
}

} // namespace
} // namespace qhgl
