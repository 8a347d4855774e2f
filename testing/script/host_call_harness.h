// Test support: calls a host function the way a script does (arguments pushed on a machine, a host call,
// the balance checked) with a call arena whose record names a framework engine and a worker context.
#pragma once

#include "engine/framework/engine.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/host_call_context.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace wexo::base::test {

inline zop::S_CELL I(int32_t v) {
    zop::S_CELL c;
    c.PutInteger(v);
    return c;
}
inline zop::S_CELL D(float v) {
    zop::S_CELL c;
    c.PutDecimal(v);
    return c;
}
inline zop::S_CELL B(bool v) {
    zop::S_CELL c;
    c.PutBoolean(v);
    return c;
}

class CHostCallHarness {
public:
    static constexpr uint16_t kFailed = 0xFFFF;

    explicit CHostCallHarness(CEngine* engine, uint8_t slotCapacity = 16, uint64_t arenaBytes = 1u << 16) {
        m_block = static_cast<uint8_t*>(std::aligned_alloc(64, arenaBytes));
        m_header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(m_block);
        std::memset(static_cast<void*>(m_header), 0, sizeof(*m_header));
        m_header->m_message = "";
        m_arena =
            new (m_block + 128) CScriptCallArenaAllocator(engine, arenaBytes - 128, m_header, slotCapacity);
        m_header->m_engine = engine;
        m_builtins = zop::CBuiltinTable::Create(&m_allocator);
        zop::test::CModuleImageWriter writer;
        writer.Code().Anchor().Yield();
        m_rig = std::make_unique<zop::test::CScriptRig>(m_allocator, m_builtins, writer.Build());
        m_rig->Machine()->SetCallRecord(m_header);
    }
    ~CHostCallHarness() {
        m_rig.reset();
        zop::CBuiltinTable::Destroy(m_builtins);
        m_arena->~CScriptCallArenaAllocator();
        std::free(m_block);
    }
    CHostCallHarness(const CHostCallHarness&) = delete;
    CHostCallHarness& operator=(const CHostCallHarness&) = delete;

    S_SCRIPT_CALL_ARENA* Arena() { return m_header; }
    void SetWorker(CWorkerContext* worker) { m_header->m_userData = worker; }

    // An arena array over memory the test owns.
    int32_t External(void* data, uint32_t typeCode) {
        S_SCRIPT_ARRAY* array = MakeScriptArray(m_header, S_SCRIPT_ARRAY_REF{data, typeCode}, false);
        return array != nullptr ? static_cast<int32_t>(GetScriptArrayOffset(m_header, array)) : -1;
    }
    // An object array of the arena holding these objects.
    int32_t Objects(const std::vector<CObject*>& objects) {
        S_SCRIPT_ARRAY* array = MakeScriptArray(
            m_header,
            S_SCRIPT_ARRAY_REF{
                nullptr, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, static_cast<uint32_t>(objects.size()))},
            true);
        if (array == nullptr) {
            return -1;
        }
        if (!objects.empty()) {
            std::memcpy(array->m_data, objects.data(), objects.size() * sizeof(CObject*));
        }
        return static_cast<int32_t>(GetScriptArrayOffset(m_header, array));
    }
    const S_SCRIPT_ARRAY* Array(int32_t offset) { return ResolveScriptArray(m_header, offset); }
    // The entries of an object array (empty when the offset names none).
    std::vector<CObject*> Entries(int32_t offset) {
        const S_SCRIPT_ARRAY* array = Array(offset);
        std::vector<CObject*> out;
        if (array != nullptr) {
            out.resize(array->m_typeCode & kScriptArrayCountMask);
            if (!out.empty()) {
                std::memcpy(out.data(), array->m_data, out.size() * sizeof(CObject*));
            }
        }
        return out;
    }

    // Runs a host call with these arguments; the result count, or kFailed when the machine refused the call.
    // The values pushed are in Results().
    uint16_t Call(zop::HostFunction function, const std::vector<zop::S_CELL>& arguments) {
        zop::CVirtualMachine& m = *m_rig->Machine();
        m.Reset();
        m.Run(); // leaves one anchor
        auto found = m_indexes.find(function);
        if (found == m_indexes.end()) {
            found = m_indexes.emplace(function, m_rig->Store()->AddHostFunction(function)).first;
        }
        for (const zop::S_CELL& cell : arguments) {
            m.PushCell(cell);
        }
        zop::CHostCallContext context(&m_allocator, &m, false);
        m_results.clear();
        if (!m.CallHost(0, found->second)) {
            return kFailed;
        }
        m_results.assign(m.GetOperands(), m.GetOperands() + m.GetOperandDepth());
        return m.GetOperandDepth();
    }
    const std::vector<zop::S_CELL>& Results() const { return m_results; }
    int32_t Integer(size_t i) const { return m_results.at(i).AsInteger(); }
    float Decimal(size_t i) const { return m_results.at(i).AsDecimal(); }
    bool Boolean(size_t i) const {
        return m_results.at(i).m_code == zop::E_VALUE_TYPE::BOOLEAN && m_results.at(i).AsInteger() != 0;
    }
    bool IsBoolean(size_t i) const { return m_results.at(i).m_code == zop::E_VALUE_TYPE::BOOLEAN; }

private:
    uint8_t* m_block = nullptr;
    S_SCRIPT_CALL_ARENA* m_header = nullptr;
    CScriptCallArenaAllocator* m_arena = nullptr;
    qhgl::test::CTestAllocator m_allocator;
    zop::CBuiltinTable* m_builtins = nullptr;
    std::unique_ptr<zop::test::CScriptRig> m_rig;
    std::map<zop::HostFunction, uint16_t> m_indexes;
    std::vector<zop::S_CELL> m_results;
};

} // namespace wexo::base::test
