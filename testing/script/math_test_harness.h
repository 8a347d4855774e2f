// Test support: runs one maths host function the way a script calls it. A module is assembled per call
// (anchor, argument pushes, host call, yield) on a machine whose call record is a call arena that the
// test fills with arrays beforehand; composition variables are module variables passed by reference.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/opcodes.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace wexo::math::test {

using qhgl::S_MATRIX;
using qhgl::S_VECTOR4;

struct S_ARG {
    enum E_KIND { INTEGER, DECIMAL, BOOLEAN, REFERENCE } m_kind;
    int32_t m_integer = 0;
    float m_decimal = 0.0f;
};
inline S_ARG I(int32_t v) {
    return S_ARG{S_ARG::INTEGER, v, 0.0f};
}
inline S_ARG D(float v) {
    return S_ARG{S_ARG::DECIMAL, 0, v};
}
inline S_ARG B(bool v) {
    return S_ARG{S_ARG::BOOLEAN, v ? 1 : 0, 0.0f};
}
inline S_ARG R(uint16_t variable) {
    return S_ARG{S_ARG::REFERENCE, variable, 0.0f};
}

// One key of a test curve.
struct S_KEY_DESC {
    float m_time;
    float m_value;
    int32_t m_kind = 2;
    float m_outOffset = 0.0f;
    float m_inOffset = 0.0f;
};

class CMathHarness {
public:
    explicit CMathHarness(uint8_t slotCapacity = 48, uint64_t arenaBytes = 1u << 20)
        : m_arenaBytes(arenaBytes) {
        m_builtins = zop::CBuiltinTable::Create(&m_allocator);
        m_block = static_cast<uint8_t*>(std::aligned_alloc(64, arenaBytes));
        m_header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(m_block);
        std::memset(static_cast<void*>(m_header), 0, sizeof(*m_header));
        m_header->m_message = "";
        m_arena =
            new (m_block + 128) CScriptCallArenaAllocator(nullptr, arenaBytes - 128, m_header, slotCapacity);
    }
    ~CMathHarness() {
        m_rig.reset();
        m_arena->~CScriptCallArenaAllocator();
        std::free(m_block);
        zop::CBuiltinTable::Destroy(m_builtins);
    }
    CMathHarness(const CMathHarness&) = delete;
    CMathHarness& operator=(const CMathHarness&) = delete;

    S_SCRIPT_CALL_ARENA* Arena() { return m_header; }

    // Arena arrays; the offset is what a script holds.
    int32_t Vectors(const std::vector<S_VECTOR4>& values) {
        return Make(SCRIPT_ARRAY_VECTOR, static_cast<uint32_t>(values.size()), values.data(),
                    values.size() * 16);
    }
    int32_t Decimals(const std::vector<float>& values) {
        return Make(SCRIPT_ARRAY_DECIMAL, static_cast<uint32_t>(values.size()), values.data(),
                    values.size() * 4);
    }
    int32_t Matrices(const std::vector<S_MATRIX>& values) {
        return Make(SCRIPT_ARRAY_VECTOR, static_cast<uint32_t>(values.size() * 4), values.data(),
                    values.size() * 64);
    }
    // A descriptor over memory the test owns (objects, parameters), not copied.
    int32_t External(void* data, uint32_t typeCode) {
        S_SCRIPT_ARRAY* array = MakeScriptArray(m_header, S_SCRIPT_ARRAY_REF{data, typeCode}, false);
        return array != nullptr ? static_cast<int32_t>(GetScriptArrayOffset(m_header, array)) : -1;
    }
    S_VECTOR4* V(int32_t offset) {
        return static_cast<S_VECTOR4*>(ResolveScriptArray(m_header, offset)->m_data);
    }
    float* F(int32_t offset) { return static_cast<float*>(ResolveScriptArray(m_header, offset)->m_data); }
    S_MATRIX* M(int32_t offset) {
        return static_cast<S_MATRIX*>(ResolveScriptArray(m_header, offset)->m_data);
    }
    uint32_t Count(int32_t offset) {
        return ResolveScriptArray(m_header, offset)->m_typeCode & kScriptArrayCountMask;
    }

