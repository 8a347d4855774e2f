// The small callback objects of the physics kinds: the lazily bound pair functions the collision world calls,
// the null contact listener, the body-pair listener that wakes a body's neighbourhood, and the block and
// reference helpers of the scene's growable lists.
#pragma once

#include <cstdint>

#include "engine/core/types.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/physics_kinds/phys_tracked_spheres.h"

namespace qhgl {
class CCollisionObject;
class CCollisionObjectManager;
class CPhysEntity;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace gp {

// A function object bound late: invoked with two call words, it reports its bound arguments and copies
// itself whole.
template <typename Signature> class LazyFunctionoid;

template <typename R, typename A> class LazyFunctionoid<R(A)> {
public:
    struct S_BOUND_ARGUMENT {
        const void* data;
        std::uint64_t size;
    };
    virtual ~LazyFunctionoid() = default;
    virtual R Invoke(A a, A b) = 0;
    // {address, 8} of bound word `index`; {null, 0} past the bound words.
    virtual S_BOUND_ARGUMENT GetBoundArgument(std::uint32_t index) const = 0;
    // Copies the whole object into `out` (of the same class).
    virtual void CopyTo(LazyFunctionoid* out) const = 0;
};

} // namespace gp

namespace wexo::impl_qhgl {

using qhgl::u64;

// Calls `function` on `owner` with the bound word and both call words.
class PhysPairFunctionoid final : public gp::LazyFunctionoid<u64(u64)> {
public:
    using Function = u64 (*)(void* owner, u64 bound, u64 a, u64 b);
    u64 Invoke(u64 a, u64 b) override { return function != nullptr ? function(owner, boundWord, a, b) : 0; }
    S_BOUND_ARGUMENT GetBoundArgument(std::uint32_t index) const override {
        return index == 0 ? S_BOUND_ARGUMENT{&boundWord, 8} : S_BOUND_ARGUMENT{nullptr, 0};
    }
    void CopyTo(LazyFunctionoid* out) const override { *static_cast<PhysPairFunctionoid*>(out) = *this; }
    bool Bind(void* newOwner, Function newFunction, u64 word) {
        owner = newOwner;
        function = newFunction;
        boundWord = word;
        return true;
    }
    u64 Unbind() {
        owner = nullptr;
        function = nullptr;
        boundWord = 0;
        return 0;
    }

    void* owner = nullptr;
    Function function = nullptr;
    u64 boundWord = 0;
};

// Calls `function` on `owner` with both bound words and the first call word.
class PhysPairFunctionoid2 final : public gp::LazyFunctionoid<u64(u64)> {
public:
    using Function = u64 (*)(void* owner, u64 bound, u64 bound2, u64 a);
    u64 Invoke(u64 a, u64) override {
        return function != nullptr ? function(owner, boundWord, boundWord2, a) : 0;
    }
    S_BOUND_ARGUMENT GetBoundArgument(std::uint32_t index) const override {
        if (index == 0) {
            return S_BOUND_ARGUMENT{&boundWord, 8};
        }
        return index == 1 ? S_BOUND_ARGUMENT{&boundWord2, 8} : S_BOUND_ARGUMENT{nullptr, 0};
    }
    void CopyTo(LazyFunctionoid* out) const override { *static_cast<PhysPairFunctionoid2*>(out) = *this; }
    bool Bind(void* newOwner, Function newFunction, u64 word) {
        owner = newOwner;
        function = newFunction;
        boundWord = word;
        return true;
    }

    void* owner = nullptr;
    Function function = nullptr;
    u64 boundWord = 0;
    u64 boundWord2 = 0;
};

// The scene's listener that does nothing.
class CPhysNullContactListener final : public IPhysContactListener {
public:
    u64 Notify(u64, qhgl::CCollisionObject*, qhgl::CCollisionObject*) override { return 0; }
};

class IPhysBodyPairListener {
public:
    virtual ~IPhysBodyPairListener() = default;
    virtual u64 Notify(u64 context, qhgl::CPhysEntity* a, qhgl::CPhysEntity* b) = 0;

