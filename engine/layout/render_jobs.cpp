// Render jobs: creation from their contexts, execution on a render context, destruction into the
// allocator they came from.
#include "engine/layout/render_jobs.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/font.h"
#include "engine/layout/font_system.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

namespace {

bool IsKind(const SJobCreateContext* context, const char* name) {
    return context && std::strcmp(context->GetKindName(), name) == 0;
}

void* AllocateJob(IMemoryAllocator* allocator, u64 size) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    return allocator->AllocateAlignedCleared(size, 16, &tag);
}

static_assert(sizeof(STextStyle) <= sizeof(STextDrawParameters::rows), "the style travels in the rows");

} // namespace

// ---------------------------------------------------------------------------------------------------
// Executing side

bool CRenderJobContext::ResetFontSystem(CFont* fontA, CFont* fontB) {
    if (!m_fontSystem || !fontA || !fontA->GetFontSet()) {
        return false;
    }
    m_fontSystem->SetFontSet(const_cast<CFontSet*>(fontA->GetFontSet()));
    m_secondFont = fontB;
    return true;
}

void CAllocatedJob::Destroy() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CAllocatedJob();
    allocator->Free(this);
}

// ---------------------------------------------------------------------------------------------------
// Text jobs

CTextJobBase::CTextJobBase(IMemoryAllocator* allocator) : CAllocatedJob(allocator) {}

CTextJobBase::~CTextJobBase() {
    Reset();
    m_glyphs.Release();
    m_characters.Release();
    if (m_holder) {
        m_holder->Release(); // the arrays' bindings still hold it until they go
        m_holder = nullptr;
    }
}

bool CTextJobBase::BindArrays() {
    m_holder = CAllocatorHolder::Create(m_allocator, m_allocator);
    if (!m_holder) {
        return false;
    }
    m_glyphs.BindAllocator(m_holder);
    m_characters.BindAllocator(m_holder);
    return true;
}

void CTextJobBase::Reset() {
    if (m_allocator) {
        m_glyphs.Clear();
        m_characters.Clear();
    }
    m_key = -1;
    m_pass = 1;
    m_flag = 0;
    for (ILayoutTexture*& target : m_targets) {
        target = nullptr;
    }
    m_parameters = STextDrawParameters{};
}

STextJobDraw CTextJobBase::MakeDraw() const {
    STextJobDraw draw;
    for (u32 i = 0; i < 3; ++i) {
        draw.targets[i] = m_targets[i];
    }
    draw.pass = m_pass;
    draw.parameters = &m_parameters;
    draw.glyphs = m_glyphs.GetCount() ? m_glyphs.At(0) : nullptr;
    draw.glyphCount = m_glyphs.GetCount();
    draw.characters = m_characters.GetCount() ? m_characters.At(0) : nullptr;
    draw.characterCount = m_characters.GetCount();
    return draw;
}

STextConvWithDrawJob* STextConvWithDrawJob::Create(const S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX& context,
                                                   IMemoryAllocator* allocator) {
    if (!context.request || !context.request->text) {
        return nullptr;
    }
    u32 length = 0;
    while (context.request->text[length] != 0 && length < 0x7FFFFFFu) {
        ++length;
    }
    const u64 objectBytes = (sizeof(STextConvWithDrawJob) + 15u) & ~u64{15};
    void* memory = AllocateJob(allocator, objectBytes + (u64{length} + 1) * 2);
    if (!memory) {
        return nullptr;
    }
    auto* text = reinterpret_cast<char16_t*>(static_cast<u8*>(memory) + objectBytes);
    auto* job = new (memory) STextConvWithDrawJob(allocator, text);
    if (!job->BindArrays()) {
        job->Destroy();
        return nullptr;
    }
    job->m_glyphs.Reserve(100);
    job->m_characters.Reserve(64);
    if (!job->Fill(context, length)) {
        job->Destroy();
        return nullptr;
    }
    return job;
}

