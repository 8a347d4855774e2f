// Tests of the view pass object frame: cleared sub-records, owner and 1, and the initialiser's arguments.
#include "engine/gfx/view_passes/view_pass_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace wexo::impl_qhgl {
namespace {

struct S_SUB_RECORDS {
    std::uint32_t words[4][6];
    void* arrays[4][2];
};

struct S_STATE {
    void Initialise(CEngine* e, CObject* s, int index) {
        engine = e;
        source = s;
        this->index = index;
    }
    CEngine* engine = nullptr;
    CObject* source = nullptr;
    int index = -1;
};

TEST(ViewPassObject, ClearsItsSubRecordsStoresOwnerAndRunsTheInitialiser) {
    alignas(CViewPassObject<S_SUB_RECORDS, S_STATE>) unsigned char
        storage[sizeof(CViewPassObject<S_SUB_RECORDS, S_STATE>)];
    std::fill(std::begin(storage), std::end(storage), 0xCD);
    int owner = 0;
    auto* engine = reinterpret_cast<CEngine*>(std::uintptr_t(0x10));
    auto* source = reinterpret_cast<CObject*>(std::uintptr_t(0x20));
    auto* pass = new (storage) CViewPassObject<S_SUB_RECORDS, S_STATE>(engine, source, &owner, 7);
    for (const auto& row : pass->m_subRecords.words) {
        for (std::uint32_t word : row) {
            EXPECT_EQ(word, 0u);
        }
    }
    EXPECT_EQ(pass->m_subRecords.arrays[3][1], nullptr);
    EXPECT_EQ(pass->m_owner, &owner);
    EXPECT_EQ(pass->m_one, 1u);
    EXPECT_EQ(pass->m_state.engine, engine);
    EXPECT_EQ(pass->m_state.source, source);
    EXPECT_EQ(pass->m_state.index, 7);
    pass->~CViewPassObject();
}

} // namespace
} // namespace wexo::impl_qhgl
