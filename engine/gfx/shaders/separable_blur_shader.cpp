// Separable blur shader: the off-screen surface pass, the two-step Gaussian run when it ends (offsets,
// per-channel weights, the quad draws and the device states around them) and the pass that draws with
// the blurred image.
#include "engine/gfx/shaders/separable_blur_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr f32 kThreshold = 0.0011920929f;
constexpr u32 kTriangleStrip = 4;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"gbDis", VP, E_SHADER_PARAMETER_FLOAT4, 0},
    {"gbPix", VP, E_SHADER_PARAMETER_FLOAT2, 0},
    {"gbOff", VP, E_SHADER_PARAMETER_FLOAT4, CSeparableBlurShader::kOffsetCount / 2},
    {"gbW", VP, E_SHADER_PARAMETER_FLOAT4, CSeparableBlurShader::kWeightRows},
    {"vLMOf", VP, E_SHADER_PARAMETER_FLOAT2, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 5, kDecls};

// Position (x, y, z) and texture coordinate (u, v) of the four strip corners.
const f32 kQuad[4][5] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};

void MarkForSampling(CTexture* texture) {
    const u32 word = (u32(texture->m_record.samplerKey) & 0x3F0u) | 0x1400u;
    texture->m_record.samplerKey = (texture->m_record.samplerKey & ~u64(0xFFFFFFFF)) | word;
}

CRenderTarget* TargetOf(CTexture* texture) {
    return texture != nullptr && texture->m_renderTargetCount > 0 ? &texture->m_renderTargets[0] : nullptr;
}

void RecordDeclaration(CGraphicsDevice* d, CVertexDeclaration* declaration) {
    if (d->m_vertexDeclaration == declaration)
        return;
    u32 words[2];
    WritePointer(words, declaration);
    d->WriteCommand(dl::SetVertexDeclaration, 0, words, 2);
    d->m_vertexDeclaration = declaration;
}

void RecordStream0(CGraphicsDevice* d, CVertexBuffer* buffer, s32 stride, u32 offset) {
    if (d->m_streamBuffer[0] == buffer && d->m_streamStride[0] == stride && d->m_streamOffset[0] == offset)
        return;
    u32 words[3] = {offset, 0, 0};
    WritePointer(words + 1, buffer);
    d->WriteCommand(dl::SetVertexBuffer, 0 | u32(stride) << 8, words, 3);
    d->m_streamBuffer[0] = buffer;
    d->m_streamStride[0] = stride;
    d->m_streamOffset[0] = offset;
}

void RecordFlag(CGraphicsDevice* d, u32 opcode, u8* state, u8 value) {
    if (*state == value)
        return;
    d->WriteCommand(opcode, value, nullptr, 0);
    *state = value;
}

f32* Channel(S_VECTOR4& row) {
    return &row.x;
}

} // namespace

CSeparableBlurShader::CSeparableBlurShader() {
    m_flags |= kShaderFlagDerived0001;
}

const S_SHADER_PARAMETER_TABLE* CSeparableBlurShader::ParameterList() {
    return &kTable;
}

CSeparableBlurShader::~CSeparableBlurShader() {
    ReleaseAll();
}

void CSeparableBlurShader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

void CSeparableBlurShader::ReleaseAll() {
    if (m_quadDeclaration != nullptr)
        ReleaseEngineObjectRef(m_quadDeclaration); // under the engine lock
    m_quadDeclaration = nullptr;
    SwapCounted(&m_quadBuffer, nullptr);
    SwapCounted(&m_source, nullptr);
    SwapCounted(&m_intermediate, nullptr);
    SwapCounted(&m_final, nullptr);
}

bool CSeparableBlurShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalArray(kRowOffsets, m_horizontalOffsets, sizeof(m_horizontalOffsets) / 2);
        block->BindExternalArray(kRowWeights, m_weights, sizeof(m_weights));
    }
    m_pairedTaps = 0;
    m_cachedWidth = m_cachedHeight = 0;
    SetBlurWidths(25, 5, 0);
    if (m_device != nullptr && m_quadDeclaration == nullptr) {
        const S_VERTEX_ELEMENT elements[2] = {{0, 0, VERTEX_ELEMENT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0},
                                              {0, 12, VERTEX_ELEMENT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0}};
        m_quadDeclaration = m_device->GetVertexDeclaration(elements, 2);
    }
    if (m_device != nullptr && m_quadBuffer == nullptr)
        m_quadBuffer = m_device->CreateVertexBuffer(kQuad, sizeof(kQuad), 0);
    return m_quadDeclaration != nullptr && m_quadBuffer != nullptr;
}

