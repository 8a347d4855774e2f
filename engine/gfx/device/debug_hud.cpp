// The debug HUD manager and its entries; every manager operation but the instance read runs inside the
// engine's global lock, so pages may come and go while the HUD draws.
#include "engine/gfx/device/debug_hud.h"

#include <atomic>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/global_lock.h"
#include "engine/core/system.h"
#include "engine/gfx/device/debug_text_writer.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

namespace {

constexpr u32 kFrameColour = 0xAF2FAF2Fu;
constexpr u32 kValueColour = 0xAF5FAFAFu;
constexpr u32 kHudAllocationTag = 5;

std::atomic<CDebugHud*> g_hud{nullptr};

// One reference on the new object before the old one's goes.
template <class T> void Replace(T*& slot, T* object) {
    if (object != nullptr)
        AddReferenceUnderGlobalLock(object);
    T* old = slot;
    slot = object;
    if (old != nullptr)
        ReleaseEngineObjectRef(old);
}

} // namespace

CDebugHudEntry::CDebugHudEntry() {
    if (CDebugHud* hud = CDebugHud::GetInstance())
        hud->Register(this);
}

CDebugHudEntry::~CDebugHudEntry() {
    if (CDebugHud* hud = CDebugHud::GetInstance())
        hud->Unregister(this);
}

CDebugHud* CDebugHud::GetOrCreate(IMemoryAllocator* allocator) {
    CEngineGlobalLockGuard guard;
    CDebugHud* hud = g_hud.load(std::memory_order_acquire);
    if (hud != nullptr)
        return hud;
    allocator = ResolveAllocator(allocator);
    static constexpr AllocationTag kTag(kHudAllocationTag);
    void* memory = allocator != nullptr ? allocator->AllocateCleared(sizeof(CDebugHud), &kTag) : nullptr;
    if (memory == nullptr)
        return nullptr;
    hud = new (memory) CDebugHud();
    hud->SetReferenceCount(1);
    hud->m_allocator = allocator;
    hud->m_draw = &CDebugHud::Draw;
    g_hud.store(hud, std::memory_order_release);
    return hud;
}

CDebugHud* CDebugHud::GetInstance() {
    return g_hud.load(std::memory_order_acquire);
}

void CDebugHud::Register(CDebugHudEntry* entry) {
    if (entry == nullptr)
        return;
    CEngineGlobalLockGuard guard;
    CDebugHudEntry** link = &m_firstEntry;
    for (; *link != nullptr; link = &(*link)->m_next)
        if (*link == entry)
            return;
    entry->m_next = nullptr;
    *link = entry;
    ++m_entryCount;
    if (m_current == nullptr)
        m_current = entry;
}

void CDebugHud::Unregister(CDebugHudEntry* entry) {
    CEngineGlobalLockGuard guard;
    CDebugHudEntry** link = &m_firstEntry;
    while (*link != nullptr && *link != entry)
        link = &(*link)->m_next;
    if (*link == nullptr)
        return;
    *link = entry->m_next;
    if (m_current == entry) {
        m_current = entry->m_next != nullptr ? entry->m_next : m_firstEntry;
        m_enabled = 0;
    }
    entry->m_next = nullptr;
    --m_entryCount;
}

void CDebugHud::SetCurrent(CDebugHudEntry* entry) {
    if (entry == nullptr)
        return;
    CEngineGlobalLockGuard guard;
    m_current = entry;
}

void CDebugHud::SetEnabled(bool enabled) {
    CEngineGlobalLockGuard guard;
    m_enabled = enabled ? 1 : 0;
}

void CDebugHud::SetDevice(CGraphicsDevice* device) {
    CEngineGlobalLockGuard guard;
    if (m_device != nullptr)
        m_device->SetOverlayObject(nullptr);
    m_device = device;
    if (device != nullptr)
        device->SetOverlayObject(this);
}

void CDebugHud::SetInputObject(DebugInputState* object) {
    CEngineGlobalLockGuard guard;
    Replace(m_input, object);
}

void CDebugHud::SetFirstObject(CResource* object) {
    CEngineGlobalLockGuard guard;
    Replace(m_firstObject, object);
}

void CDebugHud::SetSecondObject(CResource* object) {
    CEngineGlobalLockGuard guard;
    Replace(m_secondObject, object);
}

