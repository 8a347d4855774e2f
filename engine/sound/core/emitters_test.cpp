// Tests of emitters: the checks of each shape, the geometry copied and derived, the per-listener blocks, the
// caller's release against the voices' references, and the enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

class EmitterTest : public ::testing::Test {
protected:
    void Create(std::uint32_t options) {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        desc.listenerCount = 2;
        desc.options = options;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
    }
    void SetUp() override { Create(0); }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }
    CQHSLEmitter* Find(std::uint32_t handle) { return m_system->Emitters().Find(handle); }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
};

TEST_F(EmitterTest, EachShapeRefusesWhatItCannotHoldAndAllocatesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const QHSLEmitterPoint points[3] = {{0, 0, 0, 0}, {3, 4, 0, 0}, {1, 1, 1, 0}};
    const QHSLEmitterPoint badPoint[1] = {{0, nan, 0, 0}};
    const QHSLEmitterSegment segment[1] = {{0, 1}};
    const QHSLEmitterSegment outside[1] = {{0, 3}};
    const QHSLPlaneVertex square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const QHSLTriangle halves[2] = {{0, 1, 2}, {0, 2, 3}};
    const QHSLTriangle pastEnd[1] = {{0, 1, 3}};
    const std::uint32_t gridCells[4] = {0, 0, 1, 2};
    const std::uint32_t volumeCells[3] = {1, 2, 3};
    const float vector[3] = {1, 1, 1};
    const float nanBox[3] = {1, nan, 1};
    const float infBox[3] = {inf, 1, 1};
    std::uint32_t id = 0;
    struct Case {
        const char* what;
        QHSLResult result;
        QHSLResult expected;
    };
    const std::uint32_t before = m_objects.LiveBlocks();
    const Case refused[] = {
        {"plain without out", m_system->CreateEmitter(nullptr), kQHSLBadArgument},
        {"scalar 0", m_system->CreateEmitterScalar(0.0f, &id), kQHSLBadArgument},
        {"scalar negative", m_system->CreateEmitterScalar(-1.0f, &id), kQHSLBadArgument},
        {"scalar NaN", m_system->CreateEmitterScalar(nan, &id), kQHSLBadArgument},
        {"box NaN", m_system->CreateEmitterBox(nanBox, &id), kQHSLBadArgument},
        {"line NaN point", m_system->CreateEmitterLine(1, badPoint, 1, segment, &id), kQHSLBadArgument},
        {"line no segment", m_system->CreateEmitterLine(3, points, 0, segment, &id), kQHSLBadArgument},
        {"line segment past the points", m_system->CreateEmitterLine(3, points, 1, outside, &id),
         kQHSLBadArgument},
        {"prism two triangles of three", m_system->CreateEmitterPrism(1, 3, square, 2, halves, &id),
         kQHSLBadArgument},
        {"prism index = vertex count", m_system->CreateEmitterPrism(1, 3, square, 1, pastEnd, &id),
         kQHSLBadArgument},
        {"prism negative height", m_system->CreateEmitterPrism(-1, 4, square, 2, halves, &id),
         kQHSLBadArgument},
        {"point set start past the count", m_system->CreateEmitterPointSet(3, points, 4, &id),
         kQHSLBadArgument},
        {"grid row outside", m_system->CreateEmitterGrid(vector, 2, 2, 2, gridCells, 1, 0, &id),
         kQHSLBadArgument},
        {"grid no columns", m_system->CreateEmitterGrid(vector, 0, 3, 2, gridCells, 1, 0, &id),
         kQHSLBadArgument},
        {"grid NaN value", m_system->CreateEmitterGrid(vector, 2, 3, 2, gridCells, nan, 0, &id),
         kQHSLBadArgument},
        {"volume layer outside", m_system->CreateEmitterVolume(vector, 2, 3, 3, 1, volumeCells, 1, 0, &id),
         kQHSLBadArgument},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    EXPECT_EQ(m_objects.LiveBlocks(), before);
    EXPECT_TRUE(m_system->Emitters().IsEmpty());

    const Case accepted[] = {
        {"box with an infinite extent", m_system->CreateEmitterBox(infBox, &id), kQHSLOk},
        {"prism of one triangle", m_system->CreateEmitterPrism(1, 3, square, 1, halves, &id), kQHSLOk},
        {"point set starting at the count", m_system->CreateEmitterPointSet(3, points, 3, &id), kQHSLOk},
        {"volume", m_system->CreateEmitterVolume(vector, 2, 3, 4, 1, volumeCells, 1, 7, &id), kQHSLOk},
    };
    for (const Case& c : accepted) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
}

TEST_F(EmitterTest, GeometryIsCopiedWithWhatTheShapeDerives) {
    const QHSLEmitterPoint points[3] = {{0, 0, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}};
    const QHSLEmitterSegment segments[2] = {{0, 1}, {1, 2}};
    std::uint32_t line = 0;
    ASSERT_EQ(m_system->CreateEmitterLine(3, points, 2, segments, &line), kQHSLOk);
    EXPECT_EQ(line >> 28, 1u);
    const QHSLEmitterShapeData& lineShape = Find(line)->shape;
    EXPECT_EQ(lineShape.code, EQHSLEmitterShape::Line);
    EXPECT_NE(static_cast<const void*>(lineShape.points), static_cast<const void*>(points));
    EXPECT_EQ(lineShape.points[1].y, 4.0f);
    EXPECT_FLOAT_EQ(lineShape.segmentLengths[0], 5.0f);
    EXPECT_EQ(lineShape.segmentLengths[1], 0.0f); // coinciding points

    const QHSLPlaneVertex square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const QHSLTriangle halves[2] = {{0, 1, 2}, {0, 2, 0}};
    std::uint32_t prism = 0;
    ASSERT_EQ(m_system->CreateEmitterPrism(1.5f, 4, square, 2, halves, &prism), kQHSLOk);
    const QHSLEmitterShapeData& prismShape = Find(prism)->shape;
    EXPECT_FLOAT_EQ(prismShape.triangleAreas[0], 2.0f);
    EXPECT_EQ(prismShape.triangleAreas[1], 0.0f); // degenerate
    EXPECT_EQ(prismShape.value, 1.5f);

    std::uint32_t scalar = 0;
    ASSERT_EQ(m_system->CreateEmitterScalar(3.0f, &scalar), kQHSLOk);
    EXPECT_NEAR(Find(scalar)->shape.valueOverPi, 3.0f / 3.14159265f, 1e-6f);
    const float half[3] = {1, 2, 3};
    std::uint32_t box = 0;
    ASSERT_EQ(m_system->CreateEmitterBox(half, &box), kQHSLOk);
    EXPECT_EQ(Find(box)->shape.vector, (QHSLVector4{1, 2, 3, 1}));
    const std::uint32_t cells[6] = {0, 0, 1, 1, 1, 0};
    const float vector[3] = {0, 1, 0};
    std::uint32_t grid = 0;
    ASSERT_EQ(m_system->CreateEmitterGrid(vector, 2, 2, 3, cells, 0.5f, 3, &grid), kQHSLOk);
    EXPECT_EQ(Find(grid)->shape.start, 0u); // a start at the count begins at the first cell
    EXPECT_EQ(Find(grid)->shape.cells[4], 1u);
    EXPECT_EQ(Find(grid)->listenerBlock, nullptr);
    EXPECT_EQ(Find(grid)->refCount.load(), 1);
}

TEST_F(EmitterTest, TheSystemFlagsAddTheListenerBlocks) {
    DestroySystem(m_system, nullptr);
    Create(kQHSLOptionEmitterListenerBlock | kQHSLOptionEmitterPassArguments);
    const QHSLEmitterPoint points[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    std::uint32_t id = 0;
    ASSERT_EQ(m_system->CreateEmitterPointSet(3, points, 1, &id), kQHSLOk);
    const CQHSLEmitter* emitter = Find(id);
    ASSERT_NE(emitter->listenerBlock, nullptr);
    EXPECT_EQ(emitter->listenerBlock->listenerCount, 2u);
    EXPECT_EQ(emitter->listenerBlock->second[1], 0u);
    ASSERT_NE(emitter->listenerPointBlock, nullptr);
    EXPECT_EQ(emitter->listenerPointBlock->elementCount, 3u);
    EXPECT_EQ(emitter->listenerPointBlock->arrays[3] - emitter->listenerPointBlock->arrays[0], 18);
    emitter->listenerPointBlock->arrays[3][5] = 7; // the last word is inside the block (asan watches)
}

TEST_F(EmitterTest, TheCallersReleaseAndTheVoicesReferences) {
    test::CQHSRBankWriter writer(kQHSRSoundBank);
    std::vector<std::uint8_t> leaf(64, 0);
    const std::uint32_t tag = 0x82a1d288;
    std::memcpy(leaf.data(), &tag, 4);
    test::CQHSRChunk sound(kQHSRChunkSoundA, 48);
    sound.Word(8, 1);
    sound.Array(32, 36, {sound.Append(leaf)});
    const Bytes image = writer.Add(sound).Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);

    std::uint32_t held = 0;
    std::uint32_t played = 0;
    ASSERT_EQ(m_system->CreateEmitter(&held), kQHSLOk);
    ASSERT_EQ(m_system->CreateEmitter(&played), kQHSLOk);
    QHSLPlayRequest request;
    request.soundId = 1;
    request.emitterId = played;
    std::uint32_t voice = 0;
    ASSERT_EQ(m_system->Play(&request, &voice), kQHSLOk);
    EXPECT_EQ(m_system->FindVoice(voice)->emitter, Find(played));
    EXPECT_EQ(Find(played)->refCount.load(), 3);

    ASSERT_EQ(m_system->ReleaseEmitter(held), kQHSLOk);
    EXPECT_EQ(Find(held), nullptr); // nobody else held it
    EXPECT_EQ(m_system->ReleaseEmitter(held), kQHSLNoSuchObject);
    ASSERT_EQ(m_system->ReleaseEmitter(played), kQHSLOk);
    ASSERT_NE(Find(played), nullptr); // the voice still plays on it
    EXPECT_EQ(m_system->ReleaseEmitter(played), kQHSLNoSuchObject);
    request.emitterId = played; // a released emitter cannot be named
    EXPECT_EQ(m_system->Play(&request, nullptr), kQHSLBadArgument);

    // The voice's end takes the last references.
    const std::uint32_t blocks = m_objects.LiveBlocks();
    ASSERT_EQ(m_system->ReleaseVoice(voice, 1), kQHSLOk);
    ASSERT_EQ(m_system->StopAllVoices(1, 0.0f), kQHSLOk);
    ASSERT_EQ(m_system->UnloadBank(bank), kQHSLOk); // ends and disposes of the voice
    EXPECT_EQ(Find(played), nullptr);
    EXPECT_EQ(m_objects.LiveBlocks(), blocks - 2); // the voice and its emitter
}

TEST_F(EmitterTest, EnumerationWalksTheHandlesInOrder) {
    std::uint32_t out = 0;
    EXPECT_EQ(m_system->NextEmitter(0, nullptr, nullptr, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->NextEmitter(0, &out, nullptr, nullptr), kQHSLNoSubEntry);
    std::vector<std::uint32_t> ids(20);
    for (std::uint32_t& id : ids) {
        ASSERT_EQ(m_system->CreateEmitter(&id), kQHSLOk);
    }
    std::sort(ids.begin(), ids.end());
    QHSL3DAttributes place{};
    place.position[0] = 2.0f;
    ASSERT_EQ(m_system->SetEmitterAttributes(ids[0], 0x1, &place), kQHSLOk);
    std::uint32_t shape = 0;
    float transform[12] = {};
    ASSERT_EQ(m_system->NextEmitter(0, &out, &shape, transform), kQHSLOk);
    EXPECT_EQ(out, ids[0]);
    EXPECT_EQ(shape, 1u);
    EXPECT_EQ(transform[0], 2.0f);
    EXPECT_EQ(transform[8], 1.0f); // the scale's x
    std::uint32_t previous = out;
    for (std::size_t i = 1; i < ids.size(); ++i) {
        ASSERT_EQ(m_system->NextEmitter(previous, &out, nullptr, nullptr), kQHSLOk);
        EXPECT_EQ(out, ids[i]);
        previous = out;
    }
    EXPECT_EQ(m_system->NextEmitter(previous, &out, nullptr, nullptr), kQHSLNoSubEntry);
    EXPECT_EQ(m_system->NextEmitter(0x12345678, &out, nullptr, nullptr), kQHSLNoSuchObject);
}

TEST_F(EmitterTest, GeometryReadsBackInPagesOrWhole) {
    const QHSLEmitterPoint points[5] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 5, 6, 0}};
    const QHSLEmitterSegment segments[2] = {{0, 1}, {3, 4}};
    std::uint32_t line = 0;
    ASSERT_EQ(m_system->CreateEmitterLine(5, points, 2, segments, &line), kQHSLOk);
    QHSLEmitterPoint out[5] = {};
    QHSLEmitterSegment segOut[2] = {};
    std::uint32_t n = 0;
    std::uint32_t m = 0;
    ASSERT_EQ(m_system->GetEmitterLinePaged(line, 3, &n, out, 0, &m, segOut), kQHSLOk);
    EXPECT_EQ(n, 2u); // what is left from 3; nothing copied
    EXPECT_EQ(out[0].x, 0.0f);
    n = 1;
    EXPECT_EQ(m_system->GetEmitterLinePaged(line, 6, &n, out, 0, &m, segOut), kQHSLPositionRange);
    n = 4;
    m = 1;
    ASSERT_EQ(m_system->GetEmitterLinePaged(line, 3, &n, out, 1, &m, segOut), kQHSLOk);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(out[1].z, 6.0f);
    EXPECT_EQ(segOut[0].first, 3u);
    n = 3;
    m = 2;
    EXPECT_EQ(m_system->GetEmitterLine(line, &n, out, &m, segOut), kQHSLBlockTooSmall);
    n = 0;
    ASSERT_EQ(m_system->GetEmitterLine(line, &n, nullptr, &m, segOut), kQHSLOk);
    EXPECT_EQ(n, 5u);
    float scalar = 0.0f;
    EXPECT_EQ(m_system->GetEmitterScalar(line, &scalar), kQHSLNoSuchObject); // another shape

    const std::uint32_t cells[6] = {0, 0, 1, 1, 2, 3};
    const float vector[3] = {1, 2, 3};
    std::uint32_t volume = 0;
    ASSERT_EQ(m_system->CreateEmitterVolume(vector, 3, 4, 5, 2, cells, 0.5f, 1, &volume), kQHSLOk);
    float v[3] = {};
    std::uint32_t layers = 0;
    std::uint32_t start = 9;
    std::uint32_t cellOut[6] = {};
    n = 2;
    float value = 0.0f;
    ASSERT_EQ(
        m_system->GetEmitterVolume(volume, v, nullptr, nullptr, &layers, 0, &n, cellOut, &value, &start),
        kQHSLOk);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(layers, 5u);
    EXPECT_EQ(cellOut[5], 3u);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(start, 1u);

    // State and the listener value, which needs a holder besides the creator.
    float state[17] = {};
    ASSERT_EQ(m_system->GetEmitterState(volume, 0x14, state), kQHSLOk);
    EXPECT_EQ(state[8], 1.0f); // the scale's x
    EXPECT_EQ(state[16], 0.0f);
    float listenerValue = 0.0f;
    EXPECT_EQ(m_system->GetEmitterListenerValue(volume, 0, &listenerValue), kQHSLNotStarted);
    std::uint32_t shape = 0;
    ASSERT_EQ(m_system->GetEmitterShape(volume, &shape), kQHSLOk);
    EXPECT_EQ(shape, 8u);
    ASSERT_EQ(m_system->ReleaseEmitter(line), kQHSLOk);
    EXPECT_EQ(m_system->GetEmitterShape(line, &shape), kQHSLNoSuchObject);
}

} // namespace
} // namespace qhgl
