// Reading graph files into one block: header, node table, node data.
#include "engine/framework/graph_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"

namespace wexo::internal {

namespace {
// Node data is read in pieces of this size before its block is allocated.
constexpr std::uint64_t kGraphReadPiece = 65536;
} // namespace

const std::uint8_t* CGraphFileResource::GetNodeData() const {
    return reinterpret_cast<const std::uint8_t*>(m_nodeTable + m_header.nodeCount);
}

void CGraphFileResource::ClearNodeTable() {
    if (m_nodeTable != nullptr) {
        for (std::uint32_t i = 0; i < m_header.nodeCount; ++i) {
            m_nodeTable[i].record = nullptr;
        }
    }
    m_nodeTable = nullptr;
}

bool ReadGraphFileHeader(S_GRAPH_FILE_HEADER* header, qhgl::IInputStream* stream) {
    *header = S_GRAPH_FILE_HEADER{0, kFormatVersion, 32, 10, 0, 0, 0xFFFFFFFFu, 32};
    S_GRAPH_FILE_HEADER read{};
    if (stream->Read(&read, 0, sizeof(read)) != sizeof(read)) {
        return false;
    }
    if (read.headerSize > 32 && stream->Skip(read.headerSize - 32u) != read.headerSize - 32u) {
        return false;
    }
    *header = read;
    return true;
}

bool BuildGraphFileResource(CGraphFileResource* resource, const S_GRAPH_FILE_HEADER& header) {
    resource->m_header = header;
    resource->m_nodeTable = reinterpret_cast<S_GRAPH_NODE_ENTRY*>(resource + 1);
    const std::uint8_t* data = resource->GetNodeData();
    std::uint64_t position = 0;
    for (std::uint32_t i = 0; i < header.nodeCount; ++i) {
        // Every record must hold its size word and lie inside the node data.
        std::uint32_t size = 0;
        if (position + 12 > resource->m_nodeDataSize) {
            return false;
        }
        std::memcpy(&size, data + position + 8, 4);
        if (size < 12 || size > resource->m_nodeDataSize - position) {
            return false;
        }
        resource->m_nodeTable[i] = S_GRAPH_NODE_ENTRY{data + position, i};
        position += (static_cast<std::uint64_t>(size) + 3) & ~3ull;
    }
    return true;
}

void* CreateGraphFileResource(CEngine& engine, qhgl::IInputStream* stream, std::uint32_t tag) {
    if (stream == nullptr) {
        return nullptr;
    }
    S_GRAPH_FILE_HEADER header;
    if (!ReadGraphFileHeader(&header, stream)) {
        RefuseLoad(ELoadRefusal::kShortHeader, "graph file: short header");
        return nullptr;
    }
    const bool unchecked = (engine.GetOptions() & kEngineOptionUncheckedFormats) != 0;
    if (!unchecked && (header.tag != tag || header.formatNumber != 10 || header.version != kFormatVersion)) {
        RefuseLoad(ELoadRefusal::kBadTag, "graph file: bad tag, version or format number");
        return nullptr;
    }
    if (header.totalSize < header.headerSize || header.headerSize < 32) {
        RefuseLoad(ELoadRefusal::kBadHeaderSize, "graph file: total size below header size");
        return nullptr;
    }
    const std::uint64_t dataSize = header.totalSize - header.headerSize;
    if (header.nodeCount > dataSize / 12) {
        RefuseLoad(ELoadRefusal::kSizeBeyondData, "graph file: more nodes than the node data can hold");
        return nullptr;
    }
    // The total size is the file's word, not the bytes the stream holds: the node data is read in pieces
    // first, so a block is sized only from bytes that arrived.
    std::vector<std::uint8_t> nodeData;
    while (nodeData.size() < dataSize) {
        const std::uint64_t piece = std::min<std::uint64_t>(dataSize - nodeData.size(), kGraphReadPiece);
        const std::size_t at = nodeData.size();
        nodeData.resize(at + piece);
        if (stream->Read(nodeData.data(), at, piece) != piece) {
            RefuseLoad(ELoadRefusal::kTruncated, "graph file: node data is short of its %llu bytes",
                       static_cast<unsigned long long>(dataSize));
            return nullptr;
        }
    }
    const std::uint64_t bytes =
        sizeof(CGraphFileResource) + sizeof(S_GRAPH_NODE_ENTRY) * header.nodeCount + dataSize;
    auto* block =
        static_cast<std::uint8_t*>(engine.GetObjectAllocator()->AllocateAligned(bytes, 16, &kFrameworkTag));
    if (block == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "graph file: cannot allocate %llu bytes",
                   static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    auto* resource = reinterpret_cast<CGraphFileResource*>(block);
    resource->m_header = S_GRAPH_FILE_HEADER{};
    resource->m_nodeTable = nullptr;
    resource->m_header.nodeCount = header.nodeCount;
    resource->m_nodeDataSize = dataSize;
    auto* data = reinterpret_cast<std::uint8_t*>(reinterpret_cast<S_GRAPH_NODE_ENTRY*>(resource + 1) +
                                                 header.nodeCount);
    if (dataSize != 0) {
        std::memcpy(data, nodeData.data(), dataSize);
    }
    if (!BuildGraphFileResource(resource, header)) {
        RefuseLoad(ELoadRefusal::kBadRecordSize, "graph file: a node record runs past the node data");
        engine.GetObjectAllocator()->Free(block);
        return nullptr;
    }
    return resource;
}

void ReleaseGraphFileResource(CEngine& engine, void* resource) {
    if (resource == nullptr) {
        return;
    }
    static_cast<CGraphFileResource*>(resource)->ClearNodeTable();
    engine.GetObjectAllocator()->Free(resource);
}

} // namespace wexo::internal
