// What the system asks of the output while the host renders block by block: the output gives up its own
// pacing, renders one block on the caller's thread, resumes its pacing and tells whether its device is lost.
#pragma once

#include "engine/sound/core/result.h"

namespace qhgl {

class IQHSLRenderPacing {
public:
    // 0 once the output no longer renders on its own, else its failure.
    virtual QHSLResult HaltPacing() = 0;
    virtual void ResumePacing() = 0;
    // One block rendered on the calling thread (its pass hooks run as for a paced block); 0 or a failure.
    virtual QHSLResult RenderBlockByHand() = 0;
    virtual bool IsOutputLost() = 0;

protected:
    ~IQHSLRenderPacing() = default;
};

} // namespace qhgl
