// The layout library's render context: creation from an allocator, its frame bracket and its pass over
// the render-job queue's running list.
#include "engine/layout/render_context.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/font.h"
#include "engine/layout/render_job_queue.h"

namespace qhgl::scl {

CRenderContext* CRenderContext::Create(IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateCleared(sizeof(CRenderContext), &tag);
    if (!memory) {
        return nullptr;
    }
    return new (memory) CRenderContext(allocator);
}

CRenderContext::~CRenderContext() {
    AttachTextDrawer(nullptr, nullptr);
    // Entries still waiting here were never handed to a retired list: they are destroyed with us.
    for (IRenderJobEntry* entry : m_finished) {
        entry->Destroy();
    }
}

void CRenderContext::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CRenderContext();
    allocator->Free(this);
}

void CRenderContext::Init(const SInit& init) {
    m_device = init.device;
    m_shader = init.shader;
    m_sharedState = init.sharedState;
    m_vertexDeclaration = init.vertexDeclaration;
    m_screenSize[0] = init.screenWidth;
    m_screenSize[1] = init.screenHeight;
    m_cameraMode = init.cameraMode;
    m_id = init.id;
    if (init.fontB) {
        init.fontB->AddReference();
    }
    if (m_fontB) {
        m_fontB->Release();
    }
    m_fontB = init.fontB;
    if (m_sharedState) {
        m_sharedState->cameraData = m_cameraData;
    }
}

void CRenderContext::AttachTextDrawer(CResource* drawer, CFont* fontB) {
    if (drawer) {
        drawer->AddReference();
    }
    if (fontB) {
        fontB->AddReference();
    }
    if (m_textDrawer) {
        m_textDrawer->Release();
    }
    if (m_fontB) {
        m_fontB->Release();
    }
    m_textDrawer = drawer;
    m_fontB = fontB;
}

void CRenderContext::BeginFrame(s32 atlasWidth, s32 atlasHeight) {
    m_packerActive = atlasWidth > 0 && atlasHeight > 0 && m_packer.Init(atlasWidth, atlasHeight, 4);
}

void CRenderContext::EndFrame(CRenderJobQueue* queue) {
    if (m_packerActive) {
        m_packer.Reset();
        m_packerActive = false;
    }
    if (!queue) {
        return;
    }
    // Finished jobs reach the retired list only while its word is ours; otherwise they wait a frame.
    if (!m_finished.empty() && queue->TryLockRetired()) {
        for (IRenderJobEntry* entry : m_finished) {
            queue->Retired().Push(entry);
        }
        m_finished.clear();
        queue->UnlockRetired();
    }
    queue->Promote();
}

u32 CRenderContext::ExecuteJobs(CRenderJobQueue* queue) {
    if (!queue || !queue->TryLockRunning()) {
        return 0;
    }
    CGpArray<IRenderJob*>& running = queue->Running();
    const u32 count = running.GetCount();
    u32 left = 0;
    for (u32 i = 0; i < count && !running.IsEmpty(); ++i) {
        IRenderJob* job = *running.At(0);
        const u32 rest = running.GetCount() - 1;
        for (u32 k = 0; k < rest; ++k) {
            *running.At(k) = *running.At(k + 1);
        }
        running.SetCount(rest);
        const s32 key = job->GetKey();
        if (key >= 0 && key != m_id) {
            running.Push(job);
            continue;
        }
        if (job->Execute(&m_jobContext) == kRenderJobRetry) {
            running.Push(job);
            continue;
        }
        m_finished.push_back(job);
        ++left;
    }
    queue->UnlockRunning();
    return left;
}

bool CRenderContext::DrawLayout(CLayout* layout) {
    (void)layout;
    return false;
}

} // namespace qhgl::scl
