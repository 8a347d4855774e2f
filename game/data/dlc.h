// Downloadable content: the content object that registers installed packs, the manager with its
// registration thread, and the checker that the pad manager polls each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/critical_section.h"
#include "platform/kernel/thread.h"

// The platform's content object as the game uses it.
class IDownloadContentBase {
public:
    virtual ~IDownloadContentBase() = default;
    // Registers the pack named `name` found in `folder`; false when it is not installed.
    virtual bool RegisterPack(const char* name, const std::string& folder) = 0;
};

// A pack is installed when its folder exists.
class CLocalDownloadContent final : public IDownloadContentBase {
public:
    bool RegisterPack(const char* name, const std::string& folder) override;
};

inline constexpr const char* kDlcMusicPackName = "BGM0000000000000";
inline constexpr const char* kDlcItemPackName = "ITEMPACK00000000";
inline constexpr int32_t kDlcFolderCount = 64;

// States: 0 idle, 1 registering, 2 registered (completion step pending), 3 done.
class DlcChecker {
public:
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateRegistering = 1;
    static constexpr int32_t kStateRegistered = 2;
    static constexpr int32_t kStateDone = 3;

    virtual ~DlcChecker() = default;
    // Per-frame step; while the state is above 1, the completion step (joins the registration thread).
    void Poll();
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }

protected:
    virtual void Complete() = 0;
    std::atomic<int32_t> m_state{kStateIdle};
};

class DlcMgr final : public DlcChecker {
public:
    DlcMgr();
    ~DlcMgr() override;

    // Where the pack folders "<root>/dlc<n>" are looked for ("data" unless set).
    void SetRoot(const std::string& root) { m_root = root; }
    bool HasContent() const { return m_content != nullptr; }
    bool CreateContent();
    bool StartRegistration(int32_t value);
    void DestroyContent();
    // Names registered by the last registration, in folder order.
    std::vector<std::string> GetRegisteredPacks();

private:
    static uint32_t RegistrationMain(void* self);
    void Complete() override;

    std::string m_root = "data";
    std::unique_ptr<IDownloadContentBase> m_content;
    std::unique_ptr<plat::CThread> m_thread;
    plat::CCriticalSection m_lock; // guards the registered names
    std::vector<std::string> m_registered;
};

DlcMgr* GetDlcMgr();
DlcChecker* GetDlcChecker();
bool CreateDlcContent(DlcMgr* manager);
bool StartDlcRegistration(DlcMgr* manager, int32_t value);
void DestroyDlcContent(DlcMgr* manager);
