// Module creation layouts, the image loader's checks, the export index and name lookups.
#include "engine/script/vm/module.h"

#include "engine/core/debug_log.h"

#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"

#include <gtest/gtest.h>

#include <set>

#include <string>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { builtins = CBuiltinTable::Create(&allocator); }
    void TearDown() override {
        CModule::Destroy(module);
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }

    bool LoadImage(const std::vector<uint8_t>& bytes) {
        image = bytes;
        CModule::Destroy(module);
        S_MODULE_DESC desc;
        desc.m_allocator = &allocator;
        desc.m_builtins = builtins;
        module = CModule::Create(desc);
        if (module == nullptr) {
            return false;
        }
        CMemoryInputStream stream(&allocator, image.data(), image.size());
        const bool loaded = module->Load(&stream);
        EXPECT_EQ(loaded, module->GetLoadResult() == E_MODULE_LOAD::OK);
        return loaded;
    }
    // The reason the last load gave.
    E_MODULE_LOAD Reason() const {
        return module != nullptr ? module->GetLoadResult() : E_MODULE_LOAD::OUT_OF_MEMORY;
    }

    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    CModule* module = nullptr;
    std::vector<uint8_t> image;
};

TEST_F(ModuleTest, VersionStampVariants) {
    const std::string stamp = kVersionStamp;
    struct {
        std::string text;
        int length; // -1: the text's own length
        bool loads;
    } cases[] = {
        {stamp, -1, true},
        {stamp.substr(0, 23), -1, false},
        {stamp + "0", -1, false},
        {"2011-04-29T14:26:48+0901", -1, false},
        {stamp + std::string(6, '\0'), -1, true}, // NUL-padded stamp of 30 bytes
        {stamp + std::string(104, '\0'), -1, true},
        {stamp + std::string(105, '\0'), -1, false}, // 129 bytes: refused before anything else
    };
    for (const auto& c : cases) {
        CModuleImageWriter writer;
        writer.Stamp(c.text);
        EXPECT_EQ(LoadImage(writer.Build()), c.loads) << c.text.size();
        EXPECT_EQ(Reason(), c.loads ? E_MODULE_LOAD::OK : E_MODULE_LOAD::VERSION_STAMP) << c.text.size();
    }
}

TEST_F(ModuleTest, CodeSectionHeaderAndPadding) {
    // Adding one name byte flips the parity of the header; both forms must load.
    for (const char* name : {"a", "ab"}) {
        CModuleImageWriter writer;
        writer.AddExportedVariable(name, IntegerVar(5));
        writer.Code().Yield();
        const std::vector<uint8_t> bytes = writer.Build();
        ASSERT_TRUE(LoadImage(bytes)) << name;
        const S_MODULE_BODY* body = module->GetBody();
        EXPECT_EQ(body->m_code.m_begin, writer.CodeBegin());
        EXPECT_EQ(body->m_code.m_end, bytes.size());
        EXPECT_EQ(body->m_variableCount, 1);
        EXPECT_EQ((body->m_variables.m_begin - 4) % 2, 0u); // the section starts at an even offset
        S_CELL cell{};
        ASSERT_TRUE(module->ReadVariableCell(0, &cell));
        EXPECT_EQ(cell.AsInteger(), 5);
    }
    CModuleImageWriter wrongVersion;
    wrongVersion.CodeVersion(0x0034);
    EXPECT_FALSE(LoadImage(wrongVersion.Build()));
    EXPECT_EQ(Reason(), E_MODULE_LOAD::CODE_VERSION);
    CModuleImageWriter tooShort;
    tooShort.CodeSizeOverride(3); // the version fits, the variable count does not
    EXPECT_FALSE(LoadImage(tooShort.Build()));
    EXPECT_EQ(Reason(), E_MODULE_LOAD::VARIABLE_TABLE);
}

TEST_F(ModuleTest, RefusesSectionsThatLeaveTheImage) {
    CModuleImageWriter overlong;
    overlong.Code().Yield();
    overlong.CodeSizeOverride(4 + 2 + 1); // one byte more than the image holds
    EXPECT_FALSE(LoadImage(overlong.Build()));
    EXPECT_EQ(Reason(), E_MODULE_LOAD::CODE_OUTSIDE_IMAGE);

    CModuleImageWriter tooManyVariables;
    tooManyVariables.AddVariable(IntegerVar(1));
    tooManyVariables.VariableCountOverride(2); // the table would run past the section
    EXPECT_FALSE(LoadImage(tooManyVariables.Build()));
    EXPECT_EQ(Reason(), E_MODULE_LOAD::VARIABLE_TABLE);
}

