// Packed main archive writer.
#include "testing/gamedata/link_archive_writer.h"

#include <cstdio>

#include "game/data/link_archive_format.h"

namespace qhgl::test {

CLinkArchiveWriter::CLinkArchiveWriter(uint32_t entryCount) : m_entryCount(entryCount) {}

void CLinkArchiveWriter::AddFile(int32_t fileId, std::vector<uint8_t> bytes, bool compress) {
    m_files[fileId] = S_FILE{std::move(bytes), compress};
}

uint64_t CLinkArchiveWriter::IndexEntryOffset(int32_t fileId) {
    return kLinkArchiveHeaderSize + static_cast<uint64_t>(fileId) * kLinkIndexEntrySize;
}

std::vector<uint8_t> CLinkArchiveWriter::Build() const {
    S_LINK_ARCHIVE_HEADER header;
    header.entryCount = m_entryCount;
    header.payloadStart = LinkArchivePayloadStart(m_entryCount);
    std::vector<uint8_t> image(header.payloadStart, 0);
    EncodeLinkArchiveHeader(header, image.data());
    for (const auto& [id, file] : m_files) {
        if (id < 0 || static_cast<uint32_t>(id) >= m_entryCount) {
            continue;
        }
        S_LINK_INDEX_ENTRY entry;
        std::vector<uint8_t> stored =
            EncodeLinkFile(id, file.bytes.data(), file.bytes.size(), file.compress, &entry);
        if (entry.storedSize != 0) {
            entry.offset = image.size();
            image.insert(image.end(), stored.begin(), stored.end());
            image.resize((image.size() + kLinkPayloadAlignment - 1) / kLinkPayloadAlignment *
                             kLinkPayloadAlignment,
                         0);
        }
        EncodeLinkIndexEntry(entry, image.data() + IndexEntryOffset(id));
    }
    return image;
}

bool CLinkArchiveWriter::WriteTo(const std::string& path) const {
    const std::vector<uint8_t> image = Build();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace qhgl::test