s32 CSeparableBlurShader::CurrentWord(u32 index) const {
    s32 v = 0;
    if (m_currentVariation != nullptr && 4 * index + 4 <= SwitchRowSize(this))
        std::memcpy(&v, m_currentVariation + 4 * index, 4);
    return v;
}

bool CSeparableBlurShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    auto word = [rowSize](const void* row, u32 k) {
        s32 v = 0;
        if (4 * k + 4 <= rowSize)
            std::memcpy(&v, static_cast<const u8*>(row) + 4 * k, 4);
        return v;
    };
    const s32 r2 = word(candidate, 2), q2 = word(requested, 2);
    return word(candidate, 0) == word(requested, 0) &&
           (word(candidate, 1) != 0) == (word(requested, 1) != 0) && (r2 == q2 || (r2 == 1 && q2 == 0));
}

// ---- Setters ----

bool CSeparableBlurShader::SetTargets(CTexture* source, CTexture* intermediate, CTexture* final) {
    if (intermediate != nullptr && (intermediate == source || intermediate == final))
        return false;
    for (CTexture* t : {source, intermediate, final})
        if (t != nullptr)
            MarkForSampling(t);
    if (final != nullptr && m_mainParameters != nullptr)
        m_mainParameters->SetVector2(kRowFinalHalfTexel, 0.5f / f32(final->m_record.width),
                                     0.5f / f32(final->m_record.height));
    SwapCounted(&m_source, source);
    SwapCounted(&m_intermediate, intermediate);
    SwapCounted(&m_final, final);
    return true;
}

void CSeparableBlurShader::SetTapCount(s32 taps) {
    RequestSwitchWord(this, 0, std::clamp(taps < 2 ? 1 : taps, 1, s32(kMaxTaps)));
}

void CSeparableBlurShader::SetSwitchFlag(bool on) {
    RequestSwitchWord(this, 1, on ? 1 : 0);
}

void CSeparableBlurShader::SetSwitchInteger(s32 value) {
    RequestSwitchWord(this, 2, value);
}

s32 CSeparableBlurShader::GetTapCount() const {
    return CurrentWord(0);
}

bool CSeparableBlurShader::GetSwitchFlag() const {
    return CurrentWord(1) != 0;
}

s32 CSeparableBlurShader::GetSwitchInteger() const {
    return CurrentWord(2);
}

void CSeparableBlurShader::SetPairedTaps(bool on) {
    if (m_pairedTaps == (on ? 1 : 0))
        return;
    m_pairedTaps = on ? 1 : 0;
    if (CShaderParameterBlock* block = m_mainParameters;
        block != nullptr && block->IsValidIndex(kRowWidths)) {
        f32 x;
        std::memcpy(&x, block->Record(kRowWidths).value, 4);
        if (x != 0)
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowWidths);
    }
    m_cachedWidth = m_cachedHeight = 0;
}

void CSeparableBlurShader::SetBlurWidths(f32 r, f32 g, f32 b) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr || !block->IsValidIndex(kRowWidths))
        return;
    f32 v[4];
    std::memcpy(v, block->Record(kRowWidths).value, sizeof v);
    v[0] = r;
    v[1] = g;
    v[2] = b;
    block->SetVector4(kRowWidths, v);
}

// ---- Offsets and weights ----

void CSeparableBlurShader::ComputeOffsets(u32 width, u32 height) {
    if (width == 0 || height == 0)
        return;
    const u32 n = u32(std::clamp(GetTapCount(), 1, s32(kMaxTaps)));
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr)
        block->SetVector2(kRowSourceHalfTexel, 0.5f / f32(width), 0.5f / f32(height));
    for (u32 i = 0; i < n; ++i) {
        const f32 step = m_pairedTaps ? 2.0f * f32(i) + 1.5f : f32(i + 1);
        m_horizontalOffsets[i][0] = step / f32(width);
        m_horizontalOffsets[i][1] = 0;
        m_verticalOffsets[i][0] = 0;
        m_verticalOffsets[i][1] = step / f32(height);
    }
    WidenExternalRow(block, kRowOffsets, (n + 1) / 2);
}

