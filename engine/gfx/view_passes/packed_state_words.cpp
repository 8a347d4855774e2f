// Applying packed blend and depth-stencil words through the device's recorded-state shadow.
#include "engine/gfx/view_passes/packed_state_words.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

namespace {

std::uint32_t Field(std::uint64_t word, std::uint32_t shift, std::uint32_t bits) {
    return static_cast<std::uint32_t>((word >> shift) & ((1ull << bits) - 1));
}

std::uint32_t CurrentTargetCount(const qhgl::CGraphicsDevice* device) {
    std::uint32_t count = 0;
    while (count < 8 && device->GetCurrentRenderTarget(count) != nullptr) {
        ++count;
    }
    return count;
}

} // namespace

std::uint32_t PackBlendMode(std::uint64_t word) {
    // Each field holds a 4-bit code.
    const std::uint32_t a = Field(word, 16, 8) & 0xF;
    const std::uint32_t b = Field(word, 24, 8) & 0xF;
    const std::uint32_t c = Field(word, 32, 4);
    const std::uint32_t d = Field(word, 36, 8) & 0xF;
    const std::uint32_t e = Field(word, 44, 8) & 0xF;
    const std::uint32_t f = Field(word, 52, 4);
    return ((((((e << 4) | b) << 4 | d) << 4 | a) << 4 | f) << 4) | c;
}

void ApplyBlendStateWord(qhgl::CGraphicsDevice* device, const std::uint64_t* word) {
    if (device == nullptr || word == nullptr) {
        return;
    }
    const std::uint64_t w = *word;
    const std::uint32_t targets = CurrentTargetCount(device);
    bool anyBlending = false;
    for (std::uint32_t t = 0; t < targets; ++t) {
        const bool blend = ((w >> (8 + t)) & 1u) != 0;
        anyBlending = anyBlending || blend;
        device->SetRenderTargetEnable(t, blend ? 1 : 0);
        const bool write = ((w >> (56 + t)) & 1u) != 0;
        device->SetRenderTargetWriteMask(t, write ? 1 : 0, write ? 1 : 0);
    }
    if (!anyBlending) {
        return;
    }
    const std::uint32_t mode = PackBlendMode(w);
    if (mode != device->m_blendMode[0]) {
        device->WriteCommand(qhgl::dl::SetBlendMode, 255, &mode, 1);
        for (std::uint32_t& cached : device->m_blendMode) {
            cached = mode;
        }
    }
}

void ApplyDepthStencilStateWord(qhgl::CGraphicsDevice* device, const std::uint64_t* word) {
    if (device == nullptr || word == nullptr) {
        return;
    }
    const std::uint64_t w = *word;
    const std::uint8_t depthWrite = Field(w, 1, 2) != 0 ? 1 : 0;
    if (depthWrite != device->m_depthWriteEnable) {
        device->WriteCommand(qhgl::dl::SetDepthWriteEnable, depthWrite, nullptr, 0);
        device->m_depthWriteEnable = depthWrite;
    }
    const std::uint8_t depthTest = Field(w, 0, 1) != 0 ? 1 : 0;
    if (depthTest != device->m_depthTestEnable) {
        device->WriteCommand(qhgl::dl::SetDepthTestEnable, depthTest, nullptr, 0);
        device->m_depthTestEnable = depthTest;
    }
    if (depthTest != 0) {
        const auto compare = static_cast<std::int32_t>(Field(w, 3, 4));
        if (compare != device->m_depthFunc) {
            device->WriteCommand(qhgl::dl::SetDepthFunc, static_cast<std::uint32_t>(compare), nullptr, 0);
            device->m_depthFunc = compare;
        }
    }
    const std::uint8_t stencil = Field(w, 7, 1) != 0 ? 1 : 0;
    if (stencil != device->m_stencilEnable) {
        device->WriteCommand(qhgl::dl::SetStencilEnable, stencil, nullptr, 0);
        device->m_stencilEnable = stencil;
    }
    if (stencil == 0) {
        return;
    }
    const std::uint32_t writeMask = Field(w, 16, 8);
    if (writeMask != device->m_stencilWriteMask) {
        device->WriteCommand(qhgl::dl::SetStencilWriteMask, writeMask, nullptr, 0);
        device->m_stencilWriteMask = writeMask;
    }
    const auto compare = static_cast<std::int32_t>(Field(w, 44, 4));
    const std::uint32_t reference = Field(w, 24, 8);
    const std::uint32_t readMask = Field(w, 8, 8);
    if (compare != device->m_stencilFunc || reference != device->m_stencilRef ||
        readMask != device->m_stencilReadMask) {
        const std::uint32_t payload = static_cast<std::uint32_t>(compare) | reference << 8 | readMask << 16;
        device->WriteCommand(qhgl::dl::SetStencilFunc, 0, &payload, 1);
        device->m_stencilFunc = compare;
        device->m_stencilRef = reference;
        device->m_stencilReadMask = readMask;
    }
    const auto fail = static_cast<std::int32_t>(Field(w, 32, 4));
    const auto depthFail = static_cast<std::int32_t>(Field(w, 36, 4));
    const auto pass = static_cast<std::int32_t>(Field(w, 40, 4));
    if (fail != device->m_stencilFailOp || depthFail != device->m_stencilDepthFailOp ||
        pass != device->m_stencilPassOp) {
        const std::uint32_t payload = static_cast<std::uint32_t>(fail) |
                                      static_cast<std::uint32_t>(depthFail) << 8 |
                                      static_cast<std::uint32_t>(pass) << 16;
        device->WriteCommand(qhgl::dl::SetStencilOps, 0, &payload, 1);
        device->m_stencilFailOp = fail;
        device->m_stencilDepthFailOp = depthFail;
        device->m_stencilPassOp = pass;
    }
}

} // namespace wexo::impl_qhgl
