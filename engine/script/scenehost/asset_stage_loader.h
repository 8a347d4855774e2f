// Loading a stage's assets from a script: the stage descriptor's objects pushed one stage at a time through
// the engine's stage stack, the stage manager's hand-over, the per-level stage and the completion stage,
// with every pushed stage popped again when one fails.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

namespace impl_qhgl {

// A stage descriptor: the objects to push in order, the object to hand to the stage manager, and the keys
// of the per-level table (only the first is used).
struct S_ASSET_STAGE_DESCRIPTOR {
    std::uint32_t count = 0;
    const std::uint32_t* hashes = nullptr;
    std::uint32_t handOverHash = 0;
    std::uint32_t keyCount = 0;
    const std::uint32_t* keys = nullptr;
};

// The game's side of the asset stages: the descriptor objects, the stage manager, the per-level table and
// the activation objects live in its data. The stage stack defaults to the engine's.
class IAssetStageServices {
public:
    virtual bool GetStageDescriptor(CEngine* engine, CObject* object, S_ASSET_STAGE_DESCRIPTOR* out) = 0;
    // Hands the object to the stage manager; false when there is no manager.
    virtual bool HandToStageManager(CEngine* engine, CObject* object) = 0;
    // The stage the per-level table stores for the key, 0 when none.
    virtual std::uint32_t MapLevelKey(CEngine* engine, std::uint32_t key) = 0;
    // Adds the stage-activation object to the asset-stage list; the completion stage to push.
    virtual std::uint32_t BeginActivation(CEngine* engine) = 0;
    // Sets every element of the activation parameter set's flag array.
    virtual void CompleteActivation(CEngine* engine) = 0;

    virtual bool PushStage(CWorkerContext* context, CEngine* engine, std::uint32_t hash);
    virtual void WaitStagesReady(CWorkerContext* context, CEngine* engine);
    virtual void PopStage(CWorkerContext* context, CEngine* engine);

protected:
    ~IAssetStageServices() = default;
};

// Installed by the game; without it no descriptor is found and nothing is pushed.
void SetAssetStageServices(IAssetStageServices* services);

} // namespace impl_qhgl

namespace zevra::lw {
// "i_i": stage descriptor name hash -> 0, whether or not the stages loaded.
std::uint16_t loadAssetStageByHash(zop::CHostCallContext* context);
} // namespace zevra::lw

} // namespace wexo
