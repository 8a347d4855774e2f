// The title mode: loads its environment set and screen layouts in the background, plays the opening logo
// movies, shows the title screen with its characters and music, replays the logos after a time without
// input, plays the movies the title screens request, and ends once the player starts or continues a game.
#pragma once

#include <cstdint>

#include "app/game/game_module.h"

class CGMTitle final : public IGameModule {
public:
    static constexpr float kIdleSeconds = 75.0f;
    static constexpr int32_t kTitleMusic = 27;
    static constexpr int32_t kTitleUnitKind = 10;
    static constexpr int32_t kTitleUnits[13] = {341, 343, 345, 347, 349, 351, 353,
                                                355, 361, 362, 363, 366, 369};

    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;

    // True while the movie is being started or plays; false once it has ended or when it does not start.
    bool PlayTitleMovie(int32_t movie, bool skippable, bool endTransition);

    int32_t GetStep() const { return m_step; }
    int32_t GetMovieStep() const { return m_movieStep; }
    bool AreLayoutsLoaded() const { return m_layoutsLoaded; }
    bool IsOpening() const { return m_opening; }
    bool AreCharactersPlaced() const { return m_charactersPlaced; }
    float GetIdleCountdown() const { return m_idleCountdown; }
    float GetMusicDelay() const { return m_musicDelay; }

private:
    void UpdateTitleLoop(void* frameContext);
    void IdleWork();
    void StartDecidedFade();

    float m_musicDelay = 0.0f;
    int32_t m_step = 0;
    int32_t m_movieStep = -1;
    bool m_layoutsRequested = false;
    bool m_layoutsLoaded = false;
    bool m_opening = false;
    bool m_decided = false;
    uint8_t m_cursorValue = 0;
    float m_idleCountdown = 0.0f;
    bool m_charactersPlaced = false;
    bool m_focusPaused = false;
    bool m_movieRequestArmed = false;
};

// Background jobs of the title mode.
uint32_t TitleEnvironmentSetJob(int32_t event, uint32_t value);
uint32_t TitleLayoutJob(int32_t event, uint32_t value);
