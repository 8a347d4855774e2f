// Machine lifecycle, calls from the host, host-function binding, variable routing by scope,
// resolution of indirect variables and the source position.
#include "engine/script/vm/virtual_machine.h"

#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/value_conversion.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace zop {

namespace VT = E_VALUE_TYPE;
namespace VK = E_VARIABLE_KIND;

namespace {

// A chain of references longer than the variable space can only be a cycle.
constexpr uint32_t kMaxResolveHops = 0x10000;

constexpr size_t kElementSizes[STACK_COUNT] = {sizeof(S_CELL),  sizeof(S_BLOCK), sizeof(S_RETURN),
                                               sizeof(S_FRAME), sizeof(S_LOOP),  sizeof(uint16_t),
                                               sizeof(S_CELL)};

// Byte size of one stack's storage in the one-block layouts; every part keeps 8-byte alignment.
size_t StackBytes(uint32_t stack, uint64_t capacity) {
    return RoundUp(static_cast<size_t>(capacity) * kElementSizes[stack], 8);
}

} // namespace

void InitMachineState(S_MACHINE_STATE* state) {
    std::memset(static_cast<void*>(state), 0, sizeof(S_MACHINE_STATE));
    state->m_variableTop = 0xFFFF;
}

CVirtualMachine::CVirtualMachine(qhgl::IMemoryAllocator* allocator)
    : m_allocator(allocator), m_name(allocator) {
    InitMachineState(&m_emptyState);
    m_state = &m_emptyState;
}

CVirtualMachine::~CVirtualMachine() {
    Release();
}

size_t CVirtualMachine::SingleBlockSize(const S_MACHINE_DESC& desc) {
    const uint64_t capacities[STACK_COUNT] = {
        desc.m_operandCapacity, desc.m_blockCapacity == 0 ? 1 : desc.m_blockCapacity,
        desc.m_returnCapacity,  desc.m_returnCapacity + 1,
        desc.m_loopCapacity,    desc.m_anchorCapacity,
        desc.m_localsCapacity};
    size_t size = RoundUp(sizeof(S_MACHINE_STATE), 16);
    for (uint32_t stack = 0; stack < STACK_COUNT; ++stack) {
        size += StackBytes(stack, capacities[stack]);
    }
    return RoundUp(size, 16);
}

void CVirtualMachine::LayOutStacks(uint8_t* storage) {
    uint8_t* position = storage;
    S_COUNT_RECORD* counts = m_state->m_counts;
    m_operands.Adopt(&counts[STACK_OPERAND], reinterpret_cast<S_CELL*>(position));
    position += StackBytes(STACK_OPERAND, counts[STACK_OPERAND].m_capacity);
    m_blocks.Adopt(&counts[STACK_BLOCK], reinterpret_cast<S_BLOCK*>(position));
    position += StackBytes(STACK_BLOCK, counts[STACK_BLOCK].m_capacity);
    m_returns.Adopt(&counts[STACK_RETURN], reinterpret_cast<S_RETURN*>(position));
    position += StackBytes(STACK_RETURN, counts[STACK_RETURN].m_capacity);
    m_frames.Adopt(&counts[STACK_FRAME], reinterpret_cast<S_FRAME*>(position));
    position += StackBytes(STACK_FRAME, counts[STACK_FRAME].m_capacity);
    m_loops.Adopt(&counts[STACK_LOOP], reinterpret_cast<S_LOOP*>(position));
    position += StackBytes(STACK_LOOP, counts[STACK_LOOP].m_capacity);
    m_anchors.Adopt(&counts[STACK_ANCHOR], reinterpret_cast<uint16_t*>(position));
    position += StackBytes(STACK_ANCHOR, counts[STACK_ANCHOR].m_capacity);
    m_locals.Adopt(&counts[STACK_LOCALS], reinterpret_cast<S_CELL*>(position));
}

