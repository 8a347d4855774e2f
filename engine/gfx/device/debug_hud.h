// The debug HUD: switchable on-screen pages of debugging tools. Pages derive from CDebugHudEntry and register
// with the one process-wide manager, which the device draws after its statistics text.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class CDebugTextWriter;
class CGraphicsDevice;
class IMemoryAllocator;

// The game's debug input record as the HUD reads it; the input layer provides and counts it.
class DebugInputState : public CLockedResource {
public:
    u32 m_valid = 0;       // non-zero when usable
    u32 m_heldButtons = 0; // bits 0 and 2 held together: the HUD owns the input
    u8 m_toggle = 0;       // a value of 1 acts
    u8 m_next = 0;
    u8 m_previous = 0;
};

class CDebugHudEntry : public CLockedResource {
public:
    using DrawCallback = void (*)(CDebugHudEntry* entry, CDebugTextWriter* writer, DebugInputState* input,
                                  CResource* first, CResource* second);
    // Registers with the manager when one exists (it makes none).
    CDebugHudEntry();
    // Unregisters when a manager exists.
    ~CDebugHudEntry() override;
    virtual const char* GetName() = 0;
    virtual CGraphicsDevice* GetDevice() = 0;
    virtual bool WantsSecondObject() { return false; }
    virtual bool WantsInput() { return false; }
    virtual bool WantsFirstObject() { return false; }

    CDebugHudEntry* m_next = nullptr;
    DrawCallback m_drawCallback = nullptr; // null: the entry cannot draw
};

class CDebugHud final : public CLockedResource {
public:
    using DrawCallback = void (*)(CDebugHud* hud, CDebugTextWriter* writer, DebugInputState* input,
                                  CResource* first, CResource* second);

    // The manager, made on first use from `allocator` (null: the system's default); null when it cannot be.
    static CDebugHud* GetOrCreate(IMemoryAllocator* allocator);
    static CDebugHud* GetInstance();

    // Appends once; the first entry becomes current.
    void Register(CDebugHudEntry* entry);
    // Unlinks; a current entry hands over to its successor (or the first) and the HUD is disabled.
    void Unregister(CDebugHudEntry* entry);
    void SetCurrent(CDebugHudEntry* entry);
    CDebugHudEntry* GetCurrent() const { return m_current; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled != 0; }
    u16 GetEntryCount() const { return m_entryCount; }
    // Detaches from the previous device's overlay and attaches to `device` (null: detached).
    void SetDevice(CGraphicsDevice* device);
    CGraphicsDevice* GetDevice() const { return m_device; }
    void SetInputObject(DebugInputState* object);
    void SetFirstObject(CResource* object);
    void SetSecondObject(CResource* object);
    DebugInputState* GetInputObject() const { return m_input; }
    CResource* GetFirstObject() const { return m_firstObject; }
    CResource* GetSecondObject() const { return m_secondObject; }
    bool CurrentWantsInput();
    bool CurrentWantsFirstObject();
    bool CurrentWantsSecondObject();

    // Called by the device's statistics text after its own lines, each frame.
    void DrawOverlay(CDebugTextWriter* writer);
    // The title line and the current page.
    static void Draw(CDebugHud* hud, CDebugTextWriter* writer, DebugInputState* input, CResource* first,
                     CResource* second);
    // The manager's last reference: drops the held objects, unlinks every entry and frees itself.
    void DeleteThis() override { Shutdown(); }
    void Shutdown();

private:
    CDebugHud() = default;
    ~CDebugHud() override = default;
    bool IsActive(CDebugHudEntry* entry) const;

    IMemoryAllocator* m_allocator = nullptr;
    CDebugHudEntry* m_firstEntry = nullptr;
    CDebugHudEntry* m_current = nullptr;
    u16 m_entryCount = 0;
    u8 m_enabled = 0;
    DebugInputState* m_input = nullptr;
    CResource* m_firstObject = nullptr;
    CResource* m_secondObject = nullptr;
    CGraphicsDevice* m_device = nullptr;
    DrawCallback m_draw = nullptr;
};

} // namespace qhgl
