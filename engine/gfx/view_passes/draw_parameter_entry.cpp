// Parameter entry drawing: each binding of a draw record is compared with the range's cached one and
// recorded only on change; the draw then goes to the device with its alpha-test and blend overrides and,
// for subsurface materials, a second stencil pass.
#include "engine/gfx/view_passes/draw_parameter_entry.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view_passes/draw_item_range.h"
#include "engine/gfx/view_passes/pass_helpers.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kSlotLayoutKeys = 1;
constexpr std::uint32_t kSlotSwitchWords = 4;
constexpr std::uint32_t kSlotTextureSets = 6;
constexpr std::uint32_t kSlotSamplerSets = 7;
constexpr std::uint32_t kSlotRenderStates = 12;
constexpr std::uint32_t kTextureSetBytes = 204;
constexpr std::uint32_t kSamplerSetBytes = 16;

std::uint32_t Bits(std::uint32_t word, std::uint32_t first, std::uint32_t count) {
    return (word >> first) & ((1u << count) - 1u);
}

// The slot's value when it has the expected kind, else null (a slot of another kind counts as absent).
const SParameterValue* Slot(const SParameterEntry& entry, std::uint32_t slot, std::uint32_t kind) {
    const SParameterValue* value = entry.slots[slot];
    return value != nullptr && value->Kind() == kind && value->data != nullptr ? value : nullptr;
}

template <typename T>
const T* Element(const SParameterValue* value, std::uint32_t index, std::uint32_t stride = sizeof(T)) {
    if (value == nullptr || index >= value->Count()) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(value->data) +
                                      static_cast<std::size_t>(index) * stride);
}

void RecordAlphaTest(qhgl::CGraphicsDevice* device, std::int32_t function, std::int32_t reference) {
    if (device->m_alphaTestFunc == function && device->m_alphaTestRef == reference) {
        return;
    }
    device->WriteCommand(qhgl::dl::SetAlphaTestFunc,
                         (static_cast<std::uint32_t>(function) & 0xFF) |
                             (static_cast<std::uint32_t>(reference) & 0xFF) << 8,
                         nullptr, 0);
    device->m_alphaTestFunc = function;
    device->m_alphaTestRef = reference;
}

void RecordDepthWrite(qhgl::CGraphicsDevice* device, bool on) {
    const std::uint8_t value = on ? 1 : 0;
    if (device->m_depthWriteEnable != value) {
        device->WriteCommand(qhgl::dl::SetDepthWriteEnable, value, nullptr, 0);
        device->m_depthWriteEnable = value;
    }
}

float Clamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// 3x4 joint rows carried by a 4x4 transform (row vectors): row i of the result is row i of the joint
// applied to the transform's rows.
void TransformRows(const float* joint, const float* transform, float* out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += joint[r * 4 + k] * transform[k * 4 + c];
            }
            out[r * 4 + c] = sum;
        }
    }
}

// The palette scratch the transformed joints go to: one range at a time records with transforms.
constexpr std::uint32_t kScratchJoints = 512;
float g_scratchPalette[kScratchJoints * 12];

