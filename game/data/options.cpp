// Option readers and setters.
#include "game/data/options.h"

#include <atomic>
#include <cstring>

#include "game/data/save_data_manager.h"

namespace {

std::atomic<DifficultyChangedHook> g_difficultyHook{nullptr};

int32_t Flag(const uint8_t* options, uint32_t offset) {
    return options != nullptr ? ReadOptionFlag(options + offset) : 0;
}

int32_t Bounded(const uint8_t* options, uint32_t offset, int32_t limit) {
    if (options == nullptr) {
        return -1;
    }
    const uint8_t value = options[offset];
    return value < limit ? value : -1;
}

int32_t Level(const uint8_t* options, uint32_t offset) {
    if (options == nullptr) {
        return 0;
    }
    const int8_t value = static_cast<int8_t>(options[offset]);
    return value < 0 ? 0 : value > 10 ? 10 : value;
}

} // namespace

uint8_t* GetGameOptions() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    return manager != nullptr ? manager->GetOptionBlock() : nullptr;
}

int32_t ReadOptionFlag(const uint8_t* field) {
    if (field == nullptr) {
        return 0;
    }
    const int8_t value = static_cast<int8_t>(*field);
    return value > 1 ? 1 : value < 0 ? 0 : value;
}

int32_t GetRecordSignedByte(const uint8_t* field) {
    return field != nullptr ? static_cast<int8_t>(*field) : 0;
}

uint8_t* GetActionTable(uint8_t* options) {
    return options != nullptr ? options + option_offset::kActionTable : nullptr;
}
int32_t GetVibrationOption(const uint8_t* options) {
    return Flag(options, option_offset::kVibration);
}
int32_t GetInvertVerticalOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertVertical);
}
int32_t GetInvertVerticalAimOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertVertical + 1);
}
int32_t GetInvertVerticalSpecialOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertVertical + 2);
}
int32_t GetInvertHorizontalOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertHorizontal);
}
int32_t GetInvertHorizontalAimOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertHorizontal + 1);
}
int32_t GetInvertHorizontalSpecialOption(const uint8_t* options) {
    return Flag(options, option_offset::kInvertHorizontal + 2);
}
int32_t GetRecentrePitchOption(const uint8_t* options) {
    return Bounded(options, option_offset::kRecentrePitch, 2);
}
int32_t GetAutomaticCameraOption(const uint8_t* options) {
    return Bounded(options, option_offset::kAutomaticCamera, 2);
}
int32_t GetAimingCameraSpeedOption(const uint8_t* options) {
    return Bounded(options, option_offset::kAimingCameraSpeed, 5);
}
int32_t GetKeyGuideDisplaySetting(const uint8_t* options) {
    return Flag(options, option_offset::kKeyGuideDisplay);
}
int32_t GetSaveOptionFlag(const uint8_t* options) {
    return Flag(options, option_offset::kDamageNumbers);
}
int32_t GetSavedSeLevel(const uint8_t* options) {
    return Level(options, option_offset::kSeLevel);
}
int32_t GetSavedMusicLevel(const uint8_t* options) {
    return Level(options, option_offset::kMusicLevel);
}
int32_t GetSavedVoiceLevel(const uint8_t* options) {
    return Level(options, option_offset::kVoiceLevel);
}
int32_t GetMusicRandomFlag(const uint8_t* options, int32_t music) {
    if (music < 0 || music > 31) {
        return -1;
    }
    return Flag(options, option_offset::kMusicRandomFlags + static_cast<uint32_t>(music));
}
int32_t GetMusicSelection(const uint8_t* options) {
    return options != nullptr ? options[option_offset::kBattleMusic] : 0;
}

bool ResetGameOptions(uint8_t* options, int32_t language) {
    if (options == nullptr) {
        return false;
    }
    const bool layoutWasThree = options[option_offset::kStoredLayout] == 3;
    std::memset(options, 0, kOptionBlockSize);
    options[option_offset::kBrightness] = 5;
    // Button bit n performs action n; actions 16 and above are reached otherwise.
    for (uint8_t bit = 0; bit < 16; ++bit) {
        options[option_offset::kActionTable + bit] = bit;
    }
    options[option_offset::kVibration] = 1;
    options[option_offset::kCaptions] = language != 0 ? 1 : 0;
    options[option_offset::kRecentrePitch] = 1;
    options[option_offset::kAutomaticCamera] = 1;
    options[option_offset::kCameraSpeed] = 2;
    options[option_offset::kAimingCameraSpeed] = 2;
    options[option_offset::kActionCameraSpeed] = 2;
    options[option_offset::kKeyGuideDisplay] = 1;
    options[option_offset::kSeLevel] = 8;
    options[option_offset::kMusicLevel] = 8;
    options[option_offset::kVoiceLevel] = 8;
    options[option_offset::kLockOn] = 1;
    options[option_offset::kDamageNumbers] = 1;
    return layoutWasThree;
}

void SetDifficultyChangedHook(DifficultyChangedHook hook) {
    g_difficultyHook.store(hook, std::memory_order_release);
}

void SetDifficulty(uint8_t* options, int32_t difficulty) {
    if (options == nullptr || difficulty < 0 || difficulty > 3) {
        return;
    }
    const int32_t before = static_cast<int8_t>(options[option_offset::kDifficulty]);
    options[option_offset::kDifficulty] = static_cast<uint8_t>(difficulty);
    if ((before == 3) != (difficulty == 3)) {
        if (DifficultyChangedHook hook = g_difficultyHook.load(std::memory_order_acquire)) {
            hook(difficulty);
        }
    }
}

void SetParamMode(int32_t mode) {
    SetDifficulty(GetGameOptions(), mode);
}