bool CVirtualMachine::Init(const S_MACHINE_DESC& desc) {
    if (desc.m_ownerValue == 0) {
        return false;
    }
    m_ownerValue = desc.m_ownerValue;
    if (desc.m_sharedState != nullptr) {
        m_flags |= kFlagSharedState;
        m_state = desc.m_sharedState;
        LayOutStacks(reinterpret_cast<uint8_t*>(m_state) + RoundUp(sizeof(S_MACHINE_STATE), 16));
        return true;
    }
    if (desc.m_flags & 1) {
        m_state = static_cast<S_MACHINE_STATE*>(zop::Allocate(desc.m_allocator, sizeof(S_MACHINE_STATE)));
        if (m_state == nullptr) {
            m_state = &m_emptyState;
            return false;
        }
        InitMachineState(m_state);
        S_COUNT_RECORD* counts = m_state->m_counts;
        m_operands.Attach(desc.m_allocator, &counts[STACK_OPERAND]);
        m_blocks.Attach(desc.m_allocator, &counts[STACK_BLOCK]);
        m_returns.Attach(desc.m_allocator, &counts[STACK_RETURN]);
        m_frames.Attach(desc.m_allocator, &counts[STACK_FRAME]);
        m_loops.Attach(desc.m_allocator, &counts[STACK_LOOP]);
        m_anchors.Attach(desc.m_allocator, &counts[STACK_ANCHOR]);
        m_locals.Attach(desc.m_allocator, &counts[STACK_LOCALS]);
        return m_operands.Reserve(desc.m_operandCapacity) &&
               m_blocks.Reserve(desc.m_blockCapacity == 0 ? 1 : desc.m_blockCapacity) &&
               m_returns.Reserve(desc.m_returnCapacity) && m_frames.Reserve(desc.m_returnCapacity + 1) &&
               m_loops.Reserve(desc.m_loopCapacity) && m_anchors.Reserve(desc.m_anchorCapacity) &&
               m_locals.Reserve(desc.m_localsCapacity);
    }
    for (uint64_t capacity : {desc.m_operandCapacity, desc.m_blockCapacity, desc.m_anchorCapacity,
                              desc.m_returnCapacity, desc.m_loopCapacity, desc.m_localsCapacity}) {
        if (capacity > kMaxBlockCapacity) {
            return false;
        }
    }
    const size_t size = SingleBlockSize(desc);
    void* block = AllocateAligned(desc.m_allocator, size, 16);
    if (block == nullptr) {
        return false;
    }
    m_state = static_cast<S_MACHINE_STATE*>(block);
    InitMachineState(m_state);
    m_state->m_self = block;
    m_state->m_blockSize = static_cast<uint32_t>(size);
    S_COUNT_RECORD* counts = m_state->m_counts;
    counts[STACK_OPERAND].m_capacity = desc.m_operandCapacity;
    counts[STACK_BLOCK].m_capacity = desc.m_blockCapacity == 0 ? 1 : desc.m_blockCapacity;
    counts[STACK_RETURN].m_capacity = desc.m_returnCapacity;
    counts[STACK_FRAME].m_capacity = desc.m_returnCapacity + 1;
    counts[STACK_LOOP].m_capacity = desc.m_loopCapacity;
    counts[STACK_ANCHOR].m_capacity = desc.m_anchorCapacity;
    counts[STACK_LOCALS].m_capacity = desc.m_localsCapacity;
    LayOutStacks(static_cast<uint8_t*>(block) + RoundUp(sizeof(S_MACHINE_STATE), 16));
    return true;
}

void CVirtualMachine::ReleaseStacks() {
    m_operands.Release();
    m_blocks.Release();
    m_returns.Release();
    m_frames.Release();
    m_loops.Release();
    m_anchors.Release();
    m_locals.Release();
}

