// The world sound pass: delays, ambient hold times and winners, the reverb preset and its fallback, bus
// gains, the pass while not running, emitter playing and out-of-range stopping, and voice-record detaching.
#include "engine/sound/world/sound_scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

class CTestLibrary final : public ISoundSceneLibrary {
public:
    bool GetListener(S_VECTOR4* position, S_VECTOR4*) override {
        ++listenerQueries;
        *position = listener;
        return true;
    }
    bool HasPreset(u32 hash) override {
        for (u32 h : presets)
            if (h == hash)
                return true;
        return false;
    }
    bool StartPreset(u32 hash, f32 fadeIn, u32* handle) override {
        started.push_back(hash);
        lastFadeIn = fadeIn;
        *handle = 100 + u32(started.size());
        return true;
    }
    bool IsPresetAlive(u32 handle) override { return handle != 0; }
    void StopPreset(u32 handle) override { stopped.push_back(handle); }
    void SetPresetParameters(u32 busId, f32, f32 parameter) override {
        parameterBus = busId;
        lastParameter = parameter;
    }
    bool GetVoiceDistance(u32, f32* d) override {
        *d = distance;
        return true;
    }
    bool GetSourcePositionRadius(u32, S_VECTOR4*, f32*) override { return false; }
    void SetVoicePosition(u32, const S_VECTOR4&) override {}
    void HandGroupToVoice(u32, const void*) override {}

    S_VECTOR4 listener{0, 0, 0, 1};
    std::vector<u32> presets;
    std::vector<u32> started;
    std::vector<u32> stopped;
    int listenerQueries = 0;
    f32 lastFadeIn = -1;
    u32 parameterBus = 0;
    f32 lastParameter = 0;
    f32 distance = 0;
};

// A manager whose voices are numbered as they start and stay playing until stopped.
class CTestManager final : public CSoundSceneManager {
public:
    bool PlayVoice(u32 mode, CSoundObject*, u32 cue, f32 volume, f32, f32, u32 options,
                   u32* handle) override {
        plays.push_back({mode, cue, volume, options});
        *handle = ++lastVoice;
        playing.push_back(*handle);
        return true;
    }
    bool PlayAtPosition(CEngine*, const S_VECTOR4&, u32, CSoundEmitter* e, bool) override {
        ++positionPlays;
        if (e->m_voice == 0) {
            e->m_voice = ++lastVoice;
            playing.push_back(e->m_voice);
        }
        return true;
    }
    void StopVoice(u32 voice, u32, f32) override { stops.push_back(voice); }
    void ReleaseVoice(u32 voice, bool) override { std::erase(playing, voice); }
    bool QueryVoiceState(u32 voice, u32* state) override {
        *state = std::find(playing.begin(), playing.end(), voice) != playing.end() ? 1u : 0u;
        return true;
    }
    struct S_PLAY {
        u32 mode, cue;
        f32 volume;
        u32 options;
    };
    std::vector<S_PLAY> plays;
    std::vector<u32> stops;
    std::vector<u32> playing;
    int positionPlays = 0;
    u32 lastVoice = 0;
};

class CCountingSpace final : public CSoundSpace {
public:
    void Update(f32 fade) override {
        ++updates;
        lastFade = fade;
    }
    int updates = 0;
    f32 lastFade = -1;
};

class CListenerSetting final : public CAmbientSetting {
public:
    bool Accepts(const S_VECTOR4& listener) const override { return listener.x < 10.0f; }
};

class CTestEmitter final : public CSoundEmitter {
public:
    s32 TestAudibility(const S_VECTOR4&) const override { return 0; }
};

class SoundSceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager.m_library = &m_library;
        m_manager.m_running = 1;
    }
    CTestLibrary m_library;
    CTestManager m_manager;
    CSoundObject m_sound;
};

TEST_F(SoundSceneManagerTest, DelaysAreTheMinimumPlusASeededRandomPart) {
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m_manager.DrawDelay(250, 0), 0.25f);
    m_manager.m_seed = 1;
    const u32 seed = 1u * 69069u + 1u;
    EXPECT_FLOAT_EQ(m_manager.DrawDelay(100, 50), f32(100 + (seed >> 16) % 50) / 1000.0f);
    EXPECT_EQ(m_manager.m_seed, seed);
}

