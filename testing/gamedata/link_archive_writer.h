// Builds packed main archives (header, index, enciphered and optionally compressed files) through the
// game's own archive codec.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qhgl::test {

class CLinkArchiveWriter {
public:
    // `entryCount` index entries (ids 0..entryCount-1); the game's archive has 14468.
    explicit CLinkArchiveWriter(uint32_t entryCount);

    void AddFile(int32_t fileId, std::vector<uint8_t> bytes, bool compress);
    void AddFile(int32_t fileId, const std::string& text, bool compress) {
        AddFile(fileId, std::vector<uint8_t>(text.begin(), text.end()), compress);
    }

    // The archive's bytes.
    std::vector<uint8_t> Build() const;
    // Writes Build() to a file (folders must exist); false on failure.
    bool WriteTo(const std::string& path) const;

    // Byte offsets the last Build gave each file's index entry and payload (for damaging tests).
    static uint64_t IndexEntryOffset(int32_t fileId);

private:
    struct S_FILE {
        std::vector<uint8_t> bytes;
        bool compress;
    };
    uint32_t m_entryCount;
    std::map<int32_t, S_FILE> m_files;
};

} // namespace qhgl::test
