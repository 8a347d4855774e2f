// One running instance of a script module: the machine registers, its seven stacks, calls from
// the host, host-function binding, variable access by address and the host-side typed access.
#pragma once

#include "engine/script/vm/cell.h"
#include "engine/script/vm/counted_array.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/script_string.h"
#include "engine/script/vm/string_view.h"
#include "engine/script/vm/variable_store.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class CDebugInfo;

struct S_RETURN {
    uint32_t m_returnOffset;
    uint16_t m_blockDepth;
    uint16_t m_loopDepth;
    uint8_t m_suspend;
};

struct S_FRAME {
    uint16_t m_scope;
    uint16_t m_index;
    uint16_t m_variableTop;
    uint16_t m_operandDepth;
    uint16_t m_localsBase;
};

struct S_LOOP {
    uint16_t m_blockDepth;
    uint32_t m_exit;
};

// Indexes of the stack count records in the state block.
enum E_STACK : uint32_t {
    STACK_OPERAND = 0,
    STACK_BLOCK,
    STACK_RETURN,
    STACK_FRAME,
    STACK_LOOP,
    STACK_ANCHOR,
    STACK_LOCALS,
    STACK_COUNT
};

struct S_MACHINE_STATE {
    static constexpr uint8_t kHalted = 1;
    static constexpr uint8_t kYield = 2;
    static constexpr uint8_t kUser = 4;

    S_COUNT_RECORD m_counts[STACK_COUNT];
    S_CODE_RANGE m_code;
    void* m_self;
    void* m_callRecord;
    uint32_t m_blockSize;
    uint8_t m_flags;
    uint32_t m_status;
    uint16_t m_variableTop;
    uint16_t m_argumentCount;
    uint16_t m_localsBase;
};

void InitMachineState(S_MACHINE_STATE* state);

struct S_MACHINE_DESC {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    uint64_t m_ownerValue = 0;
    uint64_t m_operandCapacity = 0;
    uint64_t m_blockCapacity = 0;
    uint64_t m_anchorCapacity = 0;
    uint64_t m_returnCapacity = 0;
    uint64_t m_loopCapacity = 0;
    uint64_t m_localsCapacity = 0;
    S_MACHINE_STATE* m_sharedState = nullptr;
    uint8_t m_flags = 0; // bit 0: separate state block with growable stacks
};

struct S_HOST_FUNCTION_BINDING {
    enum : uint32_t { BY_NAME = 1, BY_NAME_AND_HASH = 2, BY_INDEX = 3 };
    HostFunction m_function;
    uint32_t m_mode;
    const char* m_name;
    uint32_t m_hash;
    uint16_t m_index;
};

class CVirtualMachine {
public:
    static constexpr uint8_t kFlagSharedState = 1;
    // Depths are 16-bit; a stack never holds more entries than this.
    static constexpr uint64_t kDepthLimit = 0xFFFF;

    explicit CVirtualMachine(qhgl::IMemoryAllocator* allocator);
    ~CVirtualMachine();
    CVirtualMachine(const CVirtualMachine&) = delete;
    CVirtualMachine& operator=(const CVirtualMachine&) = delete;

    // Lifecycle.
    static CVirtualMachine* Create(const S_MACHINE_DESC& desc);
    static void Destroy(CVirtualMachine* machine);
    static size_t SingleBlockSize(const S_MACHINE_DESC& desc);
    bool Init(const S_MACHINE_DESC& desc);
    void Release();
    bool Attach(CModule* module, CVariableStore* store);
    bool Reset();
    void SetDebugInfo(CDebugInfo* info) { m_debugInfo = info; }

