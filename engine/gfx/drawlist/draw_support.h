// Small routines the draw-list machinery and its callers share: the pass object behind a shadow-face work
// record and the application of an environment surface item to its shader wrapper.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo::impl_qhgl {

// The two counts of a shader parameter layout descriptor that size a parameter block.
struct S_PARAMETER_LAYOUT_COUNTS {
    std::uint32_t countA;
    std::uint32_t countB;
};

// A shadow-face pass object is the view passes' shader object followed by its parameter block.
inline constexpr std::uint64_t kShadowFacePassBlockOffset = 2144;
inline constexpr std::uint32_t kShadowFacePassAllocationTag = 6;
// Its size: the block offset alone without a descriptor, else plus 128 bytes per parameter and 112.
std::uint64_t GetShadowFacePassSize(const S_PARAMETER_LAYOUT_COUNTS* layout);

// Constructs the parameter block at `memory + kShadowFacePassBlockOffset` and the pass object at `memory`;
// the view passes install it. Answers the object, or null when it could not be made (the memory is then
// freed by the caller).
using ShadowFacePassConstructor = void* (*)(void* memory, qhgl::IMemoryAllocator* allocator,
                                            const S_PARAMETER_LAYOUT_COUNTS* layout);
void SetShadowFacePassConstructor(ShadowFacePassConstructor constructor);

// A cleared pass object from `allocator` (the system's default allocator when null); null when the memory
// is refused or no constructor is installed.
void* CreateShadowFacePass(qhgl::IMemoryAllocator* allocator, const S_PARAMETER_LAYOUT_COUNTS* layout);

// An environment surface item: the resources a surface binds, in binding order, the pending byte and the
// one-character variation code right after it.
struct S_ENVIRONMENT_SURFACE_ITEM {
    std::uint32_t mode; // 2: the second resource is not bound
    void* resources[7];
    std::uint8_t pending;
    char variation[1];
};

// Where a wrapper's shader keeps the variation code: the row size the wrapper expects of the shader
// binary's variation rows and the byte of the variation record the code goes to.
struct S_VARIATION_CODE_SLOT {
    std::uint32_t rowSize;
    std::uint32_t offset;
};
inline constexpr S_VARIATION_CODE_SLOT kOceanVariationSlot{32, 8};
inline constexpr S_VARIATION_CODE_SLOT kSkyVariationSlot{8, 4};

// A shader wrapper that takes environment surface items (the ocean's, and the sky, bubble and weather one).
class IEnvironmentShaderWrapper {
public:
    virtual ~IEnvironmentShaderWrapper() = default;
    virtual S_VARIATION_CODE_SLOT GetVariationSlot() const = 0;
    // The row size of the shader binary's variation rows; 0 without a shader.
    virtual std::uint32_t GetVariationRowSize() const = 0;
    // The shader's variation record (at least the slot's offset + 1 bytes), or null.
    virtual std::uint8_t* GetVariationRecord() = 0;
    virtual void ResolveVariation() = 0;
    virtual void BindResource(std::uint32_t index, void* resource) = 0;
};

// Stores the item's variation code when the wrapper's shader has the expected rows, clears the pending
// byte and binds the seven resources in order.
void ApplyEnvironmentSurfaceItem(S_ENVIRONMENT_SURFACE_ITEM* item, IEnvironmentShaderWrapper* wrapper);

} // namespace wexo::impl_qhgl