void BindMaterial(ObjectDrawState& state, const SParameterEntry& entry, const S_DRAW_RECORD& record,
                  bool alphaPass, void* shader, const std::uint8_t* lightBlock, void* lightContext,
                  std::uint32_t subsurface, bool& changed) {
    const SParameterValue* materials = Slot(entry, SLOT_MATERIALS, 18);
    const auto* material =
        Element<std::uint8_t>(materials, Bits(record.bindings, 20, 4), sizeof(SMaterialRecord));
    if (material == nullptr) {
        if (state.material != nullptr) {
            const SMaterialRecord empty{};
            state.shaders->SetStateKey(shader, 0, &empty);
            state.material = nullptr;
            state.materialLight = nullptr;
        }
        return;
    }
    if (material == state.material && lightBlock == state.materialLight) {
        return;
    }
    SMaterialRecord copy;
    std::memcpy(&copy, material, sizeof(copy));
    std::uint32_t reference = lightContext != nullptr ? material[64] : material[62];
    std::uint32_t mask = 0;
    if (lightBlock != nullptr) {
        std::memcpy(&mask, lightBlock + MaterialScaleBlock::MaterialScaleNeutralMask, 4);
    }
    if (lightBlock != nullptr && (mask & kNeutralMaterialScales) == 0) {
        float scale[16];
        std::memcpy(scale, lightBlock, sizeof(scale)); // diffuse, transparency, ambient, specular, decay
        if ((mask & (1u << 8)) == 0) {
            for (int i = 0; i < 4; ++i) {
                copy.diffuse[i] *= scale[i];
            }
        }
        if ((mask & (1u << 9)) == 0) {
            for (int i = 0; i < 4; ++i) {
                copy.specular[i] *= scale[7 + i];
            }
        }
        if ((mask & (1u << 10)) == 0) {
            for (int i = 0; i < 3; ++i) {
                copy.ambient[i] *= scale[4 + i];
            }
        }
        if ((mask & (1u << 11)) == 0) {
            float emission[3];
            std::memcpy(emission, lightBlock + 44, sizeof(emission));
            for (int i = 0; i < 3; ++i) {
                copy.emission[i] *= emission[i];
            }
        }
        if (lightContext == nullptr) {
            float threshold;
            std::memcpy(&threshold, lightBlock + 56, 4);
            const float scaled = static_cast<float>(material[62]) * threshold;
            // Clamped to a byte and truncated; a NaN threshold leaves no reference.
            reference = scaled >= 255.0f ? 255u : (scaled > 0.0f ? static_cast<std::uint32_t>(scaled) : 0u);
        }
        state.shaders->SetStateKey(shader, copy.stateKey, &copy);
    } else {
        state.shaders->SetStateKey(shader, copy.stateKey, &copy);
    }
    RecordAlphaTest(state.device, kAlphaFunctionGreaterEqual, static_cast<std::int32_t>(reference));
    state.alphaReference = reference;
    state.stencilMode = subsurface == 1 ? (material[65] & 0x7Fu) : 0u;
    if (lightContext != nullptr) {
        state.shaders->SetLightContextAlphaReference(lightContext,
                                                     Clamp01(static_cast<float>(reference) / 255.0f));
    } else {
        state.shaders->SetAlphaReference(
            alphaPass ? -1.0f : Clamp01((static_cast<float>(reference) + 1.0f) / 255.0f));
    }
    state.material = material;
    state.materialLight = lightBlock;
    changed = true;
}

bool BindNamedParameters(ObjectDrawState& state, const SParameterEntry& entry, const S_DRAW_RECORD& record,
                         void* shader, std::uint32_t slot) {
    const SParameterValue* list = Slot(entry, SLOT_NAMED_PARAMETERS, 21);
    if (list == nullptr || list->Count() <= 2) {
        return false;
    }
    const std::uint32_t m = list->Count() - 2;
    const std::uint32_t key = (Bits(record.drawFlags, 0, 13) + 1) | Bits(record.drawFlags, 13, 10) << 16;
    if (key == state.namedKey) {
        return false;
    }
    state.namedKey = key;
    auto* const* elements = static_cast<SParameterValue* const*>(list->data);
    const SParameterValue* registers = elements[0];
    const SParameterValue* hashes = elements[1];
    if (registers == nullptr || hashes == nullptr || registers->Count() < (slot + 1) * m ||
        hashes->Count() < m) {
        return false;
    }
    const auto* table = static_cast<const std::uint32_t*>(registers->data);
    const auto* names = static_cast<const std::uint32_t*>(hashes->data);
    bool changed = false;
    for (std::uint32_t j = 0; j < m; ++j) {
        const SParameterValue* value = elements[2 + j];
        if (value == nullptr || value->Kind() > 8 || value->data == nullptr) {
            continue;
        }
        const std::uint32_t reg = table[slot * m + j];
        const std::uint32_t kind = value->Kind();
        const std::uint32_t stride = GetValueKindSize(kind);
        const std::uint8_t* data = static_cast<const std::uint8_t*>(value->data);
        std::uint32_t count = value->Count();
        const std::uint32_t name = names[j];
        if (name == kDitherAlphaParameterHash) {
            if (kind == 1 && state.viewIndex < count) {
                float dither;
                std::memcpy(&dither, data + state.viewIndex * 4, 4);
                state.shaders->SetDitherAlpha(dither);
            }
            continue;
        }
        if (name == kDrawTagParameterHash) {
            continue;
        }
        if ((name == kRimScaleParameterHash && kind == 3) || (name == kRimSharpParameterHash && kind == 1)) {
            if (count > 1) {
                if (state.viewIndex >= count) {
                    continue;
                }
                data += static_cast<std::size_t>(state.viewIndex) * stride;
                count = 1;
            }
        }
        state.shaders->SetTextureByName(shader, reg, kind, count, data);
        changed = true;
    }
    return changed;
}

} // namespace

