// Runs six small workloads on the script machine and on the Lua 5.4 interpreter in one process,
// interleaved, with the same n and the results checked equal, and prints the time ratio per workload.
//
// usage: script_vs_lua_bench [rounds] [scale] [function]
//   rounds (default 21), scale multiplying every n (default 1), and one workload's function name to run
//   only that one (for profiles).
#include "bench/script/stack_balance.h"
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/code_assembler.h"
#include "testing/script/script_rig.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zop;
using namespace zop::test;
using qhgl::test::CTestAllocator;

// Every function takes n, follows the calling convention (its argument assignment and its return each
// consume one anchor) and returns one value. Locals are block variables, as compiled code keeps them.
constexpr const char* kListing = R"(
.var  arr array 16 export
.var  e0 int 0
.var  e1 int 0
.var  e2 int 0
.var  e3 int 0
.var  e4 int 0
.var  e5 int 0
.var  e6 int 0
.var  e7 int 0
.var  e8 int 0
.var  e9 int 0
.var  e10 int 0
.var  e11 int 0
.var  e12 int 0
.var  e13 int 0
.var  e14 int 0
.var  e15 int 0
.var  mix host export
.func step step_entry
.func fib fib_entry export
.func int_loop int_entry export
.func float_loop float_entry export
.func call_loop call_entry export
.func host_loop host_entry export
.func array_loop array_entry export
      YIELD

# int_loop(n): s = 0; i = 0; while i < n { s = s + i; if s > 1000000 { s = s - 1000000 } i = i + 1 } return s
int_entry:
      BLOCK_BEGIN 3 int:0 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN int_done
int_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST int_done
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      ADD
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      PUSH_BLOCK 1 1
      PUSH_INT 1000000
      GT
      JUMP_IF_FALSE int_next
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_INT 1000000
      SUB
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
int_next:
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK int_top
int_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# float_loop(n): x = 0; a = 1; b = 0.5; i = 0; while i < n { x = x * a + b; i = i + 1 } return x
float_entry:
      BLOCK_BEGIN 5 int:0 dec:0 dec:1 dec:0.5 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN float_done
float_top:
      PUSH_BLOCK 1 4
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST float_done
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      MUL
      PUSH_BLOCK 1 3
      ADD
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 4
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 4
      END_STATEMENT
      JUMP_BACK float_top
float_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# step(a, b) = (a + b * 3) % 1000003
step_entry:
      BLOCK_BEGIN 2 int:0 int:0
      PUSH_REF_BLOCK 1 0
      PUSH_REF_BLOCK 1 1
      ASSIGN_N 2
      PUSH_BLOCK 1 0
      PUSH_BLOCK 1 1
      PUSH_INT 3
      MUL
      ADD
      PUSH_INT 1000003
      MOD
      RETURN_UNWIND

# call_loop(n): s = 0; i = 0; while i < n { s = step(s, i); i = i + 1 } return s
call_entry:
      BLOCK_BEGIN 3 int:0 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN call_done
call_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST call_done
      ANCHOR
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      CALL_SCRIPT_VAR step
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK call_top
call_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# host_loop(n): as call_loop with the host function mix in place of step
host_entry:
      BLOCK_BEGIN 3 int:0 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN host_done
host_top:
      PUSH_BLOCK 1 2
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST host_done
      ANCHOR
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 2
      CALL_HOST_VAR mix
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 2
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 2
      END_STATEMENT
      JUMP_BACK host_top
host_done:
      PUSH_BLOCK 1 1
      RETURN_UNWIND

# fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
fib_entry:
      BLOCK_BEGIN 1 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      PUSH_BLOCK 1 0
      PUSH_INT 2
      LT
      JUMP_IF_FALSE fib_recurse
      PUSH_BLOCK 1 0
      RETURN_UNWIND
fib_recurse:
      ANCHOR
      PUSH_BLOCK 1 0
      PUSH_INT_1
      SUB
      CALL_SCRIPT_VAR fib
      ANCHOR
      PUSH_BLOCK 1 0
      PUSH_INT 2
      SUB
      CALL_SCRIPT_VAR fib
      ADD
      RETURN_UNWIND

# array_loop(n): i = 0; while i < n { arr[i & 15] = arr[i & 15] + i; i = i + 1 } return arr[0]
array_entry:
      BLOCK_BEGIN 2 int:0 int:0
      PUSH_REF_BLOCK 1 0
      ASSIGN_N 1
      LOOP_BEGIN array_done
array_top:
      PUSH_BLOCK 1 1
      PUSH_BLOCK 1 0
      LT
      LOOP_TEST array_done
      ANCHOR
      PUSH_REF_VAR arr
      PUSH_BLOCK 1 1
      PUSH_INT 15
      BIT_AND
      PUSH_ELEMENT
      PUSH_BLOCK 1 1
      ADD
      PUSH_REF_VAR arr
      PUSH_BLOCK 1 1
      PUSH_INT 15
      BIT_AND
      PUSH_REF_ELEMENT
      END_STATEMENT
      ANCHOR
      PUSH_BLOCK 1 1
      PUSH_INT_1
      ADD
      PUSH_REF_BLOCK 1 1
      END_STATEMENT
      JUMP_BACK array_top