    // Module variables (kept for every later call of this harness); the index is the first cell's.
    uint16_t Variable(const std::vector<zop::S_CELL>& cells) {
        const uint16_t index = static_cast<uint16_t>(m_cells.size());
        m_cells.insert(m_cells.end(), cells.begin(), cells.end());
        return index;
    }
    // A composition of an element count and an array (IntegerArray, BooleanArray, DecimalArray).
    uint16_t IntegerArray(const std::vector<int32_t>& values, int32_t count = -1) {
        std::vector<zop::S_CELL> cells{
            zop::test::StructVar(static_cast<uint16_t>(2 + values.size())),
            zop::test::IntegerVar(count < 0 ? static_cast<int32_t>(values.size()) : count),
            zop::test::ArrayVar(static_cast<uint16_t>(values.size()))};
        for (int32_t v : values) {
            cells.push_back(zop::test::IntegerVar(v));
        }
        return Variable(cells);
    }
    uint16_t BooleanArray(const std::vector<bool>& values, int32_t count = -1) {
        std::vector<zop::S_CELL> cells{
            zop::test::StructVar(static_cast<uint16_t>(2 + values.size())),
            zop::test::IntegerVar(count < 0 ? static_cast<int32_t>(values.size()) : count),
            zop::test::ArrayVar(static_cast<uint16_t>(values.size()))};
        for (bool v : values) {
            cells.push_back(zop::test::BooleanVar(v));
        }
        return Variable(cells);
    }
    // An FCurveStandard with room for all 16 keys.
    uint16_t Curve(const std::vector<S_KEY_DESC>& keys, int32_t extrapolation, float empty, float lower,
                   float upper, int32_t keyCount = -1) {
        using zop::test::DecimalVar;
        using zop::test::IntegerVar;
        std::vector<zop::S_CELL> cells{
            zop::test::StructVar(6 + 17 + 16 * 9),
            IntegerVar(keyCount < 0 ? static_cast<int32_t>(keys.size()) : keyCount),
            IntegerVar(extrapolation),
            DecimalVar(empty),
            DecimalVar(lower),
            DecimalVar(upper),
            IntegerVar(0),
            zop::test::ArrayVar(16)};
        for (size_t k = 0; k < 16; ++k) {
            cells.push_back(DecimalVar(k < keys.size() ? keys[k].m_time : 0.0f));
        }
        for (size_t k = 0; k < 16; ++k) {
            const S_KEY_DESC key = k < keys.size() ? keys[k] : S_KEY_DESC{0.0f, 0.0f, 0};
            cells.insert(cells.end(),
                         {zop::test::StructVar(8), IntegerVar(0), IntegerVar(key.m_kind), DecimalVar(0.0f),
                          DecimalVar(key.m_outOffset), DecimalVar(0.0f), DecimalVar(key.m_inOffset),
                          DecimalVar(key.m_value), DecimalVar(0.0f)});
        }
        return Variable(cells);
    }

    // Runs host(arguments...) as a script statement; true when the machine accepted the call and ran
    // on. The values the function pushed are in Results().
    bool Call(zop::HostFunction function, const std::vector<S_ARG>& arguments) {
        m_rig.reset();
        zop::test::CModuleImageWriter writer;
        for (const zop::S_CELL& cell : m_cells) {
            writer.AddVariable(cell);
        }
        const uint16_t host = writer.AddExportedVariable("host", zop::test::HostFunctionVar());
        zop::test::CCodeBuilder& c = writer.Code();
        c.Anchor().Anchor();
        for (const S_ARG& a : arguments) {
            switch (a.m_kind) {
            case S_ARG::INTEGER:
                c.PushInt(a.m_integer);
                break;
            case S_ARG::DECIMAL:
                c.PushDecimal(a.m_decimal);
                break;
            case S_ARG::BOOLEAN:
                c.Op(a.m_integer != 0 ? zop::E_OPCODE::PUSH_TRUE : zop::E_OPCODE::PUSH_FALSE);
                break;
            case S_ARG::REFERENCE:
                c.PushRefVar(static_cast<uint16_t>(a.m_integer));
                break;
            }
        }
        c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(host).Yield();
        m_rig = std::make_unique<zop::test::CScriptRig>(m_allocator, m_builtins, writer.Build());
        if (!m_rig->Ok()) {
            return false;
        }
        zop::CVirtualMachine* machine = m_rig->Machine();
        machine->BindHostFunction({function, zop::S_HOST_FUNCTION_BINDING::BY_NAME, "host", 0, 0});
        machine->SetCallRecord(m_header);
        const bool ok = machine->Run() && !machine->IsHalted() && !machine->HasStatus();
        m_results.assign(machine->GetOperands(), machine->GetOperands() + machine->GetOperandDepth());
        return ok;
    }
    const std::vector<zop::S_CELL>& Results() const { return m_results; }
    uint32_t Status() const { return m_rig != nullptr ? m_rig->Machine()->GetStatus() : 0; }
    // A module variable after the last call.
    zop::S_CELL Var(uint16_t index) const { return m_rig->Var(index); }

private:
    int32_t Make(uint32_t kind, uint32_t count, const void* data, size_t bytes) {
        S_SCRIPT_ARRAY* array =
            MakeScriptArray(m_header, S_SCRIPT_ARRAY_REF{nullptr, MakeScriptArrayType(kind, count)}, true);
        if (array == nullptr) {
            return -1;
        }
        if (bytes > 0) {
            std::memcpy(array->m_data, data, bytes);
        }
        return static_cast<int32_t>(GetScriptArrayOffset(m_header, array));
    }

    qhgl::test::CTestAllocator m_allocator;
    zop::CBuiltinTable* m_builtins = nullptr;
    uint64_t m_arenaBytes;
    uint8_t* m_block = nullptr;
    S_SCRIPT_CALL_ARENA* m_header = nullptr;
    CScriptCallArenaAllocator* m_arena = nullptr;
    std::vector<zop::S_CELL> m_cells;
    std::unique_ptr<zop::test::CScriptRig> m_rig;
    std::vector<zop::S_CELL> m_results;
};

} // namespace wexo::math::test