    // Set by the scene object the listener is registered with.
    void* owner = nullptr;
};

// Reads the wake depth of a framework object's payload: true with the depth when the payload's flags word has
// bit 8 (0x100) set. The model placeables that carry such a word fill it in; without a reader every object
// takes the listener's depth.
using PhysWakeDepthReader = bool (*)(CObject* object, qhgl::s32* depth);
void SetPhysWakeDepthReader(PhysWakeDepthReader reader);

// Wakes the neighbourhood of the body that touches the watched one.
class CPhysWakeListener final : public IPhysBodyPairListener {
public:
    // 0 without a watched body; non-zero without doing anything when neither body is the watched one or the
    // other body is missing; otherwise the answer of the wake.
    u64 Notify(u64 context, qhgl::CPhysEntity* a, qhgl::CPhysEntity* b) override;

    qhgl::u32 word = 1;
    u64 mask = ~u64{0};
    qhgl::s32 wakeDepth = 0;
    qhgl::CPhysEntity* watchedBody = nullptr;
    CEngine* engine = nullptr;
    // The body and depth of the last wake (the rigid-body scene keeps every body awake: nothing sleeps).
    qhgl::CPhysEntity* lastWoken = nullptr;
    qhgl::s32 lastDepth = 0;
};

// Hands the collision world's calls to a bound pair function.
class CPhysPairHandlerAdapter final : public qhgl::ICollisionPairHandler {
public:
    explicit CPhysPairHandlerAdapter(gp::LazyFunctionoid<u64(u64)>* function) : m_function(function) {}
    u64 Invoke(void* input, void* output) override {
        return m_function->Invoke(reinterpret_cast<std::uintptr_t>(input),
                                  reinterpret_cast<std::uintptr_t>(output));
    }

private:
    gp::LazyFunctionoid<u64(u64)>* m_function;
};

// Bits a pair or contact notification sets in a collision placeable's state word.
inline constexpr qhgl::u32 kCollisionStatePaired = 0x1;
inline constexpr qhgl::u32 kCollisionStateTouched = 0x2;

// The scene's pair and contact notifications: registered with its collision world under a pair-callback id
// of the manager, they mark the collision placeables whose objects the broad phase pairs (bit 0) and the
// narrow phase finds touching (bit 1). Safe from several threads: the marks are atomic.
class PhysContactCallbacks {
public:
    PhysContactCallbacks();
    PhysContactCallbacks(const PhysContactCallbacks&) = delete;
    PhysContactCallbacks& operator=(const PhysContactCallbacks&) = delete;

    // Takes a callback id and registers both handlers; false when no id was left or the world refused them.
    bool Register(CEngine* engine, qhgl::CCollisionObjectManager* manager, qhgl::CCollisionWorld* world);
    // Forgets the world, the manager and the engine (the world goes with the scene).
    void Reset();
    // One object of a pair: marks its collision placeable with `bit`.
    void NotifyObject(qhgl::CCollisionObject* object, qhgl::u32 bit) const;

    qhgl::u16 callbackId = 0xFFFF;
    void* taskContext = nullptr;
    CEngine* engine = nullptr;
    qhgl::CCollisionObjectManager* collisionManager = nullptr;
    qhgl::CCollisionWorld* collisionWorld = nullptr;
    PhysPairFunctionoid pairFunction;
    PhysPairFunctionoid2 contactFunction;

private:
    CPhysPairHandlerAdapter m_pairHandler{&pairFunction};
    CPhysPairHandlerAdapter m_contactHandler{&contactFunction};
};

// Frees `block` through `allocator` when it is set.
void FreeBlockIfSet(qhgl::IMemoryAllocator* allocator, void* block);
// Reallocates `block` to `bytes` through `allocator` (tag 0x3069); null (block unchanged) on failure.
void* ReallocateBlock(qhgl::IMemoryAllocator* allocator, void* block, u64 bytes);

// A holder of a framework object reference: its first word and the object.
struct S_PHYS_REFERENCE_HOLDER {
    u64 word;
    CObject* object;
};
// Clears the first word and releases and clears the object when there is one.
void ResetReferenceHolder(S_PHYS_REFERENCE_HOLDER* holder, CWorkerContext* context, CEngine* engine);

} // namespace wexo::impl_qhgl
