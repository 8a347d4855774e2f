// The file-path class map: BMP reading and its refusals, classes from the colour table, cell lookup at and
// beyond the edges, the periodic point segments, and objects made from parameters and a file on disk.
#include "engine/script/filepath/file_path_2d_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/io/file_system.h"
#include "engine/core/io/io_test_support.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "testing/core/test_allocator.h"
#include "testing/filepath/bmp_image_writer.h"

namespace {

using qhgl::test::S_BMP_IMAGE_DESC;
using qhgl::test::WriteBmpImage;

// Top row one listed colour (with varying alpha), bottom row a colour not listed.
S_BMP_IMAGE_DESC TwoRows() {
    S_BMP_IMAGE_DESC image;
    image.width = 4;
    image.height = 2;
    image.pixels = {0xFF123456u, 0x00123456u, 0x7F123456u, 0x01123456u,
                    0xFF654321u, 0xFF654321u, 0xFF654321u, 0xFF654321u};
    return image;
}

bool ReadImage(CBmpImage& image, const std::vector<std::uint8_t>& bytes, std::uint64_t claimed) {
    qhgl::CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    return image.ReadFrom(&stream, claimed);
}

TEST(BmpClassMap, ListedColoursGiveTheirBlueByteAndOthers255) {
    qhgl::test::CTestAllocator heap;
    {
        CBmpImage image(&heap);
        ASSERT_TRUE(ReadImage(image, WriteBmpImage(TwoRows()), WriteBmpImage(TwoRows()).size()));
        std::uint32_t colours[2] = {};
        ASSERT_TRUE(image.ExpandToColours(1, 1, 2, 1, colours));
        EXPECT_EQ(colours[0], 0xFF654321u);
        EXPECT_FALSE(image.ExpandToColours(3, 0, 2, 1, colours)) << "rectangle outside the image";
        EXPECT_FALSE(image.ExpandToColours(-1, 0, 1, 1, colours));

        std::int32_t table[] = {0x00AAAA, 0x123456};
        CFilePath2DMapObject record;
        record.m_colours = table;
        record.m_colourCount = 2;
        ASSERT_TRUE(BuildClassMap(&record, &heap, image));
        ASSERT_EQ(record.m_width, 4u);
        ASSERT_EQ(record.m_height, 2u);
        const std::vector<std::uint8_t> cells(record.m_classMap, record.m_classMap + 8);
        EXPECT_EQ(cells, (std::vector<std::uint8_t>{0x56, 0x56, 0x56, 0x56, 255, 255, 255, 255}));
        heap.Free(record.m_classMap);
        record.m_colours = nullptr;
        record.m_classMap = nullptr;
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(BmpClassMap, ImagesAreRefusedWithTheirReason) {
    const std::vector<std::uint8_t> good = WriteBmpImage(TwoRows());
    std::vector<std::uint8_t> badMagic = good;
    badMagic[1] = 'X';
    std::vector<std::uint8_t> zeroWidth = good;
    zeroWidth[18] = 0;
    std::vector<std::uint8_t> topDown = good;
    topDown[22 + 3] = 0xFF; // negative height
    std::vector<std::uint8_t> hugeHeight = good;
    hugeHeight[22 + 2] = 0x7F;
    std::vector<std::uint8_t> hugePalette = good;
    hugePalette[46 + 3] = 0x40; // colours used
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t claimed;
        E_BMP_READ reason;
    };
    const SCase cases[] = {
        {"bad magic", badMagic, badMagic.size(), E_BMP_READ::BAD_MAGIC},
        {"header cut", good, 30, E_BMP_READ::TRUNCATED},
        {"width 0", zeroWidth, zeroWidth.size(), E_BMP_READ::BAD_SIZE},
        {"negative height", topDown, topDown.size(), E_BMP_READ::BAD_SIZE},
        {"rows beyond the file", hugeHeight, hugeHeight.size(), E_BMP_READ::BAD_SIZE},
        {"palette beyond the file", hugePalette, hugePalette.size(), E_BMP_READ::BAD_SIZE},
        {"rows cut", std::vector<std::uint8_t>(good.begin(), good.end() - 4), good.size(),
         E_BMP_READ::TRUNCATED},
    };
    for (const SCase& c : cases) {
        qhgl::test::CTestAllocator heap;
        CBmpImage image(&heap);
        EXPECT_FALSE(ReadImage(image, c.bytes, c.claimed)) << c.name;
        EXPECT_EQ(image.GetLastError(), c.reason) << c.name << ": " << DescribeBmpRead(image.GetLastError());
        EXPECT_EQ(heap.LiveBlocks(), 0) << c.name;
    }
    qhgl::test::CTestAllocator heap;
    CBmpImage image(&heap);
    ASSERT_TRUE(ReadImage(image, good, good.size()));
    EXPECT_FALSE(ReadImage(image, good, good.size()));
    EXPECT_EQ(image.GetLastError(), E_BMP_READ::ALREADY_READ);

    // An 8-bit image reads, with its palette, but gives no class map.
    S_BMP_IMAGE_DESC indexed;
    indexed.width = 3;
    indexed.height = 1;
    indexed.bitCount = 8;
    indexed.coloursUsed = 2;
    indexed.palette = {0x000000, 0xFFFFFF};
    indexed.pixels = {0, 1, 0};
    CBmpImage eight(&heap);
    ASSERT_TRUE(ReadImage(eight, WriteBmpImage(indexed), WriteBmpImage(indexed).size()));
    EXPECT_EQ(eight.GetPaletteSize(), 2u);
    CFilePath2DMapObject record;
    EXPECT_FALSE(BuildClassMap(&record, &heap, eight));
    EXPECT_EQ(record.m_width, 0u);
    EXPECT_EQ(record.ClassAt(0, 0), CFilePath2DMapObject::kNoClass);
}

TEST(BmpClassMap, PointSegmentsArePeriodic) {
    float points[] = {2, 4, 6};
    CFilePath2DMapObject record;
    record.m_points = points;
    record.m_xPointCount = 3;
    struct SCase {
        float v;
        std::uint32_t segment;
        float fraction;
    };
    for (const SCase& c : {SCase{3, 1, 0.5f}, SCase{1, 0, 0.75f}, SCase{7, 0, 0.25f}, SCase{2, 1, 0.0f}}) {
        float fraction = -1;
        EXPECT_EQ(record.FindPointSegment(c.v, 0, 8, 0, 3, &fraction), c.segment) << c.v;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.v;
    }
    float fraction = 0;
    EXPECT_EQ(record.FindPointSegment(1, 0, 8, 0, 0, &fraction), 0xFFFFFFFFu);
    EXPECT_EQ(record.FindPointSegment(1, 0, 8, 2, 2, &fraction), 0xFFFFFFFFu) << "past the list";
    record.m_points = nullptr;
}

// Objects made through an engine, reading their image from a file through the engine file system.
class FilePath2DMaps : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        ASSERT_TRUE(m_files.Initialize());
        m_system->SetFileSystem(&m_files);
        ASSERT_TRUE(wexo::IsSuccess(m_engine.BeginTypeRegistration(8)));
        for (wexo::ITypeInfo* info :
             std::initializer_list<wexo::ITypeInfo*>{&m_root, &m_objectKind, &m_map, &m_2d, &m_kind}) {
            ASSERT_TRUE(wexo::IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        m_engine.EndTypeRegistration();
    }
    void TearDown() override {
        m_engine.Shutdown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        m_system->SetFileSystem(nullptr);
        m_system->Release();
    }
    wexo::CObject* Make(const std::string& path, const std::vector<float>& xPoints, bool withLeftTop = true) {
        const float leftTop[2] = {100, 200};
        const std::int32_t colours[] = {0x000033, 0x00FF07};
        std::vector<wexo::S_PARAMETER_RECORD> records;
        if (!path.empty()) {
            records.push_back({0x1000000u | static_cast<std::uint32_t>(path.size()),
                               wexo::TypeHash("FilePath"), "FilePath", 0, path.data()});
        }
        if (withLeftTop) {
            records.push_back({0x8000002u, wexo::TypeHash("LeftTop"), "LeftTop", 0, leftTop});
        }
        records.push_back({0x8000000u | static_cast<std::uint32_t>(xPoints.size()), wexo::TypeHash("XPoints"),
                           "XPoints", 0, xPoints.data()});
        records.push_back({0x4000002u, wexo::TypeHash("ColorLookupTable"), "ColorLookupTable", 0, colours});
        wexo::CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        return m_engine.CreateObject(nullptr, &m_kind, &list);
    }

    qhgl::io_testing::CTempFolder m_folder;
    qhgl::CSystem* m_system = nullptr;
    qhgl::CFileSystem m_files;
    qhgl::test::CTestAllocator m_heap;
    wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    wexo::CNullTypeInfo<wexo::kObjectCategoryHash, wexo::kTypeInfoRootHash, 0> m_objectKind{"Object", ""};
    wexo::CNullTypeInfo<kMapCategoryHash, wexo::kObjectCategoryHash, 0> m_map{"Map", ""};
    wexo::CNullTypeInfo<kMap2DHash, kMapCategoryHash, 0> m_2d{"2D", ""};
    CFilePath2DMapTypeInfo m_kind;
    wexo::CEngine m_engine{wexo::S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
};

TEST_F(FilePath2DMaps, CellsAreFoundFromTheLeftTopCornerAndClampedAtTheEdges) {
    S_BMP_IMAGE_DESC image;
    image.width = 8;
    image.height = 8;
    image.pixels.assign(64, 0xFF000000u);
    image.pixels[1] = 0xFF000033u;     // row 0, column 1: class 0x33
    image.pixels[7 * 8] = 0xFF00FF07u; // row 7, column 0: class 7
    const std::vector<std::uint8_t> bytes = WriteBmpImage(image);
    const std::string path = m_folder.Write("map.bmp", std::string(bytes.begin(), bytes.end()));

    wexo::CObject* object = Make(path, {0, 10, 10, 20});
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsBuildComplete());
    auto* record = static_cast<CFilePath2DMapObject*>(object->m_instance);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_cellWidth, 500u) << "default cell size";
    EXPECT_EQ(record->m_xPointCount, 4u);
    EXPECT_STREQ(record->m_path, path.c_str());
    EXPECT_EQ(record->ClassAt(650, 250), 0x33);
    EXPECT_EQ(record->ClassAt(-1000, 99999), 7);
    EXPECT_EQ(record->ClassAt(100, 200), 255) << "black is not listed";
    const std::uint8_t* cells = record->LockClassMap();
    EXPECT_EQ(cells[1], 0x33);
    record->UnlockClassMap();
    object->Release(nullptr, &m_engine);
}

TEST_F(FilePath2DMaps, CreationNeedsAPathAndAscendingPoints) {
    EXPECT_EQ(Make("", {}), nullptr) << "no path";
    EXPECT_EQ(Make(m_folder.Path() + "/none.bmp", {0, 10, 5}), nullptr) << "decreasing points";
    // A path that does not open still makes an object, with no cells.
    wexo::CObject* object = Make(m_folder.Path() + "/none.bmp", {});
    ASSERT_NE(object, nullptr);
    auto* record = static_cast<CFilePath2DMapObject*>(object->m_instance);
    EXPECT_EQ(record->m_width, 0u);
    EXPECT_EQ(record->ClassAt(0, 0), CFilePath2DMapObject::kNoClass);
    object->Release(nullptr, &m_engine);
}

} // namespace
