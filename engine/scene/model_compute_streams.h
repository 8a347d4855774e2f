// Model compute streams: per-frame values of animated per-vertex data uploaded and expanded by one compute
// dispatch per stream into multi-buffered outputs, whose current one the model's resource list then holds.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class CComputeShaderProgram;
class CGPUBuffer;
class CGraphicsDevice;
class CTexture;
class IMemoryAllocator;

// A compute job of the model data: its program and where its five constants go.
struct S_COMPUTE_JOB {
    CComputeShaderProgram* program;
    u32 constantLocations[5];
};

// Records one job into the device's display list inside a compute section of its own: the program (only
// when the device's cached one differs), the constants (element count, k4, k1, k2, k3), the five inputs on
// compute slots 0-4, the output's unordered-access view on slot 0, ceil(elementCount / 64) x 1 x 1 groups;
// then the bindings cleared again.
void RecordComputeJob(const S_COMPUTE_JOB* job, CGraphicsDevice* device, CTexture* output,
                      CGPUBuffer* const inputs[5], u32 elementCount, u32 k1, u32 k2, u32 k3, u32 k4);

// A model's counted resource list: entries whose first member is a counted resource (null allowed).
struct S_COUNTED_RESOURCE_ENTRY {
    CResource* resource;
    u64 modelData; // the model's own
};
struct S_COUNTED_RESOURCE_LIST {
    u32 count;
    S_COUNTED_RESOURCE_ENTRY* entries;
};

// Releases every entry of *owner (destroying those at count 0), stores `list` (null allowed) and adds one
// reference to each of its non-null entries.
void ReplaceResourceList(S_COUNTED_RESOURCE_LIST** owner, S_COUNTED_RESOURCE_LIST* list);

struct S_COMPUTE_STREAM_DESC {
    const u32* elementCounts; // two counts: the first, or when it is 0 the second, elements are processed
    u32 valuesPerFrame;
    s32 bindingA; // resource-list entries the output goes to (-1: none); A before B
    s32 bindingB;
    u32 constants[3];
    u32 flags; // bit 0: active
    CGPUBuffer* resources[4];
    S_COMPUTE_JOB job;
};

class CModelComputeStreams {
public:
    static constexpr u32 kMaxStreams = 256;
    static constexpr u32 kNotFound = 0xFFFFFFFFu;

    // Empty streams over the model's descriptors (at most 256), with zeroed input tables of frameCount x
    // valuesPerFrame values, and room for slotCount outputs and upload buffers per stream; null when memory
    // or the count does not allow. The object and its three arrays come from `allocator` (null: default).
    static CModelComputeStreams* Create(CGraphicsDevice* device, const S_COMPUTE_STREAM_DESC* descriptors,
                                        u32 count, u32 frameCount, u32 slotCount,
                                        IMemoryAllocator* allocator);

    // The model code fills the outputs and upload buffers (it owns one reference on each).
    CTexture*& Output(u32 stream, u32 slot) { return m_outputs[stream * m_slotCount + slot]; }
    CGPUBuffer*& Upload(u32 stream, u32 slot) { return m_uploads[stream * m_slotCount + slot]; }
    u32* InputTable(u32 stream) { return stream < m_count ? m_inputTables[stream] : nullptr; }

    void Update(S_COUNTED_RESOURCE_LIST* list, u32 frame);
    u32 AdvanceFrame();
    u32 IndexOf(const S_COMPUTE_STREAM_DESC* descriptor) const;
    // The model code's release: the streams object and everything it holds.
    void ReleaseContents();

    CGraphicsDevice* m_device = nullptr;
    u32 m_currentSlot = 0;
    u32 m_slotCount = 0;
    u32 m_autoFrame = 0;
    u32 m_frameCount = 0;

private:
    friend void ReleaseModelComputeStreams(CModelComputeStreams* streams);
    const S_COMPUTE_STREAM_DESC* m_descriptors = nullptr;
    u32 m_count = 0;
    u32** m_inputTables = nullptr;
    CTexture** m_outputs = nullptr;
    CGPUBuffer** m_uploads = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
};

// Frees the input tables, releases every output and upload buffer, frees the arrays and the object.
void ReleaseModelComputeStreams(CModelComputeStreams* streams);

} // namespace qhgl
