// The mixer step's callback batch as the update pass fills it: work items the mixer thread runs against its
// graph, handed over by the output that owns the batch's buffers.
#pragma once

#include <cstdint>

namespace qhgl {

class CQHSLMixerGraph;

// One entry of the callback batch; a null user value ends the batch.
struct QHSLStepCallback {
    void* user;
    void (*function)(void* user, CQHSLMixerGraph* graph);
};

// The running output's side of the batch. The update pass takes the free buffer, fills it and gives it back
// filled when it wrote items, else free; a side finding no buffer skips its work.
class IQHSLStepBatch {
public:
    // The free buffer and its capacity (one entry per bus), or null when the mixer still holds it.
    virtual QHSLStepCallback* TakeFreeBatch(std::uint32_t* capacity) = 0;
    virtual void ReturnBatch(QHSLStepCallback* batch, bool filled) = 0;
    // Takes every entry that `owned` claims out of a filled batch the mixer has not run, keeping the others
    // in order (a cleared entry in place would end the batch early), and returns only once the mixer holds
    // no batch that may still carry one: what the entries point at can then be freed.
    virtual void Withdraw(bool (*owned)(const void* owner, const void* user), const void* owner) = 0;

protected:
    ~IQHSLStepBatch() = default;
};

} // namespace qhgl
