// Base of reference-counted engine objects, the base of the kinds whose count is shared between
// threads (changed only under the engine's global lock), and the two locked count operations.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// A plain (not atomic) signed 32-bit count: 0 after construction, the creating code sets 1. An object
// shared between threads must be one of the locked kinds below.
class CResource {
public:
    CResource() = default;
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;
    // Destroys nothing of the derived object and frees no memory: DeleteThis does both.
    virtual ~CResource() = default;

    // False here; the locked kinds answer true.
    virtual bool QueryResourceFlag() const { return false; }
    // Lowers the count; at 0 calls DeleteThis. Returns the new count.
    virtual s32 Release();
    // Destroys the object and returns its memory to wherever it came from.
    virtual void DeleteThis() = 0;

    // Plain increment; returns the new count.
    s32 AddReference() { return ++m_referenceCount; }
    s32 GetReferenceCount() const { return m_referenceCount; }
    void SetReferenceCount(s32 count) { m_referenceCount = count; }

protected:
    s32 m_referenceCount = 0;
};

// Adds one reference inside the engine's global lock; returns the new count. Null answers 0.
s32 AddReferenceUnderGlobalLock(CResource* object);
// Lowers the count inside the engine's global lock and, at 0, calls DeleteThis after leaving it (nobody
// else holds a reference then). Returns the new count; null answers 0.
s32 ReleaseEngineObjectRef(CResource* object);

// Base of the kinds shared between threads (thread records, lock objects, the system object, device
// objects): both count operations run under the engine's global lock.
class CLockedResource : public CResource {
public:
    bool QueryResourceFlag() const override { return true; }
    s32 Release() override { return ReleaseEngineObjectRef(this); }
    s32 LockedAddReference() { return AddReferenceUnderGlobalLock(this); }
    s32 LockedRelease() { return ReleaseEngineObjectRef(this); }
    // Reads the count inside the global lock.
    s32 GetLockedReferenceCount();
};

} // namespace qhgl