void CVirtualMachine::Release() {
    ReleaseStacks();
    if (m_state != &m_emptyState && !(m_flags & kFlagSharedState)) {
        Free(m_allocator, m_state);
    }
    InitMachineState(&m_emptyState);
    m_state = &m_emptyState;
    m_name.Release();
}

CVirtualMachine* CVirtualMachine::Create(const S_MACHINE_DESC& desc) {
    void* block = zop::Allocate(desc.m_allocator, sizeof(CVirtualMachine));
    if (block == nullptr) {
        return nullptr;
    }
    auto* machine = new (block) CVirtualMachine(desc.m_allocator);
    if (!machine->Init(desc)) {
        Destroy(machine);
        return nullptr;
    }
    return machine;
}

void CVirtualMachine::Destroy(CVirtualMachine* machine) {
    if (machine == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = machine->m_allocator;
    machine->~CVirtualMachine();
    Free(allocator, machine);
}

// ---------------------------------------------------------------------------------------------
// Attach, reset and calls from the host

bool CVirtualMachine::Attach(CModule* module, CVariableStore* store) {
    if (module == nullptr || store == nullptr || m_state == &m_emptyState) {
        return false;
    }
    m_module = module;
    m_store = store;
    m_blocks.SetCount(0);
    if (!m_blocks.Append(store->GetGlobalBlock())) {
        return false;
    }
    Reset();
    return true;
}

bool CVirtualMachine::Reset() {
    ClearHalted();
    if (m_blocks.Count() == 0 || m_module == nullptr) {
        Halt();
        return false;
    }
    m_state->m_status = 0;
    m_operands.SetCount(0);
    m_returns.SetCount(0);
    m_frames.SetCount(0);
    m_loops.SetCount(0);
    m_anchors.SetCount(0);
    m_locals.SetCount(0);
    m_blocks.SetCount(1);
    m_state->m_localsBase = 0;
    const S_BLOCK& global = m_blocks[0];
    m_state->m_variableTop = static_cast<uint16_t>(global.m_base + global.m_count);
    LoadCodeRange(&m_state->m_code, 0);
    const S_FRAME root{0, 0xFFFF, global.m_base, 0, 0};
    if (!m_frames.Append(root)) {
        return false;
    }
    m_state->m_localsBase = root.m_localsBase;
    LoadCodeRange(&m_state->m_code, 0);
    return true;
}

bool CVirtualMachine::PushFrame(S_ADDRESS function) {
    const S_FRAME frame{function.Scope(), function.Index(), m_state->m_variableTop,
                        static_cast<uint16_t>(m_operands.Count()), static_cast<uint16_t>(m_locals.Count())};
    if (!m_frames.Append(frame)) {
        return false;
    }
    m_state->m_localsBase = frame.m_localsBase;
    S_CODE_RANGE range;
    if (!LoadCodeRange(&range, function.Scope())) {
        return false;
    }
    m_state->m_code = range;
    return true;
}

bool CVirtualMachine::JumpTo(uint32_t target) {
    const S_CODE_RANGE& code = m_state->m_code;
    if (target < code.m_begin || target > code.m_end) {
        return false;
    }
    m_state->m_code.m_position = target;
    return true;
}

bool CVirtualMachine::BeginCall(const S_CALL_TARGET& target, uint16_t argumentCount) {
    if (IsHalted() || m_operands.Count() < argumentCount || !target.IsValid() || m_frames.Count() == 0) {
        return false;
    }
    const uint16_t base = static_cast<uint16_t>(m_operands.Count() - argumentCount);
    uint32_t returnOffset;
    if (m_returns.Count() == 0) {
        if (base != 0) {
            return false;
        }
        returnOffset = m_state->m_code.m_end;
    } else {
        returnOffset = m_state->m_code.m_position;
    }
    // A refused call takes back what it pushed: on a running machine (a host function calling back)
    // stray anchors and a suspending return record would derail the code that goes on running.
    const uint64_t anchors = m_anchors.Count();
    const uint64_t returns = m_returns.Count();
    const uint64_t frames = m_frames.Count();
    const uint16_t localsBase = m_state->m_localsBase;
    const S_CODE_RANGE code = m_state->m_code;
    auto refuse = [&] {
        m_anchors.SetCount(anchors);
        m_returns.SetCount(returns);
        m_frames.SetCount(frames);
        m_state->m_localsBase = localsBase;
        m_state->m_code = code;
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        if (!m_anchors.Append(base)) {
            return refuse();
        }
    }
    const S_RETURN record{returnOffset, static_cast<uint16_t>(m_blocks.Count()),
                          static_cast<uint16_t>(m_loops.Count()), 1};
    if (!m_returns.Append(record)) {
        return refuse();
    }
    S_CELL cell;
    S_ADDRESS address = target.m_address;
    if (!ReadVariable(address, &cell)) {
        return refuse();
    }
    if (IsIndirectKind(cell.m_code)) {
        S_CELL resolved;
        if (!Resolve(cell, address, &resolved, &address)) {
            return refuse();
        }
        cell = resolved;
    }
    if (cell.m_code != VK::SCRIPT_FUNCTION || !PushFrame(address) || !JumpTo(cell.m_payload)) {
        return refuse();
    }
    return true;
}

bool CVirtualMachine::BeginCallByName(const char* name, uint32_t hash, uint16_t argumentCount) {
    if (name == nullptr || IsHalted() || m_module == nullptr) {
        return false;
    }
    S_CALL_TARGET target;
    if (!m_module->FindVariable(name, hash, &target)) {
        return false;
    }
    S_CELL cell, resolved;
    S_ADDRESS address;
    if (!ReadOwnVariable(target.m_address.Index(), &cell) ||
        !Resolve(cell, target.m_address, &resolved, &address) || resolved.m_code != VK::SCRIPT_FUNCTION) {
        return false;
    }
    return BeginCall(S_CALL_TARGET{0, address, 1}, argumentCount);
}

bool CVirtualMachine::BeginCallByName(const char* name, uint16_t argumentCount) {
    return name != nullptr && BeginCallByName(name, HashName(name), argumentCount);
}

bool CVirtualMachine::Call(const S_CALL_TARGET& target, uint16_t argumentCount) {
    return BeginCall(target, argumentCount) && Run();
}

bool CVirtualMachine::CallByName(const char* name, uint16_t argumentCount) {
    return BeginCallByName(name, argumentCount) && Run();
}

bool CVirtualMachine::CallByName(const char* name, uint32_t hash, uint16_t argumentCount) {
    return BeginCallByName(name, hash, argumentCount) && Run();
}

void CVirtualMachine::Suspend(uint32_t status) {
    m_state->m_status = status;
    m_state->m_flags |= S_MACHINE_STATE::kYield;
}

void CVirtualMachine::SetYield(bool yield) {
    if (yield) {
        m_state->m_flags |= S_MACHINE_STATE::kYield;
    } else {
        m_state->m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kYield);
    }
}

