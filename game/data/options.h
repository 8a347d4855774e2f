// The game options: the 96-byte option block held by the save-data manager and its readers and setters.
#pragma once

#include <cstdint>

// Offsets in the option block.
namespace option_offset {
inline constexpr uint32_t kBrightness = 0;  // u16 0..9
inline constexpr uint32_t kActionTable = 2; // 16 action ids, one per pad button bit
inline constexpr uint32_t kVibration = 18;
inline constexpr uint32_t kCaptions = 19;
inline constexpr uint32_t kInvertVertical = 20;   // default, aiming, special: 20, 21, 22
inline constexpr uint32_t kInvertHorizontal = 23; // 23, 24, 25
inline constexpr uint32_t kRecentrePitch = 26;
inline constexpr uint32_t kAutomaticCamera = 27;
inline constexpr uint32_t kCameraSpeed = 28;       // 0..4
inline constexpr uint32_t kAimingCameraSpeed = 29; // 0..4
inline constexpr uint32_t kActionCameraSpeed = 30; // 0..4
inline constexpr uint32_t kKeyGuideDisplay = 33;
inline constexpr uint32_t kSeLevel = 34; // s8 0..10
inline constexpr uint32_t kMusicLevel = 35;
inline constexpr uint32_t kVoiceLevel = 36;
inline constexpr uint32_t kLockOn = 37;  // bit 0: automatic lock-on
inline constexpr uint32_t kControl = 38; // 1: the stick turns mirrored
inline constexpr uint32_t kDamageNumbers = 39;
inline constexpr uint32_t kStoredLayout = 40;
inline constexpr uint32_t kDifficulty = 52;       // s8 0..3
inline constexpr uint32_t kBattleMusic = 55;      // 0..31
inline constexpr uint32_t kMusicRandomFlags = 58; // 32 bytes
} // namespace option_offset

// The option block of the running save-data manager; null without one.
uint8_t* GetGameOptions();

// Reads of a 0/1 option byte: 1 above 1, 0 when negative.
int32_t ReadOptionFlag(const uint8_t* field);
int32_t GetRecordSignedByte(const uint8_t* field);

uint8_t* GetActionTable(uint8_t* options);
int32_t GetVibrationOption(const uint8_t* options);
int32_t GetInvertVerticalOption(const uint8_t* options);
int32_t GetInvertVerticalAimOption(const uint8_t* options);
int32_t GetInvertVerticalSpecialOption(const uint8_t* options);
int32_t GetInvertHorizontalOption(const uint8_t* options);
int32_t GetInvertHorizontalAimOption(const uint8_t* options);
int32_t GetInvertHorizontalSpecialOption(const uint8_t* options);
// 0/1, -1 when the stored value is 2 or more.
int32_t GetRecentrePitchOption(const uint8_t* options);
int32_t GetAutomaticCameraOption(const uint8_t* options);
// 0..4, -1 when the stored value is 5 or more.
int32_t GetAimingCameraSpeedOption(const uint8_t* options);
int32_t GetKeyGuideDisplaySetting(const uint8_t* options);
int32_t GetSaveOptionFlag(const uint8_t* options);
// Sound levels brought into 0..10.
int32_t GetSavedSeLevel(const uint8_t* options);
int32_t GetSavedMusicLevel(const uint8_t* options);
int32_t GetSavedVoiceLevel(const uint8_t* options);
// 0/1 per battle music 0..31; -1 above 31.
int32_t GetMusicRandomFlag(const uint8_t* options, int32_t music);
int32_t GetMusicSelection(const uint8_t* options);

// Default options; `language` decides the caption default. Returns whether the stored layout value was
// 3 (the caller then resets the unit-type manager's unit list).
bool ResetGameOptions(uint8_t* options, int32_t language);
// Difficulty 0..3 (other values ignored). A change to or from 3 asks for the difficulty to be applied
// to every unit again through the hook (the unit system sets it).
void SetDifficulty(uint8_t* options, int32_t difficulty);
void SetParamMode(int32_t mode);
using DifficultyChangedHook = void (*)(int32_t difficulty);
void SetDifficultyChangedHook(DifficultyChangedHook hook);
