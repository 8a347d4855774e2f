// The framework's small kinds: plain objects, Array and Stack contents, null task nodes, binary files.
#include "engine/framework/basic_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"

namespace wexo {
namespace {

struct S_Kinds {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<kContainerCategoryHash, kObjectCategoryHash, 0> container{"Container", ""};
    CNullTypeInfo<CObjectTypeInfo::kListHash, kContainerCategoryHash, 0> list{"List", ""};
    CEmptyTypeInfo empty{"Empty"};
    CFolderTypeInfo folder{"Folder"};
    CArrayTypeInfo array;
    CStackTypeInfo stack;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};

    S_Kinds() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &object, &container, &list, &empty,
                                                                 &folder, &array, &stack}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        engine.EndTypeRegistration();
    }
};

TEST(BasicKinds, PathsAndCategoryTests) {
    S_Kinds k;
    EXPECT_EQ(ComputeTypePathHash(&k.array, &k.engine), CObjectTypeInfo::kArrayHash);
    EXPECT_EQ(ComputeTypePathHash(&k.stack, &k.engine), CObjectTypeInfo::kStackHash);
    EXPECT_EQ(ComputeTypePathHash(&k.folder, &k.engine), kFolderObjectHash);
    EXPECT_TRUE(CObjectTypeInfo::IsDerivedFromList(&k.array, &k.engine));
    EXPECT_FALSE(CObjectTypeInfo::IsDerivedFromArray(&k.array, &k.engine));
    EXPECT_TRUE(CObjectTypeInfo::IsOrIsDerivedFromArray(&k.array, &k.engine));
    EXPECT_FALSE(CObjectTypeInfo::IsDerivedFromStack(&k.stack, &k.engine));
    EXPECT_TRUE(CObjectTypeInfo::IsOrIsDerivedFromStack(&k.stack, &k.engine));
    EXPECT_FALSE(CObjectTypeInfo::IsOrIsDerivedFromList(&k.stack, &k.engine));
}

TEST(BasicKinds, ContainersReleaseWhatTheyHold) {
    S_Kinds k;
    CObject* item = k.engine.CreateObject(nullptr, &k.empty, nullptr);
    CObject* arrayObject = k.engine.CreateObject(nullptr, &k.array, nullptr);
    CObject* stackObject = k.engine.CreateObject(nullptr, &k.stack, nullptr);
    ASSERT_TRUE(item && arrayObject && stackObject);
    EXPECT_TRUE(arrayObject->IsBuildComplete());
    static_cast<CListContainer*>(arrayObject->m_instance)->AddOne(item);
    static_cast<CObjectStack*>(stackObject->m_instance)->Push(&k.engine, item);
    EXPECT_EQ(item->GetStrongCount(), 2u);
    EXPECT_EQ(item->GetTotalCount(), 3u);
    arrayObject->Release(nullptr, &k.engine);
    stackObject->Release(nullptr, &k.engine);
    EXPECT_EQ(item->GetStrongCount(), 1u);
    EXPECT_EQ(item->GetTotalCount(), 1u);
    item->Release(nullptr, &k.engine);
    k.engine.Shutdown();
    EXPECT_EQ(k.heap.LiveBlocks(), 0);
}

TEST(BasicKinds, NullTaskNodesAndBinaryFiles) {
    CEmptyTaskNodeTypeInfo emptyNode{"Empty"};
    CEndEmptyTaskNodeTypeInfo endNode{"EndEmpty"};
    EXPECT_EQ(emptyNode.GetTypeHash(), TypeHash("TypeInfo::TaskNode::System::Empty"));
    EXPECT_NE(emptyNode.CreateNode(nullptr, nullptr), nullptr);
    EXPECT_EQ(emptyNode.CreateNode(nullptr, nullptr), emptyNode.CreateNode(nullptr, nullptr));
    endNode.ReleaseNode(nullptr, endNode.CreateNode(nullptr, nullptr));

    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CBinaryFileTypeInfo binary;
    EXPECT_EQ(binary.GetTypeHash(), 0xD7F47FB1u);
    const std::uint8_t bytes[] = {9, 8, 7};
    qhgl::CMemoryInputStream stream;
    stream.Open(bytes, 0, sizeof(bytes));
    auto* resource = static_cast<S_RAW_RESOURCE*>(binary.CreateResource(engine, &stream));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->size, 3u);
    EXPECT_EQ(GetResourceData(resource)[2], 7);
    binary.ReleaseResource(engine, resource);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

// A binary file is gathered in pieces before it becomes one block: sizes at and around the piece edges keep
// every byte in its place, an empty stream gives an empty resource.
TEST(BasicKinds, BinaryFilesKeepEveryByteAcrossPieces) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CBinaryFileTypeInfo binary;
    std::vector<std::uint8_t> bytes(3 * 256 * 1024 + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    }
    for (const std::size_t size : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                                   std::size_t{65536 + 262144}, bytes.size()}) {
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, size);
        auto* resource = static_cast<S_RAW_RESOURCE*>(binary.CreateResource(engine, &stream));
        ASSERT_NE(resource, nullptr) << size;
        ASSERT_EQ(resource->size, size);
        EXPECT_EQ(std::memcmp(GetResourceData(resource), bytes.data(), size), 0) << size;
        binary.ReleaseResource(engine, resource);
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo
