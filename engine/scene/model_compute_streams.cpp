// Model compute streams: the per-frame upload, the recorded compute job and the rebinding of the current
// output into the model's resource list.
#include "engine/scene/model_compute_streams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

namespace {

constexpr u32 kComputeSlots = 5;
constexpr u32 kWriteDiscard = BUFFER_LOCK_WRITE_DISCARD;

void WriteShaderResource(CGraphicsDevice* device, u32 slot, CGPUBuffer* buffer) {
    u32* w = device->Reserve(3);
    w[0] = MakeToken(dl::SetShaderResource, E_STAGE_COMPUTE | slot << 8);
    WritePointer(w + 1, buffer);
}

void WriteComputeUAV(CGraphicsDevice* device, const void* view) {
    u32* w = device->Reserve(3);
    w[0] = MakeToken(dl::SetComputeUAV, 0);
    WritePointer(w + 1, view);
}

void WriteComputeShader(CGraphicsDevice* device, CComputeShaderProgram* program) {
    u32* w = device->Reserve(3);
    w[0] = MakeToken(dl::SetComputeShader, 0);
    WritePointer(w + 1, program);
    device->m_boundComputeShader = program;
}

// Releases the entry's resource (destroyed at count 0) and clears it.
void ReleaseEntry(S_COUNTED_RESOURCE_ENTRY& entry) {
    if (entry.resource != nullptr) {
        entry.resource->Release();
        entry.resource = nullptr;
    }
}

} // namespace

void RecordComputeJob(const S_COMPUTE_JOB* job, CGraphicsDevice* device, CTexture* output,
                      CGPUBuffer* const inputs[5], u32 elementCount, u32 k1, u32 k2, u32 k3, u32 k4) {
    if (job == nullptr || device == nullptr)
        return;
    *device->Reserve(1) = MakeToken(dl::BeginComputeSection, 0);
    device->m_computeSectionOpen = 1;
    if (device->m_boundComputeShader != job->program)
        WriteComputeShader(device, job->program);
    const u32 values[5] = {elementCount, k4, k1, k2, k3};
    for (u32 i = 0; i < 5; ++i) {
        u32* w = device->Reserve(3);
        w[0] = MakeToken(dl::SetComputeConstants, 1);
        w[1] = job->constantLocations[i];
        w[2] = values[i];
    }
    for (u32 slot = 0; slot < kComputeSlots; ++slot)
        WriteShaderResource(device, slot, inputs != nullptr ? inputs[slot] : nullptr);
    WriteComputeUAV(device, output != nullptr ? output->m_record.unorderedView : nullptr);
    const u32 groups[3] = {(elementCount + 63) / 64, 1, 1};
    device->WriteCommand(dl::Dispatch, 0, groups, 3);
    device->CountHeavyCommand();
    if (device->m_boundComputeShader != nullptr)
        WriteComputeShader(device, nullptr);
    WriteComputeUAV(device, nullptr);
    for (u32 slot = 0; slot < kComputeSlots; ++slot)
        WriteShaderResource(device, slot, nullptr);
    *device->Reserve(1) = MakeToken(dl::EndComputeSection, 0);
    device->m_computeSectionOpen = 0;
}

void ReplaceResourceList(S_COUNTED_RESOURCE_LIST** owner, S_COUNTED_RESOURCE_LIST* list) {
    if (owner == nullptr)
        return;
    if (S_COUNTED_RESOURCE_LIST* current = *owner)
        for (u32 i = 0; i < current->count; ++i)
            ReleaseEntry(current->entries[i]);
    *owner = list;
    if (list != nullptr)
        for (u32 i = 0; i < list->count; ++i)
            if (list->entries[i].resource != nullptr)
                list->entries[i].resource->AddReference();
}

CModelComputeStreams* CModelComputeStreams::Create(CGraphicsDevice* device,
                                                   const S_COMPUTE_STREAM_DESC* descriptors, u32 count,
                                                   u32 frameCount, u32 slotCount,
                                                   IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr || count > kMaxStreams || (count != 0 && descriptors == nullptr))
        return nullptr;
    static constexpr AllocationTag kTag(kTagModel);
    void* memory = allocator->AllocateCleared(sizeof(CModelComputeStreams), &kTag);
    if (memory == nullptr)
        return nullptr;
    auto* streams = new (memory) CModelComputeStreams();
    streams->m_allocator = allocator;
    streams->m_device = device;
    streams->m_descriptors = descriptors;
    streams->m_count = count;
    streams->m_frameCount = frameCount;
    streams->m_slotCount = slotCount;
    const u64 slots = u64(count) * slotCount;
    streams->m_inputTables =
        static_cast<u32**>(allocator->AllocateCleared(u64(count) * sizeof(u32*) + 8, &kTag));
    streams->m_outputs =
        static_cast<CTexture**>(allocator->AllocateCleared(slots * sizeof(CTexture*) + 8, &kTag));
    streams->m_uploads =
        static_cast<CGPUBuffer**>(allocator->AllocateCleared(slots * sizeof(CGPUBuffer*) + 8, &kTag));
    bool ok =
        streams->m_inputTables != nullptr && streams->m_outputs != nullptr && streams->m_uploads != nullptr;
    for (u32 i = 0; ok && i < count; ++i) {
        const u64 values = u64(frameCount) * descriptors[i].valuesPerFrame;
        streams->m_inputTables[i] = static_cast<u32*>(allocator->AllocateCleared(values * 4 + 4, &kTag));
        ok = streams->m_inputTables[i] != nullptr;
    }
    if (!ok) {
        ReleaseModelComputeStreams(streams);
        return nullptr;
    }
    return streams;
}

u32 CModelComputeStreams::AdvanceFrame() {
    const u32 frame = m_autoFrame;
    if (m_frameCount != 0)
        m_autoFrame = (m_autoFrame + 1) % m_frameCount;
    return frame;
}

u32 CModelComputeStreams::IndexOf(const S_COMPUTE_STREAM_DESC* descriptor) const {
    for (u32 i = 0; i < m_count; ++i)
        if (&m_descriptors[i] == descriptor)
            return i;
    return kNotFound;
}

void CModelComputeStreams::Update(S_COUNTED_RESOURCE_LIST* list, u32 frame) {
    if (frame >= m_frameCount)
        frame = AdvanceFrame();
    for (u32 i = 0; i < m_count; ++i) {
        const S_COMPUTE_STREAM_DESC& d = m_descriptors[i];
        if ((d.flags & 1) == 0 || m_slotCount == 0)
            continue;
        CTexture* output = Output(i, m_currentSlot);
        CGPUBuffer* upload = Upload(i, m_currentSlot);
        if (upload != nullptr) {
            void* mapped = nullptr;
            const u64 bytes = u64(d.valuesPerFrame) * 4;
            // A frame beyond the table (no frames at all) has nothing to copy.
            if (upload->Lock(&mapped, kWriteDiscard) != 0 && mapped != nullptr) {
                if (frame < m_frameCount)
                    std::memcpy(mapped, m_inputTables[i] + u64(frame) * d.valuesPerFrame,
                                std::min<u64>(bytes, upload->m_size));
                upload->Unlock();
            }
        }
        CGPUBuffer* const inputs[5] = {d.resources[0], d.resources[1], d.resources[2], d.resources[3],
                                       upload};
        const u32 elements = d.elementCounts == nullptr
                                 ? 0
                                 : (d.elementCounts[0] != 0 ? d.elementCounts[0] : d.elementCounts[1]);
        RecordComputeJob(&d.job, m_device, output, inputs, elements, d.constants[0], d.constants[1],
                         d.constants[2], d.valuesPerFrame);
        // The output goes to entry A, else entry B; an entry the list does not have is left alone.
        const s32 binding = d.bindingA >= 0 ? d.bindingA : d.bindingB;
        if (list != nullptr && binding >= 0 && u32(binding) < list->count) {
            S_COUNTED_RESOURCE_ENTRY& entry = list->entries[binding];
            if (output != nullptr)
                output->AddReference();
            ReleaseEntry(entry);
            entry.resource = output;
        }
    }
    if (m_slotCount != 0)
        m_currentSlot = (m_currentSlot + 1) % m_slotCount;
}

void CModelComputeStreams::ReleaseContents() {
    ReleaseModelComputeStreams(this);
}

void ReleaseModelComputeStreams(CModelComputeStreams* streams) {
    if (streams == nullptr)
        return;
    IMemoryAllocator* allocator = streams->m_allocator;
    if (streams->m_inputTables != nullptr)
        for (u32 i = 0; i < streams->m_count; ++i)
            allocator->Free(streams->m_inputTables[i]);
    const u64 slots = u64(streams->m_count) * streams->m_slotCount;
    for (u64 k = 0; k < slots; ++k) {
        if (streams->m_outputs != nullptr && streams->m_outputs[k] != nullptr)
            streams->m_outputs[k]->Release();
        if (streams->m_uploads != nullptr && streams->m_uploads[k] != nullptr)
            streams->m_uploads[k]->Release();
    }
    allocator->Free(streams->m_inputTables);
    allocator->Free(streams->m_outputs);
    allocator->Free(streams->m_uploads);
    streams->~CModelComputeStreams();
    allocator->Free(streams);
}

} // namespace qhgl
