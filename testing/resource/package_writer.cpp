// Writers of resource databases, masked payloads and graph files.
#include "testing/resource/package_writer.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <zlib.h>

namespace qhgl::test {

std::uint32_t NameHash(const char* text) {
    std::uint32_t hash = 0;
    std::uint32_t power = 31;
    for (; *text != '\0'; ++text) {
        hash +=
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text))) * power;
        power *= 31;
    }
    return hash;
}

void PutU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutU64(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

Bytes Deflate(const Bytes& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

namespace {
std::uint32_t XorShift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void Mask(std::uint8_t* bytes, std::size_t count, std::uint32_t seed) {
    std::uint32_t s = seed;
    for (std::size_t j = 0; j < count; ++j) {
        bytes[j] ^= static_cast<std::uint8_t>(s);
        s = XorShift(s);
    }
}

void AppendMaskedU32(Bytes& out, std::uint32_t value, std::uint32_t seed) {
    Bytes word;
    PutU32(word, value);
    Mask(word.data(), 4, seed);
    out.insert(out.end(), word.begin(), word.end());
}
} // namespace

std::uint32_t DeriveMaskSeed(std::uint32_t maskWord) {
    std::uint32_t steps = (maskWord >> 5) & 7u;
    if (steps == 0) {
        steps = 1;
    }
    std::uint32_t s = ~maskWord;
    for (std::uint32_t i = 0; i < steps; ++i) {
        s = XorShift(s);
    }
    return s;
}

namespace {

// The payload cut into 16,384-byte pieces, each deflated on its own.
std::vector<Bytes> DeflateBlocks(const Bytes& plain) {
    std::vector<Bytes> blocks;
    for (std::size_t at = 0; at < plain.size(); at += 16384) {
        const std::size_t n = plain.size() - at < 16384 ? plain.size() - at : 16384;
        blocks.push_back(Deflate(Bytes(plain.begin() + static_cast<std::ptrdiff_t>(at),
                                       plain.begin() + static_cast<std::ptrdiff_t>(at + n))));
    }
    return blocks;
}

std::uint32_t NextSize(const std::vector<Bytes>& blocks, std::size_t k) {
    return k < blocks.size() ? static_cast<std::uint32_t>(blocks[k].size()) : 0u;
}

} // namespace

Bytes FrameBlocks(const Bytes& plain) {
    const std::vector<Bytes> blocks = DeflateBlocks(plain);
    Bytes out;
    PutU32(out, NextSize(blocks, 0));
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        out.insert(out.end(), blocks[k].begin(), blocks[k].end());
        PutU32(out, NextSize(blocks, k + 1));
    }
    return out;
}

Bytes MaskBlocks(const Bytes& plain, std::uint32_t seed) {
    const std::vector<Bytes> blocks = DeflateBlocks(plain);
    Bytes out;
    AppendMaskedU32(out, NextSize(blocks, 0), seed);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Bytes block = blocks[k];
        Mask(block.data(), block.size(), seed);
        out.insert(out.end(), block.begin(), block.end());
        AppendMaskedU32(out, NextSize(blocks, k + 1), seed);
    }
    return out;
}

namespace {
Bytes Encode(const S_RESOURCE& resource) {
    if (resource.storedAsIs) {
        return resource.plain;
    }
    switch (resource.compression) {
    case 1:
        return FrameBlocks(resource.plain);
    case 3:
        return MaskBlocks(resource.plain, DeriveMaskSeed(resource.maskWord));
    default:
        return resource.plain;
    }
}

void PutHeader(Bytes& out, const S_RESOURCE& resource, std::uint64_t recordSize, std::uint64_t trailer,
               std::uint64_t dataLength) {
    PutU32(out, resource.tag);
    PutU32(out, resource.version);
    PutU64(out, recordSize);
    PutU64(out, trailer);
    PutU64(out, dataLength);
    PutU32(out, 0);
    PutU32(out, resource.key);
    PutU32(out, resource.typeHash);
    PutU32(out, ((resource.location & 0xFu) << 16) | ((resource.compression & 0x3Fu) << 20));
    PutU32(out, resource.maskWord);
    PutU32(out, resource.recordListCount);
}

std::string DataFileSuffix(const std::string& suffix) {
    std::string part;
    std::string variant;
    std::string* field = nullptr;
    for (char c : suffix) {
        if (c == '#') {
            field = &part;
        } else if (c == '&') {
            field = &variant;
        } else if (field != nullptr) {
            *field += c;
        }
    }
    auto decimal = [](const std::string& hex) {
        return std::to_string(std::stoul(hex.empty() ? "0" : hex, nullptr, 16));
    };
    std::string out = ".bin";
    if (!part.empty()) {
        out += decimal(part);
    }
    if (!variant.empty()) {
        out += "_" + decimal(variant);
    }
    return out;
}

std::string FolderOf(const std::string& path) {
    const std::size_t at = path.find_last_of('/');
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}
} // namespace

