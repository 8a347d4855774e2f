// The shut-down release of the debug drawer, and the hooks through which the debug visualisation, which
// owns the drawer, lets the release reach it.
#pragma once

namespace qhgl {

class IMemoryAllocator;

// A callback the system runs at shut-down.
class CSystemCallBack {
public:
    virtual ~CSystemCallBack() = default;
    virtual void Call() = 0;
};

} // namespace qhgl

class CDebugDrawer;

// Registered by the debug visualisation (none registered: there is no drawer to release).
struct S_DEBUG_DRAWER_HOOKS {
    CDebugDrawer* (*getDrawer)() = nullptr; // the drawer singleton, null when none
    qhgl::IMemoryAllocator* (*getAllocator)(CDebugDrawer* drawer) = nullptr; // the one it was made from
    void (*terminate)(CDebugDrawer* drawer) = nullptr; // releases what it holds; the object stays
    void (*clearDrawer)() = nullptr;                   // clears the singleton pointer
};
// Copies the hooks (null: none).
void SetDebugDrawerHooks(const S_DEBUG_DRAWER_HOOKS* hooks);

namespace QhglUT {

// When the drawer exists: takes its allocator, terminates it, frees it through that allocator (when
// both exist) and clears the singleton.
class CReleaseCallBack : public qhgl::CSystemCallBack {
public:
    void Call() override;
};

// The one static instance; attaching it to the engine's shut-down callbacks is left to the engine.
CReleaseCallBack& GetReleaseCallBack();

} // namespace QhglUT
