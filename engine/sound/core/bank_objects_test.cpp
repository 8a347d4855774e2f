// Tests of bank objects made empty and filled by the caller, freed to the heap they came from, and of reader
// objects over a block or around a caller's reader, with their release callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

class BankObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_main;
        desc.bankHeap = &m_banks;
        desc.overrideHeap = &m_objects;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
    }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_banks.LiveBlocks(), 0u);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }

    test::CTestSoundHeap m_main;
    test::CTestSoundHeap m_banks;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
};

TEST_F(BankObjectTest, AnEmptyObjectIsFilledFiledAndFreedToItsHeap) {
    CQHSLBank* bank = nullptr;
    EXPECT_EQ(m_system->CreateDataBuffer(63, &bank, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateDataBuffer(64, nullptr, nullptr), kQHSLBadArgument);
    const Bytes image = test::CQHSRBankWriter(kQHSRMixingBank).AddGroup(5, 0).Build();
    ASSERT_EQ(m_system->CreateDataBuffer(static_cast<std::uint32_t>(image.size()), &bank, nullptr), kQHSLOk);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bank->Image()) % 16, 0u);
    std::uint32_t first = 1;
    std::memcpy(&first, bank->Image(), 4);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(bank->Flags() & CQHSLBank::kFlagBankHeapObject, 0u);
    EXPECT_EQ(m_banks.LiveBlocks(), 1u);

    std::memcpy(bank->MutableImage(), image.data(), image.size());
    ASSERT_EQ(m_system->LoadBank(bank), kQHSLOk);
    EXPECT_NE(m_system->FindGroupEntry(5), nullptr);
    EXPECT_EQ(m_system->FreeBankObject(bank), kQHSLBusy); // filed: stays listed
    ASSERT_EQ(m_system->UnloadBank(bank), kQHSLOk);
    ASSERT_EQ(m_system->FreeBankObject(bank), kQHSLOk);
    EXPECT_EQ(m_system->FreeBankObject(bank), kQHSLBadArgument);
    EXPECT_EQ(m_system->FreeBankObject(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_banks.LiveBlocks(), 0u);

    // The second form: the heap of bank objects by default, or the heap the caller names.
    ASSERT_EQ(m_system->CreateDataBufferInBankHeap(64, &bank, nullptr), kQHSLOk);
    EXPECT_NE(bank->Flags() & CQHSLBank::kFlagBankHeapObject, 0u);
    EXPECT_EQ(m_objects.LiveBlocks(), 1u);
    test::CTestSoundHeap own;
    CQHSLBank* mine = nullptr;
    ASSERT_EQ(m_system->CreateDataBuffer(128, &mine, &own), kQHSLOk);
    EXPECT_EQ(own.LiveBlocks(), 1u);
    ASSERT_EQ(m_system->FreeBankObject(mine), kQHSLOk);
    EXPECT_EQ(own.LiveBlocks(), 0u);
}

struct Released {
    int calls = 0;
    const void* data = nullptr;
    std::uint32_t size = 0;
    IQHSLStreamSource* wrapped = nullptr;
};
Released g_released;

TEST_F(BankObjectTest, ReaderObjectsReadAndTellTheirCallbackOnce) {
    g_released = {};
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    IQHSLDataSource* memory = nullptr;
    EXPECT_EQ(m_system->CreateMemoryReader(bytes, 0, nullptr, &memory), kQHSLBadArgument);
    ASSERT_EQ(m_system->CreateMemoryReader(
                  bytes, sizeof bytes,
                  [](IQHSLDataSource*, const void* data, std::uint32_t size) {
                      ++g_released.calls;
                      g_released.data = data;
                      g_released.size = size;
                  },
                  &memory),
              kQHSLOk);
    std::uint8_t out[4] = {};
    std::uint64_t read = 0;
    ASSERT_EQ(memory->ReadAt(4, out, 4, &read), kQHSLOk);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(out[1], 6u);
    EXPECT_EQ(memory->Request(nullptr, nullptr, nullptr), kQHSLUnsupported);

    CQHSLMemorySource callerReader(bytes, sizeof bytes);
    IQHSLDataSource* wrapping = nullptr;
    ASSERT_EQ(m_system->CreateReader(
                  &callerReader, 77,
                  [](IQHSLDataSource*, IQHSLStreamSource* wrapped) {
                      ++g_released.calls;
                      g_released.wrapped = wrapped;
                  },
                  &wrapping),
              kQHSLOk);
    EXPECT_EQ(wrapping->GetSize(), 6u);
    std::uint32_t value = 0;
    EXPECT_EQ(static_cast<CQHSLReaderObject*>(wrapping)->GetSource(&value), &callerReader);
    EXPECT_EQ(value, 77u);

    // Attached to a bank it cannot go; detached it can, and its callback hears of it once.
    CQHSLBank* bank = nullptr;
    const Bytes image = test::CQHSRBankWriter(kQHSRSoundBank).Build();
    ASSERT_EQ(m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);
    ASSERT_EQ(m_system->AttachReader(bank, memory), kQHSLOk);
    EXPECT_EQ(m_system->DestroyReader(memory), kQHSLHasDataSource);
    ASSERT_EQ(m_system->DetachReader(bank, nullptr), kQHSLOk);
    ASSERT_EQ(m_system->DestroyReader(memory), kQHSLOk);
    EXPECT_EQ(g_released.calls, 1);
    EXPECT_EQ(g_released.data, bytes);
    EXPECT_EQ(g_released.size, 6u);
    struct Foreign final : IQHSLDataSource {
        std::uint64_t GetSize() override { return 0; }
        QHSLResult ReadAt(std::uint64_t, void*, std::uint32_t, std::uint64_t*) override {
            return kQHSLBadArgument;
        }
        QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
        std::int32_t Kind() override { return 2; }
        QHSLResult BeginAccess() override { return kQHSLUnsupported; }
        QHSLResult EndAccess() override { return kQHSLUnsupported; }
        std::uint32_t AddRef() override { return 1; }
        std::uint32_t Release() override { return 0; }
    } foreign;
    EXPECT_EQ(m_system->DestroyReader(&foreign), kQHSLBadArgument); // not one of the system's
    EXPECT_EQ(m_system->DestroyReader(nullptr), kQHSLBadArgument);
    // The wrapping reader is left to shutdown, which tells its callback too (checked by the heap counts).
}

} // namespace
} // namespace qhgl
