// The story-movie mode: fades the field sound and the screen, waits until the world is quiet, loads the
// movie's environment set when none is held, and plays the movie through the movie play manager. Its
// owner keeps it as a member and pushes it unowned.
#pragma once

#include <cstdint>

#include "app/game/game_module.h"

class CGMMovie final : public IGameModule {
public:
    static constexpr int32_t kNoMovie = 200;

    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;
    void Render() override;

    int32_t GetStep() const { return m_step; }
    bool HasStarted() const { return m_started; }
    bool AreVoicesStopped() const { return m_voicesStopped; }
    float GetWaitCounter() const { return m_wait; }
    // The mode asked to be popped (or finished with result 4).
    bool HasEnded() const { return m_ended; }

private:
    void WaitStep();
    void StartMovie();
    void RequestEnd();

    int32_t m_step = 0;
    int32_t m_movie = kNoMovie;
    float m_wait = 0.0f;
    bool m_started = false;
    bool m_voicesStopped = false;
    bool m_environmentLoaded = false;
    bool m_ended = false;
};

// The background job that loads the default environment set for a movie.
uint32_t MovieEnvironmentSetJob(int32_t event, uint32_t value);
