// The render jobs of the layout manager: text drawn into textures (converted from text here, or already
// laid out), a font-system reset, the pane colour scale and the delayed deletion of graphics resources;
// their creation contexts and creation functions, and the executing render context's side they call.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/layout/gp_container.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/text_command.h"
#include "engine/layout/text_formatter.h"

namespace qhgl::scl {

class CAllocatorHolder;
class CFont;
class CFontSystem;
class ILayoutTexture;

// How a text job is drawn: eight 16-byte rows and one 8-byte value, copied unchanged.
struct STextDrawParameters {
    u8 rows[8][16] = {};
    u64 extra = 0;
};
static_assert(sizeof(STextDrawParameters) == 136);

// What a text job hands the executing context's text drawer.
struct STextJobDraw {
    ILayoutTexture* targets[3] = {};
    u8 pass = 1; // 1 main, 0 effect
    const STextDrawParameters* parameters = nullptr;
    const STextCommand* glyphs = nullptr;
    u32 glyphCount = 0;
    const char16_t* characters = nullptr;
    u32 characterCount = 0;
    bool external = false;
    s32 externalValue = 0;
};

class ITextJobDrawer {
public:
    virtual ~ITextJobDrawer() = default;
    // True when the draw was taken.
    virtual bool DrawTextJob(const STextJobDraw& draw) = 0;
};

// Anything whose font reference a font-system reset re-points.
struct SFontUser {
    CFont* font = nullptr;
};

// The executing side of render jobs (one per render context of the layout library).
class CRenderJobContext {
public:
    // The text drawer and its enable bit, set together.
    void SetTextDrawer(ITextJobDrawer* drawer, bool enabled) {
        m_textDrawer = drawer;
        m_textDrawerEnabled = enabled;
    }
    // Attempted only while the drawer is set and enabled.
    bool DrawText(const STextJobDraw& draw) {
        return m_textDrawer && m_textDrawerEnabled && m_textDrawer->DrawTextJob(draw);
    }
    void SetFontSystem(CFontSystem* fontSystem) { m_fontSystem = fontSystem; }
    // Points the font system at font A's glyph tables (font B, when given, is the one a reset keeps for
    // the text drawer); false without a font system or font A.
    bool ResetFontSystem(CFont* fontA, CFont* fontB);
    CFont* GetSecondFont() const { return m_secondFont; }

    float m_paneColourScale[3] = {1.0f, 1.0f, 1.0f};

private:
    ITextJobDrawer* m_textDrawer = nullptr;
    bool m_textDrawerEnabled = false;
    CFontSystem* m_fontSystem = nullptr;
    CFont* m_secondFont = nullptr;
};

// Creation contexts: short-lived caller objects whose kind names the job kind.
struct SJobCreateContext {
    virtual ~SJobCreateContext() = default;
    virtual const char* GetKindName() const { return "unknown"; }
};

// The text and the style a conversion lays out.
struct STextConversionRequest {
    const char16_t* text = nullptr;
    STextStyle style;
};

struct S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX : SJobCreateContext {
    const char* GetKindName() const override { return "S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX"; }
    s32 key = -1;
    u8 pass = 1;
    CFontSystem* fontSystem = nullptr;
    ILayoutTexture* targets[3] = {};
    const STextConversionRequest* request = nullptr;
    u8 flag = 0; // fit the text into target 1
    float scale = 1.0f;
    u8 external = 0;
    s32 externalValue = 0;
};

struct S_TEXT_DRAW_JOB_CREATE_CTX : SJobCreateContext {
    const char* GetKindName() const override { return "S_TEXT_DRAW_JOB_CREATE_CTX"; }
    s32 key = -1;
    u8 pass = 1;
    u8 retry = 0;
    ILayoutTexture* targets[3] = {};
    const CGpArray<STextCommand>* glyphs = nullptr;
    const CGpArray<char16_t>* characters = nullptr;
    u32 firstGlyph = 0;
    u32 glyphCount = 0;
    const STextDrawParameters* parameters = nullptr;
};

inline constexpr u32 kResetFontSystemObjectLimit = 32;

struct S_RESET_FONTSYSTEM_JOB_CREATE_CTX : SJobCreateContext {
    const char* GetKindName() const override { return "S_RESET_FONTSYSTEM_JOB_CREATE_CTX"; }
    s32 key = -1;
    CFont* fontA = nullptr;
    CFont* fontB = nullptr;
    SFontUser* objects[kResetFontSystemObjectLimit] = {}; // ended by the first null
};

struct S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX : SJobCreateContext {
    const char* GetKindName() const override { return "S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX"; }
    float scale = 1.0f;
};

struct S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX : SJobCreateContext {
    const char* GetKindName() const override { return "S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX"; }
    CResource* resource = nullptr; // its reference passes to the job
};

// Jobs that come from an allocator and go back to it.
class CAllocatedJob : public IRenderJob {
public:
    void Destroy() override;

protected:
    explicit CAllocatedJob(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    virtual ~CAllocatedJob() = default;
    IMemoryAllocator* m_allocator;
};

// The fields both text jobs carry.
class CTextJobBase : public CAllocatedJob {
public:
    s32 GetKey() const override { return m_key; }
    s32 GetPhase() const override { return 2; }
    // Both arrays cleared (when an allocator is set), key -1, pass 1, targets and parameters cleared.
    void Reset();

