// Resource kinds of task-graph and render-graph files: one block holding the header, a node table and the
// node records as stored.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/type_info.h"

namespace wexo::internal {

struct S_GRAPH_FILE_HEADER {
    std::uint32_t tag;
    std::uint32_t version;
    std::uint32_t headerSize;
    std::uint32_t formatNumber;
    std::uint32_t nodeCount;
    std::uint32_t userWord0;
    std::uint32_t userWord1;
    std::uint32_t totalSize;
};
static_assert(sizeof(S_GRAPH_FILE_HEADER) == 32);

struct S_GRAPH_NODE_ENTRY {
    const std::uint8_t* record;
    std::uint32_t index;
};

class CGraphFileResource {
public:
    S_GRAPH_FILE_HEADER m_header;
    S_GRAPH_NODE_ENTRY* m_nodeTable;
    std::uint64_t m_nodeDataSize;

    const std::uint8_t* GetNodeData() const;
    void ClearNodeTable();
};

// Reads the 32-byte header (skipping extra header bytes); false on a short read or skip.
bool ReadGraphFileHeader(S_GRAPH_FILE_HEADER* header, qhgl::IInputStream* stream);
// Builds a resource around node data already in its block; false when a record runs past the data.
bool BuildGraphFileResource(CGraphFileResource* resource, const S_GRAPH_FILE_HEADER& header);

constexpr std::uint32_t kTaskGraphFileTag = FourCc('_', 'T', 'G', 'N');
constexpr std::uint32_t kRenderGraphFileTag = FourCc('_', 'R', 'G', 'N');
constexpr std::uint32_t kSystemResourceHash = TypeHash("TypeInfo::Resource::System");
constexpr std::uint32_t kTaskGraphFileHash = TypeHash("TypeInfo::Resource::System::TaskGraphFile");
constexpr std::uint32_t kRenderGraphFileHash = TypeHash("TypeInfo::Resource::System::RenderGraphFile");

void* CreateGraphFileResource(CEngine& engine, qhgl::IInputStream* stream, std::uint32_t tag);
void ReleaseGraphFileResource(CEngine& engine, void* resource);

template <std::uint32_t Tag, std::uint32_t KindHash>
class CGraphFileResourceTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override {
        return Tag == kTaskGraphFileTag ? "TaskGraphFile" : "RenderGraphFile";
    }
    std::uint32_t GetTypeHash() const override { return KindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index < GetParentCount() && index == 0 ? kSystemResourceHash : 0;
    }
    void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) override {
        return CreateGraphFileResource(engine, stream, Tag);
    }
    void ReleaseResource(CEngine& engine, void* resource) override {
        ReleaseGraphFileResource(engine, resource);
    }
};

using CTaskGraphFileTypeInfo = CGraphFileResourceTypeInfo<kTaskGraphFileTag, kTaskGraphFileHash>;
using CRenderGraphFileTypeInfo = CGraphFileResourceTypeInfo<kRenderGraphFileTag, kRenderGraphFileHash>;

} // namespace wexo::internal
