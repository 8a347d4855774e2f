// The resource singleton base: one instance per class, its start-up and shut-down, and what a refused
// creation leaves behind.
#include "app/application/tmpl_singleton.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace {

class CProbe final : public CTmplSingleton<CProbe> {
public:
    static inline bool s_initializeAnswer = true;
    static inline int s_initializes = 0;
    static inline int s_finalizes = 0;
    int value = 7;

    bool Initialize() override {
        ++s_initializes;
        return s_initializeAnswer;
    }
    void Finalize() override { ++s_finalizes; }

private:
    friend class CTmplSingleton<CProbe>;
    CProbe() = default;
    ~CProbe() override = default;
};

class TmplSingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        CProbe::s_initializeAnswer = true;
        CProbe::s_initializes = 0;
        CProbe::s_finalizes = 0;
    }
    void TearDown() override { CProbe::DestroyInstance(); }
    qhgl::test::CTestAllocator m_allocator;
};

TEST_F(TmplSingletonTest, OneInstanceMadeFromTheAllocatorAndReturnedToItAtTheLastRelease) {
    EXPECT_FALSE(CProbe::CreateInstance(nullptr));
    ASSERT_TRUE(CProbe::CreateInstance(&m_allocator));
    CProbe* first = CProbe::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_allocator.LiveBlocks(), 1);
    EXPECT_EQ(m_allocator.LastTag(), 48u);
    first->value = 11;
    // A second creation is refused and leaves the instance as it was.
    EXPECT_FALSE(CProbe::CreateInstance(&m_allocator));
    EXPECT_EQ(CProbe::GetInstance(), first);
    EXPECT_EQ(first->value, 11);
    EXPECT_EQ(CProbe::s_initializes, 1);
    // The shut-down's release is the last reference: finalized and freed.
    CProbe::DestroyInstance();
    EXPECT_EQ(CProbe::GetInstance(), nullptr);
    EXPECT_EQ(CProbe::s_finalizes, 1);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(TmplSingletonTest, AFailedStartUpIsFinalizedFreedAndLeavesNoInstance) {
    CProbe::s_initializeAnswer = false;
    EXPECT_FALSE(CProbe::CreateInstance(&m_allocator));
    EXPECT_EQ(CProbe::GetInstance(), nullptr);
    EXPECT_EQ(CProbe::s_finalizes, 1);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    // A refused allocation makes nothing and starts nothing.
    CProbe::s_initializeAnswer = true;
    m_allocator.FailAfter(0);
    EXPECT_FALSE(CProbe::CreateInstance(&m_allocator));
    EXPECT_EQ(CProbe::s_initializes, 1);
}

} // namespace
