// The framework's own small kinds: Empty, Folder and ResourceKeeper objects, Array and Stack containers,
// the no-op task nodes, and the raw binary-file resource.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/framework/graph_node.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"

namespace wexo {

constexpr std::uint32_t kContainerCategoryHash = TypeHash("TypeInfo::Object::Container");
constexpr std::uint32_t kEmptyObjectHash = TypeHash("TypeInfo::Object::Empty");
constexpr std::uint32_t kFolderObjectHash = TypeHash("TypeInfo::Object::Folder");
constexpr std::uint32_t kResourceKeeperHash = TypeHash("TypeInfo::Object::ResourceKeeper");
constexpr std::uint32_t kTaskNodeSystemHash = TypeHash("TypeInfo::TaskNode::System");
constexpr std::uint32_t kGeneralResourceHash = TypeHash("TypeInfo::Resource::General");
constexpr std::uint32_t kBinaryFileHash = TypeHash("TypeInfo::Resource::General::BinaryFile");

// An object kind with no properties whose objects are complete at creation.
template <std::uint32_t KindHash, std::uint32_t ParentHash>
class CPlainObjectTypeInfo final : public IObjectTypeInfo {
public:
    explicit CPlainObjectTypeInfo(const char* name) : m_name(name) {}
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return KindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? ParentHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object; // the object is its own contents
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }

private:
    const char* m_name;
};

using CEmptyTypeInfo = CPlainObjectTypeInfo<kEmptyObjectHash, kObjectCategoryHash>;
using CFolderTypeInfo = CPlainObjectTypeInfo<kFolderObjectHash, kObjectCategoryHash>;
using CResourceKeeperTypeInfo = CPlainObjectTypeInfo<kResourceKeeperHash, kObjectCategoryHash>;

// "Array": contents are a CListContainer (weak references).
class CArrayTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Array"; }
    std::uint32_t GetTypeHash() const override { return CObjectTypeInfo::kArrayHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? CObjectTypeInfo::kListHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

// "Stack": contents are a CObjectStack (strong references).
class CStackTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Stack"; }
    std::uint32_t GetTypeHash() const override { return CObjectTypeInfo::kStackHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kContainerCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

// System::Empty, BeginEmpty and EndEmpty: every node is the same one, which does no work.
template <std::uint32_t KindHash> class CNullTaskNodeTypeInfo final : public INodeTypeInfo {
public:
    explicit CNullTaskNodeTypeInfo(const char* name) : m_name(name) {}
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return KindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kTaskNodeSystemHash : 0;
    }
    IGraphNode* CreateNode(CEngine*, const CParameterList*) override { return &s_node; }
    void ReleaseNode(CEngine*, IGraphNode*) override {}

private:
    class CNoOpNode final : public IGraphNode {
    public:
        void Execute(CWorkerContext*, CEngine*) override {}
    };
    static inline CNoOpNode s_node;
    const char* m_name;
};
using CEmptyTaskNodeTypeInfo = CNullTaskNodeTypeInfo<TypeHash("TypeInfo::TaskNode::System::Empty")>;
using CBeginEmptyTaskNodeTypeInfo = CNullTaskNodeTypeInfo<TypeHash("TypeInfo::TaskNode::System::BeginEmpty")>;
using CEndEmptyTaskNodeTypeInfo = CNullTaskNodeTypeInfo<TypeHash("TypeInfo::TaskNode::System::EndEmpty")>;

// A resource that is its bytes.
struct S_RAW_RESOURCE {
    const std::uint8_t* data;
    std::uint64_t size;
};
const std::uint8_t* GetResourceData(const S_RAW_RESOURCE* resource);

class CBinaryFileTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override { return "BinaryFile"; }
    std::uint32_t GetTypeHash() const override { return kBinaryFileHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kGeneralResourceHash : 0;
    }
    // Reads the whole stream into one block {S_RAW_RESOURCE, bytes}.
    void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) override;
    void ReleaseResource(CEngine& engine, void* resource) override;
};

} // namespace wexo