    // Running.
    bool Run();
    // Run with at most instructionLimit instructions: reaching the limit gives true and leaves the
    // machine resumable, as a yield does. Tests and tools bound runs of untrusted code with it.
    bool RunBounded(uint64_t instructionLimit);
    bool BeginCall(const S_CALL_TARGET& target, uint16_t argumentCount);
    bool BeginCallByName(const char* name, uint32_t hash, uint16_t argumentCount);
    bool BeginCallByName(const char* name, uint16_t argumentCount);
    bool Call(const S_CALL_TARGET& target, uint16_t argumentCount);
    bool CallByName(const char* name, uint16_t argumentCount);
    bool CallByName(const char* name, uint32_t hash, uint16_t argumentCount);
    void Suspend(uint32_t status);
    uint32_t GetStatus() const { return m_state->m_status; }
    bool HasStatus() const { return m_state->m_status != 0; }
    bool IsHalted() const { return (m_state->m_flags & S_MACHINE_STATE::kHalted) != 0; }
    void ClearHalted() { m_state->m_flags &= static_cast<uint8_t>(~S_MACHINE_STATE::kHalted); }
    bool IsFinished() const { return m_state->m_code.m_position == m_state->m_code.m_end; }
    void SetYield(bool yield);
    bool SetProgramCounter(uint32_t offset);
    uint32_t GetProgramCounter() const { return m_state->m_code.m_position; }
    void SetUserFlag(bool value);
    bool GetUserFlag() const { return (m_state->m_flags & S_MACHINE_STATE::kUser) != 0; }
    void SetCallRecord(void* record) { m_state->m_callRecord = record; }
    void* GetCallRecord() const { return m_state->m_callRecord; }

    // Helpers of the interpreter that other code uses.
    bool CallHost(uint16_t scope, uint16_t index);
    bool CallScript(const S_CELL& function, S_ADDRESS where);
    bool AssignThrough(const S_CELL& reference, const S_CELL& value);

    // Host functions.
    bool BindHostFunction(const S_HOST_FUNCTION_BINDING& binding);
    bool GetHostFunction(uint16_t scope, uint32_t index, HostFunction* out) const;

    // Variables by address, in this machine's scope space.
    bool ReadVariable(S_ADDRESS address, S_CELL* out) const {
        return address.Scope() == 0 ? ReadOwnVariable(address.Index(), out) : ReadOtherVariable(address, out);
    }
    bool WriteVariable(S_ADDRESS address, const S_CELL& cell) {
        return address.Scope() == 0 ? WriteOwnVariable(address.Index(), cell)
                                    : WriteOtherVariable(address, cell);
    }
    bool ReadOwnVariable(uint32_t index, S_CELL* out) const {
        return m_store != nullptr && m_store->ReadVariable(index, out);
    }
    bool WriteOwnVariable(uint32_t index, const S_CELL& cell) {
        return m_store != nullptr && m_store->WriteVariable(index, cell);
    }
    bool ReadVariableByIndex(uint32_t index, S_CELL* out) const { return ReadOwnVariable(index, out); }
    bool ReadVariableByName(const char* name, uint32_t hash, S_CELL* out, S_ADDRESS* address) const;
    bool ReadResolvedByIndex(uint32_t index, S_CELL* out, S_ADDRESS* address) const;
    bool ReadResolvedByName(const char* name, uint32_t hash, S_CELL* out, S_ADDRESS* address) const;
    // Follows indirect variables from a cell read at an address to the direct one behind it.
    bool Resolve(const S_CELL& cell, S_ADDRESS address, S_CELL* out, S_ADDRESS* finalAddress) const;
    bool ResolveImport(uint16_t scope, uint32_t importIndex, S_CELL* out, S_ADDRESS* finalAddress) const;
    const S_STRING_CONSTANT* GetStringConstant(uint32_t payload) const;
    const char* GetStringConstantText(uint32_t payload) const;
    CVirtualMachine* GetMachineOfScope(uint16_t scope) const;
    CModule* GetModuleOfScope(uint16_t scope) const;
    bool LoadCodeRange(S_CODE_RANGE* range, uint16_t scope) const;

    // Stack values.
    bool PushInteger(int32_t value);
    bool PushDecimal(float value);
    bool PushBoolean(bool value);
    bool PushCell(const S_CELL& cell);