void CSeparableBlurShader::ComputeWeights() {
    CShaderParameterBlock* block = m_mainParameters;
    f32 widths[4] = {};
    if (block != nullptr && block->IsValidIndex(kRowWidths))
        std::memcpy(widths, block->Record(kRowWidths).value, 3 * sizeof(f32));
    widths[3] = std::max({widths[0], widths[1], widths[2]});
    const u32 n = u32(std::clamp(GetTapCount(), 1, s32(kMaxTaps)));
    const f32 e = m_cachedWidth != 0 ? 256.0f / f32(m_cachedWidth) : 0;
    for (u32 c = 0; c < 4; ++c) {
        const f32 s = widths[c];
        Channel(m_weights[0])[c] = 1;
        for (u32 i = 1; i < kWeightRows; ++i)
            Channel(m_weights[i])[c] = 0;
        if (std::fabs(s) <= kThreshold)
            continue;
        f32 sum = 1;
        for (u32 i = 1; i <= n; ++i) {
            const f32 d = (m_pairedTaps ? f32(i - 1) * 2 + 1.5f : f32(i)) * e;
            Channel(m_weights[i])[c] = std::exp(-0.5f * d * d / s);
            sum += 2 * Channel(m_weights[i])[c];
        }
        if (std::fabs(sum) > kThreshold)
            for (u32 i = 0; i <= n; ++i)
                Channel(m_weights[i])[c] /= sum;
    }
    WidenExternalRow(block, kRowWeights, kWeightRows);
}

// ---- Passes ----

u32 CSeparableBlurShader::GetPassCount() {
    if (m_device != nullptr)
        for (u32 slot = 0; slot < kShaderSamplerSlots; ++slot)
            CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, slot, nullptr);
    return 2;
}

void CSeparableBlurShader::SwitchOffPassStates() {
    CGraphicsDevice* d = m_device;
    RecordFlag(d, dl::SetDepthWriteEnable, &d->m_depthWriteEnable, 0);
    RecordFlag(d, dl::SetDepthTestEnable, &d->m_depthTestEnable, 0);
    d->SetRenderTargetEnable(0, 0);
    RecordFlag(d, dl::SetAlphaTestEnable, &d->m_alphaTestEnable, 0);
    if (d->m_cullMode != 1) {
        d->WriteCommand(dl::SetCullMode, 1, nullptr, 0);
        d->m_cullMode = 1;
    }
}

bool CSeparableBlurShader::SetPass(s32 n) {
    CGraphicsDevice* d = m_device;
    if (n == 1)
        return CShader::SetPass(3);
    if (n != 0 || d == nullptr)
        return false;
    CRenderTarget* target = TargetOf(m_source);
    if (target == nullptr || !d->PushRenderTargets(&target, 1, true, 15, 0))
        return false;
    if (!CShader::SetPass(0)) {
        d->PopRenderTargets(0);
        return false;
    }
    m_pushed = true;
    m_saved.alphaTest = d->m_alphaTestEnable;
    m_saved.blend = d->m_blendEnable[0];
    m_saved.depthWrite = d->m_depthWriteEnable;
    m_saved.depthTest = d->m_depthTestEnable;
    m_saved.cullMode = d->m_cullMode;
    m_saved.writeColour = d->m_colorWriteRGB[0];
    m_saved.writeAlpha = d->m_colorWriteAlpha[0];
    SwitchOffPassStates();
    d->SetRenderTargetWriteMask(0, 1, 1);
    return true;
}

void CSeparableBlurShader::InvalidatePass() {
    const s32 ended = m_currentPass;
    CShader::InvalidatePass();
    if (ended == 0)
        RunBlur();
}

