// Turns the recording device's validation list into test failures: an entry the test did not announce
// fails it, and so does an announced entry that never came. Used by every device test fixture.
#pragma once

#include "platform/d3d11/test_face.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qhgl::test {

class CValidationCheck {
public:
    // Starts from an empty list with nothing expected.
    void Begin() {
        plat::d3d11::CTestFace::Get().ClearValidation();
        m_expected.clear();
    }
    // The test provokes an entry containing `fragment` (at least once) on purpose.
    void Expect(std::string fragment) { m_expected.push_back({std::move(fragment), false}); }
    // Fails the running test for every entry nobody expected and every expectation nothing met, then
    // starts over. Fixtures call it in TearDown; a test may call it earlier to check a stretch of itself.
    void Check() {
        plat::d3d11::CTestFace& face = plat::d3d11::CTestFace::Get();
        for (const std::string& entry : face.Validation()) {
            bool expected = false;
            for (S_EXPECTED& e : m_expected) {
                if (entry.find(e.fragment) != std::string::npos) {
                    e.seen = true;
                    expected = true;
                }
            }
            if (!expected)
                ADD_FAILURE() << "unexpected validation entry of the recording device: " << entry;
        }
        for (const S_EXPECTED& e : m_expected)
            if (!e.seen)
                ADD_FAILURE() << "expected validation entry never came: " << e.fragment;
        Begin();
    }

private:
    struct S_EXPECTED {
        std::string fragment;
        bool seen;
    };
    std::vector<S_EXPECTED> m_expected;
};

} // namespace qhgl::test
