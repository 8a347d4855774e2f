// The root mode, which chooses start-up, title or story from each mode's result, and the start-up modes
// that bring the game's data up before the title: the start-up resources, the achievement statistics,
// the downloadable packs and the resident resources.
#pragma once

#include <cstdint>

#include "app/game/game_module.h"

namespace wexo {
class CObject;
}

class CGMRoot final : public IGameModule {
public:
    static constexpr int32_t kStateStartup = 0;
    static constexpr int32_t kStateTitle = 1;
    static constexpr int32_t kStateStory = 2;
    static constexpr int32_t kStateWaiting = -1;

    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;

    int32_t GetCurrentState() const { return m_current; }
    int32_t GetNextState() const { return m_next; }
    int32_t GetPreviousState() const { return m_previous; }

private:
    int32_t m_current = kStateWaiting;
    int32_t m_next = kStateWaiting;
    int32_t m_previous = kStateWaiting;
};

class CGMStartup final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;
    bool AllowsAppUpdate() const override { return true; }
    int32_t GetStep() const { return m_step; }

private:
    int32_t m_step = 0;
};

class CGMStartupInitZevra final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override;
    void Update(void* frameContext) override;
    bool AllowsAppUpdate() const override { return true; }
};

class CGMStartupTrophy final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;
    int32_t GetStep() const { return m_step; }

private:
    int32_t m_step = 1;
};

class CGMStartupDLC final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;
    bool AllowsAppUpdate() const override { return true; }
    int32_t GetStep() const { return m_step; }

private:
    int32_t m_step = 1;
};

class CResidentGameModule final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;
};

// Background jobs of the start-up modes (run on the background-read worker with event 0).
uint32_t StartupLoadJob(int32_t event, uint32_t value);
uint32_t LoadResidentResources(int32_t event, uint32_t value);

// The resident list: at most 40 framework objects held for the whole run.
inline constexpr uint32_t kResidentCapacity = 40;
uint32_t GetResidentCount();
void ReleaseResidentResources();

// Push requests of the modes onto the main game object's module stack. The story mode is not part of the
// program yet: its request pushes nothing.
void RequestPushStartup(uint64_t argument);
void RequestPushStartupInitZevra();
void RequestPushStartupTrophy();
void RequestPushStartupSavedata();
void RequestPushStartupDLC();
void RequestPushResident();
void RequestPushTitle(uint64_t argument);
void RequestPushStoryMode(uint64_t argument);
