// The save file "SAVEDATA.BIN": the masked save image, its checksum byte and three spare bytes; the
// mask and checksum, and whole-file reads and writes that answer the save I/O status codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/save_data_manager.h"

inline constexpr const char* kSaveFileName = "SAVEDATA.BIN";
// Combined with the low 32 bits of the store user id to seed the mask ("R7T0").
inline constexpr uint32_t kSaveMaskConstant = 0x52375430u;
// Bytes after the image: checksum and three spare bytes.
inline constexpr uint32_t kSaveFileTrailerSize = 4;

// Status codes of a save file operation, as the save-data job reads them.
inline constexpr int32_t kSaveIoOk = 0;
inline constexpr int32_t kSaveIoMissing = 2;
inline constexpr int32_t kSaveIoWriteFailed = 8;
inline constexpr int32_t kSaveIoEmpty = 9;
inline constexpr int32_t kSaveIoReadFailed = 12;

constexpr uint32_t SaveMaskSeed(uint32_t userIdLow) {
    return userIdLow ^ kSaveMaskConstant;
}

// The mask generator, one state for both directions (per thread): SetMaskSeed stores the seed,
// NextMaskRandom advances the C library's example generator (state x 1103515245 + 12345) and returns
// bits 16..31 of the new state.
void SetMaskSeed(uint32_t seed);
uint32_t NextMaskRandom();

// XORs each of the n bytes with bits 16..23 of the C library's example generator (state x 1103515245
// + 12345) started from the seed, after storing the sum mod 256 of the unmasked bytes at position n.
void MaskSaveImage(uint8_t* bytes, uint32_t n, uint32_t seed);
// Undoes the mask over n bytes; true when their sum matches the byte at position n.
bool UnmaskSaveImage(uint8_t* bytes, uint32_t n, uint32_t seed);

// What a read found, for the start-up check: a loaded save, none (absent or unreadable), or a damaged
// file (empty, wrong checksum, refused image).
enum class E_SAVE_FILE_STATE : uint32_t {
    PRESENT,
    NONE,
    DAMAGED,
};

struct S_SAVE_READ_RESULT {
    int32_t status = kSaveIoReadFailed;
    E_SAVE_FILE_STATE state = E_SAVE_FILE_STATE::NONE;
    E_SAVE_LOAD_ERROR reason = E_SAVE_LOAD_ERROR::READ_FAILED;
};

// The file's bytes for the manager's image: serialised, masked, checksum, spare bytes.
std::vector<uint8_t> BuildSaveFile(CSaveDataManager* manager, uint32_t seed);
// Writes BuildSaveFile through a temporary file, flush and rename: kSaveIoOk or kSaveIoWriteFailed;
// a failure leaves the old file untouched.
int32_t WriteSaveFile(const std::string& path, CSaveDataManager* manager, uint32_t seed);
// Reads, unmasks, checks and loads a save file into the manager. A refused file leaves the manager as
// it was.
S_SAVE_READ_RESULT ReadSaveFile(const std::string& path, CSaveDataManager* manager, uint32_t seed);
// The same over bytes already read (the file's whole contents; changed in place by the unmask).
S_SAVE_READ_RESULT LoadSaveFileBytes(uint8_t* bytes, uint64_t size, CSaveDataManager* manager, uint32_t seed);
