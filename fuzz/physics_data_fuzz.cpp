// Fuzz target: physics data files ("_P1G") read from memory with the exact size and with a size that claims
// more bytes than the stream has; every loaded array read to its count; nothing left allocated.
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/rigid/physics_data_file.h"
#include "testing/core/test_allocator.h"

namespace {
volatile float g_sink = 0.0f; // keeps the reads of every array
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::uint64_t claimed : {std::uint64_t{size}, std::uint64_t{size} + 4096}) {
        qhgl::test::CTestAllocator allocator;
        qhgl::CMemoryInputStream stream;
        if (size == 0 || !stream.Open(data, 0, size)) {
            return 0;
        }
        qhgl::E_PHYSICS_DATA_LOAD reason = qhgl::E_PHYSICS_DATA_LOAD::OK;
        qhgl::CG1PData* physics = qhgl::LoadG1PData(&stream, claimed, &allocator, &reason);
        if (physics == nullptr) {
            continue;
        }
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < physics->m_entityCount; ++i) {
            sum += physics->m_entityBodies[i].mass + physics->m_entityDescriptors[i].range1Length +
                   static_cast<float>(physics->m_entityIds[i]);
        }
        for (std::uint32_t i = 0; i < physics->m_jointCount; ++i) {
            sum += physics->m_joints[i].vector.x + static_cast<float>(physics->m_joints[i].type);
        }
        for (std::uint32_t i = 0; i < physics->m_groupCount; ++i) {
            sum += static_cast<float>(physics->m_groups[i].memberCountPlusOne);
        }
        physics->Release();
        g_sink = sum;
        if (allocator.GetUsedBlockCount() != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