TEST_F(SoundSceneManagerTest, BusGainsScaleVolumeAndPickTheSmallestNonZeroFilter) {
    m_manager.m_buses[0] = {1, 0, 0, {}, 0.5f, 0.0f};
    m_manager.m_buses[1] = {1, 0, 0, {}, 0.5f, 0.6f};
    m_manager.m_buses[2] = {1, 0, 0, {}, 1.0f, 0.3f};
    m_manager.m_buses[3] = {1, 0, 0, {}, 1.0f, 0.0f};
    struct {
        u32 mask;
        f32 volume, filter;
    } const cases[] = {{0, 1.0f, 0.0f},
                       {0b0011, 0.25f, 0.6f},
                       {0b0110, 0.5f, 0.3f},
                       {0b1110, 0.5f, 0.3f},
                       {0b0001, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        f32 volume = 1.0f, filter = 0.0f;
        m_manager.ApplyBusGains(c.mask, &volume, &filter);
        EXPECT_FLOAT_EQ(volume, c.volume) << c.mask;
        EXPECT_FLOAT_EQ(filter, c.filter) << c.mask;
    }
}

TEST_F(SoundSceneManagerTest, NotRunningOnlyUpdatesTheObjects) {
    CCountingSpace space;
    m_manager.m_spaces.push_back(&space);
    m_manager.m_fadeFlag = 1;
    m_manager.m_fadeValue = 0.5f;
    m_manager.m_running = 0;
    m_manager.UpdateWorld(nullptr, nullptr, 0.016f, true);
    EXPECT_EQ(space.updates, 1);
    EXPECT_FLOAT_EQ(space.lastFade, 0.5f);
    EXPECT_EQ(space.m_fadeFlag, 1);
    EXPECT_EQ(m_library.listenerQueries, 0);
    EXPECT_FLOAT_EQ(GetPublishedSoundFade(), 0.5f);
}

TEST_F(SoundSceneManagerTest, AmbientSettingsHoldThenTheLowerPriorityPlaysItsCategory) {
    CListenerSetting near, other;
    near.m_category = other.m_category = 1;
    near.m_holdMs = 500;
    near.m_priority = 2;
    other.m_priority = 5;
    near.m_sound = other.m_sound = &m_sound;
    near.m_cue = 7;
    other.m_cue = 9;
    other.m_mode = 1; // active while the listener is outside
    m_manager.m_ambientSettings = {&other, &near};
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    ASSERT_EQ(m_manager.plays.size(), 1u);
    EXPECT_EQ(m_manager.plays[0].cue, 7u) << "the lower priority value wins";
    EXPECT_EQ(m_manager.plays[0].mode, 2u);

    // The listener leaves: the setting holds for 500 ms of accumulated time.
    m_library.listener.x = 20;
    for (int frame = 0; frame < 4; ++frame) {
        m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
        EXPECT_TRUE(near.m_active) << frame;
    }
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true); // 0.5 s
    EXPECT_FALSE(near.m_active);
    EXPECT_EQ(m_manager.m_ambient[1].setting, &other);
    EXPECT_EQ(m_manager.plays.back().cue, 9u);

    // Equal priorities: the one met first in the list stays.
    CListenerSetting a, b;
    a.m_category = b.m_category = 2;
    a.m_sound = b.m_sound = &m_sound;
    a.m_cue = 1;
    b.m_cue = 2;
    a.m_mode = b.m_mode = 1;
    m_manager.m_ambientSettings = {&a, &b};
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_EQ(m_manager.m_ambient[2].setting, &a);
}

TEST_F(SoundSceneManagerTest, ReverbPresetsFallBackOnlyToPresetsTheLibraryHas) {
    CListenerSetting room;
    room.m_reverb = 1;
    room.m_presetHash = 0xAA;
    room.m_presetParameter = 0.5f;
    room.m_presetFadeMs = 250;
    m_manager.m_ambientSettings = {&room};
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_TRUE(m_library.started.empty()) << "not in the library, not in the table";

    static const u32 kPairs[][2] = {{0x11, 0x22}, {0xAA, 0xBB}, {0xAA, 0xCC}};
    m_manager.m_presetFallbacks = kPairs;
    m_manager.m_presetFallbackCount = 3;
    m_manager.m_busId = 9;
    m_library.presets = {0xBB, 0xCC};
    room.m_presetParameter = 0.75f; // a new target
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    ASSERT_EQ(m_library.started.size(), 1u);
    EXPECT_EQ(m_library.started[0], 0xBBu) << "the first pair that matches";
    EXPECT_FLOAT_EQ(m_library.lastFadeIn, 0.25f);
    EXPECT_EQ(m_library.parameterBus, 9u);
    EXPECT_FLOAT_EQ(m_library.lastParameter, 0.75f);
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_EQ(m_library.started.size(), 1u) << "the same target changes nothing";
    m_manager.ResetReverbPreset(&m_manager.m_reverb);
    EXPECT_EQ(m_library.stopped.size(), 1u);
    EXPECT_EQ(m_manager.m_reverb.hash, 0u);
}

TEST_F(SoundSceneManagerTest, EmittersPlayOnDelaysAndStopOutOfRangeAfterTheirDelay) {
    CTestEmitter emitter;
    emitter.m_kind = 0;
    emitter.m_flags |= CSoundEmitter::kKeepVoice;
    emitter.m_maxDistance = 10;
    emitter.m_outOfRangeDelayMs = 200;
    emitter.m_sound = &m_sound;
    m_manager.m_emitters = {&emitter};
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_EQ(m_manager.positionPlays, 1) << "a zero delay without a random range plays at once";
    ASSERT_NE(emitter.m_voice, 0u);
    const u32 voice = emitter.m_voice;

    m_library.distance = 50;
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_EQ(emitter.m_voice, voice) << "out of range for 100 ms";
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    EXPECT_EQ(emitter.m_voice, 0u) << "stopped once 200 ms have passed";
    ASSERT_EQ(m_manager.stops.size(), 1u);
    EXPECT_EQ(m_manager.stops[0], voice);

    // Inactive pass: the voice goes and nothing new starts.
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, true);
    ASSERT_NE(emitter.m_voice, 0u);
    const int plays = m_manager.positionPlays;
    m_manager.UpdateWorld(nullptr, nullptr, 0.1f, false);
    EXPECT_EQ(emitter.m_voice, 0u);
    EXPECT_EQ(m_manager.positionPlays, plays);
}

TEST_F(SoundSceneManagerTest, DetachingAVoiceRecordClearsBothSidesAndTheLocks) {
    S_VOICE_RECORD record;
    S_VOICE_RECORD* owner = &record;
    int back = 0;
    record.ownerSlot = &owner;
    record.backPointer = &back;
    record.voiceState = 3;
    m_manager.DetachVoiceRecord(&record);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(record.backPointer, nullptr);
    EXPECT_EQ(record.voiceState, 0u);
    EXPECT_EQ(record.lockWord, 0u);
    EXPECT_EQ(m_manager.m_lockWord, 0u);
    m_manager.DetachVoiceRecord(&record); // not attached: nothing to clear
    EXPECT_EQ(owner, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
