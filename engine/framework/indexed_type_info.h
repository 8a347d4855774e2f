// Object type info whose property lookup goes through a sorted key index built at registration.
#pragma once

#include "engine/framework/sorted_key_index.h"
#include "engine/framework/type_info.h"

namespace wexo {

class CIndexedObjectTypeInfo : public IObjectTypeInfo {
public:
    CIndexedObjectTypeInfo() : m_index(16, 16, 64) {}

    // Builds the index of the kind's property name hashes; false when memory runs out.
    bool OnRegister(CEngine* engine) override;
    // Frees the index.
    void OnUnregister(CEngine* engine) override;
    // The property at the hash's stored index; false (output untouched) when absent.
    bool FindProperty(std::uint32_t nameHash, S_PROPERTY_DESCRIPTOR* out) const override;

private:
    CSortedKeyIndex m_index;
    CEngine* m_registeredWith = nullptr;
};
using CPropertyIndexedObjectTypeInfo = CIndexedObjectTypeInfo;

} // namespace wexo
