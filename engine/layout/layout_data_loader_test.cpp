// Screen-layout files written by the test writer, loaded into layouts; refusals of damaged files.
#include "engine/layout/layout_data_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "engine/core/hash.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/animation.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/picture_pane.h"
#include "engine/layout/text_box_pane.h"
#include "testing/layout/screen_layout_writer.h"

namespace qhgl::scl {
namespace {

using testing::CScreenLayoutWriter;

struct SLoaded {
    CLayout* layout = nullptr;
    ELayoutFileRefusal reason = ELayoutFileRefusal::kNone;
    explicit SLoaded(const std::vector<u8>& bytes) {
        layout = LoadLayout(bytes.data(), bytes.size(), &reason);
    }
    ~SLoaded() {
        if (layout) {
            layout->Release();
        }
    }
};

TEST(LayoutDataLoader, EveryPaneKindIsBuiltFromAWrittenFile) {
    SLoaded loaded(testing::WriteEveryKindLayout());
    ASSERT_NE(loaded.layout, nullptr) << GetLayoutFileRefusalText(loaded.reason);
    CLayout& layout = *loaded.layout;
    const struct {
        const char* name;
        u8 kind;
    } panes[] = {{"root", 0},   {"picture", 1},     {"text", 2},
                 {"window", 3}, {"bounding", 4},    {"effect", 6},
                 {"grid", 7},   {"shape", 8},       {"effect_picture", 10},
                 {"blur", 11},  {"anti_alias", 12}, {"depth_of_field", 13}};
    ASSERT_EQ(layout.GetPaneCount(), std::size(panes));
    for (size_t i = 0; i < std::size(panes); ++i) {
        CPane* pane = layout.FindPaneByName(panes[i].name);
        ASSERT_NE(pane, nullptr) << panes[i].name;
        EXPECT_EQ(pane->GetPaneType(), panes[i].kind);
        EXPECT_EQ(pane->GetId(), static_cast<s16>(i));
        EXPECT_EQ(layout.FindPaneById(static_cast<s32>(i)), pane);
        EXPECT_EQ(layout.FindPaneByNameHash(ComputeNameHash(panes[i].name)), pane);
    }

    CPane* root = layout.FindPaneByName("root");
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 10u);
    EXPECT_EQ(layout.FindPaneByName("bounding")->GetParent(), layout.FindPaneByName("window"));

    auto* picture = static_cast<CPicturePane*>(layout.FindPaneByName("picture"));
    EXPECT_STREQ(picture->GetUserName(), "picture_user");
    EXPECT_EQ(root->GetUserName(), nullptr);
    EXPECT_EQ(picture->GetMaterial(0)->color.alpha, 127); // 0.5 x 255 truncated
    EXPECT_EQ(picture->GetAlpha(), 127);                  // root passes 255 on
    ASSERT_EQ(picture->GetMaterial(0)->textures.size(), 1u);
    EXPECT_EQ(picture->GetMaterial(0)->textures[0].patterns, (std::vector<u16>{0, 1}));
    EXPECT_FLOAT_EQ(picture->GetMaterial(0)->scalePair.x, 2.0f);

    auto* text = static_cast<CTextBoxPane*>(layout.FindPaneByName("text"));
    EXPECT_EQ(text->GetText(), u"Hello");
    EXPECT_TRUE(text->m_option0);
    EXPECT_FALSE(text->m_option1);

    auto* window = static_cast<CWindowPane*>(layout.FindPaneByName("window"));
    EXPECT_EQ(window->GetMaterialCount(), 10u);
    EXPECT_EQ(window->GetMaterial(9)->textures.size(), 1u);
    EXPECT_EQ(window->m_frame[0], 8);
    EXPECT_EQ(window->m_frame[4], -1);

    auto* shape = static_cast<CPolygonPane*>(layout.FindPaneByName("shape"));
    EXPECT_EQ(shape->GetCornerCount(), 4u);
    EXPECT_EQ(shape->GetIndices().size(), 6u);
    EXPECT_EQ(static_cast<CCylinderPane*>(layout.FindPaneByName("grid"))->m_subdivisions[0], 4);

