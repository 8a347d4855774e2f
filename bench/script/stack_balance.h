// A snapshot of a machine's stack depths, so a benchmark can tell that a run left every stack as it
// found it (a program that leaks an anchor or a frame per call would otherwise only look slower).
#pragma once

#include "engine/script/vm/virtual_machine.h"

#include <cstdint>
#include <cstdio>

namespace zop::bench {

struct S_STACK_DEPTHS {
    uint64_t m_counts[STACK_COUNT] = {};
    uint16_t m_variableTop = 0;

    static S_STACK_DEPTHS Of(const CVirtualMachine& machine) {
        S_STACK_DEPTHS depths;
        for (uint32_t stack = 0; stack < STACK_COUNT; ++stack) {
            depths.m_counts[stack] = machine.GetStackCount(static_cast<E_STACK>(stack));
        }
        depths.m_variableTop = machine.GetVariableTop();
        return depths;
    }

    // Names the first stack whose depth differs from the reference; true when none does.
    bool Matches(const S_STACK_DEPTHS& reference, const char* what) const {
        static const char* const kNames[STACK_COUNT] = {"operand", "block",  "return", "frame",
                                                        "loop",    "anchor", "locals"};
        for (uint32_t stack = 0; stack < STACK_COUNT; ++stack) {
            if (m_counts[stack] != reference.m_counts[stack]) {
                std::fprintf(stderr, "%s: %s stack holds %llu entries, expected %llu\n", what, kNames[stack],
                             static_cast<unsigned long long>(m_counts[stack]),
                             static_cast<unsigned long long>(reference.m_counts[stack]));
                return false;
            }
        }
        if (m_variableTop != reference.m_variableTop) {
            std::fprintf(stderr, "%s: variable top %u, expected %u\n", what, m_variableTop,
                         reference.m_variableTop);
            return false;
        }
        return true;
    }
};

} // namespace zop::bench
