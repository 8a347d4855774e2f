// Type-info interfaces: the base every kind implements, creatable object kinds, resource kinds, and the null
// type infos that only place a kind in the kind tree.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/framework/property.h"
#include "engine/framework/result.h"

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

class ITypeInfo {
public:
    virtual ~ITypeInfo() = default;
    virtual bool OnRegister(CEngine* engine);
    virtual void OnUnregister(CEngine* engine);
    // Default: enumerates one descriptor at a time from index 0; true at the first equal name hash (left in
    // `out`), false as soon as nothing is written.
    virtual bool FindProperty(std::uint32_t nameHash, S_PROPERTY_DESCRIPTOR* descriptorOut) const;
    // Writes up to `count` descriptors starting at property `first`; answers how many were written.
    virtual std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                              std::uint32_t first) const;
    virtual const char* GetKindName() const = 0;
    virtual std::uint32_t GetTypeHash() const = 0;
    // 0 only for the root "TypeInfo".
    virtual std::uint32_t GetParentCount() const = 0;
    // 0 past the count.
    virtual std::uint32_t GetParentTypeHash(std::uint32_t index) const = 0;
    // The same two operations under the names the kind and host-function contracts use for them.
    std::uint32_t GetBaseCount() const { return GetParentCount(); }
    std::uint32_t GetBaseTypeHash(std::uint32_t index) const { return GetParentTypeHash(index); }
    virtual const char* GetDescription() const;
    virtual bool IsNullType() const;

    std::uint32_t GetParentKindCount() const { return GetParentCount(); }
    std::uint32_t GetBaseKindCount() const { return GetParentCount(); }
    std::uint32_t GetParentTypeCount() const { return GetParentCount(); }
    std::uint32_t GetParentHash(std::uint32_t index) const { return GetParentTypeHash(index); }
    std::uint32_t GetBaseKindHash(std::uint32_t index) const { return GetParentTypeHash(index); }
    std::uint32_t GetParentKindHash(std::uint32_t index) const { return GetParentTypeHash(index); }
    bool IsNullTypeInfo() const { return IsNullType(); }
    // Kind test along the parents (own hash excluded).
    bool InheritsFrom(const CEngine* engine, std::uint32_t typeHash) const;
    bool DerivesFrom(const CEngine* engine, std::uint32_t typeHash) const {
        return InheritsFrom(engine, typeHash);
    }

    // A level a subsystem keeps on its kind (a texture context keeps its texture level here); 0 until set.
    // Read and written through SetTypeInfoLevel / GetTypeInfoLevel.
    std::uint32_t m_level = 0;
};

void SetTypeInfoLevel(ITypeInfo* info, std::uint32_t value);
std::uint32_t GetTypeInfoLevel(const ITypeInfo* info);

// True when some ancestor of `info` has `typeHash`; an unregistered parent counts as no match.
bool IsKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash);
// The same, or `info` itself has `typeHash`.
bool IsOrIsKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash);
// The kind itself or one of its ancestors has `typeHash`.
inline bool IsTypeDerivedFrom(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash) {
    return IsOrIsKindOf(info, engine, typeHash);
}
// Name hash of the kind's path rebuilt along first parents; 0 when a parent on the way is missing.
std::uint32_t ComputeTypePathHash(const ITypeInfo* info, const CEngine* engine);

// The static texture render-resource kind ("TypeInfo::Object::Render::Texture::Static").
constexpr std::uint32_t kStaticTextureKindHash = 0xFF7DBFD4u;
// True when some ancestor of `info` is the static texture kind; the kind's own hash is not compared.
bool IsKindOfStaticTexture(const ITypeInfo* info, const CEngine* engine);

template <std::uint32_t TypeHashValue> bool IsKindOf(const ITypeInfo* info, const CEngine* engine) {
    return IsKindOf(info, engine, TypeHashValue);
}