    ASSERT_EQ(layout.GetTextureCount(), 2u);
    EXPECT_EQ(layout.GetTextureEntry(0)->name, "common_parts"); // extension cut
    EXPECT_EQ(layout.GetTextureEntry(0)->flag, 1);
    EXPECT_EQ(layout.FindTextureByName("window_frame"), 1);

    ASSERT_EQ(layout.GetGroupCount(), 1u);
    EXPECT_EQ(layout.GetGroup(0)->GetPaneCount(), 3u);
    EXPECT_EQ(layout.GetGroup(0)->FindPane("text"), layout.FindPaneByName("text"));
    EXPECT_EQ(layout.FindGroup("all"), layout.GetGroup(0));
    const CAnimationData* in = layout.FindAnimationByName("in");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->endFrame, 30);
    ASSERT_EQ(in->events.size(), 2u);
    EXPECT_STREQ(in->events[0].name, "se_open");
    EXPECT_EQ(in->events[0].frame, 10u);
    EXPECT_EQ(in->flags, 0x3u); // flag bit 0, and bit 1 always set
    ASSERT_EQ(layout.CurveBindings().size(), 1u);
    EXPECT_EQ(layout.CurveBindings()[0].pane, picture);
    EXPECT_EQ(picture->FindBinding(3), &layout.Curves()[0]);
    EXPECT_FLOAT_EQ(layout.Curves()[0].GetEndFrame(), 30.0f);
    EXPECT_DOUBLE_EQ(layout.Curves()[0].Evaluate(15.0), 0.5); // linear from 0 to 1 over 30 frames
    EXPECT_EQ(layout.Settings().baseSize[0], 1920u);
}

TEST(LayoutDataLoader, OlderVersionsReadTheirOwnHeaderAndCurveForms) {
    const struct {
        u32 version;
        bool userNames;
        bool effectColor;
    } cases[] = {{0x30303532, false, false}, {0x30303533, true, false}, {0x30303534, true, false},
                 {0x30303535, true, false},  {0x30303536, true, true},  {0x30303539, true, true}};
    for (const auto& c : cases) {
        SLoaded loaded(testing::WriteEveryKindLayout(c.version));
        ASSERT_NE(loaded.layout, nullptr)
            << std::hex << c.version << " " << GetLayoutFileRefusalText(loaded.reason);
        CLayout& layout = *loaded.layout;
        EXPECT_EQ(layout.GetPaneCount(), 12u);
        auto* picture = static_cast<CPicturePane*>(layout.FindPaneByName("picture"));
        EXPECT_EQ(picture->GetUserName() != nullptr, c.userNames) << std::hex << c.version;
        ASSERT_EQ(layout.Curves().size(), 1u) << std::hex << c.version;
        EXPECT_EQ(picture->FindBinding(3), &layout.Curves()[0]);
        auto* effect = static_cast<CBlurPane*>(layout.FindPaneByName("effect"));
        EXPECT_EQ(effect->GetColorRecord(0)->color == 0x1100u, !c.effectColor) << std::hex << c.version;
    }
}

TEST(LayoutDataLoader, AStructureSurvivesWritingAndReading) {
    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    SScreenLayoutFile file;
    ELayoutFileRefusal reason;
    ASSERT_TRUE(ReadScreenLayoutFile(bytes.data(), bytes.size(), &file, &reason));
    EXPECT_EQ(file.header.kindCounts[E_PANE_KIND_WINDOW], 1);
    EXPECT_EQ(WriteScreenLayoutFile(file), bytes);
}

// A small valid file that each case damages in one place.
struct SRefusalCase {
    const char* what;
    std::function<void(CScreenLayoutWriter&)> edit;
    ELayoutFileRefusal reason;
};

std::vector<u8> WriteSmall(const std::function<void(CScreenLayoutWriter&)>& edit) {
    CScreenLayoutWriter w;
    w.AddTexture("t.dds");
    const u16 root = w.AddPane(0, "root");
    w.AddPane(1, "child", static_cast<s16>(root));
    w.AddGroup("g", {0, 1});
    w.AddAnimation("a", {0}, 0, 10);
    edit(w);
    return w.Write();
}

