// Fuzz target: collision collections ("XC1G") and model collections ("XM1G") read from memory with the
// exact size and with a size that claims more bytes than the stream has; every entry visited; nothing
// left allocated.
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/rigid/physics_collection_file.h"
#include "testing/core/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qhgl::CCollisionObjectManager* manager =
        qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 64, false, nullptr);
    if (manager == nullptr || size == 0) {
        return 0;
    }
    for (const std::uint64_t claimed : {std::uint64_t{size}, std::uint64_t{size} + 4096}) {
        qhgl::test::CTestAllocator allocator;
        {
            qhgl::CMemoryInputStream stream;
            stream.Open(data, 0, size);
            if (qhgl::CG1COXData* collision = qhgl::LoadG1COXData(&stream, claimed, &allocator)) {
                for (std::uint32_t i = 0; i < collision->m_entryCount; ++i) {
                    (void)collision->m_objects[i]->GetShapeKind();
                    (void)collision->m_positions[i].x;
                }
                collision->Release();
            }
        }
        {
            qhgl::CMemoryInputStream stream;
            stream.Open(data, 0, size);
            if (qhgl::CG1MXData* models =
                    qhgl::LoadG1MXData(&stream, claimed, &allocator, nullptr, nullptr)) {
                models->Release();
            }
        }
        if (allocator.GetUsedBlockCount() != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
