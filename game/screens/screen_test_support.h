// Test support for the screen layer: screen-layout files written by the layout writer, served by
// layout-name hash through an installed application side, and a manager set up over it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/layout_manager.h"
#include "game/screens/screen_layout_host.h"
#include "game/screens/screen_layout_mgr.h"
#include "testing/layout/screen_layout_writer.h"

namespace screen_test {

struct SAnimationSpec {
    const char* name;
    qhgl::u16 start;
    qhgl::u16 end;
};

// A root null pane and a picture pane 1, with the given animations over every pane.
inline std::vector<qhgl::u8> WriteScreenLayout(const std::vector<SAnimationSpec>& animations) {
    qhgl::scl::testing::CScreenLayoutWriter writer;
    const qhgl::u16 root = writer.AddPane(0, "root");
    writer.AddPane(1, "pic", static_cast<qhgl::s16>(root));
    for (const SAnimationSpec& animation : animations) {
        writer.AddAnimation(animation.name, {}, animation.start, animation.end);
    }
    return writer.Write();
}

// Installs an application side whose layouts are the files registered by layout name; uninstalls it and
// the manager pointer at the end of the test.
class CScreenTestHost {
public:
    CScreenTestHost()
        : m_host([this](qhgl::u32 hash) -> qhgl::scl::CLayout* {
              const auto it = m_files.find(hash);
              if (it == m_files.end()) {
                  return nullptr;
              }
              qhgl::scl::ELayoutFileRefusal reason{};
              return m_layoutManager->LoadLayout(it->second.data(), it->second.size(), &reason);
          }) {
        m_layoutManager = qhgl::scl::CLayoutManager::Create(nullptr, nullptr, nullptr, 0);
        SetScreenLayoutHost(&m_host);
    }
    ~CScreenTestHost() {
        SetScreenLayoutHost(nullptr);
        m_layoutManager->Release();
    }

    void AddLayout(const char* name, std::vector<qhgl::u8> bytes) {
        m_files[qhgl::ComputeNameHash(name)] = std::move(bytes);
    }
    CScreenLayoutHost& Host() { return m_host; }

private:
    std::map<qhgl::u32, std::vector<qhgl::u8>> m_files;
    qhgl::scl::CLayoutManager* m_layoutManager = nullptr;
    CScreenLayoutHost m_host;
};

// A manager set up over an installed host and published as the screen manager.
class CTestManager : public CScreenLayoutMgr {
public:
    CTestManager() {
        SetScreenLayoutMgr(this);
        Setup();
    }
    ~CTestManager() override {
        Shutdown();
        SetScreenLayoutMgr(nullptr);
    }
    // One frame as the game runs it: the screens' update, then the layout update job.
    void Frame() {
        UpdateScreens(1.0f);
        UpdateLayoutObjectsJob(1.0f / 60.0f);
    }
};

} // namespace screen_test
