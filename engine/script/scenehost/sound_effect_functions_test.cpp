// Sound, music, voice, audio-update, effect and platform-service functions: values passed on in order,
// the fixed first stop value, the fade rules and the defaults without a handler.
#include "engine/script/scenehost/sound_effect_functions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo {
namespace {

using base::test::D;
using base::test::I;
using impl_qhgl::S_TIMELINE_PLAY;

class CTestServices final : public impl_qhgl::ISoundEffectServices {
public:
    bool PlaySound(CEngine*, CObject*, const S_TIMELINE_PLAY& p) override {
        played.push_back(p);
        return true;
    }
    bool StopSound(CEngine*, CObject*, const std::int32_t* v) override {
        stopped.assign(v, v + 5);
        return true;
    }
    bool ChangeSoundState(CEngine*, CObject*, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t value) override {
        state = value;
        return true;
    }
    bool PlayMusic(CEngine*, CObject*, const S_TIMELINE_PLAY& p) override {
        music = p;
        return true;
    }
    bool StopMusic(CEngine*, CObject*) override { return true; }
    bool ChangeMusicStateId(CEngine*, CObject*, std::int32_t) override { return true; }
    bool SetMusicTrackVolumes(CEngine*, CObject*, const float* v, std::int32_t n) override {
        volumes.assign(v, v + n);
        return true;
    }
    bool PlayVoice(CEngine*, CObject*, const S_TIMELINE_PLAY& p) override {
        voice = p;
        return true;
    }
    bool StopVoice(CEngine*, CObject*) override { return true; }
    void BeginAudioUpdate(CEngine*, std::int32_t mode) override { beginMode = mode; }
    void EndAudioUpdate(CEngine*) override { ++ends; }
    bool AttachEffect(CEngine*, CObject*, std::int32_t type, std::int32_t index, const float* values,
                      bool secondary) override {
        attached = {static_cast<float>(type), static_cast<float>(index), values[0], secondary ? 1.0f : 0.0f};
        return true;
    }
    bool ResetEffectActivation(CEngine*, CObject*, std::int32_t, std::int32_t frame, float) override {
        resetFrame = frame;
        return true;
    }
    bool ApplyEffectFade(CObject*, float fade, bool store) override {
        fades.push_back(fade);
        stored = store;
        return true;
    }
    bool StopEffect(CObject*) override {
        ++stops;
        return true;
    }

    std::vector<S_TIMELINE_PLAY> played;
    std::vector<std::int32_t> stopped;
    std::int32_t state = 0;
    S_TIMELINE_PLAY music{}, voice{};
    std::vector<float> volumes;
    std::int32_t beginMode = -1;
    int ends = 0;
    std::vector<float> attached;
    std::int32_t resetFrame = -1;
    std::vector<float> fades;
    bool stored = false;
    int stops = 0;
};

class CTestHandler final : public impl_qhgl::IPlatformServiceHandler {
public:
    std::int32_t Login(CEngine*) override { return 1; }
    void PushNotification(CEngine*) override { ++pushes; }
    std::int32_t ResourceDownload(CEngine*) override { return 5; }
    int pushes = 0;
};

class SoundEffectFunctions : public ::testing::Test {
protected:
    SoundEffectFunctions() {
        m_object = m_rig.MakeParallel(0, 0);
        impl_qhgl::SetSoundEffectServices(&m_services);
        m_array = h.Objects({m_object});
        m_vectors = h.External(m_values, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 1));
    }
    ~SoundEffectFunctions() override {
        impl_qhgl::SetSoundEffectServices(nullptr);
        impl_qhgl::SetPlatformServiceHandler(nullptr);
    }
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CObject* m_object = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_array = 0;
    float m_values[4] = {7, 8, 9, 10};
    std::int32_t m_vectors = 0;
};

