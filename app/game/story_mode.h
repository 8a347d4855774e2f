// The story mode: starts or continues a game, advances the story progress, chooses the next story and
// pushes the battle or hideout mode for it, then records the story as seen and loops until the story is
// complete or the player returns to the title.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/game/game_module.h"
#include "app/game/main_module_services.h"

class CGMStoryMode final : public IGameModule {
public:
    static constexpr int32_t kStepEnd = 10;

    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;
    bool AllowsAppUpdate() const override { return false; }

    int32_t GetStep() const { return m_step; }
    bool IsStoryChanged() const { return m_storyChanged; }
    const SMainModuleStart& GetHandOverRecord() const { return m_handOver; }

    // Chooses the story that comes next from the save's next-story record and its chain position.
    void ChooseNextStory();

private:
    // Runs one step; false when the frame's work ends here.
    bool RunStep();
    bool StartStep();
    void ProgressStep();
    void PlayStep();
    void ContinueStep();
    void PushMainModule();
    void AfterMainModule();

    SMainModuleStart m_handOver;
    int32_t m_step = 0;
    int32_t m_argument = 0;
    bool m_storyChanged = false;
    bool m_focusPaused = false;
};

// Process-wide story selection: the current story id (0..499) and the target (an area or stage id,
// 0..199); -1 when unset.
int32_t GetCurrentStoryId();
void SetCurrentStoryId(int32_t story);
int32_t GetStoryTarget();
void SetStoryTarget(int32_t target);