bool STextConvWithDrawJob::Fill(const S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX& context, u32 length) {
    if (!context.fontSystem || !context.targets[0]) {
        return false;
    }
    STextStyle style = context.request->style;
    style.scaleX *= context.scale;
    style.scaleY *= context.scale;
    const STextBox box{context.targets[0]->GetWidth(), context.targets[0]->GetHeight()};
    std::vector<STextCommand> laid;
    STextStyle used = style;
    const bool ok = context.flag ? context.fontSystem->LayoutStringFit(&laid, &used, context.request->text,
                                                                       style, box, false)
                                 : context.fontSystem->LayoutString(&laid, context.request->text, style, box);
    if (!ok) {
        return false;
    }
    for (const STextCommand& command : laid) {
        m_glyphs.Push(command);
        if (command.code == E_TEXT_COMMAND_CHAR) {
            char16_t unit = 0;
            std::memcpy(&unit, command.args, 2);
            m_characters.Push(unit);
        }
    }
    if (m_glyphs.GetCount() != laid.size()) {
        return false; // the arrays could not take the layout
    }
    for (u32 i = 0; i < 3; ++i) {
        m_targets[i] = context.targets[i];
    }
    m_key = context.key;
    m_pass = context.pass;
    m_flag = context.external;
    m_externalValue = context.externalValue;
    std::memcpy(m_parameters.rows, &used, sizeof(used));
    std::memcpy(m_text, context.request->text, u64{length} * 2);
    m_text[length] = 0;
    return true;
}

s32 STextConvWithDrawJob::Execute(CRenderJobContext* context) {
    STextJobDraw draw = MakeDraw();
    draw.external = m_flag != 0;
    draw.externalValue = m_externalValue;
    return context && context->DrawText(draw) ? kRenderJobFinished : kRenderJobRetry;
}

STextDrawJob* STextDrawJob::Create(const S_TEXT_DRAW_JOB_CREATE_CTX& context, IMemoryAllocator* allocator) {
    void* memory = AllocateJob(allocator, sizeof(STextDrawJob));
    if (!memory) {
        return nullptr;
    }
    auto* job = new (memory) STextDrawJob(allocator);
    const u64 available = context.glyphs ? context.glyphs->GetCount() : 0;
    if (!job->BindArrays() || u64{context.firstGlyph} + context.glyphCount > available) {
        job->Destroy();
        return nullptr;
    }
    if (context.parameters) {
        job->m_parameters = *context.parameters;
    }
    job->m_glyphs.Reserve(context.glyphCount ? context.glyphCount : 1);
    for (u32 i = 0; i < context.glyphCount; ++i) {
        job->m_glyphs.Push(*context.glyphs->At(context.firstGlyph + i));
    }
    const u32 characters = context.characters ? context.characters->GetCount() : 0;
    job->m_characters.Reserve(characters ? characters : 1);
    for (u32 i = 0; i < characters; ++i) {
        job->m_characters.Push(*context.characters->At(i));
    }
    if (job->m_glyphs.GetCount() != context.glyphCount || job->m_characters.GetCount() != characters) {
        job->Destroy();
        return nullptr;
    }
    for (u32 i = 0; i < 3; ++i) {
        job->m_targets[i] = context.targets[i];
    }
    job->m_key = context.key;
    job->m_pass = context.pass;
    job->m_flag = context.retry;
    return job;
}

s32 STextDrawJob::Execute(CRenderJobContext* context) {
    if (context && context->DrawText(MakeDraw())) {
        return kRenderJobFinished;
    }
    return m_flag ? kRenderJobRetry : kRenderJobGivenUp;
}

// ---------------------------------------------------------------------------------------------------
// Font-system reset, colour scale, deletion

SResetFontSystemJob* SResetFontSystemJob::Create(const S_RESET_FONTSYSTEM_JOB_CREATE_CTX& context,
                                                 IMemoryAllocator* allocator) {
    void* memory = AllocateJob(allocator, sizeof(SResetFontSystemJob));
    if (!memory) {
        return nullptr;
    }
    auto* job = new (memory) SResetFontSystemJob(allocator);
    job->Set(context);
    return job;
}

void SResetFontSystemJob::Set(const S_RESET_FONTSYSTEM_JOB_CREATE_CTX& context) {
    m_key = context.key;
    m_fontA = context.fontA;
    m_fontB = context.fontB;
    std::memcpy(m_objects, context.objects, sizeof(m_objects));
}

s32 SResetFontSystemJob::Execute(CRenderJobContext* context) {
    if (!context || !context->ResetFontSystem(m_fontA, m_fontB)) {
        return kRenderJobRetry;
    }
    for (SFontUser* object : m_objects) {
        if (!object) {
            break;
        }
        m_fontA->AddReference();
        if (object->font) {
            object->font->Release();
        }
        object->font = m_fontA;
    }
    return kRenderJobFinished;
}

