// Building, searching and freeing the property index of indexed object type infos.
#include "engine/framework/indexed_type_info.h"

#include "engine/framework/engine.h"

namespace wexo {

bool CIndexedObjectTypeInfo::OnRegister(CEngine* engine) {
    OnUnregister(engine);
    std::uint32_t count = 0;
    S_PROPERTY_DESCRIPTOR scratch{};
    while (count < (1u << 24) && EnumerateProperties(&scratch, 1, count) != 0) {
        ++count;
    }
    const std::uint64_t bytes = m_index.GetRequiredSize(count);
    void* block =
        engine->GetObjectAllocator()->AllocateAlignedCleared(bytes, m_index.GetLineBytes(), &kFrameworkTag);
    if (block == nullptr || !m_index.Initialize(count, block, bytes)) {
        engine->GetObjectAllocator()->Free(block);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
        EnumerateProperties(&descriptor, 1, i);
        m_index.Append(descriptor.nameHash);
    }
    m_index.Build(engine->GetSecondAllocator());
    for (std::uint32_t i = 0; i < count; ++i) {
        S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
        EnumerateProperties(&descriptor, 1, i);
        const std::uint32_t position = m_index.Find(descriptor.nameHash);
        if (position != 0xFFFFFFFFu) {
            m_index.GetValues()[position] = i;
        }
    }
    m_registeredWith = engine;
    return true;
}

void CIndexedObjectTypeInfo::OnUnregister(CEngine* engine) {
    void* block = m_index.Detach();
    CEngine* owner = m_registeredWith != nullptr ? m_registeredWith : engine;
    if (block != nullptr && owner != nullptr) {
        owner->GetObjectAllocator()->Free(block);
    }
    m_registeredWith = nullptr;
}

bool CIndexedObjectTypeInfo::FindProperty(std::uint32_t nameHash, S_PROPERTY_DESCRIPTOR* out) const {
    const std::uint32_t position = m_index.Find(nameHash);
    if (position == 0xFFFFFFFFu || out == nullptr) {
        return false;
    }
    return EnumerateProperties(out, 1, m_index.GetValues()[position]) != 0;
}

} // namespace wexo