// Refusals reach the engine's debug log once each, naming the reason; a good load logs nothing.
class CRecordingLogWriter final : public qhgl::IDebugLogWriter {
public:
    void Write(int32_t, int32_t, const char*, int32_t, const char* tag, const char* message) override {
        m_messages.push_back(std::string(tag) + ": " + message);
    }
    std::vector<std::string> m_messages;
};

TEST_F(ModuleTest, ARefusalIsLoggedOnceWithItsReason) {
    CRecordingLogWriter writer;
    const uint32_t previousMask = qhgl::GetDebugLogLevelMask();
    qhgl::IDebugLogWriter* previousWriter = qhgl::GetDebugLogWriter();
    qhgl::SetDebugLogWriter(&writer);
    qhgl::SetDebugLogLevelMask(1u << qhgl::E_DEBUG_LOG_LEVEL_WAR1_R);
    CModuleImageWriter good;
    good.Code().Yield();
    EXPECT_TRUE(LoadImage(good.Build()));
    CModuleImageWriter wrongVersion;
    wrongVersion.CodeVersion(0x0034);
    EXPECT_FALSE(LoadImage(wrongVersion.Build()));
    qhgl::SetDebugLogLevelMask(previousMask);
    qhgl::SetDebugLogWriter(previousWriter);
    EXPECT_EQ(writer.m_messages, std::vector<std::string>{"script: script module refused: code version"});
}

TEST_F(ModuleTest, EveryTruncationFailsCleanly) {
    CModuleImageWriter writer;
    writer.AddExportedVariable("value", IntegerVar(1));
    writer.Import("other", 1);
    writer.NameListEntry(2, 0);
    writer.HostBinding(15, 0);
    writer.AddString("text");
    writer.Code().PushInt(1).Yield();
    const std::vector<uint8_t> full = writer.Build();
    ASSERT_TRUE(LoadImage(full));
    // The reasons follow the image's order of sections as the cut moves back, and every section's
    // truncation is told apart.
    std::set<E_MODULE_LOAD> seen;
    E_MODULE_LOAD previous = E_MODULE_LOAD::VERSION_STAMP;
    for (size_t length = 0; length < full.size(); ++length) {
        // A copy of exactly that length, so any read past it would be outside the allocation.
        EXPECT_FALSE(LoadImage(std::vector<uint8_t>(full.begin(), full.begin() + length))) << length;
        EXPECT_GE(Reason(), previous) << length << ": " << DescribeModuleLoad(Reason());
        previous = Reason();
        seen.insert(Reason());
    }
    const std::set<E_MODULE_LOAD> expected = {
        E_MODULE_LOAD::VERSION_STAMP, E_MODULE_LOAD::NAME_TABLE,  E_MODULE_LOAD::EXPORT_TABLE,
        E_MODULE_LOAD::IMPORT_TABLE,  E_MODULE_LOAD::NAME_LISTS,  E_MODULE_LOAD::HOST_BINDINGS,
        E_MODULE_LOAD::STRING_TABLE,  E_MODULE_LOAD::CODE_HEADER, E_MODULE_LOAD::CODE_OUTSIDE_IMAGE};
    EXPECT_EQ(seen, expected);
}

TEST_F(ModuleTest, FailedAllocationsFailTheLoadWithoutLeaks) {
    CModuleImageWriter writer;
    writer.AddExportedVariable("value", IntegerVar(1));
    writer.AddExportedVariable("second", IntegerVar(2));
    writer.Import("other", 1);
    writer.NameListEntry(1, 0);
    writer.HostBinding(15, 0);
    writer.AddString("text");
    const std::vector<uint8_t> bytes = writer.Build();
    const uint64_t before = allocator.LiveBlocks();
    for (int64_t n = 0; n < 40; ++n) {
        allocator.FailAfter(n);
        const bool loaded = LoadImage(bytes);
        allocator.FailAfter(-1);
        EXPECT_EQ(Reason(), loaded ? E_MODULE_LOAD::OK : E_MODULE_LOAD::OUT_OF_MEMORY) << n;
        // Whatever a failed load left behind claims no import it has no entry for.
        if (module != nullptr && module->GetImportCount() > 0) {
            EXPECT_NE(module->GetImport(0), nullptr) << n;
        }
        CModule::Destroy(module);
        module = nullptr;
        if (loaded) {
            break;
        }
    }
    EXPECT_EQ(allocator.LiveBlocks(), before);
}