array_done:
      PUSH_VAR e0
      RETURN_UNWIND
)";

// The same functions for Lua, written the way the listing is: while loops over locals, the callee and
// the table reached as upvalues, the host function as a local copy of a global.
constexpr const char* kLuaSource = R"(
local mix = mix
function int_loop(n)
  local s, i = 0, 0
  while i < n do
    s = s + i
    if s > 1000000 then s = s - 1000000 end
    i = i + 1
  end
  return s
end
function float_loop(n)
  local x, a, b, i = 0.0, 1.0, 0.5, 0
  while i < n do
    x = x * a + b
    i = i + 1
  end
  return x
end
local function step(a, b) return (a + b * 3) % 1000003 end
function call_loop(n)
  local s, i = 0, 0
  while i < n do
    s = step(s, i)
    i = i + 1
  end
  return s
end
function host_loop(n)
  local s, i = 0, 0
  while i < n do
    s = mix(s, i)
    i = i + 1
  end
  return s
end
local function fib_local(n)
  if n < 2 then return n end
  return fib_local(n - 1) + fib_local(n - 2)
end
fib = fib_local
local t = {}
function array_reset() for k = 1, 16 do t[k] = 0 end end
function array_get(k) return t[k + 1] end
function array_loop(n)
  local i = 0
  while i < n do
    t[(i & 15) + 1] = t[(i & 15) + 1] + i
    i = i + 1
  end
  return t[1]
end
)";

int32_t Mix(int64_t a, int64_t b) {
    return static_cast<int32_t>((a + b * 3) % 1000003);
}

uint16_t MachineMix(CHostCallContext* context) {
    S_VALUE arguments[2];
    int32_t a = 0, b = 0;
    if (context->GetArgumentCount() != 2 || !context->FetchArguments(arguments) ||
        !arguments[0].ReadInteger(&a) || !arguments[1].ReadInteger(&b) || !context->PushInteger(Mix(a, b))) {
        return kHostCallFailed;
    }
    return 1;
}

int LuaMix(lua_State* state) {
    const lua_Integer a = luaL_checkinteger(state, 1);
    const lua_Integer b = luaL_checkinteger(state, 2);
    lua_pushinteger(state, Mix(a, b));
    return 1;
}

struct S_WORKLOAD {
    const char* m_label;
    const char* m_function;
    int64_t m_n;
    bool m_decimal;
    bool m_array;
};

const S_WORKLOAD kWorkloads[] = {
    {"integer loop", "int_loop", 400000, false, false}, {"float loop", "float_loop", 400000, true, false},
    {"script call", "call_loop", 200000, false, false}, {"recursive fib", "fib", 25, false, false},
    {"host call", "host_loop", 200000, false, false},   {"array element", "array_loop", 200000, false, true},
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : 0.5 * (values[half - 1] + values[half]);
}

class CMachineSide {
public:
    CMachineSide(CTestAllocator& allocator, CBuiltinTable* builtins, std::vector<uint8_t> image)
        : m_rig(allocator, builtins, std::move(image)) {}

    bool Ready() {
        if (!m_rig.Ok()) {
            return false;
        }
        S_HOST_FUNCTION_BINDING binding{};
        binding.m_function = &MachineMix;
        binding.m_mode = S_HOST_FUNCTION_BINDING::BY_NAME;
        binding.m_name = "mix";
        if (!Machine().BindHostFunction(binding) || !Machine().Reset()) {
            return false;
        }
        m_balanced = zop::bench::S_STACK_DEPTHS::Of(Machine());
        return true;
    }

    // Runs one workload; false when the script fails or leaves a stack unbalanced.
    bool Run(const S_WORKLOAD& workload, double* result) {
        if (workload.m_array) {
            const int32_t zeros[16] = {};
            if (!Machine().SetIntegerArray(zeros, "arr")) {
                return false;
            }
        }
        S_VALUE value{};
        if (!Machine().PushInteger(static_cast<int32_t>(workload.m_n)) ||
            !Machine().CallByName(workload.m_function, 1) || Machine().GetPushedValueCount() != 1 ||
            !Machine().FetchPushedValues(&value) ||
            !zop::bench::S_STACK_DEPTHS::Of(Machine()).Matches(m_balanced, workload.m_function)) {
            return false;
        }
        *result = workload.m_decimal ? static_cast<double>(value.m_decimal) : value.m_integer;
        return true;
    }

    bool ArrayElement(uint16_t k, int64_t* out) {
        int32_t value = 0;
        if (!Machine().GetIntegerElement(&value, k, "arr")) {
            return false;
        }
        *out = value;
        return true;
    }

private:
    CVirtualMachine& Machine() { return *m_rig.Machine(); }

    CScriptRig m_rig;
    zop::bench::S_STACK_DEPTHS m_balanced;
};

class CLuaSide {
public:
    CLuaSide() : m_state(luaL_newstate()) {}
    ~CLuaSide() {
        if (m_state != nullptr) {
            lua_close(m_state);
        }
    }
    CLuaSide(const CLuaSide&) = delete;
    CLuaSide& operator=(const CLuaSide&) = delete;