class IObjectTypeInfo : public ITypeInfo {
public:
    // Sets the object's instance; low byte 0 refuses the object, which is then destroyed without
    // ReleaseContents. Kinds that need no staged build preset all step bits here.
    virtual ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                              const CParameterList* list) = 0;
    virtual void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) = 0;
    virtual bool RefreshContents(CWorkerContext* context, CEngine* engine, CObject* object);
    virtual std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                        std::uint32_t first) const;
    // Runs build step *step; writes the number of the next step to do into *step (steps 0..*step-1 are then
    // complete). Low byte 0 means "not yet, call again". Setting *failed abandons the build.
    virtual ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                 std::uint32_t* step, bool* failed);
    virtual bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t kindHash,
                                  CParameterList* out) const;
    virtual ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                                         const CParameterList* list, std::uint64_t options);
    virtual CObject* CreateCopy(CWorkerContext* context, CEngine* engine, CObject* source);

    // Other names of slots 13, 16 and 18.
    bool ReadsOnSchedulerThread(CWorkerContext* context, CEngine* engine, CObject* object) {
        return RefreshContents(context, engine, object);
    }
    bool ExportKindProperties(CWorkerContext* context, CObject* object, std::uint32_t kindHash,
                              CParameterList* out) const {
        return GetPropertyValue(context, object, kindHash, out);
    }
    CObject* Duplicate(CWorkerContext* context, CEngine* engine, CObject* source) {
        return CreateCopy(context, engine, source);
    }

    // Copies each declared property's value out of `list` into dst[i] (size[i] bytes) from the first record
    // whose whole type code and name hash match; answers the number copied.
    static std::uint32_t CopyPropertyValues(const ITypeInfo* info, void* const* destinations,
                                            const std::uint32_t* sizes, std::uint32_t count,
                                            const CParameterList* list);
};

class IResourceTypeInfo : public ITypeInfo {
public:
    // Reads a resource from `stream`; null on failure. Ownership passes to the caller.
    virtual void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) = 0;
    virtual void ReleaseResource(CEngine& engine, void* resource) = 0;
    virtual bool IsResourceQuery() const;
};

// Category tests of list, array and stack kinds.
class CObjectTypeInfo {
public:
    static constexpr std::uint32_t kListHash = 0x3A683488u;
    static constexpr std::uint32_t kArrayHash = 0x2EB79141u;
    static constexpr std::uint32_t kStackHash = 0xBB29546Eu;
    static bool IsDerivedFromList(const ITypeInfo* info, const CEngine* engine) {
        return IsKindOf(info, engine, kListHash);
    }
    static bool IsDerivedFromArray(const ITypeInfo* info, const CEngine* engine) {
        return IsKindOf(info, engine, kArrayHash);
    }
    static bool IsDerivedFromStack(const ITypeInfo* info, const CEngine* engine) {
        return IsKindOf(info, engine, kStackHash);
    }
    static bool IsOrIsDerivedFromList(const ITypeInfo* info, const CEngine* engine) {
        return IsOrIsKindOf(info, engine, kListHash);
    }
    static bool IsOrIsDerivedFromArray(const ITypeInfo* info, const CEngine* engine) {
        return IsOrIsKindOf(info, engine, kArrayHash);
    }
    static bool IsOrIsDerivedFromStack(const ITypeInfo* info, const CEngine* engine) {
        return IsOrIsKindOf(info, engine, kStackHash);
    }
};

// A kind that only has a place in the kind tree: a name, an empty description, its hash and its parents.
// The fourth argument is kept for the registrars' spelling; nothing reads it.
template <std::uint32_t kindHash, std::uint32_t parentHash, std::uint32_t secondParentHash,
          std::uint32_t Unused = 0>
class CNullTypeInfo : public ITypeInfo {
public:
    CNullTypeInfo(const char* name, const char* description)
        : m_name(name), m_description(description != nullptr ? description : "") {}
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return kindHash; }
    std::uint32_t GetParentCount() const override {
        return parentHash == 0 ? 0u : (secondParentHash != 0 ? 2u : 1u);
    }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        if (index >= GetParentCount()) {
            return 0;
        }
        return index == 0 ? parentHash : (index == 1 ? secondParentHash : 0u);
    }
    const char* GetDescription() const override { return m_description; }
    bool IsNullType() const override { return true; }

private:
    const char* m_name;
    const char* m_description;
};

struct S_USER_DATA_TYPE_INFO_RECORD {
    const char* name;
    const char* description;
    void* userData;
};

template <std::uint32_t KindHash, std::uint32_t ParentHash, std::uint32_t SecondParentHash = 0,
          std::uint32_t Unused = 0>
class CUserDataNullTypeInfo : public CNullTypeInfo<KindHash, ParentHash, SecondParentHash, Unused> {
public:
    explicit CUserDataNullTypeInfo(const S_USER_DATA_TYPE_INFO_RECORD& record)
        : CNullTypeInfo<KindHash, ParentHash, SecondParentHash, Unused>(record.name, record.description),
          m_userData(record.userData) {}
    void* GetUserData() const { return m_userData; }

private:
    void* m_userData;
};

} // namespace wexo
