// Linking a module against other machines, cross-module address resolution and host bindings.
#include "engine/script/vm/module.h"

#include "engine/script/vm/variable_store.h"
#include "engine/script/vm/virtual_machine.h"

namespace zop {

namespace VK = E_VARIABLE_KIND;

namespace {

// Nested merges follow the link tables of other modules; a cycle of links must not recurse forever.
constexpr int kMaxMergeDepth = 256;

bool AcceptsKind(uint16_t expected, uint16_t kind) {
    switch (expected) {
    case VK::INTEGER:
    case VK::BOOLEAN:
    case VK::DECIMAL:
    case VK::STRING:
        return kind == expected;
    case VK::HOST_FUNCTION:
        return kind == VK::SCRIPT_FUNCTION || kind == VK::HOST_FUNCTION;
    case VK::ARRAY:
        return kind == VK::ARRAY;
    case VK::STRUCT:
        return kind == VK::STRUCT;
    default:
        return false;
    }
}

} // namespace

const S_MODULE_LINK* CModule::GetLink(uint16_t scope) const {
    if (scope < 2 || static_cast<uint64_t>(scope - 2) >= m_links.Count()) {
        return nullptr;
    }
    return &m_links[scope - 2];
}

uint16_t CModule::FindLinkOfMachine(const CVirtualMachine* machine) const {
    for (uint64_t k = 0; k < m_links.Count(); ++k) {
        if (m_links[k].m_machine == machine) {
            return static_cast<uint16_t>(k + 2);
        }
    }
    return 0xFFFF;
}

uint16_t CModule::FindLink(const S_MODULE_LINK& link) const {
    return FindLinkOfMachine(link.m_machine);
}

uint16_t CModule::AddLink(CVirtualMachine* machine) {
    if (machine == nullptr) {
        return 0xFFFF;
    }
    const uint64_t n = m_scopeMap.Count();
    const uint64_t c = m_links.Count();
    const uint16_t existing = FindLinkOfMachine(machine);
    if (existing != 0xFFFF) {
        return existing;
    }
    // Scopes are 16-bit and 0xFFFF means none.
    if (c + 2 >= 0xFFFF) {
        return 0xFFFF;
    }
    S_MODULE_LINK entry{};
    CModule* other = machine->GetModule();
    if (other != nullptr && other->m_body != nullptr) {
        entry.m_code = other->m_body->m_code;
    }
    entry.m_machine = machine;
    entry.m_store = machine->GetStore();
    entry.m_base = static_cast<uint16_t>(n);
    // A full fixed table drops the entry; its scope then never resolves.
    m_links.Append(entry);
    MergeLinksFrom(other, 0);
    return static_cast<uint16_t>(c + 2);
}

void CModule::MergeLinks(CModule* other) {
    MergeLinksFrom(other, 0);
}

bool CModule::MergeLinksFrom(CModule* other, int depth) {
    if (other == nullptr || other == this || depth > kMaxMergeDepth) {
        return depth <= kMaxMergeDepth;
    }
    const uint64_t first = m_links.Count();
    const uint64_t otherCount = other->m_links.Count();
    for (uint64_t k = 0; k < otherCount; ++k) {
        const S_MODULE_LINK entry = other->m_links[k];
        const uint16_t existing = FindLinkOfMachine(entry.m_machine);
        if (existing != 0xFFFF) {
            m_scopeMap.Append(existing);
            continue;
        }
        // Scopes are 16-bit and 0xFFFF means none: a table that full takes no further machines.
        if (m_links.Count() + 2 >= 0xFFFF) {
            return false;
        }
        m_scopeMap.Append(static_cast<uint16_t>(m_links.Count() + 2));
        m_links.Append(entry);
    }
    const uint64_t last = m_links.Count();
    for (uint64_t k = first; k < last; ++k) {
        m_links[k].m_base = static_cast<uint16_t>(m_scopeMap.Count());
        CVirtualMachine* machine = m_links[k].m_machine;
        if (!MergeLinksFrom(machine != nullptr ? machine->GetModule() : nullptr, depth + 1)) {
            return false;
        }
    }
    return true;
}

bool CModule::Link(CVirtualMachine* machine) {
    if (machine == nullptr || machine->GetModule() == nullptr || machine->GetStackCount(STACK_BLOCK) == 0) {
        return false;
    }
    const uint16_t scope = AddLink(machine);
    if (scope == 0xFFFF) {
        return false;
    }
    const CModule* other = machine->GetModule();
    CVariableStore* store = machine->GetStore();
    m_linkScratch.Clear();
    const uint16_t importCount = GetImportCount();
    for (uint32_t i = 0; i < importCount; ++i) {
        S_IMPORT& entry = m_imports[i];
        S_STRING_VIEW name = NameView(entry.m_name);
        const uint32_t hash = GetNameHash(entry.m_name);
        S_EXPORT found;
        if (!other->FindExport(name.m_text, name.m_length, hash, &found)) {
            m_linkScratch.Append(static_cast<uint16_t>(i));
            continue;
        }
        S_CELL cell;
        if (store == nullptr || !store->ReadVariable(found.m_index, &cell)) {
            return false;
        }
        if (IsIndirectKind(cell.m_code)) {
            S_CELL resolved;
            S_ADDRESS finalAddress;
            if (!machine->Resolve(cell, S_ADDRESS::Make(0, found.m_index), &resolved, &finalAddress)) {
                return false;
            }
            cell = resolved;
        }
        if (!AcceptsKind(entry.m_expectedKind, cell.m_code)) {
            return false;
        }
        entry.m_address = S_ADDRESS::Make(scope, found.m_index).m_value;
    }
    m_pendingImports.SwapWith(m_linkScratch);
    return true;
}

bool CModule::ResolveAddress(S_ADDRESS address, S_CELL* out) const {
    const S_MODULE_LINK* link = GetLink(address.Scope());
    return link != nullptr && link->m_store != nullptr && link->m_store->ReadVariable(address.Index(), out);
}

bool CModule::TranslateForeignAddress(uint16_t scope, S_ADDRESS address, S_ADDRESS* out) const {
    const S_MODULE_LINK* link = GetLink(scope);
    if (link == nullptr) {
        return false;
    }
    if (address.Scope() == 0) {
        *out = S_ADDRESS::Make(scope, address.Index());
        return true;
    }
    if (address.Scope() == 1) {
        // The linked machine's parent has no scope of its own in this module.
        return false;
    }
    const uint64_t position = static_cast<uint64_t>(address.Scope() - 2) + link->m_base;
    if (position >= m_scopeMap.Count()) {
        return false;
    }
    *out = S_ADDRESS::Make(m_scopeMap[position], address.Index());
    return true;
}

bool CModule::ResolveForeignAddress(uint16_t scope, S_ADDRESS address, S_CELL* out) const {
    const S_MODULE_LINK* link = GetLink(scope);
    if (link == nullptr) {
        return false;
    }
    switch (address.Scope()) {
    case 0:
        return link->m_store != nullptr && link->m_store->ReadVariable(address.Index(), out);
    case 1: {
        const CVirtualMachine* parent = link->m_machine != nullptr ? link->m_machine->GetParent() : nullptr;
        return parent != nullptr && parent->ReadOwnVariable(address.Index(), out);
    }
    default: {
        S_ADDRESS translated;
        return TranslateForeignAddress(scope, address, &translated) && ResolveAddress(translated, out);
    }
    }
}

bool CModule::ResolveImport(uint32_t importIndex, S_CELL* out) const {
    const S_IMPORT* entry = GetImport(importIndex);
    return entry != nullptr && ResolveAddress(S_ADDRESS{entry->m_address}, out);
}

bool CModule::ResolveLinkedImport(uint16_t scope, uint32_t importIndex, S_CELL* out,
                                  S_ADDRESS* finalAddress) const {
    const S_MODULE_LINK* link = GetLink(scope);
    const CModule* other =
        link != nullptr && link->m_machine != nullptr ? link->m_machine->GetModule() : nullptr;
    const S_IMPORT* entry = other != nullptr ? other->GetImport(importIndex) : nullptr;
    if (entry == nullptr) {
        return false;
    }
    const S_ADDRESS address{entry->m_address};
    if (address.Scope() < 2) {
        return false;
    }
    const uint64_t position = static_cast<uint64_t>(address.Scope() - 2) + link->m_base;
    if (position >= m_scopeMap.Count()) {
        return false;
    }
    const S_ADDRESS translated = S_ADDRESS::Make(m_scopeMap[position], address.Index());
    if (!ResolveAddress(translated, out)) {
        return false;
    }
    if (finalAddress != nullptr) {
        *finalAddress = translated;
    }
    return true;
}

bool CModule::WriteLinkedVariable(const S_CELL& cell, S_ADDRESS address) {
    const S_MODULE_LINK* link = GetLink(address.Scope());
    return link != nullptr && link->m_store != nullptr && link->m_store->WriteVariable(address.Index(), cell);
}

bool CModule::GetLinkedHostFunction(uint16_t scope, uint32_t index, HostFunction* out) const {
    const S_MODULE_LINK* link = GetLink(scope);
    return link != nullptr && link->m_store != nullptr && link->m_store->GetHostFunction(index, out);
}

CVirtualMachine* CModule::GetLinkedMachine(uint16_t scope) const {
    const S_MODULE_LINK* link = GetLink(scope);
    return link != nullptr ? link->m_machine : nullptr;
}

CModule* CModule::GetLinkedModule(uint16_t scope) const {
    CVirtualMachine* machine = GetLinkedMachine(scope);
    return machine != nullptr ? machine->GetModule() : nullptr;
}

CDebugInfo* CModule::GetLinkedDebugInfo(uint16_t scope) const {
    CVirtualMachine* machine = GetLinkedMachine(scope);
    return machine != nullptr ? machine->GetDebugInfo() : nullptr;
}

bool CModule::CopyLinkCodeRange(uint16_t scope, S_CODE_RANGE* out) const {
    const S_MODULE_LINK* link = GetLink(scope);
    if (link == nullptr) {
        return false;
    }
    *out = link->m_code;
    out->m_position = out->m_begin;
    return true;
}

const S_STRING_CONSTANT* CModule::GetStringConstantByReference(uint32_t payload) const {
    const CModule* other = GetLinkedModule(static_cast<uint16_t>(payload & 0xFFFF));
    return other != nullptr ? other->GetStringConstant(payload >> 16) : nullptr;
}

const char* CModule::GetLinkedStringConstantText(uint32_t payload) const {
    const S_STRING_CONSTANT* constant = GetStringConstantByReference(payload);
    return constant != nullptr ? constant->m_text : nullptr;
}

bool CModule::CopyLinks(const CModule* other) {
    if (other == this) {
        return true;
    }
    if (other == nullptr || m_links.Record() == nullptr || m_scopeMap.Record() == nullptr ||
        !m_links.Reserve(other->m_links.Count()) || !m_scopeMap.Reserve(other->m_scopeMap.Count())) {
        return false;
    }
    for (uint64_t k = 0; k < other->m_links.Count(); ++k) {
        m_links[k] = other->m_links[k];
    }
    m_links.SetCount(other->m_links.Count());
    for (uint64_t k = 0; k < other->m_scopeMap.Count(); ++k) {
        m_scopeMap[k] = other->m_scopeMap[k];
    }
    m_scopeMap.SetCount(other->m_scopeMap.Count());
    return true;
}

bool CModule::ApplyHostBindings(CVariableStore* store, uint32_t first, uint32_t limit) const {
    for (uint64_t i = 0; i < m_hostBindings.Count(); ++i) {
        const S_HOST_BINDING& binding = m_hostBindings[i];
        const uint32_t destination = first + binding.m_variableOffset;
        S_CELL cell;
        if (destination >= limit || !store->ReadVariable(destination, &cell)) {
            return false;
        }
        cell.m_code = VK::HOST_FUNCTION;
        cell.m_payload = S_ADDRESS::Make(0, static_cast<uint16_t>(binding.m_hostFunctionIndex)).m_value;
        store->WriteVariable(destination, cell);
    }
    return true;
}

uint32_t CModule::GetNameListCount(uint32_t list) const {
    return list >= 1 && list <= 3 ? static_cast<uint32_t>(m_nameLists[list - 1].Count()) : 0;
}

bool CModule::GetNameList(uint32_t list, S_STRING_VIEW* out) const {
    if (list < 1 || list > 3) {
        return false;
    }
    const CGrowArray<uint16_t>& names = m_nameLists[list - 1];
    for (uint64_t i = 0; i < names.Count(); ++i) {
        S_STRING_VIEW view;
        out[i] = GetName(names[i], &view) ? view : S_STRING_VIEW{};
    }
    return true;
}

void CModule::GetUnresolvedImports(S_STRING_VIEW* out) const {
    for (uint64_t i = 0; i < m_pendingImports.Count(); ++i) {
        const S_IMPORT* entry = GetImport(m_pendingImports[i]);
        S_STRING_VIEW view;
        out[i] = entry != nullptr && GetName(entry->m_name, &view) ? view : S_STRING_VIEW{};
    }
}

} // namespace zop
