// Small framework helpers built with the renderer: a strong lookup of an engine object by name hash, the
// retried release of the root object, bounded element getters and two hooks of the render graph.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// The object named by `nameHash` with one strong reference added, or null (no count changes then).
CObject* AcquireEngineObjectByHash(CEngine* engine, CWorkerContext* context, std::uint32_t nameHash);

// Releases the root object, running ready tasks of the calling worker (or yielding) between tries.
void ReleaseRootObjectRetrying(CEngine* engine, CWorkerContext* context);

// A 32-bit count followed by an array of pointers.
template <class T> struct SBoundedArray {
    std::uint32_t count;
    T** elements;
};
// The element at `index`, or null when the index is not below the count.
template <class T> T* GetBoundedElement(const SBoundedArray<T>* array, std::uint32_t index) {
    return array != nullptr && index < array->count ? array->elements[index] : nullptr;
}

// The render graph calls it with its texts; nothing is done with them.
inline void RenderGraphTextHook(void*, CEngine*, const char*) {}
// Used by the tone-map pass where a mapping function is expected.
template <class T> T Identity(T value) {
    return value;
}

} // namespace wexo::impl_qhgl
