// Object databases: files of object definitions (kind hash and stored values) found by definition hash,
// their resource kinds, and creating objects from them.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/sorted_key_search.h"
#include "engine/framework/type_info.h"

namespace wexo {

class CObjectEntry;

constexpr std::uint32_t kObjectDatabaseTag = FourCc('_', 'B', 'D', 'O');
constexpr std::uint32_t kObjectDatabaseKindObjects = 0;
constexpr std::uint32_t kObjectDatabaseKindNames = 1;
constexpr std::uint32_t kObjectDatabaseKindScene = 2;
constexpr std::uint32_t kObjectDatabaseKindSingleton = 3;

// Seven-word file header.
struct S_OBJECT_DATABASE_HEADER {
    std::uint32_t tag;
    std::uint32_t version;
    std::uint32_t headerSize;   // >= 28
    std::uint32_t formatNumber; // 10
    std::uint32_t entryCount;
    std::uint32_t databaseKind;
    std::uint32_t totalSize;
};
static_assert(sizeof(S_OBJECT_DATABASE_HEADER) == 28);

// An entry: three words then its key; it spans (byteSize + 3) / 4 words. Stored values follow the key.
struct S_OBJECT_DEFINITION_HEADER {
    std::uint32_t typeHash;
    std::uint32_t valueCount;
    std::uint32_t byteSize; // the whole entry, these four words included
    std::uint32_t key;      // definition (object name) hash
};
static_assert(sizeof(S_OBJECT_DEFINITION_HEADER) == 16);

// A definition as read: its kind and its values as a parameter list.
struct S_OBJECT_DEFINITION {
    std::uint32_t key;
    std::uint32_t typeHash;
    CParameterList values;
};

class CObjectDatabase {
public:
    std::uint32_t m_ownsMemory; // bit 31: the database owns its block
    S_OBJECT_DATABASE_HEADER m_header;
    StaticKeySearchTree m_index{16, 64};
    const S_OBJECT_DEFINITION* m_definitions; // in key order
    std::uint32_t m_definitionCount;

    // Parses a whole file held in memory into one block from `allocator`; null (with a log line) on any
    // malformed header, entry or value. `unchecked` skips the tag, version and format checks.
    static CObjectDatabase* Read(qhgl::IMemoryAllocator* allocator, const std::uint8_t* file,
                                 std::uint64_t size, bool unchecked);
    static CObjectDatabase* Read(qhgl::IMemoryAllocator* allocator, qhgl::IInputStream* stream,
                                 bool unchecked);
    static void Free(qhgl::IMemoryAllocator* allocator, CObjectDatabase* database);

    const S_OBJECT_DEFINITION* FindDefine(std::uint32_t key) const;
};

const S_OBJECT_DEFINITION* FindDefine(const CObjectDatabase* database, std::uint32_t key);
// The same define looked up in a base database (one whose defines another database's complete).
inline const S_OBJECT_DEFINITION* FindBaseDefine(const CObjectDatabase* base, std::uint32_t key) {
    return FindDefine(base, key);
}

template <std::uint32_t KindHash> class CObjectDatabaseFileTypeInfo final : public IResourceTypeInfo {
public:
    explicit CObjectDatabaseFileTypeInfo(const char* name) : m_name(name) {}
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return KindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? TypeHash("TypeInfo::Resource::System") : 0;
    }
    void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) override;
    void ReleaseResource(CEngine& engine, void* resource) override;

private:
    const char* m_name;
};

constexpr std::uint32_t kObjectDatabaseFileHash = TypeHash("TypeInfo::Resource::System::ObjectDatabaseFile");
constexpr std::uint32_t kNameDatabaseFileHash = TypeHash("TypeInfo::Resource::System::NameDatabaseFile");
using CObjectDatabaseFileResourceTypeInfo = CObjectDatabaseFileTypeInfo<kObjectDatabaseFileHash>;
using CNameDatabaseFileResourceTypeInfo = CObjectDatabaseFileTypeInfo<kNameDatabaseFileHash>;

// The object database an object-table entry holds once it is ready; null while it is not, and for entries of
// any other resource kind (their instances are not databases).
const CObjectDatabase* GetObjectDatabaseIfReady(CObjectEntry* entry, CEngine* engine);

} // namespace wexo