TEST_F(SoundEffectFunctions, TimelineValuesArePassedOnInOrder) {
    ASSERT_EQ(
        h.Call(&placeable::sound::Play2, {I(m_array), I(0), I(30), I(1), I(2), I(3), I(4), D(-6), D(-3600)}),
        0);
    ASSERT_EQ(m_services.played.size(), 1u);
    EXPECT_EQ(m_services.played[0].rate, 30);
    EXPECT_EQ(m_services.played[0].current, 4);
    EXPECT_EQ(m_services.played[0].volumeDb, -6.0f);
    EXPECT_EQ(m_services.played[0].pitchCents, -3600.0f);
    ASSERT_EQ(h.Call(&placeable::sound::Play4,
                     {I(m_array), I(0), I(30), I(1), I(2), I(3), I(4), D(0), D(0), D(0.5f), I(1)}),
              0);
    EXPECT_EQ(m_services.played[1].third, 0.5f);
    EXPECT_EQ(m_services.played[1].flag, 1);
    ASSERT_EQ(h.Call(&placeable::sound::Stop, {I(m_array), I(0), I(1), I(2), I(3), I(4)}), 0);
    EXPECT_EQ(m_services.stopped, (std::vector<std::int32_t>{60, 1, 2, 3, 4}));
    ASSERT_EQ(h.Call(&placeable::sound::Stop2, {I(m_array), I(0), I(9), I(1), I(2), I(3), I(4)}), 0);
    EXPECT_EQ(m_services.stopped[0], 9);
    ASSERT_EQ(h.Call(&placeable::music::Play2, {I(m_array), I(0), I(30), I(1), I(2), I(3), I(1), I(8)}), 0);
    EXPECT_EQ(m_services.music.flag, 1);
    EXPECT_EQ(m_services.music.current, 8);
    ASSERT_EQ(
        h.Call(&placeable::music::SetTrackVolumes, {I(m_array), I(0), D(1), D(2), D(3), D(4), D(5), D(6)}),
        0);
    EXPECT_EQ(m_services.volumes.size(), 6u);
    EXPECT_EQ(m_services.volumes[5], 6.0f);
    ASSERT_EQ(h.Call(&placeable::voice::Play, {I(m_array), I(0), I(30), I(1), I(2), I(3), I(4), I(1)}), 0);
    EXPECT_EQ(m_services.voice.flag, 1) << "positional";
    ASSERT_EQ(h.Call(&audio::BeginUpdate, {I(2)}), 0);
    EXPECT_EQ(m_services.beginMode, 2);
    ASSERT_EQ(h.Call(&audio::EndUpdate, {I(m_array), I(0)}), 0);
    EXPECT_EQ(m_services.ends, 0) << "the camera argument is not a camera";
    // Without an object nothing is passed on.
    ASSERT_EQ(h.Call(&placeable::sound::Play, {I(m_array), I(3), I(30), I(1), I(2), I(3), I(4)}), 0);
    EXPECT_EQ(m_services.played.size(), 2u);
}

TEST_F(SoundEffectFunctions, EffectsAttachStepAndFade) {
    ASSERT_EQ(h.Call(&placeable::effect::AttachSecondary, {I(m_array), I(0), I(m_vectors), I(0), I(3), I(2)}),
              0);
    EXPECT_EQ(m_services.attached, (std::vector<float>{2, 3, 7, 1}));
    ASSERT_EQ(h.Call(&placeable::effect::ResetActivation, {I(m_array), I(0), I(30), I(12), D(0.5f)}), 0);
    EXPECT_EQ(m_services.resetFrame, 12);
    ASSERT_EQ(h.Call(&placeable::effect::Fade, {I(m_array), I(0), D(2), D(4), D(0), D(0)}), 0);
    ASSERT_EQ(m_services.fades.size(), 1u);
    EXPECT_EQ(m_services.fades[0], 0.5f);
    EXPECT_TRUE(m_services.stored);
    ASSERT_EQ(h.Call(&placeable::effect::Fadeout, {I(m_array), I(0), D(0.5f), D(-1)}), 0);
    EXPECT_EQ(m_services.stops, 1);
    ASSERT_EQ(h.Call(&placeable::effect::Fadeout, {I(m_array), I(0), D(1), D(4)}), 0);
    EXPECT_EQ(m_services.fades.back(), 0.25f);

    struct SCase {
        float tIn, dIn, tOut, dOut;
        bool applied;
        float fade;
        bool store, stop;
    } const kCases[] = {
        {2, 4, 0, 0, true, 0.5f, true, false},  {0, 0, 1, 4, true, 0.25f, false, false},
        {1, 4, 3, 4, true, 0.25f, true, false}, {0, 0, 0.5f, -1, false, 0, false, true},
        {5, 4, 5, 4, false, 0, false, false},   {1, 2, 5, -4, true, 0.5f, true, false},
    };
    for (const SCase& c : kCases) {
        float fade = -1.0f;
        bool store = false, stop = false;
        EXPECT_EQ(impl_qhgl::ComputeEffectFade(c.tIn, c.dIn, c.tOut, c.dOut, &fade, &store, &stop), c.applied)
            << c.tIn << " " << c.dIn << " " << c.tOut << " " << c.dOut;
        if (c.applied) {
            EXPECT_EQ(fade, c.fade);
            EXPECT_EQ(store, c.store);
        }
        EXPECT_EQ(stop, c.stop);
    }
}

TEST_F(SoundEffectFunctions, PlatformServicesAnswerDefaultsWithoutAHandler) {
    ASSERT_EQ(h.Call(&placeable::nuvo::NuvoIsLogin, {}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&placeable::nuvo::ResourceDownloadSwitchResult, {}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    ASSERT_EQ(h.Call(&placeable::nuvo::PushNotificationNotify, {}), 0);
    CTestHandler handler;
    impl_qhgl::SetPlatformServiceHandler(&handler);
    ASSERT_EQ(h.Call(&placeable::nuvo::NuvoIsLogin, {}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&placeable::nuvo::PushNotificationNotify, {}), 0);
    EXPECT_EQ(handler.pushes, 1);
    ASSERT_EQ(h.Call(&placeable::nuvo::ResourceDownloadSwitchResult, {}), 1);
    EXPECT_EQ(h.Integer(0), 5);
}

} // namespace
} // namespace wexo