    // Inspection.
    uint16_t GetCurrentScope() const {
        const uint64_t count = m_frames.Count();
        return count > 0 ? m_frames[count - 1].m_scope : 0;
    }
    const S_FRAME* GetCurrentFrame() const;
    const S_BLOCK* GetTopBlock() const;
    bool GetTopAnchor(uint16_t* out) const;
    bool GetDepthAboveAnchor(uint16_t i, uint16_t* out) const;
    bool ReadCodeHalfWord(uint16_t* out);
    uint16_t GetOperandDepth() const { return static_cast<uint16_t>(m_operands.Count()); }
    const S_CELL* GetOperands() const { return m_operands.Data(); }
    uint64_t GetStackCount(E_STACK stack) const { return m_state->m_counts[stack].m_count; }
    uint64_t GetStackCapacity(E_STACK stack) const { return m_state->m_counts[stack].m_capacity; }
    uint16_t GetVariableTop() const { return m_state->m_variableTop; }
    uint16_t GetLocalsBase() const { return m_state->m_localsBase; }
    const S_CELL* GetLocals() const { return m_locals.Data(); }
    const S_MACHINE_STATE* GetState() const { return m_state; }

    // Source position.
    void UpdateSourcePosition();
    S_STRING_VIEW GetSourceFileName();
    uint16_t GetSourceFileIndex();
    uint16_t GetSourceLine();
    CDebugInfo* GetCurrentDebugInfo() const;
    static const char* GetUnknownPositionText() { return "N/A : "; }
    uint32_t GetCachedCodeOffset() const { return m_cachedCodeOffset; }

    // Accessors.
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    CModule* GetModule() const { return m_module; }
    CVariableStore* GetStore() const { return m_store; }
    CDebugInfo* GetDebugInfo() const { return m_debugInfo; }
    CVirtualMachine* GetParent() const { return m_parent; }
    uint64_t GetOwnerValue() const { return m_ownerValue; }

    // Host-side access to script variables (by call target, by name, by name and hash).
#define ZOP_HOST_ACCESS(Name, ...)                                                                           \
    bool Name(__VA_ARGS__, const S_CALL_TARGET& target);                                                     \
    bool Name(__VA_ARGS__, const char* name);                                                                \
    bool Name(__VA_ARGS__, const char* name, uint32_t hash);
    ZOP_HOST_ACCESS(GetIntegerElement, int32_t* out, uint16_t element)
    ZOP_HOST_ACCESS(GetDecimalElement, float* out, uint16_t element)
    ZOP_HOST_ACCESS(GetBooleanElement, uint8_t* out, uint16_t element)
    ZOP_HOST_ACCESS(GetIntegerArray, int32_t* out)
    ZOP_HOST_ACCESS(GetDecimalArray, float* out)
    ZOP_HOST_ACCESS(GetBooleanArray, uint8_t* out)
    ZOP_HOST_ACCESS(GetArrayLength, uint16_t* out)
    ZOP_HOST_ACCESS(SetIntegerElement, int32_t value, uint16_t element)
    ZOP_HOST_ACCESS(SetDecimalElement, float value, uint16_t element)
    ZOP_HOST_ACCESS(SetBooleanElement, uint8_t value, uint16_t element)
    ZOP_HOST_ACCESS(SetIntegerArray, const int32_t* values)
    ZOP_HOST_ACCESS(SetDecimalArray, const float* values)
    ZOP_HOST_ACCESS(SetBooleanArray, const uint8_t* values)
    ZOP_HOST_ACCESS(SetInteger, int32_t value)
    ZOP_HOST_ACCESS(SetDecimal, float value)
    ZOP_HOST_ACCESS(SetBoolean, uint8_t value)
    ZOP_HOST_ACCESS(GetValue, S_VALUE* out)
    ZOP_HOST_ACCESS(GetInteger, int32_t* out)
    ZOP_HOST_ACCESS(GetDecimal, float* out)
    ZOP_HOST_ACCESS(GetBoolean, uint8_t* out)
    ZOP_HOST_ACCESS(GetString, const S_STRING_CONSTANT** out)
    ZOP_HOST_ACCESS(GetStringText, const char** out)
#undef ZOP_HOST_ACCESS
    bool IsHostFunction(const char* name);
    bool IsHostFunction(const char* name, uint32_t hash);
    bool HasValue(const char* name);
    bool HasValue(const char* name, uint32_t hash);