bool CDebugHud::CurrentWantsInput() {
    CEngineGlobalLockGuard guard;
    return m_enabled && m_current && m_current->m_drawCallback && m_current->WantsInput();
}

bool CDebugHud::CurrentWantsFirstObject() {
    CEngineGlobalLockGuard guard;
    return m_enabled && m_current && m_current->m_drawCallback && m_current->WantsFirstObject();
}

bool CDebugHud::CurrentWantsSecondObject() {
    CEngineGlobalLockGuard guard;
    return m_enabled && m_current && m_current->m_drawCallback && m_current->WantsSecondObject();
}

void CDebugHud::DrawOverlay(CDebugTextWriter* writer) {
    CEngineGlobalLockGuard guard;
    if (m_draw != nullptr)
        m_draw(this, writer, m_input, m_firstObject, m_secondObject);
}

bool CDebugHud::IsActive(CDebugHudEntry* entry) const {
    return m_enabled && entry != nullptr && entry->m_drawCallback != nullptr &&
           entry->GetDevice() == m_device;
}

void CDebugHud::Draw(CDebugHud* hud, CDebugTextWriter* writer, DebugInputState* input, CResource* first,
                     CResource* second) {
    // 1. The toggle combination: the HUD owns the input this frame.
    const bool owned = input != nullptr && input->m_valid != 0 && (input->m_heldButtons & 0x5u) == 0x5u;
    if (owned) {
        if (input->m_toggle == 1)
            hud->m_enabled = hud->m_enabled ? 0 : 1;
        if (hud->m_enabled && hud->m_current != nullptr) {
            if (input->m_next == 1)
                hud->m_current =
                    hud->m_current->m_next != nullptr ? hud->m_current->m_next : hud->m_firstEntry;
            if (input->m_previous == 1) {
                CDebugHudEntry* previous = hud->m_firstEntry;
                if (previous == hud->m_current) {
                    while (previous->m_next != nullptr)
                        previous = previous->m_next;
                } else {
                    while (previous->m_next != hud->m_current)
                        previous = previous->m_next;
                }
                hud->m_current = previous;
            }
        }
    }
    CDebugHudEntry* current = hud->m_current;
    const bool active = hud->IsActive(current);
    // 3. The text's 2D pixel shader.
    if (hud->m_device != nullptr)
        hud->m_device->Set2DVertexFormat(4, nullptr);
    if (writer == nullptr)
        return;
    // 4. The title line.
    writer->SetColor(kFrameColour).Print("-- QHGL HUD(");
    writer->SetColor(kValueColour).Printf("%2d", int(hud->m_entryCount));
    writer->SetColor(kFrameColour).Print(")[");
    writer->SetColor(kValueColour);
    if (!hud->m_enabled)
        writer->Print("DISABLE");
    else if (active)
        writer->Printf("%s", current->GetName());
    else if (current != nullptr)
        writer->Printf("%s(%s)", current->GetName(),
                       current->m_drawCallback != nullptr ? "OTHER" : "INVALID");
    else
        writer->Print("NO_ENTRY");
    writer->SetColor(kFrameColour).PrintLine("] --");
    // 5. The page.
    if (!active)
        return;
    if (owned) {
        current->m_drawCallback(current, writer, nullptr, nullptr, nullptr);
        return;
    }
    CResource* secondObject = current->WantsSecondObject() ? second : nullptr;
    CResource* firstObject = current->WantsFirstObject() ? first : nullptr;
    DebugInputState* inputObject = current->WantsInput() ? input : nullptr;
    current->m_drawCallback(current, writer, inputObject, firstObject, secondObject);
}

void CDebugHud::Shutdown() {
    CEngineGlobalLockGuard guard;
    SetInputObject(nullptr);
    SetFirstObject(nullptr);
    SetSecondObject(nullptr);
    while (m_firstEntry != nullptr) {
        CDebugHudEntry* entry = m_firstEntry;
        m_firstEntry = entry->m_next;
        entry->m_next = nullptr;
        --m_entryCount;
    }
    m_current = nullptr;
    g_hud.store(nullptr, std::memory_order_release);
    IMemoryAllocator* allocator = m_allocator;
    this->~CDebugHud();
    allocator->Free(this);
}

} // namespace qhgl
