// The particle-fluid scene's creation: the fluid system is not in this tree, so there is none to make.
#include "engine/physics/physics_kinds/phys_fluid_scene.h"

namespace qhgl {

CFluidScene* CreateFluidScene(IMemoryAllocator*, CCollisionWorld*) {
    return nullptr;
}

void DestroyFluidScene(CFluidScene* scene) {
    if (scene != nullptr) {
        scene->Shutdown();
        delete scene;
    }
}

} // namespace qhgl
