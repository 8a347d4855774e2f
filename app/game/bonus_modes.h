// Two small modes of a started game: the bonus grant, which hands out every available bonus privilege
// with a notice and a list of what it added to the save data, and the voice-language question asked
// when a saved game is loaded, which then runs the bonus grant.
#pragma once

#include <cstdint>

#include "app/game/game_module.h"

class CGMPrivilegeGive final : public IGameModule {
public:
    static constexpr int32_t kRunLimit = 9;

    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;

    int32_t GetStep() const { return m_step; }
    int32_t GetPrivilegeIndex() const { return m_privilege; }

private:
    int32_t m_step = 0;
    int32_t m_privilege = 0;
    int32_t m_item = 0;
};

// Grants one run of a privilege's items of the same kind from `*item` on, advancing it, and opens the
// list in the temporary message window. Returns the number of items granted.
int32_t GivePrivilegeItems(int32_t privilege, int32_t* item);

class CGMVoiceLangChange final : public IGameModule {
public:
    void Enter(uint64_t argument) override;
    void Exit() override {}
    void Update(void* frameContext) override;
    int32_t GetStep() const { return m_step; }

    // The system message window's answer.
    void OnAnswer();

private:
    int32_t m_step = 0;
    bool m_focusPaused = false;
};

// Formats a sentence of the game's text data: each "%s" or "%d" takes the next argument in turn as text,
// "%%" gives "%", anything else is copied as it stands. The sentence is data, so it is never handed to a
// printf-style formatter. Returns the length written (the output is cut to fit and always terminated).
int32_t FormatSentence(char* out, int32_t capacity, const char* sentence, const char* first,
                       const char* second = nullptr);

void RequestPushPrivilegeGive();
void RequestPushVoiceLangChange();