TEST(LayoutDataLoader, DamagedReferencesAreRefusedWithTheirReason) {
    const SRefusalCase cases[] = {
        {"valid", [](CScreenLayoutWriter&) {}, ELayoutFileRefusal::kNone},
        {"parent out of range", [](CScreenLayoutWriter& w) { w.Common(1).parent = 2; },
         ELayoutFileRefusal::kBadIndex},
        {"own parent", [](CScreenLayoutWriter& w) { w.Common(1).parent = 1; },
         ELayoutFileRefusal::kParentCycle},
        {"two-pane cycle", [](CScreenLayoutWriter& w) { w.Common(0).parent = 1; },
         ELayoutFileRefusal::kParentCycle},
        {"missing pane name", [](CScreenLayoutWriter& w) { w.Common(1).nameItem = 7; },
         ELayoutFileRefusal::kMissingItem},
        {"no-item pane name", [](CScreenLayoutWriter& w) { w.Common(1).nameItem = 0x8000; },
         ELayoutFileRefusal::kMissingItem},
        {"missing user name", [](CScreenLayoutWriter& w) { w.Common(1).userNameItem = 3; },
         ELayoutFileRefusal::kMissingItem},
        {"group member out of range",
         [](CScreenLayoutWriter& w) {
             w.AddGroup("h", {0, 5});
         },
         ELayoutFileRefusal::kBadIndex},
        {"animation group out of range", [](CScreenLayoutWriter& w) { w.AddAnimation("b", {4}, 0, 1); },
         ELayoutFileRefusal::kBadIndex},
        {"slot texture out of range",
         [](CScreenLayoutWriter& w) {
             auto pic = w.GetRecord<S_SCL_PICTURE_PANE_RECORD>(1);
             testing::STextureSlotSpec slot;
             slot.textureIndex = 1;
             pic.textures = w.AddTextureSlots({slot});
             w.SetRecord(1, pic);
         },
         ELayoutFileRefusal::kBadIndex},
        {"slot count above three",
         [](CScreenLayoutWriter& w) {
             auto pic = w.GetRecord<S_SCL_PICTURE_PANE_RECORD>(1);
             pic.textures = w.AddTextureSlots({{}, {}, {}});
             pic.textures.slotCount = 4;
             w.SetRecord(1, pic);
         },
         ELayoutFileRefusal::kBadIndex},
        {"kind 5 pane", [](CScreenLayoutWriter& w) { w.Common(1).kind = 5; },
         ELayoutFileRefusal::kBadPaneKind},
        {"kind 14 pane", [](CScreenLayoutWriter& w) { w.Common(1).kind = 14; },
         ELayoutFileRefusal::kBadPaneKind},
        {"text of odd length",
         [](CScreenLayoutWriter& w) {
             const u16 text = w.AddPane(2, "text");
             auto box = w.GetRecord<S_SCL_TEXT_BOX_PANE_RECORD>(text);
             const char odd[3] = {'a', 0, 'b'};
             box.text.textItem = w.AddPaneItem(E_SCL_BLOCK_TEXT, odd, sizeof(odd));
             w.SetRecord(text, box);
         },
         ELayoutFileRefusal::kBadText},
        {"empty text item",
         [](CScreenLayoutWriter& w) {
             const u16 text = w.AddPane(2, "text");
             auto box = w.GetRecord<S_SCL_TEXT_BOX_PANE_RECORD>(text);
             box.text.textItem = w.AddPaneItem(E_SCL_BLOCK_TEXT, "", 0);
             w.SetRecord(text, box);
         },
         ELayoutFileRefusal::kMissingItem},
        {"shape index beyond its vertices",
         [](CScreenLayoutWriter& w) {
             const u16 shape = w.AddPane(8, "shape");
             w.SetShapeMesh(shape, std::vector<u8>(3 * kSclShapeVertexSize), {0, 1, 3});
         },
         ELayoutFileRefusal::kBadIndex},
        {"shape vertex count far beyond the file",
         [](CScreenLayoutWriter& w) {
             const u16 shape = w.AddPane(8, "shape");
             w.SetShapeMesh(shape, std::vector<u8>(3 * kSclShapeVertexSize), {0, 1, 2});
             auto record = w.GetRecord<S_SCL_POLYGON_PANE_RECORD>(shape);
             record.vertexCount = 0x7FFFFFFF;
             w.SetRecord(shape, record);
         },
         ELayoutFileRefusal::kBadIndex},
        {"event for a missing animation is dropped",
         [](CScreenLayoutWriter& w) { w.AddEvent(1, 0, "x", 0, 0); }, ELayoutFileRefusal::kNone},
        {"curve binding to a missing pane",
         [](CScreenLayoutWriter& w) {
             w.AddCurve({S_SCL_CURVE_KEY_RECORD{}});
             w.BindCurve(0, 9, 0);
         },
         ELayoutFileRefusal::kBadIndex},
        {"curve binding to a missing curve",
         [](CScreenLayoutWriter& w) {
             w.AddCurve({S_SCL_CURVE_KEY_RECORD{}});
             w.BindCurve(1, 0, 0);
         },
         ELayoutFileRefusal::kBadIndex},
        {"controller for a pane without one is passed over",
         [](CScreenLayoutWriter& w) { w.AddController(0, 1); }, ELayoutFileRefusal::kNone},
        {"controller binding without a set-up controller",
         [](CScreenLayoutWriter& w) {
             w.AddController(0, 1);
             w.AddCurve({S_SCL_CURVE_KEY_RECORD{}});
             w.BindController(0, 0, 0);
         },
         ELayoutFileRefusal::kBadIndex},
    };
    for (const SRefusalCase& c : cases) {
        SLoaded loaded(WriteSmall(c.edit));
        EXPECT_EQ(loaded.reason, c.reason) << c.what << ": " << GetLayoutFileRefusalText(loaded.reason);
        EXPECT_EQ(loaded.layout != nullptr, c.reason == ELayoutFileRefusal::kNone) << c.what;
    }
}