std::uint32_t DrawParameterEntry(ObjectDrawState& state, bool alphaPass, const float* transform,
                                 const SParameterEntry& entry, void* shader, std::uint32_t slot,
                                 const std::uint8_t* lightBlock, void* lightContext, std::uint32_t subsurface,
                                 bool velocity, bool tessellation) {
    const SParameterValue* records = Slot(entry, SLOT_DRAW_RECORDS, 22);
    if (records == nullptr || state.device == nullptr || state.shaders == nullptr) {
        return 0;
    }
    qhgl::CGraphicsDevice* device = state.device;
    const std::uint32_t recordCount = records->Count();
    for (std::uint32_t i = 0; i < recordCount; ++i) {
        const S_DRAW_RECORD& r = *Element<S_DRAW_RECORD>(records, i);
        bool changed = false;

        // 1. Index buffer.
        if ((r.drawFlags >> 31) != 0) {
            const auto* binding =
                Element<std::uint64_t>(Slot(entry, SLOT_INDEX_BUFFERS, 13), Bits(r.drawFlags, 27, 4));
            const std::uint64_t value = binding != nullptr ? *binding : 0;
            if (value != state.indexBinding) {
                auto* buffer = reinterpret_cast<qhgl::CIndexBuffer*>(static_cast<std::uintptr_t>(value));
                if (device->m_boundIndexBuffer != buffer) {
                    std::uint32_t words[2];
                    qhgl::WritePointer(words, buffer);
                    device->WriteCommand(qhgl::dl::SetIndexBuffer, 0, words, 2);
                    device->m_boundIndexBuffer = buffer;
                }
                state.indexBinding = value;
                changed = true;
            }
        }
        // 2. Vertex layout.
        if (const SParameterValue* layouts = Slot(entry, kSlotLayoutKeys, 14)) {
            const auto* key = Element<std::uint64_t>(layouts, Bits(r.bindings, 0, 4));
            const std::uint64_t value = key != nullptr ? *key : 0;
            if (value != state.layoutKey) {
                auto* declaration =
                    reinterpret_cast<qhgl::CVertexDeclaration*>(static_cast<std::uintptr_t>(value));
                if (device->m_vertexDeclaration != declaration) {
                    std::uint32_t words[2];
                    qhgl::WritePointer(words, declaration);
                    device->WriteCommand(qhgl::dl::SetVertexDeclaration, 0, words, 2);
                    device->m_vertexDeclaration = declaration;
                }
                state.layoutKey = value;
                changed = true;
            }
        } else if (state.layoutKey != 0) {
            state.layoutKey = 0;
            changed = true;
        }
        // 3. Render-state word.
        const SParameterValue* stateWords = Slot(entry, kSlotRenderStates, 10);
        const std::uint32_t stateIndex = Bits(r.bindings, 16, 4);
        const std::uint64_t* word = stateWords != nullptr ? Element<std::uint64_t>(stateWords, stateIndex)
                                    : state.defaultRenderStates != nullptr
                                        ? state.defaultRenderStates + stateIndex
                                        : nullptr;
        if (word != nullptr && (!state.renderStateValid || *word != state.renderState)) {
            ApplyPackedRenderState(device, *word);
            state.renderState = *word;
            state.renderStateValid = true;
            changed = true;
        }
        // 4. Vertex streams.
        if (const SParameterValue* streams = Slot(entry, SLOT_VERTEX_STREAMS, 15)) {
            const std::uint32_t firstStream = Bits(r.bindings, 4, 8);
            std::uint32_t count = Bits(r.bindings, 12, 4);
            count = firstStream < streams->Count() ? std::min(count, streams->Count() - firstStream) : 0;
            const auto* range = Element<SVertexStreamBinding>(streams, firstStream);
            if (range != state.streams || count != state.streamCount) {
                for (std::uint32_t s = 0; s < count; ++s) {
                    std::uint32_t words[3] = {range[s].offset, 0, 0};
                    qhgl::WritePointer(words + 1, range[s].buffer);
                    device->WriteCommand(qhgl::dl::SetVertexBuffer, s | (range[s].stride & 0xFF) << 8, words,
                                         3);
                    device->m_streamBuffer[s] = range[s].buffer;
                    device->m_streamStride[s] = static_cast<qhgl::s32>(range[s].stride);
                    device->m_streamOffset[s] = range[s].offset;
                }
                for (std::uint32_t s = count; s < state.streamCount && s < qhgl::kStreamCount; ++s) {
                    if (device->m_streamBuffer[s] != nullptr) {
                        const std::uint32_t words[3] = {0, 0, 0};
                        device->WriteCommand(qhgl::dl::SetVertexBuffer, s, words, 3);
                        device->m_streamBuffer[s] = nullptr;
                        device->m_streamStride[s] = 0;
                        device->m_streamOffset[s] = 0;
                    }
                }
                state.streams = range;
                state.streamCount = count;
                changed = true;
            }
        } else {
            state.streams = nullptr;
            state.streamCount = 0;
        }

        bool skip = false;
        if (shader != nullptr) {
            // 5. Shader switch word.
            bool switchChanged = false;
            if (const SParameterValue* switches = Slot(entry, kSlotSwitchWords, 17)) {
                const auto* w = Element<std::uint64_t>(switches, Bits(r.joints, 28, 4));
                const std::uint64_t value = w != nullptr ? *w : 0;
                if (!state.switchValid || value != state.switchWord) {
                    state.shaders->PrepareDraw(shader, static_cast<std::uint32_t>((value >> 32) & 0xF),
                                               static_cast<std::uint32_t>(value >> 48),
                                               static_cast<std::uint32_t>(value),
                                               static_cast<std::uint32_t>((value >> 36) & 0xFFF));
                    state.switchWord = value;
                    state.switchValid = true;
                    changed = switchChanged = true;
                }
            } else if (state.switchValid) {
                state.shaders->PrepareDraw(shader, 0, 0, 0, 0);
                state.switchValid = false;
                state.switchWord = 0;
            }
            // 6. Joint palette.
            if (const SParameterValue* joints = Slot(entry, SLOT_JOINT_MATRICES, 4)) {
                const std::uint32_t firstJoint = Bits(r.joints, 0, 10);
                const std::uint32_t n = Bits(r.joints, 20, 8);
                const bool twoPerJoint = joints->Count() % 3 != 0;
                std::uint32_t matrices = twoPerJoint ? 2 * n : n;
                if (state.shaders->WantsTwoPalettes(shader)) {
                    matrices *= 2;
                }
                const auto* rows = Element<float>(joints, firstJoint * 3, 16);
                if (rows != state.palette || n != state.paletteCount) {
                    // Only rows that exist are bound.
                    const std::uint32_t available =
                        joints->Count() - std::min(joints->Count(), firstJoint * 3);
                    const std::uint32_t rowCount = std::min(matrices * 3, available);
                    if (transform == nullptr || rows == nullptr) {
                        state.shaders->BindJointPalette(shader, rows, rows != nullptr ? rowCount : 0);
                    } else {
                        const std::uint32_t whole = std::min(rowCount / 3, kScratchJoints);
                        for (std::uint32_t j = 0; j < whole; ++j) {
                            TransformRows(rows + j * 12, transform, g_scratchPalette + j * 12);
                        }
                        state.shaders->BindJointPalette(shader, g_scratchPalette, whole * 3);
                    }
                    state.palette = rows;
                    state.paletteCount = n;
                    changed = true;
                } else if (switchChanged && velocity) {
                    if (twoPerJoint) {
                        state.shaders->SetPrimitiveCountTriple(2 * n);
                    } else {
                        skip = true;
                    }
                }
            } else if (state.palette != nullptr) {
                state.shaders->BindJointPalette(shader, nullptr, 0);
                state.palette = nullptr;
                state.paletteCount = 0;
            }
            // 7. Extra constant records.
            if (const SParameterValue* extra = Slot(entry, SLOT_CONSTANTS, 4)) {
                const std::uint32_t firstRecord = Bits(r.constants, 0, 10);
                const std::uint32_t count = Bits(r.constants, 20, 10);
                const auto* at = Element<std::uint8_t>(extra, firstRecord, 16);
                if (at != state.extraRecords || count != state.extraCount) {
                    const std::uint32_t available = extra->Count() - std::min(extra->Count(), firstRecord);
                    state.shaders->BindExtraRecords(shader, at,
                                                    at != nullptr ? std::min(count, available) : 0);
                    state.extraRecords = at;
                    state.extraCount = count;
                }
            }
            // 8. Soft bodies reach the shader with the soft-body feature, which is not built: nothing bound.
            // 9. Material record.
            BindMaterial(state, entry, r, alphaPass, shader, lightBlock, lightContext, subsurface, changed);
            // 10. Texture and sampler sets.
            const auto* textures = Element<std::uint8_t>(Slot(entry, kSlotTextureSets, 19),
                                                         Bits(r.bindings, 24, 4), kTextureSetBytes);
            const auto* samplers = Element<std::uint8_t>(Slot(entry, kSlotSamplerSets, 20),
                                                         Bits(r.bindings, 28, 4), kSamplerSetBytes);
            if (textures != nullptr) {
                if (textures != state.textureSet || samplers != state.samplerSet) {
                    const void* samplerPointer = nullptr;
                    std::uint32_t samplerValue = 0;
                    if (samplers != nullptr) {
                        std::memcpy(&samplerPointer, samplers, sizeof(samplerPointer));
                        std::memcpy(&samplerValue, samplers + 8, 4);
                    }
                    state.shaders->SetMaterial(shader, textures, samplerPointer, samplerValue);
                    state.textureSet = textures;
                    state.samplerSet = samplers;
                    changed = true;
                }
            } else if (state.textureSet != nullptr) {
                std::uint8_t empty[kTextureSetBytes] = {};
                empty[4] = empty[5] = 0xFF;
                state.shaders->SetMaterial(shader, empty, nullptr, 0);
                state.textureSet = nullptr;
                state.samplerSet = nullptr;
            }
            // 11. Named parameters.
            changed = BindNamedParameters(state, entry, r, shader, slot) || changed;
        }
        if (skip) {
            continue;
        }
        // 12. The draw.
        const bool stencilActive = state.stencilMode != 0 && device->m_alphaTestRef > 0;
        const bool giveShader =
            shader != nullptr && (r.customDraw != nullptr || changed ||
                                  state.shaders->HasPendingParameters(shader) || stencilActive);
        DrawRecord(state, r, giveShader ? shader : nullptr, shader != nullptr ? state.stencilMode : 0,
                   tessellation);
    }
    return recordCount;
}