SSetPaneColorScaleJob* SSetPaneColorScaleJob::Create(const S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX& context,
                                                     IMemoryAllocator* allocator) {
    void* memory = AllocateJob(allocator, sizeof(SSetPaneColorScaleJob));
    if (!memory) {
        return nullptr;
    }
    auto* job = new (memory) SSetPaneColorScaleJob(allocator);
    job->Set(context.scale);
    return job;
}

s32 SSetPaneColorScaleJob::Execute(CRenderJobContext* context) {
    if (context) {
        for (float& channel : context->m_paneColourScale) {
            channel = m_scale;
        }
    }
    return kRenderJobFinished;
}

SDeleteGraphicsResourceJob*
SDeleteGraphicsResourceJob::Create(const S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX& context,
                                   IMemoryAllocator* allocator) {
    void* memory = AllocateJob(allocator, sizeof(SDeleteGraphicsResourceJob));
    if (!memory) {
        return nullptr;
    }
    auto* job = new (memory) SDeleteGraphicsResourceJob(allocator);
    job->Set(context.resource);
    return job;
}

SDeleteGraphicsResourceJob::~SDeleteGraphicsResourceJob() {
    // A job dropped before it ran still gives its reference back.
    if (m_resource) {
        m_resource->Release();
        m_resource = nullptr;
    }
}

void SDeleteGraphicsResourceJob::Set(CResource* resource) {
    m_resource = resource;
    m_countdown = 3;
}

s32 SDeleteGraphicsResourceJob::Execute(CRenderJobContext* context) {
    (void)context;
    if (--m_countdown > 0) {
        return kRenderJobRetry;
    }
    if (!m_resource) {
        return kRenderJobGivenUp;
    }
    if (m_resource->GetReferenceCount() != 1) {
        return kRenderJobRetry;
    }
    m_resource->Release();
    m_resource = nullptr;
    return kRenderJobFinished;
}

// ---------------------------------------------------------------------------------------------------
// Creation functions

IRenderJob* CreateTextConvWithDrawJob(const SJobCreateContext* context, IMemoryAllocator* allocator) {
    return IsKind(context, "S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX")
               ? STextConvWithDrawJob::Create(
                     *static_cast<const S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX*>(context), allocator)
               : nullptr;
}

IRenderJob* CreateTextDrawJob(const SJobCreateContext* context, IMemoryAllocator* allocator) {
    return IsKind(context, "S_TEXT_DRAW_JOB_CREATE_CTX")
               ? STextDrawJob::Create(*static_cast<const S_TEXT_DRAW_JOB_CREATE_CTX*>(context), allocator)
               : nullptr;
}

IRenderJob* CreateResetFontSystemJob(const SJobCreateContext* context, IMemoryAllocator* allocator) {
    return IsKind(context, "S_RESET_FONTSYSTEM_JOB_CREATE_CTX")
               ? SResetFontSystemJob::Create(*static_cast<const S_RESET_FONTSYSTEM_JOB_CREATE_CTX*>(context),
                                             allocator)
               : nullptr;
}

IRenderJob* CreateSetPaneColorScaleJob(const SJobCreateContext* context, IMemoryAllocator* allocator) {
    return IsKind(context, "S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX")
               ? SSetPaneColorScaleJob::Create(
                     *static_cast<const S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX*>(context), allocator)
               : nullptr;
}

IRenderJob* CreateDeleteGraphicsResourceJob(const SJobCreateContext* context, IMemoryAllocator* allocator) {
    return IsKind(context, "S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX")
               ? SDeleteGraphicsResourceJob::Create(
                     *static_cast<const S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX*>(context), allocator)
               : nullptr;
}

RenderJobCreateFunction GetRenderJobCreateFunction(u32 kind) {
    static constexpr RenderJobCreateFunction kTable[] = {
        CreateTextConvWithDrawJob,  CreateTextDrawJob, CreateResetFontSystemJob,
        CreateSetPaneColorScaleJob, nullptr,           CreateDeleteGraphicsResourceJob};
    return kind < std::size(kTable) ? kTable[kind] : nullptr;
}

} // namespace qhgl::scl