bool CSeparableBlurShader::BlurStep(CTexture* source, CTexture* destination, s32 pass) {
    CGraphicsDevice* d = m_device;
    CRenderTarget* target = TargetOf(destination);
    if (source == nullptr || target == nullptr || !CShader::SetPass(pass))
        return false;
    if (!d->PushRenderTargets(&target, 1, true, 0, 0)) {
        CShader::InvalidatePass();
        return false;
    }
    CmdSetTextureAndSampler(d, E_STAGE_PIXEL, 0, &source->m_record);
    const u32 w = source->m_record.width, h = source->m_record.height;
    if (w != m_cachedWidth || h != m_cachedHeight) {
        m_cachedWidth = w;
        m_cachedHeight = h;
        ComputeOffsets(w, h);
        ComputeWeights();
    }
    const s32 slot = SamplerSlotOfKind(this, kSourceKind);
    if (slot >= 0 && slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = &source->m_record;
    SwitchOffPassStates();
    CShaderParameterBlock* block = m_mainParameters;
    const u32 n = u32(std::clamp(GetTapCount(), 1, s32(kMaxTaps)));
    if (pass == 2 && block != nullptr) {
        // The vertical step reads the vertical offsets through the same parameter.
        block->BindExternalArray(kRowOffsets, m_verticalOffsets, sizeof(m_verticalOffsets) / 2);
        WidenExternalRow(block, kRowOffsets, (n + 1) / 2);
    }
    CShader::CommitParameters();
    if (pass == 2 && block != nullptr) {
        block->BindExternalArray(kRowOffsets, m_horizontalOffsets, sizeof(m_horizontalOffsets) / 2);
        WidenExternalRow(block, kRowOffsets, (n + 1) / 2);
    }
    const u32 words[2] = {0, 4};
    d->WriteCommand(dl::Draw, kTriangleStrip, words, 2);
    d->CountHeavyCommand();
    CShader::InvalidatePass();
    d->PopRenderTargets(0);
    return true;
}

void CSeparableBlurShader::RunBlur() {
    CGraphicsDevice* d = m_device;
    if (d == nullptr)
        return;
    if (m_pushed)
        d->PopRenderTargets(0);
    m_pushed = false;
    CVertexBuffer* buffer = d->m_streamBuffer[0];
    const s32 stride = d->m_streamStride[0];
    const u32 offset = d->m_streamOffset[0];
    CVertexDeclaration* declaration = d->m_vertexDeclaration;
    if (buffer != nullptr)
        buffer->AddReference();
    if (declaration != nullptr)
        AddReferenceUnderGlobalLock(declaration);
    const S_TEXTURE* slot0 = m_samplerTextures[0];

    RecordStream0(d, m_quadBuffer, s32(kQuadStride), 0);
    RecordDeclaration(d, m_quadDeclaration);
    BlurStep(m_source, m_intermediate, 1);
    CmdSetTextureAndSampler(d, E_STAGE_PIXEL, 0, nullptr);
    BlurStep(m_intermediate, m_final, 2);

    RecordStream0(d, buffer, stride, offset);
    RecordDeclaration(d, declaration);
    if (buffer != nullptr)
        buffer->Release();
    if (declaration != nullptr)
        ReleaseEngineObjectRef(declaration);
    m_samplerTextures[0] = slot0;

    RecordFlag(d, dl::SetDepthWriteEnable, &d->m_depthWriteEnable, m_saved.depthWrite);
    RecordFlag(d, dl::SetDepthTestEnable, &d->m_depthTestEnable, m_saved.depthTest);
    d->SetRenderTargetEnable(0, m_saved.blend);
    RecordFlag(d, dl::SetAlphaTestEnable, &d->m_alphaTestEnable, m_saved.alphaTest);
    if (d->m_cullMode != m_saved.cullMode) {
        d->WriteCommand(dl::SetCullMode, u32(m_saved.cullMode), nullptr, 0);
        d->m_cullMode = m_saved.cullMode;
    }
    d->SetRenderTargetWriteMask(0, m_saved.writeColour != 0 ? 1 : 0, m_saved.writeAlpha);
}

s32 CSeparableBlurShader::CommitParameters() {
    // The shader core keeps no material option flags: only the variation and the slot names are refreshed.
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    RebuildSlotNames();
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr && (block->m_dirtyMask & CShaderParameterBlock::Bit(kRowWidths)) != 0)
        ComputeWeights();
    const s32 result = CShader::CommitParameters();
    if (m_currentPass == 3 && m_final != nullptr && m_device != nullptr) {
        const s32 slot = SamplerSlotOfKind(this, kResultKind);
        if (slot >= 0 && slot < s32(kShaderSamplerSlots)) {
            m_samplerTextures[slot] = &m_final->m_record;
            CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, u32(slot), &m_final->m_record);
        }
    }
    return result;
}

// ---- Material form ----

s32 CSeparableBlurMaterialShader::CommitParameters() {
    UpdateMaterialTextureSwitches(this, m_options, 4, 5);
    return CSeparableBlurShader::CommitParameters();
}

bool CSeparableBlurMaterialShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CSeparableBlurShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 rowSize = SwitchRowSize(this);
    auto word = [rowSize](const void* row, u32 k) {
        s32 v = 0;
        if (4 * k + 4 <= rowSize)
            std::memcpy(&v, static_cast<const u8*>(row) + 4 * k, 4);
        return v;
    };
    const s32 r4 = word(candidate, 4), q4 = word(requested, 4);
    return word(candidate, 3) == word(requested, 3) && (r4 == q4 || (r4 == 1 && q4 == 0)) &&
           (word(candidate, 5) != 0) == (word(requested, 5) != 0);
}

} // namespace qhgl