    bool Ready() {
        if (m_state == nullptr) {
            return false;
        }
        luaL_openlibs(m_state);
        lua_register(m_state, "mix", &LuaMix);
        if (luaL_dostring(m_state, kLuaSource) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(m_state, -1));
            return false;
        }
        return true;
    }

    bool Run(const S_WORKLOAD& workload, double* result) {
        if (workload.m_array && !CallGlobal("array_reset", -1, nullptr)) {
            return false;
        }
        return CallGlobal(workload.m_function, workload.m_n, result);
    }

    bool ArrayElement(uint16_t k, int64_t* out) {
        double value = 0;
        if (!CallGlobal("array_get", k, &value)) {
            return false;
        }
        *out = static_cast<int64_t>(value);
        return true;
    }

private:
    // Calls a global function with one integer argument (none when negative) and one result.
    bool CallGlobal(const char* name, int64_t argument, double* result) {
        lua_getglobal(m_state, name);
        const int arguments = argument >= 0 ? 1 : 0;
        if (arguments != 0) {
            lua_pushinteger(m_state, argument);
        }
        if (lua_pcall(m_state, arguments, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "lua %s: %s\n", name, lua_tostring(m_state, -1));
            lua_pop(m_state, 1);
            return false;
        }
        if (result != nullptr) {
            *result = lua_tonumber(m_state, -1);
        }
        lua_pop(m_state, 1);
        return true;
    }

    lua_State* m_state;
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const int64_t scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    CModuleImageWriter writer;
    std::string error;
    if (!Assemble(writer, kListing, &error)) {
        std::fprintf(stderr, "listing: %s\n", error.c_str());
        return 1;
    }
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    int status = 0;
    {
        CMachineSide machine(allocator, builtins, writer.Build());
        CLuaSide lua;
        if (!machine.Ready() || !lua.Ready()) {
            std::fprintf(stderr, "set-up failed\n");
            status = 1;
        }
        std::vector<S_WORKLOAD> workloads;
        for (const S_WORKLOAD& workload : kWorkloads) {
            if (argc <= 3 || std::string(argv[3]) == workload.m_function) {
                workloads.push_back(workload);
            }
        }
        for (S_WORKLOAD& workload : workloads) {
            if (workload.m_function != std::string("fib")) {
                workload.m_n *= scale;
            }
        }
        const size_t count = workloads.size();
        std::vector<std::vector<double>> machineTimes(count), luaTimes(count);
        // Round 0 warms caches and is not counted; the two sides alternate per workload so load from
        // elsewhere on the machine falls on both alike.
        for (int round = 0; round <= rounds && status == 0; ++round) {
            for (size_t w = 0; w < count && status == 0; ++w) {
                const S_WORKLOAD& workload = workloads[w];
                double machineResult = 0, luaResult = 0;
                const Clock::time_point t0 = Clock::now();
                const bool machineOk = machine.Run(workload, &machineResult);
                const Clock::time_point t1 = Clock::now();
                const bool luaOk = lua.Run(workload, &luaResult);
                const Clock::time_point t2 = Clock::now();
                if (!machineOk || !luaOk) {
                    std::fprintf(stderr, "%s failed on the %s\n", workload.m_label,
                                 machineOk ? "Lua side" : "machine");
                    status = 1;
                    break;
                }
                if (machineResult != luaResult) {
                    std::fprintf(stderr, "%s: results differ (machine %.9g, Lua %.9g)\n", workload.m_label,
                                 machineResult, luaResult);
                    status = 1;
                    break;
                }
                if (workload.m_array) {
                    for (uint16_t k = 0; k < 16; ++k) {
                        int64_t a = 0, b = 0;
                        if (!machine.ArrayElement(k, &a) || !lua.ArrayElement(k, &b) || a != b) {
                            std::fprintf(stderr, "%s: element %u differs\n", workload.m_label, k);
                            status = 1;
                            break;
                        }
                    }
                }
                if (round > 0) {
                    machineTimes[w].push_back(Seconds(t0, t1));
                    luaTimes[w].push_back(Seconds(t1, t2));
                }
            }
        }
        if (status == 0 && count > 0) {
            std::printf("%-14s %9s %12s %12s %8s\n", "workload", "n", "machine ms", "Lua ms", "ratio");
            std::vector<double> ratios;
            for (size_t w = 0; w < count; ++w) {
                const double machineMs = Median(machineTimes[w]) * 1e3;
                const double luaMs = Median(luaTimes[w]) * 1e3;
                ratios.push_back(machineMs / luaMs);
                std::printf("%-14s %9lld %12.3f %12.3f %8.2f\n", workloads[w].m_label,
                            static_cast<long long>(workloads[w].m_n), machineMs, luaMs, ratios.back());
            }
            std::printf("median ratio %.2f, largest %.2f (medians of %d interleaved rounds)\n",
                        Median(ratios), *std::max_element(ratios.begin(), ratios.end()), rounds);
        }
    }
    CBuiltinTable::Destroy(builtins);
    return status;
}
