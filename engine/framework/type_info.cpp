// Default behaviour of the type-info interfaces, kind tests and the type path hash.
#include "engine/framework/type_info.h"

#include <atomic>
#include <cstring>
#include <string>

#include "engine/framework/engine.h"

namespace wexo {

bool ITypeInfo::OnRegister(CEngine*) {
    return true;
}
void ITypeInfo::OnUnregister(CEngine*) {}

bool ITypeInfo::FindProperty(std::uint32_t nameHash, S_PROPERTY_DESCRIPTOR* out) const {
    if (out == nullptr) {
        return false;
    }
    for (std::uint32_t index = 0;; ++index) {
        if (EnumerateProperties(out, 1, index) == 0) {
            return false;
        }
        if (out->nameHash == nameHash) {
            return true;
        }
    }
}

std::uint32_t ITypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const {
    return 0;
}
const char* ITypeInfo::GetDescription() const {
    return "";
}
bool ITypeInfo::IsNullType() const {
    return false;
}

// The level may be set by one thread while others read it, hence the atomic access.
void SetTypeInfoLevel(ITypeInfo* info, std::uint32_t value) {
    if (info != nullptr) {
        std::atomic_ref<std::uint32_t>(info->m_level).store(value, std::memory_order_release);
    }
}

std::uint32_t GetTypeInfoLevel(const ITypeInfo* info) {
    return info != nullptr ? std::atomic_ref<std::uint32_t>(const_cast<ITypeInfo*>(info)->m_level)
                                 .load(std::memory_order_acquire)
                           : 0;
}

bool ITypeInfo::InheritsFrom(const CEngine* engine, std::uint32_t typeHash) const {
    return IsKindOf(this, engine, typeHash);
}

namespace {
// The kind tree is shallow; the depth bound only guards against a cycle in badly registered data.
bool IsKindOfAtDepth(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash, int depth) {
    if (info == nullptr || depth > 64) {
        return false;
    }
    const std::uint32_t count = info->GetParentCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t parentHash = info->GetParentTypeHash(i);
        if (parentHash == typeHash) {
            return true;
        }
        const ITypeInfo* parent = engine != nullptr ? engine->FindTypeInfo(parentHash) : nullptr;
        if (parent != nullptr && IsKindOfAtDepth(parent, engine, typeHash, depth + 1)) {
            return true;
        }
    }
    return false;
}

bool FeedPath(const ITypeInfo* info, const CEngine* engine, std::string& path, int depth) {
    if (info == nullptr || depth > 64) {
        return false;
    }
    if (info->GetParentCount() != 0) {
        const ITypeInfo* parent = engine->FindTypeInfo(info->GetParentTypeHash(0));
        if (!FeedPath(parent, engine, path, depth + 1)) {
            return false;
        }
        path += "::";
    }
    const char* name = info->GetKindName();
    if (name != nullptr) {
        path += name;
    }
    return true;
}
} // namespace

bool IsKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash) {
    return IsKindOfAtDepth(info, engine, typeHash, 0);
}

bool IsOrIsKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash) {
    return info != nullptr && (info->GetTypeHash() == typeHash || IsKindOf(info, engine, typeHash));
}

bool IsKindOfStaticTexture(const ITypeInfo* info, const CEngine* engine) {
    return IsKindOf(info, engine, kStaticTextureKindHash);
}

std::uint32_t ComputeTypePathHash(const ITypeInfo* info, const CEngine* engine) {
    if (info == nullptr || engine == nullptr) {
        return 0;
    }
    std::string path;
    return FeedPath(info, engine, path, 0) ? qhgl::ComputeNameHash(path) : 0;
}

// ---------------------------------------------------------------------------------------------------------

bool IObjectTypeInfo::RefreshContents(CWorkerContext*, CEngine*, CObject*) {
    return false;
}

std::uint32_t IObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR*, std::uint32_t,
                                                             std::uint32_t) const {
    return 0;
}

ResultWord IObjectTypeInfo::BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) {
    // A kind without a staged build has nothing left to do.
    *step = 8;
    return MakeResult(true);
}

bool IObjectTypeInfo::GetPropertyValue(CWorkerContext*, CObject*, std::uint32_t, CParameterList*) const {
    return false;
}

ResultWord IObjectTypeInfo::CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                                              const CParameterList* list, std::uint64_t) {
    return Create(context, engine, object, list);
}

CObject* IObjectTypeInfo::CreateCopy(CWorkerContext*, CEngine*, CObject*) {
    return nullptr;
}

std::uint32_t IObjectTypeInfo::CopyPropertyValues(const ITypeInfo* info, void* const* destinations,
                                                  const std::uint32_t* sizes, std::uint32_t count,
                                                  const CParameterList* list) {
    if (info == nullptr) {
        return 0;
    }
    std::uint32_t copied = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
        if (info->EnumerateProperties(&descriptor, 1, i) == 0) {
            break;
        }
        if (destinations == nullptr || destinations[i] == nullptr || sizes == nullptr || sizes[i] == 0 ||
            GetPropertyValueSize(descriptor.typeCode) == 0 || list == nullptr || list->m_records == nullptr) {
            continue;
        }
        for (std::uint32_t r = 0; r < list->m_count; ++r) {
            const S_PARAMETER_RECORD& record = list->m_records[r];
            if (record.typeCode == descriptor.typeCode && record.nameHash == descriptor.nameHash) {
                if (record.value != nullptr) {
                    // Never read past the record's own value, whatever size the caller asked for.
                    const std::uint64_t available = GetPropertyValueSize(record.typeCode);
                    const std::uint64_t n = sizes[i] < available ? sizes[i] : available;
                    std::memcpy(destinations[i], record.value, static_cast<std::size_t>(n));
                    ++copied;
                }
                break;
            }
        }
    }
    return copied;
}

bool IResourceTypeInfo::IsResourceQuery() const {
    return false;
}

} // namespace wexo
