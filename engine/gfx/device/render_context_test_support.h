// Test support for render-context tests: a started device, one private replay context over a deferred
// context, and helpers that read the recording device's call log of that context.
#pragma once

#include "engine/gfx/device/render_context.h"
#include "testing/gfx/device_test.h"

#include <cstring>
#include <string>
#include <vector>

namespace qhgl::test {

inline u32 FloatBits(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

class ContextTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_context = m_device->CreateReplayContext(m_device->Description().contextParams, ListParams(), true);
        ASSERT_NE(m_context, nullptr);
        m_id = plat::d3d11::ObjectId(m_context->m_d3dContext);
        plat::d3d11::CTestFace::Get().ClearLog();
    }
    void TearDown() override {
        if (m_context)
            ReleaseEngineObjectRef(m_context);
        DeviceTest::TearDown();
    }
    virtual S_DISPLAY_LIST_PARAMS ListParams() {
        S_DISPLAY_LIST_PARAMS params = m_device->Description().settings.displayListParams;
        params.timestampQueriesPerSlot = 0;
        return params;
    }
    std::vector<plat::d3d11::S_CALL> Calls() { return plat::d3d11::CTestFace::Get().CallsOf(m_id); }
    std::vector<plat::d3d11::S_CALL> Calls(const std::string& name) {
        std::vector<plat::d3d11::S_CALL> out;
        for (auto& c : Calls())
            if (c.call == name)
                out.push_back(c);
        return out;
    }
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const auto& c : Calls())
            names.push_back(c.call);
        return names;
    }
    void ClearLog() { plat::d3d11::CTestFace::Get().ClearLog(); }

    CRenderContext* m_context = nullptr;
    uint32_t m_id = 0;
};

} // namespace qhgl::test