    const CGpArray<STextCommand>& GetGlyphs() const { return m_glyphs; }
    const CGpArray<char16_t>& GetCharacters() const { return m_characters; }
    const STextDrawParameters& GetParameters() const { return m_parameters; }
    ILayoutTexture* GetTarget(u32 index) const { return index < 3 ? m_targets[index] : nullptr; }
    u8 GetPass() const { return m_pass; }

protected:
    explicit CTextJobBase(IMemoryAllocator* allocator);
    ~CTextJobBase() override;
    bool BindArrays();
    STextJobDraw MakeDraw() const;

    CGpArray<STextCommand> m_glyphs;
    CGpArray<char16_t> m_characters;
    CAllocatorHolder* m_holder = nullptr;
    ILayoutTexture* m_targets[3] = {};
    STextDrawParameters m_parameters;
    s32 m_key = -1;
    u8 m_pass = 1;
    u8 m_flag = 0; // conversion: external target; drawing: retry
};

class STextConvWithDrawJob final : public CTextJobBase {
public:
    static STextConvWithDrawJob* Create(const S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX& context,
                                        IMemoryAllocator* allocator);
    s32 GetJobKind() const override { return 0; }
    // 0 when the drawer took it, else 2.
    s32 Execute(CRenderJobContext* context) override;
    const char16_t* GetText() const { return m_text; }
    bool IsExternal() const { return m_flag != 0; }
    s32 GetExternalValue() const { return m_externalValue; }

private:
    explicit STextConvWithDrawJob(IMemoryAllocator* allocator, char16_t* text)
        : CTextJobBase(allocator), m_text(text) {}
    bool Fill(const S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX& context, u32 length);

    s32 m_externalValue = 0;
    char16_t* m_text; // inside the job's block, after the object
};

class STextDrawJob final : public CTextJobBase {
public:
    static STextDrawJob* Create(const S_TEXT_DRAW_JOB_CREATE_CTX& context, IMemoryAllocator* allocator);
    s32 GetJobKind() const override { return 1; }
    // 0 when the drawer took it; else 2 with the retry flag, 1 without.
    s32 Execute(CRenderJobContext* context) override;
    bool GetRetry() const { return m_flag != 0; }

private:
    explicit STextDrawJob(IMemoryAllocator* allocator) : CTextJobBase(allocator) {}
};

class SResetFontSystemJob final : public CAllocatedJob {
public:
    static SResetFontSystemJob* Create(const S_RESET_FONTSYSTEM_JOB_CREATE_CTX& context,
                                       IMemoryAllocator* allocator);
    s32 GetJobKind() const override { return 2; }
    s32 GetKey() const override { return m_key; }
    s32 GetPhase() const override { return 2; }
    // 2 when the font system cannot be reset; else every listed object points at font A, and 0.
    s32 Execute(CRenderJobContext* context) override;
    void Set(const S_RESET_FONTSYSTEM_JOB_CREATE_CTX& context);

private:
    explicit SResetFontSystemJob(IMemoryAllocator* allocator) : CAllocatedJob(allocator) {}
    CFont* m_fontA = nullptr;
    CFont* m_fontB = nullptr;
    s32 m_key = -1;
    SFontUser* m_objects[kResetFontSystemObjectLimit] = {};
};

class SSetPaneColorScaleJob final : public CAllocatedJob {
public:
    static SSetPaneColorScaleJob* Create(const S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX& context,
                                         IMemoryAllocator* allocator);
    s32 GetJobKind() const override { return 3; }
    s32 GetPhase() const override { return 2; }
    s32 Execute(CRenderJobContext* context) override;
    void Set(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }

private:
    explicit SSetPaneColorScaleJob(IMemoryAllocator* allocator) : CAllocatedJob(allocator) {}
    float m_scale = 1.0f;
};

class SDeleteGraphicsResourceJob final : public CAllocatedJob {
public:
    static SDeleteGraphicsResourceJob* Create(const S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX& context,
                                              IMemoryAllocator* allocator);
    s32 GetJobKind() const override { return 5; }
    s32 GetPhase() const override { return 0; }
    // Waits three executions, then until the job holds the last reference, then releases it.
    s32 Execute(CRenderJobContext* context) override;
    // Takes the resource's reference; the countdown starts at 3.
    void Set(CResource* resource);
    s32 GetCountdown() const { return m_countdown; }

private:
    explicit SDeleteGraphicsResourceJob(IMemoryAllocator* allocator) : CAllocatedJob(allocator) {}
    ~SDeleteGraphicsResourceJob() override;
    CResource* m_resource = nullptr;
    s32 m_countdown = 0;
};

// The creation functions the layout manager registers by kind (0, 1, 2, 3 and 5; 4 has none). Each
// answers null for a context of another kind or a failed allocation.
using RenderJobCreateFunction = IRenderJob* (*)(const SJobCreateContext* context,
                                                IMemoryAllocator* allocator);
IRenderJob* CreateTextConvWithDrawJob(const SJobCreateContext* context, IMemoryAllocator* allocator);
IRenderJob* CreateTextDrawJob(const SJobCreateContext* context, IMemoryAllocator* allocator);
IRenderJob* CreateResetFontSystemJob(const SJobCreateContext* context, IMemoryAllocator* allocator);
IRenderJob* CreateSetPaneColorScaleJob(const SJobCreateContext* context, IMemoryAllocator* allocator);
IRenderJob* CreateDeleteGraphicsResourceJob(const SJobCreateContext* context, IMemoryAllocator* allocator);
RenderJobCreateFunction GetRenderJobCreateFunction(u32 kind);

} // namespace qhgl::scl