TEST_F(ModuleTest, ExportIndexFindsEveryNameAndNothingElse) {
    CModuleImageWriter writer;
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "alphabet", "b"};
    for (const char* name : names) {
        writer.AddExportedVariable(name, IntegerVar(0));
    }
    // A second export with a hash that shares the bucket of "beta" (mask 7).
    const uint16_t collide = writer.AddNameWithHash("beta2", HashName("beta"));
    writer.AddVariable(IntegerVar(0));
    writer.ExportRaw(collide, 7, 1);
    ASSERT_TRUE(LoadImage(writer.Build()));
    EXPECT_EQ(module->GetExportCount(), 8u);
    S_EXPORT found;
    for (uint16_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(module->FindExport(names[i], std::strlen(names[i]), HashName(names[i]), &found))
            << names[i];
        EXPECT_EQ(found.m_index, i);
    }
    EXPECT_TRUE(module->FindExport("beta2", 5, HashName("beta"), &found));
    EXPECT_EQ(found.m_index, 7);
    // Prefixes and extensions of exported names are different names.
    EXPECT_FALSE(module->FindExport("alph", 4, HashName("alph"), &found));
    EXPECT_FALSE(module->FindExport("alphabets", 9, HashName("alphabets"), &found));
    // Export positions follow the masked hash order.
    S_EXPORT previous, current;
    ASSERT_TRUE(module->GetExport(0, &previous));
    for (uint32_t i = 1; i < module->GetExportCount(); ++i) {
        ASSERT_TRUE(module->GetExport(i, &current));
        EXPECT_LE(module->GetNameHash(previous.m_name) & 7, module->GetNameHash(current.m_name) & 7);
        previous = current;
    }
    EXPECT_FALSE(module->GetExport(8, &current));
}

TEST_F(ModuleTest, NoExportsAndWrongHashes) {
    CModuleImageWriter empty;
    ASSERT_TRUE(LoadImage(empty.Build()));
    S_EXPORT found;
    EXPECT_FALSE(module->FindExport("x", 1, HashName("x"), &found));

    // With two exports the index has two buckets; a stored hash whose low bit is wrong files the
    // name in the other bucket, where a lookup with the true hash does not look.
    CModuleImageWriter wrongHash;
    const uint32_t stored = HashName("value") ^ 1u;
    const uint16_t name = wrongHash.AddNameWithHash("value", stored);
    wrongHash.AddVariable(IntegerVar(0));
    wrongHash.ExportRaw(name, 0, 1);
    wrongHash.AddExportedVariable("other", IntegerVar(0));
    ASSERT_TRUE(LoadImage(wrongHash.Build()));
    S_CALL_TARGET target{};
    EXPECT_FALSE(module->FindVariable("value", &target));
    EXPECT_TRUE(module->FindVariable("value", stored, &target));
}

TEST_F(ModuleTest, FindVariableAcceptsOnlyKindOneInsideTheTable) {
    CModuleImageWriter writer;
    writer.AddExportedVariable("var", IntegerVar(0));
    writer.Export("kind2", 0, 2);
    writer.Export("past", 1, 1); // index equal to the variable count
    writer.ExportRaw(999, 0, 1); // a name index outside the table reads as the empty name
    ASSERT_TRUE(LoadImage(writer.Build()));
    S_CALL_TARGET target{};
    ASSERT_TRUE(module->FindVariable("var", &target));
    EXPECT_EQ(target.m_address.m_value, 0u);
    EXPECT_EQ(target.m_valid, 1);
    EXPECT_FALSE(module->FindVariable("kind2", &target));
    EXPECT_FALSE(module->FindVariable("past", &target));
    EXPECT_TRUE(module->FindVariable("", &target));
    S_EXPORT found;
    EXPECT_TRUE(module->FindExport("kind2", 5, HashName("kind2"), &found));
    EXPECT_EQ(found.m_kind, 2u);
}

TEST_F(ModuleTest, TablesAreReferencedInPlace) {
    CModuleImageWriter writer;
    writer.AddString("first");
    writer.AddString("");
    const uint16_t listed = writer.AddName("listed");
    writer.NameListEntry(3, listed);
    writer.NameListEntry(3, 500);
    writer.HostBinding(16, 2);
    ASSERT_TRUE(LoadImage(writer.Build()));
    const S_STRING_CONSTANT* first = module->GetStringConstant(0);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(first->m_text), image.data());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(first->m_text), image.data() + image.size());
    EXPECT_STREQ(module->GetStringConstantText(0), "first");
    EXPECT_STREQ(module->GetStringConstantText(1), "");
    EXPECT_EQ(module->GetStringConstant(2), nullptr);
    ASSERT_EQ(module->GetNameListCount(3), 2u);
    S_STRING_VIEW views[2];
    ASSERT_TRUE(module->GetNameList(3, views));
    EXPECT_TRUE(views[0].EqualsCString("listed"));
    EXPECT_TRUE(views[1].IsEmpty());
    ASSERT_EQ(module->GetHostBindingCount(), 1u);
    EXPECT_EQ(module->GetHostBinding(0).m_hostFunctionIndex, 16u);
    EXPECT_EQ(module->GetNameHash(77), 0u);
}

