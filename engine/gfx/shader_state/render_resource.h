// The renderer's shared render resources as render-state objects see them: a value keys a resource, a
// holder keeps one. The renderer that owns the table comes later; until then no table answers.
#pragma once

#include <atomic>
#include <cstdint>

namespace wexo {

class CEngine;
class CWorkerContext;

// Type word: bits 0-5 value type, bit 6 set in the renderer's own copies, bits 8-31 element count.
constexpr std::uint32_t kRenderResourceTypeMask = 0x3Fu;
constexpr std::uint32_t kRenderResourceShaderList = 0x10u;
constexpr std::uint32_t kRenderResourceOwnCopyBit = 0x40u;

struct S_RENDER_RESOURCE_VALUE {
    std::uint32_t m_referenceCount; // 0 in a value that is only a key
    std::uint32_t m_typeWord;
    void* m_elements;
};
// A value of this kind holds, behind its type word, the pointer to an animated texture list.
constexpr std::uint32_t kRenderResourceAnimatedTextures = 0x14u;

struct S_RENDER_RESOURCE {
    std::atomic<std::uint32_t> m_referenceCount;
    std::uint32_t m_typeWord;
    void* m_elements;
};

// The value record a render resource holds.
inline S_RENDER_RESOURCE_VALUE GetRenderResourceValue(const S_RENDER_RESOURCE& resource) {
    return {resource.m_referenceCount.load(std::memory_order_relaxed), resource.m_typeWord,
            resource.m_elements};
}
// The animated texture list of a value of the animated kind; null for any other kind.
inline const void* AnimatedTextureListOf(const S_RENDER_RESOURCE_VALUE& value) {
    return (value.m_typeWord & kRenderResourceTypeMask) == kRenderResourceAnimatedTextures ? value.m_elements
                                                                                           : nullptr;
}

// The renderer's table of shared render resources.
class IRenderResourceTable {
public:
    virtual ~IRenderResourceTable() = default;
    // The resource equal to `value` with one reference added, made (with its own copy of the elements and
    // a reference on every listed shader) when absent; null when it cannot be made.
    virtual S_RENDER_RESOURCE* AcquireRenderResource(CEngine* engine, CWorkerContext* context,
                                                     const S_RENDER_RESOURCE_VALUE& value) = 0;
    // Drops one reference; at 0 the entry leaves the table and its shaders go to deferred release. Answers
    // the new count.
    virtual std::uint32_t ReleaseRenderResource(CEngine* engine, CWorkerContext* context,
                                                S_RENDER_RESOURCE* resource) = 0;
};

// The base of render-state payloads: the held render resource, null until a build links one.
class CRenderResourceHolder {
public:
    virtual ~CRenderResourceHolder() { m_resource = nullptr; }
    S_RENDER_RESOURCE* m_resource = nullptr;
};

} // namespace wexo