void CVirtualMachine::SetUserFlag(bool value) {
    if (value) {
        m_state->m_flags |= S_MACHINE_STATE::kUser;
    } else {
        m_state->m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kUser);
    }
}

bool CVirtualMachine::SetProgramCounter(uint32_t offset) {
    if (offset < m_state->m_code.m_begin || offset > m_state->m_code.m_end) {
        return false;
    }
    m_state->m_code.m_position = offset;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Host functions

bool CVirtualMachine::BindHostFunction(const S_HOST_FUNCTION_BINDING& binding) {
    if (m_module == nullptr || m_store == nullptr) {
        return false;
    }
    uint16_t index = 0;
    switch (binding.m_mode) {
    case S_HOST_FUNCTION_BINDING::BY_NAME:
    case S_HOST_FUNCTION_BINDING::BY_NAME_AND_HASH: {
        if (binding.m_name == nullptr) {
            return false;
        }
        const uint32_t hash =
            binding.m_mode == S_HOST_FUNCTION_BINDING::BY_NAME ? HashName(binding.m_name) : binding.m_hash;
        S_CALL_TARGET target;
        if (!m_module->FindVariable(binding.m_name, hash, &target)) {
            return false;
        }
        index = target.m_address.Index();
        break;
    }
    case S_HOST_FUNCTION_BINDING::BY_INDEX:
        index = binding.m_index;
        break;
    default:
        return false;
    }
    S_CELL cell;
    if (!ReadOwnVariable(index, &cell) || cell.m_code != VK::HOST_FUNCTION) {
        return false;
    }
    const uint16_t functionIndex = m_store->AddHostFunction(binding.m_function);
    if (functionIndex == 0xFFFF) {
        return false;
    }
    cell.m_payload = static_cast<uint32_t>(functionIndex) << 16;
    return WriteOwnVariable(index, cell);
}

bool CVirtualMachine::GetHostFunction(uint16_t scope, uint32_t index, HostFunction* out) const {
    if (scope == 0) {
        return m_store != nullptr && m_store->GetHostFunction(index, out);
    }
    if (scope == 1) {
        return m_parent != nullptr && m_parent->m_store != nullptr &&
               m_parent->m_store->GetHostFunction(index, out);
    }
    return m_module != nullptr && m_module->GetLinkedHostFunction(scope, index, out);
}

// ---------------------------------------------------------------------------------------------
// Variables

bool CVirtualMachine::ReadOtherVariable(S_ADDRESS address, S_CELL* out) const {
    const uint16_t scope = address.Scope();
    if (scope == 1) {
        return m_parent != nullptr && m_parent->ReadOwnVariable(address.Index(), out);
    }
    return m_module != nullptr && m_module->ResolveAddress(address, out);
}

bool CVirtualMachine::WriteOtherVariable(S_ADDRESS address, const S_CELL& cell) {
    const uint16_t scope = address.Scope();
    if (scope == 1) {
        return m_parent != nullptr && m_parent->WriteOwnVariable(address.Index(), cell);
    }
    return m_module != nullptr && m_module->WriteLinkedVariable(cell, address);
}

bool CVirtualMachine::ReadVariableByName(const char* name, uint32_t hash, S_CELL* out,
                                         S_ADDRESS* address) const {
    if (name == nullptr || m_module == nullptr) {
        return false;
    }
    S_CALL_TARGET target;
    if (!m_module->FindVariable(name, hash, &target) || !ReadVariable(target.m_address, out)) {
        return false;
    }
    *address = target.m_address;
    return true;
}

bool CVirtualMachine::ReadResolvedByIndex(uint32_t index, S_CELL* out, S_ADDRESS* address) const {
    S_CELL cell;
    if (index > 0xFFFF || !ReadOwnVariable(index, &cell)) {
        return false;
    }
    return Resolve(cell, S_ADDRESS::Make(0, static_cast<uint16_t>(index)), out, address);
}

bool CVirtualMachine::ReadResolvedByName(const char* name, uint32_t hash, S_CELL* out,
                                         S_ADDRESS* address) const {
    S_CELL cell;
    S_ADDRESS at;
    return ReadVariableByName(name, hash, &cell, &at) && Resolve(cell, at, out, address);
}

bool CVirtualMachine::ResolveImport(uint16_t scope, uint32_t importIndex, S_CELL* out,
                                    S_ADDRESS* finalAddress) const {
    if (scope == 0) {
        const S_IMPORT* entry = m_module != nullptr ? m_module->GetImport(importIndex) : nullptr;
        if (entry == nullptr) {
            return false;
        }
        const S_ADDRESS at{entry->m_address};
        if (!ReadVariable(at, out)) {
            return false;
        }
        *finalAddress = at;
        return true;
    }
    if (scope == 1) {
        // The parent's import addresses are in the parent's space; only its own store maps here.
        const S_IMPORT* entry = m_parent != nullptr && m_parent->m_module != nullptr
                                    ? m_parent->m_module->GetImport(importIndex)
                                    : nullptr;
        if (entry == nullptr || S_ADDRESS{entry->m_address}.Scope() != 0) {
            return false;
        }
        const S_ADDRESS at = S_ADDRESS::Make(1, S_ADDRESS{entry->m_address}.Index());
        if (!ReadVariable(at, out)) {
            return false;
        }
        *finalAddress = at;
        return true;
    }
    return m_module != nullptr && m_module->ResolveLinkedImport(scope, importIndex, out, finalAddress);
}

bool CVirtualMachine::Resolve(const S_CELL& cell, S_ADDRESS address, S_CELL* out,
                              S_ADDRESS* finalAddress) const {
    S_CELL current = cell;
    S_ADDRESS at = address;
    for (uint32_t hop = 0; hop < kMaxResolveHops; ++hop) {
        S_ADDRESS next;
        S_CELL found;
        switch (current.m_code) {
        case VK::IMPORT:
            if (!ResolveImport(at.Scope(), current.Low(), &found, &next)) {
                return false;
            }
            break;
        case VK::REFERENCE: {
            const S_ADDRESS payload{current.m_payload};
            if (at.Scope() == 0) {
                next = payload;
                if (!ReadVariable(next, &found)) {
                    return false;
                }
            } else if (at.Scope() == 1) {
                if (m_parent == nullptr || !m_parent->ReadVariable(payload, &found)) {
                    return false;
                }
                next = payload;
            } else {
                if (m_module == nullptr || !m_module->TranslateForeignAddress(at.Scope(), payload, &next) ||
                    !ReadVariable(next, &found)) {
                    return false;
                }
            }
            break;
        }
        case VK::ALIAS:
            next = S_ADDRESS{current.m_payload};
            if (!ReadVariable(next, &found)) {
                return false;
            }
            break;
        default:
            // Kind 13 and every direct kind end the walk.
            *out = current;
            *finalAddress = at;
            return true;
        }
        current = found;
        at = next;
    }
    return false;
}

const S_STRING_CONSTANT* CVirtualMachine::GetStringConstant(uint32_t payload) const {
    const uint16_t scope = static_cast<uint16_t>(payload & 0xFFFF);
    const uint32_t index = payload >> 16;
    if (scope == 0) {
        return m_module != nullptr ? m_module->GetStringConstant(index) : nullptr;
    }
    if (scope == 1) {
        return m_parent != nullptr && m_parent->m_module != nullptr
                   ? m_parent->m_module->GetStringConstant(index)
                   : nullptr;
    }
    return m_module != nullptr ? m_module->GetStringConstantByReference(payload) : nullptr;
}

const char* CVirtualMachine::GetStringConstantText(uint32_t payload) const {
    const S_STRING_CONSTANT* constant = GetStringConstant(payload);
    return constant != nullptr ? constant->m_text : nullptr;
}

CVirtualMachine* CVirtualMachine::GetMachineOfScope(uint16_t scope) const {
    if (scope == 0) {
        return const_cast<CVirtualMachine*>(this);
    }
    if (scope == 1) {
        return m_parent;
    }
    return m_module != nullptr ? m_module->GetLinkedMachine(scope) : nullptr;
}

CModule* CVirtualMachine::GetModuleOfScope(uint16_t scope) const {
    if (scope == 0) {
        return m_module;
    }
    if (scope == 1) {
        return m_parent != nullptr ? m_parent->m_module : nullptr;
    }
    return m_module != nullptr ? m_module->GetLinkedModule(scope) : nullptr;
}

bool CVirtualMachine::LoadCodeRange(S_CODE_RANGE* range, uint16_t scope) const {
    if (scope == 0 || scope == 1) {
        const CModule* module = GetModuleOfScope(scope);
        return module != nullptr && module->GetCodeRange(range);
    }
    return m_module != nullptr && m_module->CopyLinkCodeRange(scope, range);
}

// ---------------------------------------------------------------------------------------------
// Stack values and inspection

bool CVirtualMachine::PushOperand(const S_CELL& cell) {
    return m_operands.Append(cell);
}

bool CVirtualMachine::PushCell(const S_CELL& cell) {
    return !IsHalted() && PushOperand(cell);
}

bool CVirtualMachine::PushInteger(int32_t value) {
    S_CELL cell;
    cell.PutInteger(value);
    return PushOperand(cell);
}

bool CVirtualMachine::PushDecimal(float value) {
    S_CELL cell;
    cell.PutDecimal(value);
    return PushOperand(cell);
}

bool CVirtualMachine::PushBoolean(bool value) {
    S_CELL cell;
    cell.PutBoolean(value);
    return PushOperand(cell);
}

const S_FRAME* CVirtualMachine::GetCurrentFrame() const {
    return m_frames.Count() > 0 ? &m_frames[m_frames.Count() - 1] : nullptr;
}

const S_BLOCK* CVirtualMachine::GetTopBlock() const {
    return m_blocks.Count() > 0 ? &m_blocks[m_blocks.Count() - 1] : nullptr;
}

bool CVirtualMachine::GetTopAnchor(uint16_t* out) const {
    if (m_anchors.Count() == 0) {
        return false;
    }
    *out = m_anchors[m_anchors.Count() - 1];
    return true;
}

bool CVirtualMachine::GetDepthAboveAnchor(uint16_t i, uint16_t* out) const {
    uint16_t anchor = 0;
    if (!GetTopAnchor(&anchor)) {
        return false;
    }
    const int32_t depth = static_cast<int32_t>(m_operands.Count()) - anchor - i;
    if (depth < 0) {
        return false;
    }
    *out = static_cast<uint16_t>(depth);
    return true;
}

bool CVirtualMachine::ReadCodeHalfWord(uint16_t* out) {
    uint8_t bytes[2];
    if (!m_state->m_code.Read(bytes, 2)) {
        return false;
    }
    *out = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Source position

CDebugInfo* CVirtualMachine::GetCurrentDebugInfo() const {
    const uint16_t scope = GetCurrentScope();
    if (scope == 0) {
        return m_debugInfo;
    }
    if (scope == 1) {
        return m_parent != nullptr ? m_parent->m_debugInfo : nullptr;
    }
    return m_module != nullptr ? m_module->GetLinkedDebugInfo(scope) : nullptr;
}

void CVirtualMachine::UpdateSourcePosition() {
    const CDebugInfo* info = GetCurrentDebugInfo();
    if (info == nullptr) {
        return;
    }
    const uint32_t pc = m_state->m_code.m_position;
    if (pc == m_cachedCodeOffset) {
        return;
    }
    m_cachedCodeOffset = pc;
    S_LINE_ENTRY entry;
    if (info->FindLineByOffset(pc, &entry)) {
        m_sourceFileIndex = entry.m_fileIndex;
        m_sourceLine = entry.m_line;
        m_sourceFileName = info->GetFileName(entry.m_fileIndex);
    }
}

S_STRING_VIEW CVirtualMachine::GetSourceFileName() {
    UpdateSourcePosition();
    return m_sourceFileName;
}

uint16_t CVirtualMachine::GetSourceFileIndex() {
    UpdateSourcePosition();
    return m_sourceFileIndex;
}

uint16_t CVirtualMachine::GetSourceLine() {
    UpdateSourcePosition();
    return m_sourceLine;
}

void CVirtualMachine::SetName(const char* text) {
    if (text != nullptr) {
        m_name.Assign(text, std::strlen(text));
    }
}

} // namespace zop