Bytes StoredResource(const S_RESOURCE& resource) {
    const Bytes data = Encode(resource);
    const std::uint64_t lists = 32ull * resource.recordListCount;
    Bytes out;
    PutHeader(out, resource, 56 + lists + data.size(), 0, data.size());
    out.resize(out.size() + lists, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool WriteDatabase(const std::string& path, const S_DATABASE& database) {
    Bytes out;
    PutU32(out, database.tag);
    PutU32(out, database.version);
    PutU32(out, database.headerSize != 0 ? database.headerSize
                                         : static_cast<std::uint32_t>(24 + database.headerExtension.size()));
    PutU32(out, database.formatNumber);
    PutU32(out, database.recordCount != 0 ? database.recordCount
                                          : static_cast<std::uint32_t>(database.resources.size()));
    PutU32(out, 0);
    out.insert(out.end(), database.headerExtension.begin(), database.headerExtension.end());
    std::map<std::string, Bytes> dataFiles;
    for (const S_RESOURCE& resource : database.resources) {
        if (resource.location == 1) {
            PutHeader(out, resource, 56, 0, 0);
            char name[32];
            std::snprintf(name, sizeof(name), "0x%08x.file", resource.key);
            if (!WriteFile(FolderOf(path) + name, StoredResource(resource))) {
                return false;
            }
        } else if (resource.location == 2) {
            Bytes& file = dataFiles[DataFileSuffix(resource.dataFileSuffix)];
            const Bytes stored = StoredResource(resource);
            char id[64];
            std::snprintf(id, sizeof(id), "%llx@%llx%s", static_cast<unsigned long long>(file.size()),
                          static_cast<unsigned long long>(stored.size()), resource.dataFileSuffix.c_str());
            file.insert(file.end(), stored.begin(), stored.end());
            const std::string identifier = resource.zeroTrailer ? std::string() : std::string(id);
            PutHeader(out, resource, 56 + identifier.size(), identifier.size(), 0);
            out.insert(out.end(), identifier.begin(), identifier.end());
        } else if (resource.location == 0) {
            const Bytes data = Encode(resource);
            const std::uint64_t lists = 32ull * resource.recordListCount;
            PutHeader(out, resource, 56 + lists + data.size(), 0, data.size());
            out.resize(out.size() + lists, 0);
            out.insert(out.end(), data.begin(), data.end());
        } else {
            PutHeader(out, resource, 56, 0, 0);
        }
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    for (const auto& [suffix, bytes] : dataFiles) {
        if (!WriteFile(path + suffix, bytes)) {
            return false;
        }
    }
    return WriteFile(path, out);
}

Bytes WriteGraphFile(const S_GRAPH_FILE& graph) {
    Bytes body;
    for (const Bytes& node : graph.nodes) {
        Bytes record = node;
        if (record.size() < 12) {
            record.resize(12, 0);
        }
        const auto size = static_cast<std::uint32_t>(record.size());
        std::memcpy(record.data() + 8, &size, 4);
        body.insert(body.end(), record.begin(), record.end());
        while (body.size() % 4 != 0) {
            body.push_back(0);
        }
    }
    const std::uint32_t headerSize = 32 + graph.extraHeader;
    Bytes out;
    PutU32(out, graph.tag);
    PutU32(out, graph.version);
    PutU32(out, headerSize);
    PutU32(out, graph.formatNumber);
    PutU32(out, graph.nodeCount != 0 ? graph.nodeCount : static_cast<std::uint32_t>(graph.nodes.size()));
    PutU32(out, graph.userWord0);
    PutU32(out, graph.userWord1);
    PutU32(out,
           graph.totalSize != 0 ? graph.totalSize : static_cast<std::uint32_t>(headerSize + body.size()));
    out.resize(out.size() + graph.extraHeader, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace qhgl::test
