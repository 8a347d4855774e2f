// The hand-over of a frame's render data from the frame task graph to the render step: the factory that
// finishes the frame context an object filled, and what the engine keeps of each context it holds.
#pragma once

#include <cstdint>

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

namespace impl_qhgl {
class CRenderGraphFrameContext;
}

// Finishes, presents and gives back the frame contexts of the objects that fill them (the views). The
// engine keeps contexts as opaque pointers and hands each back to the factory that made it.
class IFrameContextFactory {
public:
    // The context `object` filled this frame, stamped with `frameNumber`; null when the object is not one
    // of this factory's or has no frame open. `context` is the worker's (null off the task workers).
    virtual void* TakeFrameContext(CWorkerContext* context, CEngine* engine, CObject* object,
                                   std::uint8_t frameNumber) = 0;
    // Gives back a context the engine holds no longer (replaced before commit, or rendered and replaced).
    virtual void ReleaseFrameContext(CWorkerContext* context, CEngine* engine, void* frameContext) = 0;
    // The frame context the render graph's nodes receive for `frameContext`; valid until the next call.
    // Called on the render step's thread only.
    virtual impl_qhgl::CRenderGraphFrameContext* PresentFrameContext(CEngine* engine, void* frameContext) = 0;

protected:
    ~IFrameContextFactory() = default;
};

// A frame context the engine holds: the context, its factory, the object that filled it (one strong
// reference, so the context's storage outlives the hold) and the frame number it was stamped with.
struct S_HELD_FRAME_CONTEXT {
    void* context = nullptr;
    IFrameContextFactory* factory = nullptr;
    CObject* owner = nullptr;
    std::uint8_t frameNumber = 0;
};

} // namespace wexo
