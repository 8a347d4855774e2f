// Fuzz target: collision data files (primitive lists, mesh and hull blocks) from memory and from a stream,
// through a collision object manager; every object of a loaded set is visited and released.
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_object_set.h"

namespace {

void Visit(qhgl::CCollisionObjectSet* set) {
    if (set == nullptr) {
        return;
    }
    for (qhgl::u64 i = 0; i < set->GetObjectCount(); ++i) {
        (void)set->GetObject(i)->GetShapeKind();
    }
    set->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qhgl::CCollisionObjectManager* manager =
        qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 64, false, nullptr);
    if (manager == nullptr) {
        return 0;
    }
    Visit(manager->LoadCollisionFile(data, size));
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        Visit(manager->ReadCollisionFile(&stream));
    }
    return 0;
}