TEST_F(ModuleTest, ReadStringUsesTheReadBuffer) {
    ASSERT_TRUE(LoadImage(CModuleImageWriter().Build()));
    for (uint16_t length : {uint16_t(255), uint16_t(256)}) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        bytes.resize(2 + length, 'x');
        CMemoryInputStream stream(&allocator, bytes.data(), bytes.size());
        EXPECT_EQ(module->ReadString(&stream), length == 255) << length;
    }
    EXPECT_EQ(module->GetReadBuffer()[255], 0);
}

TEST_F(ModuleTest, CreationLayouts) {
    S_MODULE_DESC desc;
    desc.m_allocator = &allocator;
    desc.m_builtins = builtins;
    desc.m_linkCapacity = 3;
    desc.m_scopeMapCapacity = 5;
    module = CModule::Create(desc);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetBody()->m_blockSize, CModule::SingleBlockSize(3, 5));
    EXPECT_EQ(CModule::SingleBlockSize(3, 5) % 16, 0u);
    EXPECT_EQ(CModule::SingleBlockSize(3, 5),
              RoundUp(RoundUp(sizeof(S_MODULE_BODY), 16) + 3 * sizeof(S_MODULE_LINK) + 12, 16));
    EXPECT_EQ(module->GetLinkCapacity(), 3u);

    desc.m_builtins = nullptr;
    EXPECT_EQ(CModule::Create(desc), nullptr);
    desc.m_builtins = builtins;
    allocator.FailAfter(0);
    EXPECT_EQ(CModule::Create(desc), nullptr);
    allocator.FailAfter(1);
    EXPECT_EQ(CModule::Create(desc), nullptr);
    allocator.FailAfter(-1);
}

// A module sharing another's body answers lookups through the owner and leaves the body to it on
// destruction; only a body laid out in one block carries the link storage a sharer adopts.
TEST_F(ModuleTest, SharedBodies) {
    CModuleImageWriter writer;
    writer.AddExportedVariable("x", IntegerVar(1));
    ASSERT_TRUE(LoadImage(writer.Build()));
    S_MODULE_DESC desc;
    desc.m_allocator = &allocator;
    desc.m_builtins = builtins;
    desc.m_sharedBody = module->GetBody();
    CModule* sharer = CModule::Create(desc);
    ASSERT_NE(sharer, nullptr);
    S_CALL_TARGET target{};
    EXPECT_TRUE(sharer->FindVariable("x", &target));
    EXPECT_EQ(sharer->GetLinkCapacity(), module->GetLinkCapacity());
    const uint64_t live = allocator.LiveBlocks();
    CModule::Destroy(sharer);
    EXPECT_LT(allocator.LiveBlocks(), live);
    EXPECT_EQ(module->GetBody()->m_owner, module);
    EXPECT_TRUE(module->FindVariable("x", &target));

    // A separately allocated body has nothing after it to adopt.
    desc.m_sharedBody = nullptr;
    desc.m_flags = 1;
    CModule* growable = CModule::Create(desc);
    ASSERT_NE(growable, nullptr);
    desc.m_flags = 0;
    desc.m_sharedBody = growable->GetBody();
    EXPECT_EQ(CModule::Create(desc), nullptr);
    CModule::Destroy(growable);
}

TEST_F(ModuleTest, VersionStampWriterAndSize) {
    struct CVectorStream final : IOutputStream {
        CVectorStream() : IOutputStream(nullptr) {}
        bool Write(const void* source, uint64_t count) override {
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(source),
                         static_cast<const uint8_t*>(source) + count);
            return true;
        }
        std::vector<uint8_t> bytes;
    } out;
    ASSERT_TRUE(WriteVersionStamp(nullptr, &out));
    ASSERT_EQ(out.bytes.size(), GetVersionStampSize());
    S_ALLOCATOR_HOLDER* holder = CreateAllocatorHolder(&allocator);
    CMemoryInputStream in(&allocator, out.bytes.data(), out.bytes.size());
    EXPECT_TRUE(CheckVersionStamp(holder, &in));
    DestroyAllocatorHolder(holder);
    EXPECT_TRUE(GetVersionStampText().EqualsCString(kVersionStamp));
}

} // namespace
} // namespace zop
