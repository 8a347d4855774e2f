// Fuzz target: save images. The input is the front of an image (header and the start of the slots); the rest
// of the fixed-size image is zero. The header is decoded on its own, then the whole image is loaded into a
// save-data manager, which refuses it or takes its slots.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/save_data_manager.h"
#include "game/data/save_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    S_SAVE_HEADER header;
    (void)DecodeSaveHeader(data, static_cast<std::uint32_t>(size), &header);
    static std::vector<std::uint8_t> image(kSaveImageSize);
    std::memset(image.data(), 0, image.size());
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    CSaveDataManager manager;
    E_SAVE_LOAD_ERROR error{};
    (void)manager.DeserializeAll(image.data(), kSaveImageSize, 0, &error);
    return 0;
}
