// Device test fixture: a started device on the recording device, an error sink that keeps every result,
// and the recording device's validation list turned into test failures (see CValidationCheck).
#pragma once

#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "platform/d3d11/test_face.h"
#include "testing/gfx/validation_check.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace qhgl::test {

class CErrorLog final : public IDeviceErrorSink {
public:
    void OnDeviceError(d3d::HRESULT result) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
    }
    std::vector<d3d::HRESULT> Results() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }

private:
    std::mutex m_mutex;
    std::vector<d3d::HRESULT> m_results;
};

// A system object, a device and a default start-up; everything is released in TearDown. A validation
// entry of the recording device fails the test unless the test announced it with ExpectValidation.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::d3d11::CTestFace::Get().Reset();
        m_validation.Begin();
        m_system = AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        m_liveBefore = plat::d3d11::CTestFace::Get().LiveObjects();
    }
    void TearDown() override {
        if (m_device)
            ReleaseEngineObjectRef(m_device);
        m_validation.Check();
        m_device = nullptr;
        EXPECT_EQ(GetGraphicsDevice(), nullptr);
        EXPECT_EQ(plat::d3d11::CTestFace::Get().LiveObjects(), m_liveBefore)
            << "recording-device objects leaked";
        if (m_system)
            ReleaseEngineObjectRef(m_system);
    }
    S_DEVICE_DESC Description() {
        S_DEVICE_DESC desc;
        desc.errorSink = &m_errors;
        desc.settings.window = reinterpret_cast<d3d::HWND>(uintptr_t(0x100));
        return desc;
    }
    bool Start(const S_DEVICE_DESC& desc, const S_DEVICE_CREATE_PARAMS& params) {
        m_device = CreateGraphicsDevice(&desc, nullptr);
        if (!m_device)
            return false;
        return m_device->CreateOrReset(params, &desc.settings);
    }
    bool Start() { return Start(Description(), S_DEVICE_CREATE_PARAMS{}); }

    // The test provokes a validation entry containing `fragment` on purpose.
    void ExpectValidation(std::string fragment) { m_validation.Expect(std::move(fragment)); }

    CSystem* m_system = nullptr;
    CGraphicsDevice* m_device = nullptr;
    CErrorLog m_errors;
    int64_t m_liveBefore = 0;
    CValidationCheck m_validation;
};

} // namespace qhgl::test
