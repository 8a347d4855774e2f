// The set's further kinds through installed creators: building lists 3, 5, 6 and 7 from their tables, the
// shared reference list, part registration of the third kind, the per-part update with the strand grid,
// the strand broadcasts, and leaving tables out without creators.
#include "engine/physics/cloth/cloth_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/cloth_controller_set.h"
#include "engine/physics/cloth/cloth_ref_list.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// What the fakes saw, in order.
std::vector<std::string> g_calls;
bool g_failStrandInit = false;

class CFakeThird final : public CClothControllerC {
public:
    explicit CFakeThird(u8 tag) : CClothControllerC(nullptr, nullptr, 0, false), tag(tag) {}
    void Update(float, const S_CLOTH_FRAME_INPUT* record) override {
        g_calls.push_back(std::string("C") + char('0' + tag) + (record != nullptr ? "r" : ""));
    }
    void ResetRootWithoutRecord() override { g_calls.push_back("Croot"); }
    void BeginFrame(u32 word) override { frameWord = word; }
    u8 tag;
    u32 frameWord = 0;
};

class CFakeConstraint final : public CClothConstraintController {
public:
    CFakeConstraint() : CClothConstraintController(nullptr, nullptr, 0, false) {}
    ~CFakeConstraint() override { SetSharedRefs(nullptr); }
    void Update(float, const S_CLOTH_FRAME_INPUT*, const S_MATRIX*) override { g_calls.push_back("K"); }
    void ResetRootWithoutRecord() override {}
    void BeginFrame(u32) override {}
    void SetForceCallbackMode(s32 mode) override { callbackMode = mode; }
    void SetSharedRefs(CClothRefList* r) override {
        if (r != nullptr) {
            r->AddReference();
        }
        if (refs != nullptr) {
            refs->Release();
        }
        refs = r;
    }
    void CreateDebugDisplay(u32 index) override { displayIndex = index; }
    void WriteDebugDisplay(void*) override {}
    void DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT*) override {}
    CClothRefList* refs = nullptr;
    s32 callbackMode = -1;
    u32 displayIndex = 99;
};

class CFakeStrand final : public CClothStrand {
public:
    ~CFakeStrand() override { SetSharedRefs(nullptr); }
    void DeleteThis() override { delete this; }
    bool Init(const void* descriptor, const S_CLOTH_MODEL_PARTS*, const IModelAttachment*) override {
        tag = *static_cast<const u8*>(descriptor);
        return !g_failStrandInit;
    }
    void Update(float, const S_MATRIX*) override { g_calls.push_back(std::string("S") + char('0' + tag)); }
    void SetForceCallbackMode(s32 mode) override { callbackMode = mode; }
    void ResetNow() override { ++resets; }
    void SetSharedRefs(CClothRefList* r) override {
        if (r != nullptr) {
            r->AddReference();
        }
        if (refs != nullptr) {
            refs->Release();
        }
        refs = r;
    }
    void CreateDebugDisplay(u32 index) override { displayIndex = index; }
    void WriteDebugDisplay(void*) override {}
    void DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT*) override {}
    void AddToGrid(CClothStrandGrid*) override { g_calls.push_back("add"); }
    void ReadGridCorrection(CClothStrandGrid*, float) override { g_calls.push_back("read"); }
    const S_MATRIX& GetRootMatrix() const override { return root; }
    u8 tag = 0;
    s32 callbackMode = -1;
    u32 resets = 0;
    u32 displayIndex = 99;
    CClothRefList* refs = nullptr;
    S_MATRIX root = MatrixIdentity();
};

class CFakeGrid final : public CClothStrandGrid {
public:
    void DeleteThis() override { delete this; }
    bool SetUp(const S_VECTOR4& lo, const S_VECTOR4&, float size) override {
        boxMin = lo.x;
        cellSize = size;
        return true;
    }
    void Advance(float) override { g_calls.push_back("advance"); }
    void Solve() override { g_calls.push_back("solve"); }
    float boxMin = 0.0f;
    float cellSize = 0.0f;
};

// Creators hand out one reference.
template <typename T> T* Counted(T* object) {
    object->SetReferenceCount(1);
    return object;
}

CClothControllerC* CreateThird(CClothControllerSet*, const void* descriptor, const S_CLOTH_MODEL_PARTS*,
                               const IModelAttachment*, const S_CLOTH_MODEL_PARTS*, u32, bool) {
    return Counted(new CFakeThird(*static_cast<const u8*>(descriptor)));
}
CClothConstraintController* CreateConstraint(CClothControllerSet*, const void*, const S_CLOTH_MODEL_PARTS*,
                                             const IModelAttachment*, const S_CLOTH_MODEL_PARTS*, u32, bool) {
    return Counted(new CFakeConstraint());
}
CClothStrand* CreateStrand(IMemoryAllocator*) {
    return Counted(new CFakeStrand());
}
CClothStrandGrid* CreateGrid(IMemoryAllocator*) {
    return Counted(new CFakeGrid());
}

class ClothKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failStrandInit = false;
        S_CLOTH_KIND_CREATORS creators;
        creators.createThird = CreateThird;
        creators.createConstraint = CreateConstraint;
        creators.createStrand = CreateStrand;
        creators.createStrandGrid = CreateGrid;
        SetClothKindCreators(&creators);
        third.assign(2 * kClothThirdKindDescriptorSize, 0);
        third[0] = 1;
        third[kClothThirdKindDescriptorSize] = 2;
        strands.assign(2 * kClothStrandDescriptorSize, 0);
        strands[0] = 7;
        strands[kClothStrandDescriptorSize] = 8;
        constraints.assign(kClothConstraintDescriptorSize, 0);
        parts[0].refCount = 1;
        parts[0].refs = refs0;
        parts[1].refCount = 2;
        parts[1].refs = refs1;
        data.parts.partCount = 2;
        data.parts.parts = parts;
        data.thirdKindCount = 2;
        data.thirdKinds = third.data();
        data.strandCount = 2;
        data.strands = strands.data();
        data.constraintCount = 1;
        data.constraints = constraints.data();
        source.modelData = &data;
        source.jointMatrices = joints;
    }
    void TearDown() override { SetClothKindCreators(nullptr); }

    std::vector<u8> third;
    std::vector<u8> strands;
    std::vector<u8> constraints;
    // Model part 0 names the second third-kind controller only; model part 1 names both.
    S_CLOTH_PART_REF refs0[1] = {{kClothPartRefNodeCloth, 10001}};
    S_CLOTH_PART_REF refs1[2] = {{kClothPartRefNodeCloth, 10000}, {kClothPartRefNodeCloth, 10001}};
    S_CLOTH_MODEL_PART parts[2]{};
    S_CLOTH_MODEL_DATA data{};
    S_CLOTH_MODEL_SOURCE source{};
    S_MATRIX joints[2] = {MatrixIdentity(), MatrixIdentity()};
    test::CTestAllocator allocator;
};

TEST_F(ClothKindsTest, TablesBuildTheirListsAndShareOneReferenceList) {
    CClothControllerSet* set = CClothControllerSet::Create(&source, nullptr, &allocator, 0, false, true);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetControllerCCount(), 2u);
    ASSERT_EQ(set->GetConstraintControllerCount(), 1u);
    ASSERT_EQ(set->GetStrandCount(), 2u);
    ASSERT_NE(set->GetSharedRefs(), nullptr);
    EXPECT_EQ(static_cast<CFakeStrand*>(set->GetStrand(1))->refs, set->GetSharedRefs());
    EXPECT_EQ(static_cast<CFakeConstraint*>(set->GetConstraintController(0))->refs, set->GetSharedRefs());
    EXPECT_EQ(static_cast<CFakeStrand*>(set->GetStrand(1))->tag, 8);
    // Registration: 10000 + index, kind 1.
    EXPECT_EQ(set->GetControllerC(0)->partMask, 0x1u);
    EXPECT_EQ(set->GetControllerC(1)->partMask, 0x0u);

    source.partIndex = 0;
    set->UpdatePart(1.0f / 60.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C2", "K", "S7", "S8"}));

    // With a grid the strands meet in it after their update.
    ASSERT_TRUE(set->CreateStrandGrid(8));
    EXPECT_FLOAT_EQ(static_cast<CFakeGrid*>(set->GetStrandGrid())->cellSize, 25.0f);
    EXPECT_FLOAT_EQ(static_cast<CFakeGrid*>(set->GetStrandGrid())->boxMin, -100.0f);
    g_calls.clear();
    source.partIndex = 1;
    set->UpdatePart(1.0f / 60.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C1", "C2", "K", "S7", "S8", "advance", "add", "add",
                                                 "solve", "read", "read"}));
    EXPECT_FALSE(set->CreateStrandGrid(1)); // no whole cell
    EXPECT_EQ(set->GetStrandGrid(), nullptr);

    // Stepping goes through the published records; strands are not stepped.
    set->PublishFrameInput(1);
    g_calls.clear();
    set->StepPart(1, 1.0f / 60.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C1r", "C2r", "K"}));

    // Broadcasts that reach the strands.
    CFakeStrand* strand = static_cast<CFakeStrand*>(set->GetStrand(0));
    set->SetActive(false);
    EXPECT_NE(strand->flags & kStrandSuspended, 0u);
    set->SetActive(true);
    EXPECT_EQ(strand->flags & kStrandSuspended, 0u);
    set->Reset(0.5f);
    EXPECT_EQ(strand->flags & (kStrandReanchor | kStrandReset | kStrandResetSettled),
              u32{kStrandReanchor | kStrandReset | kStrandResetSettled});
    EXPECT_FLOAT_EQ(strand->settleValue, 0.5f);
    set->RequestReset();
    EXPECT_EQ(strand->resets, 1u);
    set->SetForceCallbackMode(2);
    EXPECT_EQ(strand->callbackMode, 2);
    EXPECT_EQ(static_cast<CFakeConstraint*>(set->GetConstraintController(0))->callbackMode, 2);
    set->BeginFrame(5);
    EXPECT_EQ(static_cast<CFakeThird*>(set->GetControllerC(1))->frameWord, 5u);
    set->CreateDebugDisplays();
    EXPECT_EQ(static_cast<CFakeStrand*>(set->GetStrand(1))->displayIndex, 1u);
    CClothControllerSet::Destroy(set);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(ClothKindsTest, AFailingStrandLeavesNothingAndNoCreatorLeavesTheTableOut) {
    g_failStrandInit = true;
    EXPECT_EQ(CClothControllerSet::Create(&source, nullptr, &allocator, 0, false, false), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0);

    // Without creators these tables hold nothing this build can simulate.
    SetClothKindCreators(nullptr);
    g_failStrandInit = false;
    EXPECT_EQ(CClothControllerSet::Create(&source, nullptr, &allocator, 0, false, false), nullptr);

    // Neither constraint cloths nor strands: no reference list.
    S_CLOTH_KIND_CREATORS creators;
    creators.createThird = CreateThird;
    SetClothKindCreators(&creators);
    CClothControllerSet* set = CClothControllerSet::Create(&source, nullptr, &allocator, 0, false, false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetControllerCCount(), 2u);
    EXPECT_EQ(set->GetStrandCount(), 0u);
    EXPECT_EQ(set->GetSharedRefs(), nullptr);
    CClothControllerSet::Destroy(set);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