// Edits of the written bytes: header and section framing.
TEST(LayoutDataLoader, DamagedFramingIsRefusedWithItsReason) {
    const std::vector<u8> good = WriteSmall([](CScreenLayoutWriter&) {});
    auto put32 = [](std::vector<u8>& b, size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
    auto put16 = [](std::vector<u8>& b, size_t at, u16 v) { std::memcpy(b.data() + at, &v, 2); };
    const size_t first = kScreenLayoutFileHeaderSize; // the texture section's header
    const struct {
        const char* what;
        std::function<void(std::vector<u8>&)> edit;
        ELayoutFileRefusal reason;
    } cases[] = {
        {"magic", [&](std::vector<u8>& b) { b[0] ^= 1; }, ELayoutFileRefusal::kBadMagic},
        {"version below 0024", [&](std::vector<u8>& b) { put32(b, 4, 0x30303233); },
         ELayoutFileRefusal::kBadVersion},
        {"version above 0059", [&](std::vector<u8>& b) { put32(b, 4, 0x30303630); },
         ELayoutFileRefusal::kBadVersion},
        {"older version 0051", [&](std::vector<u8>& b) { put32(b, 4, 0x30303531); },
         ELayoutFileRefusal::kUnsupportedVersion},
        {"a 0057 file read with the older header order", [&](std::vector<u8>& b) { put32(b, 4, 0x30303534); },
         ELayoutFileRefusal::kRecordCountMismatch},
        {"version 0059 reads alike", [&](std::vector<u8>& b) { put32(b, 4, 0x30303539); },
         ELayoutFileRefusal::kNone},
        {"section count 0", [&](std::vector<u8>& b) { put32(b, 12, 0); },
         ELayoutFileRefusal::kSectionNotFound},
        {"texture count mismatch", [&](std::vector<u8>& b) { put16(b, 16, 2); },
         ELayoutFileRefusal::kRecordCountMismatch},
        {"pane count mismatch", [&](std::vector<u8>& b) { put16(b, 20, 3); },
         ELayoutFileRefusal::kRecordCountMismatch},
        {"event count without its section", [&](std::vector<u8>& b) { put16(b, 36, 1); },
         ELayoutFileRefusal::kShortSection},
        {"first section not the texture section", [&](std::vector<u8>& b) { put32(b, first, 3); },
         ELayoutFileRefusal::kSectionNotFound},
        {"section size 28", [&](std::vector<u8>& b) { put32(b, first + 4, 28); },
         ELayoutFileRefusal::kBadSectionSize},
        {"section size beyond the file", [&](std::vector<u8>& b) { put32(b, first + 4, 0x7FFFFFF0); },
         ELayoutFileRefusal::kShortSection},
        {"table and rest disagree with the size", [&](std::vector<u8>& b) { put32(b, first + 12, 0); },
         ELayoutFileRefusal::kBadSectionSize},
        {"block item count beyond the section",
         [&](std::vector<u8>& b) { put32(b, first + 28 + 8 + 4, 1000000); }, ELayoutFileRefusal::kBadBlock},
        {"block offsets that disagree with the lengths",
         [&](std::vector<u8>& b) { put32(b, first + 28 + 8 + 12, 4); }, ELayoutFileRefusal::kBadBlock},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = good;
        c.edit(bytes);
        SLoaded loaded(bytes);
        EXPECT_EQ(loaded.reason, c.reason) << c.what << ": " << GetLayoutFileRefusalText(loaded.reason);
    }
}

// Edits of the read structure, written again: record sizes and key totals.
TEST(LayoutDataLoader, RecordSizesAndKeyTotalsAreChecked) {
    CScreenLayoutWriter w;
    w.AddTexture("t");
    w.AddPane(0, "root");
    w.AddGroup("g", {0});
    w.AddAnimation("a", {}, 0, 1);
    w.AddCurve({S_SCL_CURVE_KEY_RECORD{}, S_SCL_CURVE_KEY_RECORD{}});
    const SScreenLayoutFile good = w.Build();
    auto section = [](SScreenLayoutFile& f, u32 id) -> SScreenLayoutSection& {
        for (SScreenLayoutSection& s : f.sections) {
            if (s.id == id) {
                return s;
            }
        }
        return f.sections[0];
    };
    const struct {
        const char* what;
        std::function<void(SScreenLayoutFile&)> edit;
        ELayoutFileRefusal reason;
    } cases[] = {
        {"as written", [](SScreenLayoutFile&) {}, ELayoutFileRefusal::kNone},
        {"texture record of 9 bytes",
         [&](SScreenLayoutFile& f) { section(f, E_SCL_SECTION_TEXTURE).recordTable.push_back(0); },
         ELayoutFileRefusal::kRecordTooLarge},
        {"group record of 2 bytes reads member item 0",
         [&](SScreenLayoutFile& f) { section(f, E_SCL_SECTION_GROUP).recordTable.resize(2); },
         ELayoutFileRefusal::kNone},
        {"settings record of 113 bytes",
         [&](SScreenLayoutFile& f) { section(f, E_SCL_SECTION_SETTINGS).recordTable.push_back(0); },
         ELayoutFileRefusal::kRecordTooLarge},
        {"key total below the keys", [](SScreenLayoutFile& f) { f.header.curveKeyTotal = 1; },
         ELayoutFileRefusal::kBadKeyCount},
        {"key item not whole keys is cut down",
         [&](SScreenLayoutFile& f) { section(f, E_SCL_SECTION_CURVE).blocks[0].items[0].resize(100); },
         ELayoutFileRefusal::kNone},
        {"pane kind count fields are not trusted", [](SScreenLayoutFile& f) { f.header.kindCounts[0] = 9; },
         ELayoutFileRefusal::kNone},
    };
    for (const auto& c : cases) {
        SScreenLayoutFile file = good;
        c.edit(file);
        SLoaded loaded(WriteScreenLayoutFile(file));
        EXPECT_EQ(loaded.reason, c.reason) << c.what << ": " << GetLayoutFileRefusalText(loaded.reason);
    }
}

TEST(LayoutDataLoader, EveryTruncatedPrefixIsRefused) {
    for (u32 version : {kScreenLayoutVersionWritten, 0x30303534u}) {
        const std::vector<u8> bytes = testing::WriteEveryKindLayout(version);
        for (size_t size = 0; size < bytes.size(); ++size) {
            const std::vector<u8> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            SLoaded loaded(prefix);
            ASSERT_EQ(loaded.layout, nullptr) << size;
            ASSERT_NE(loaded.reason, ELayoutFileRefusal::kNone) << size;
        }
    }
}

TEST(LayoutDataLoader, MutatedFilesLoadOrAreRefusedCleanly) {
    for (u32 version : {kScreenLayoutVersionWritten, 0x30303534u}) {
        const std::vector<u8> good = testing::WriteEveryKindLayout(version);
        std::mt19937 random(19);
        u32 refused = 0;
        constexpr u32 kRounds = 3000;
        for (u32 round = 0; round < kRounds; ++round) {
            std::vector<u8> bytes = good;
            const u32 edits = 1 + random() % 4;
            for (u32 e = 0; e < edits; ++e) {
                const size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<u8>(random());
                    break;
                case 1:
                    bytes[at] ^= static_cast<u8>(1u << (random() % 8));
                    break;
                default: // a 16-bit count or index set to an edge value
                    if (at + 1 < bytes.size()) {
                        const u16 edge[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
                        std::memcpy(bytes.data() + at, &edge[random() % 5], 2);
                    }
                    break;
                }
            }
            SLoaded loaded(bytes);
            if (!loaded.layout) {
                ++refused;
                EXPECT_NE(loaded.reason, ELayoutFileRefusal::kNone);
            } else {
                loaded.layout->UpdatePanes(nullptr);
            }
        }
        EXPECT_GT(refused, 0u);
    }
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

std::vector<std::string> g_firedNames;
void RecordEvent(CAnimation*, s8, u32, u32, void*, const char* name, u32 capacity) {
    g_firedNames.emplace_back(name, strnlen(name, capacity));
}

TEST(LayoutDataLoader, AnimationsOfALoadedFilePlayAndFireTheirKeys) {
    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    CLayout* layout = LoadLayout(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->CreateLayoutAnimation("missing"), nullptr);
    EXPECT_EQ(layout->CreateGroupAnimation("in", "missing"), nullptr);
    CAnimation* in = layout->CreateLayoutAnimation("in");
    ASSERT_NE(in, nullptr);
    EXPECT_NE(layout->CreatePaneAnimation("in", "picture"), nullptr);
    EXPECT_EQ(layout->GetAnimationCount(), 2u);

    g_firedNames.clear();
    SetAnimationEventCallback(&RecordEvent, nullptr);
    in->Play(0, 1.0f, true);
    CPane* picture = layout->FindPaneByName("picture");
    for (int frame = 0; frame < 15; ++frame) {
        layout->UpdateAnimations(1.0f / 60.0f);
    }
    layout->UpdateAnimations(1.0f / 60.0f); // applies frame 15
    // The picture's bound curve drives its rotation about x from 0 to 1 degree over 30 frames.
    EXPECT_NEAR(picture->GetRotation().x, 0.5f, 1e-4f);
    EXPECT_EQ(g_firedNames, (std::vector<std::string>{"se_open"}));
    for (int frame = 0; frame < 40; ++frame) {
        layout->UpdateAnimations(1.0f / 60.0f);
    }
    EXPECT_FALSE(in->IsPlaying());
    EXPECT_TRUE(in->GetFlags() & kAnimationEnded);
    EXPECT_EQ(g_firedNames,
              (std::vector<std::string>{"se_open"})); // the key at the end frame is never passed
    SetAnimationEventCallback(nullptr, nullptr);
    layout->Release();
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(LayoutDataLoaderObject, OpensOnAStreamBuildsAndCloses) {
    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(bytes.data(), 0, bytes.size()));
    CLayoutDataLoader loader(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(loader.Build(0, 0, 0, 0, 0, 0, 1, false), nullptr); // not open
    ASSERT_TRUE(loader.Open(&stream, 7));
    EXPECT_EQ(loader.GetVersion(), kScreenLayoutVersionWritten);
    CLayout* layout = loader.Build(4, 4, 4, 4, 0, 0, 1, false);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetPaneCount(), 12u);
    layout->Release();
    loader.Close();
    EXPECT_EQ(loader.GetVersion(), 0u);

    // A cut file is refused with its reason, and the loader then builds nothing.
    CMemoryInputStream cut;
    ASSERT_TRUE(cut.Open(bytes.data(), 0, 40));
    EXPECT_FALSE(loader.Open(&cut, 0));
    EXPECT_EQ(loader.GetRefusal(), ELayoutFileRefusal::kShortHeader);
    EXPECT_EQ(loader.Build(0, 0, 0, 0, 0, 0, 1, false), nullptr);
}

} // namespace
} // namespace qhgl::scl