    // Arguments of the host call in progress and values pushed since the top anchor.
    uint16_t GetHostArgumentCount() const {
        return m_state->m_argumentCount;
    }
    bool FetchHostArguments(S_VALUE* slots);
    bool DiscardHostArguments();
    uint16_t GetPushedValueCount() const;
    bool FetchPushedValues(S_VALUE* slots);
    bool DiscardPushedValues();

    // Machine name.
    void SetName(const char* text);
    const char* GetName() const {
        return m_name.Text();
    }
    uint64_t GetNameLength() const {
        return m_name.Length();
    }

private:
    friend class CInterpreter;

    // Parent and linked scopes.
    bool ReadOtherVariable(S_ADDRESS address, S_CELL* out) const;
    bool WriteOtherVariable(S_ADDRESS address, const S_CELL& cell);
    void LayOutStacks(uint8_t* storage);
    void ReleaseStacks();
    void Halt() {
        m_state->m_flags |= S_MACHINE_STATE::kHalted;
    }
    // Pushes within the 16-bit depth limit, halted or not.
    bool PushOperand(const S_CELL& cell);
    bool PushFrame(S_ADDRESS function);
    bool JumpTo(uint32_t target);
    bool ReturnTail(const S_RETURN& record);
    bool LookupExportIndex(const char* name, uint32_t hash, uint16_t* index) const;
    bool FindHostVariable(uint16_t index, S_CELL* cell, S_ADDRESS* address) const;
    bool ElementOf(uint16_t index, uint16_t element, S_CELL* cell, S_ADDRESS* address) const;
    bool ConvertTopValues(uint16_t count, S_VALUE* slots) const;

    // Index-based cores of the host-side access families.
    bool GetElementAt(uint16_t index, uint16_t element, uint16_t kind, uint32_t* payload) const;
    bool SetElementAt(uint16_t index, uint16_t element, uint16_t kind, uint32_t payload, bool byteOnly);
    bool GetArrayAt(uint16_t index, uint16_t kind, void* out, size_t elementSize) const;
    bool SetArrayAt(uint16_t index, uint16_t kind, const void* values, size_t elementSize);
    bool GetArrayLengthAt(uint16_t index, uint16_t* out) const;
    bool SetScalarAt(uint16_t index, uint16_t kind, uint32_t payload, bool byteOnly);
    bool GetValueAt(uint16_t index, S_VALUE* out) const;

    qhgl::IMemoryAllocator* m_allocator;
    S_MACHINE_STATE* m_state = nullptr;
    CMachineStack<S_CELL> m_operands;
    CMachineStack<S_BLOCK> m_blocks;
    CMachineStack<S_RETURN> m_returns;
    CMachineStack<S_FRAME> m_frames;
    CMachineStack<S_LOOP> m_loops;
    CMachineStack<uint16_t> m_anchors;
    CMachineStack<S_CELL> m_locals;
    uint64_t m_ownerValue = 0;
    CModule* m_module = nullptr;
    CVariableStore* m_store = nullptr;
    CVirtualMachine* m_parent = nullptr;
    CDebugInfo* m_debugInfo = nullptr;
    CScriptString m_name;
    S_STRING_VIEW m_sourceFileName;
    uint8_t m_flags = 0;
    uint32_t m_cachedCodeOffset = 0;
    uint16_t m_sourceFileIndex = 0xFFFF;
    uint16_t m_sourceLine = 0;
    // Host calls in progress on this machine (more than one through call-backs).
    uint32_t m_hostCallDepth = 0;
    // A machine that has never been reset has no state block contents worth reading; this
    // stands in so the inspection operations never dereference null.
    S_MACHINE_STATE m_emptyState{};
};

} // namespace zop