void DrawRecord(ObjectDrawState& state, const S_DRAW_RECORD& record, void* shader, std::uint32_t stencilMode,
                bool tessellation) {
    qhgl::CGraphicsDevice* device = state.device;
    if (device == nullptr) {
        return;
    }
    if (shader != nullptr && record.customDraw != nullptr) {
        state.shaders->DrawCustom(shader, record.customDraw);
        return;
    }
    const std::int32_t savedFunction = device->m_alphaTestFunc;
    const std::int32_t savedReference = device->m_alphaTestRef;
    const std::uint8_t savedDepthWrite = device->m_depthWriteEnable;
    const std::uint8_t savedBlend = device->m_blendEnable[0];
    if (shader != nullptr && stencilMode == 1) {
        RecordAlphaTest(device, kAlphaFunctionGreaterEqual, 0);
        RecordDepthWrite(device, false);
        state.shaders->SetAlphaReference(1.0f / 255.0f);
    } else if (shader != nullptr && stencilMode == 2) {
        device->SetRenderTargetEnable(0, 0);
    }
    if (shader != nullptr) {
        state.shaders->Commit(shader);
    }
    if (stencilMode == 0) {
        if (record.blendKey != kNoBlendKey && device->m_blendEnable[0] != 0 &&
            record.blendKey != device->m_blendMode[0]) {
            device->WriteCommand(qhgl::dl::SetBlendMode, 255, &record.blendKey, 1);
            for (std::uint32_t& cached : device->m_blendMode) {
                cached = record.blendKey;
            }
        }
        if (record.alphaFunction != kNoAlphaFunction && device->m_depthWriteEnable != 0) {
            RecordAlphaTest(device, static_cast<std::int32_t>(record.alphaFunction), device->m_alphaTestRef);
        }
    }
    auto draw = [&](bool viaHelper) {
        const bool indexed = (record.drawFlags >> 31) != 0;
        const std::uint32_t topology = tessellation ? kTessellationTopology : Bits(record.drawFlags, 23, 4);
        if (indexed && (record.count >> 31) != 0) {
            const std::uint32_t instances = record.count & 0x7FFFFFFFu;
            device->WriteCommand(qhgl::dl::DrawIndexedAllInstanced, topology, &instances, 1);
            device->CountHeavyCommand();
        } else if (indexed) {
            if (viaHelper && !tessellation) {
                RecordIndexedDraw(device, topology, record.first, record.count);
            } else {
                const std::uint32_t words[2] = {record.first, record.count};
                device->WriteCommand(qhgl::dl::DrawIndexed, topology, words, 2);
                device->CountHeavyCommand();
            }
        } else {
            const std::uint32_t words[2] = {record.first, record.count & 0x7FFFFFFFu};
            device->WriteCommand(qhgl::dl::Draw, topology, words, 2);
            device->CountHeavyCommand();
        }
    };
    draw(false);
    if (shader == nullptr || stencilMode == 0) {
        return;
    }
    // The stencil pass of a subsurface material, then the states as they were.
    if (stencilMode == 1) {
        RecordDepthWrite(device, true);
        RecordAlphaTest(device, kAlphaFunctionGreaterEqual, savedReference);
        device->SetRenderTargetEnable(0, 0);
        state.shaders->SetAlphaReference(Clamp01((static_cast<float>(savedReference) + 1.0f) / 255.0f));
    } else {
        RecordDepthWrite(device, false);
        RecordAlphaTest(device, kAlphaFunctionGreaterEqual, 0);
        device->SetRenderTargetEnable(0, 1);
        state.shaders->SetAlphaReference(1.0f / 255.0f);
    }
    state.shaders->Commit(shader);
    draw(true);
    RecordAlphaTest(device, savedFunction, savedReference);
    RecordDepthWrite(device, savedDepthWrite != 0);
    device->SetRenderTargetEnable(0, savedBlend);
}

} // namespace wexo::impl_qhgl
