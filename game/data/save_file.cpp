// Save file envelope and whole-file I/O.
#include "game/data/save_file.h"

#include "game/data/file_writer.h"
#include "game/data/load_refusal.h"
#include "platform/fs/file.h"

namespace {

// Per thread, so that a save written off the main thread cannot disturb one being read on it.
thread_local uint32_t g_maskState = 0;

S_SAVE_READ_RESULT Refuse(int32_t status, E_SAVE_FILE_STATE state, E_SAVE_LOAD_ERROR reason) {
    if (reason != E_SAVE_LOAD_ERROR::MISSING) {
        NoteLoadRefusal("save file", GetSaveLoadErrorName(reason));
    }
    return S_SAVE_READ_RESULT{status, state, reason};
}

} // namespace

void SetMaskSeed(uint32_t seed) {
    g_maskState = seed;
}

uint32_t NextMaskRandom() {
    g_maskState = g_maskState * 1103515245u + 12345u;
    return g_maskState >> 16;
}

void MaskSaveImage(uint8_t* bytes, uint32_t n, uint32_t seed) {
    SetMaskSeed(seed);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
        bytes[i] ^= static_cast<uint8_t>(NextMaskRandom());
    }
    bytes[n] = sum;
}

bool UnmaskSaveImage(uint8_t* bytes, uint32_t n, uint32_t seed) {
    SetMaskSeed(seed);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        bytes[i] ^= static_cast<uint8_t>(NextMaskRandom());
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return sum == bytes[n];
}

std::vector<uint8_t> BuildSaveFile(CSaveDataManager* manager, uint32_t seed) {
    std::vector<uint8_t> file(kSaveImageSize + kSaveFileTrailerSize, 0);
    if (manager == nullptr || manager->SerializeAll(file.data(), kSaveImageSize) != kSaveImageSize) {
        return {};
    }
    MaskSaveImage(file.data(), kSaveImageSize, seed);
    return file;
}

int32_t WriteSaveFile(const std::string& path, CSaveDataManager* manager, uint32_t seed) {
    const std::vector<uint8_t> file = BuildSaveFile(manager, seed);
    if (file.empty()) {
        return kSaveIoWriteFailed;
    }
    return WriteFileReplacing(path, file.data(), file.size()) == plat::E_FS_ERROR::OK ? kSaveIoOk
                                                                                      : kSaveIoWriteFailed;
}

S_SAVE_READ_RESULT LoadSaveFileBytes(uint8_t* bytes, uint64_t size, CSaveDataManager* manager,
                                     uint32_t seed) {
    if (size == 0) {
        return Refuse(kSaveIoEmpty, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::EMPTY);
    }
    if (size > kSaveWorkBufferSize) {
        return Refuse(kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::TOO_LARGE);
    }
    // A file shorter than its trailer has no checksum to test.
    if (size <= kSaveFileTrailerSize) {
        return Refuse(kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::TOO_SHORT);
    }
    const uint32_t n = static_cast<uint32_t>(size - kSaveFileTrailerSize);
    if (!UnmaskSaveImage(bytes, n, seed)) {
        return Refuse(kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::CHECKSUM);
    }
    E_SAVE_LOAD_ERROR error = E_SAVE_LOAD_ERROR::NONE;
    if (manager == nullptr || !manager->DeserializeAll(bytes, n, 0, &error)) {
        return S_SAVE_READ_RESULT{kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, error};
    }
    return S_SAVE_READ_RESULT{kSaveIoOk, E_SAVE_FILE_STATE::PRESENT, E_SAVE_LOAD_ERROR::NONE};
}

S_SAVE_READ_RESULT ReadSaveFile(const std::string& path, CSaveDataManager* manager, uint32_t seed) {
    plat::CFile file;
    if (file.Open(path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) !=
        plat::E_FS_ERROR::OK) {
        return Refuse(kSaveIoMissing, E_SAVE_FILE_STATE::NONE, E_SAVE_LOAD_ERROR::MISSING);
    }
    const int64_t size = file.GetSize();
    if (size < 0) {
        return Refuse(kSaveIoReadFailed, E_SAVE_FILE_STATE::NONE, E_SAVE_LOAD_ERROR::READ_FAILED);
    }
    if (size == 0) {
        return Refuse(kSaveIoEmpty, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::EMPTY);
    }
    // Never read more than the work buffer holds, whatever the file's size.
    if (static_cast<uint64_t>(size) > kSaveWorkBufferSize) {
        return Refuse(kSaveIoOk, E_SAVE_FILE_STATE::DAMAGED, E_SAVE_LOAD_ERROR::TOO_LARGE);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = 0;
    if (file.ReadAt(0, bytes.data(), bytes.size(), &got) != plat::E_FS_ERROR::OK || got != bytes.size()) {
        return Refuse(kSaveIoReadFailed, E_SAVE_FILE_STATE::NONE, E_SAVE_LOAD_ERROR::READ_FAILED);
    }
    return LoadSaveFileBytes(bytes.data(), bytes.size(), manager, seed);
}
