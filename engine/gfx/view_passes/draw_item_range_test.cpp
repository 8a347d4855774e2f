// Tests of the draw-item range: selection, runs by material set, batches, and the depth-write state it
// records.
#include "engine/gfx/view_passes/draw_item_range.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/view/render_graph_context.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

struct S_FakeShader {
    std::string kind = "Standard";
    std::vector<std::string> features;
    bool hasState = true;
    S_MATERIAL_RENDER_STATE state{0, 1u << 8};
    bool lightContext = false;
};

class CServices final : public IDrawItemRangeServices {
public:
    const S_MATERIAL_RENDER_STATE* GetRenderState(const void* shader) override {
        const auto* s = static_cast<const S_FakeShader*>(shader);
        return s != nullptr && s->hasState ? &s->state : nullptr;
    }
    bool HasFeature(const void* shader, const char* feature) override {
        for (const std::string& f : static_cast<const S_FakeShader*>(shader)->features) {
            if (f == feature) {
                return true;
            }
        }
        return false;
    }
    std::uint8_t GetFeatureSelection(const void*, const char*) override { return 0; }
    const char* GetKindName(const void* shader) override {
        return static_cast<const S_FakeShader*>(shader)->kind.c_str();
    }
    bool SupportsLightContext(const void* shader) override {
        return static_cast<const S_FakeShader*>(shader)->lightContext;
    }
    void* ExchangeLightContext(void*, void* context) override {
        void* previous = m_context;
        m_context = context;
        return previous;
    }
    bool SetupObjectShader(void* shader, std::uint32_t slot, bool) override {
        setups.push_back(static_cast<S_FakeShader*>(shader));
        slots.push_back(slot);
        return true;
    }
    std::uint32_t GetPassCount(void*) override { return 2; }
    bool WroteOutlineValues(void*) override { return true; }
    std::uint32_t DrawRun(void*, const S_DRAW_ITEM_LIST& list, std::uint32_t index, std::uint32_t end,
                          std::uint32_t, std::uint32_t, std::uint32_t* runLength) override {
        const SParameterValue* set = list.items[index]->primitive->slots[SLOT_MATERIAL_SET];
        std::uint32_t run = 1;
        while (index + run < end && list.items[index + run]->primitive->slots[SLOT_MATERIAL_SET] == set) {
            ++run;
        }
        *runLength = run;
        batchSizes.push_back(list.count);
        return run;
    }
    void ResetObjectShader(void*) override { ++resets; }

    std::vector<S_FakeShader*> setups;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> batchSizes;
    int resets = 0;

private:
    void* m_context = nullptr;
};

// A material set over a shader table.
struct S_Material {
    std::vector<void*> table;
    SParameterValue value{};
    explicit S_Material(std::vector<void*> shaders) : table(std::move(shaders)) {
        value = SParameterValue{
            0, 0x10u | kValueHeldByResource | static_cast<std::uint32_t>(table.size()) << 8, table.data()};
    }
};

struct S_Items {
    std::vector<SParameterEntry> entries;
    std::vector<S_DRAW_ITEM> items;
    std::vector<const S_DRAW_ITEM*> pointers;
    S_DRAW_ITEM_LIST list{};
    explicit S_Items(const std::vector<S_Material*>& materials) {
        entries.resize(materials.size());
        for (std::size_t i = 0; i < materials.size(); ++i) {
            entries[i].slots[SLOT_MATERIAL_SET] = &materials[i]->value;
        }
        for (const SParameterEntry& e : entries) {
            items.push_back(S_DRAW_ITEM{&e, 0});
        }
        for (const S_DRAW_ITEM& item : items) {
            pointers.push_back(&item);
        }
        list = S_DRAW_ITEM_LIST{pointers.data(), static_cast<std::uint32_t>(pointers.size()),
                                static_cast<std::uint32_t>(pointers.size())};
    }
};

CRenderGraphContext* FakeContext() {
    static CRenderGraphContext context;
    return &context;
}

S_DRAW_ITEM_RANGE Range(CServices* services, const S_Items& items) {
    S_DRAW_ITEM_RANGE r;
    r.context = FakeContext();
    r.services = services;
    r.list = &items.list;
    r.count = items.list.count;
    return r;
}

TEST(DrawItemRange, RunsByMaterialSet) {
    S_FakeShader a;
    S_FakeShader b;
    S_Material ma({&a});
    S_Material mb({&b});
    CServices services;
    S_Items same({&ma, &ma, &ma});
    EXPECT_EQ(DrawItemRange(Range(&services, same)), 3u);
    EXPECT_EQ(services.setups.size(), 1u) << "one set-up for a run of one material";
    EXPECT_EQ(services.resets, 1);

    CServices aba;
    S_Items mixed({&ma, &mb, &ma});
    EXPECT_EQ(DrawItemRange(Range(&aba, mixed)), 3u);
    EXPECT_EQ(aba.setups, (std::vector<S_FakeShader*>{&a, &b, &a}));

    CServices none;
    S_DRAW_ITEM_RANGE noContext = Range(&none, same);
    noContext.context = nullptr;
    EXPECT_EQ(DrawItemRange(noContext), 0u);
    EXPECT_TRUE(none.setups.empty());
}

TEST(DrawItemRange, Selection) {
    S_FakeShader sss;
    sss.features = {"SSSTransmit"};
    S_Material withoutAlternative({&sss});
    CServices services;
    S_Items items({&withoutAlternative});
    S_DRAW_ITEM_RANGE r = Range(&services, items);
    r.subsurfaceSelector = 1;
    EXPECT_EQ(DrawItemRange(r), 0u) << "no table entry 10";
    S_FakeShader alternative;
    std::vector<void*> table(11, nullptr);
    table[0] = &sss;
    table[10] = &alternative;
    S_Material withAlternative(table);
    S_Items items2({&withAlternative});
    r = Range(&services, items2);
    r.subsurfaceSelector = 1;
    EXPECT_EQ(DrawItemRange(r), 1u);
    EXPECT_EQ(services.setups.back(), &alternative);
    EXPECT_EQ(services.slots.back(), 10u);

    // Refraction modes on the render-state flag bits.
    S_FakeShader b3;
    b3.state.flags |= 1u << 3;
    S_Material mb3({&b3});
    S_Items items3({&mb3});
    CServices modes;
    r = Range(&modes, items3);
    r.modeWord = 3;
    EXPECT_EQ(DrawItemRange(r), 0u);
    b3.state.flags |= 1u << 4;
    r.modeWord = 5;
    EXPECT_EQ(DrawItemRange(r), 1u);
    // Mode 5 with the tag: only primitives carrying the tag parameter.
    r.modeWord = 0x1000005u;
    EXPECT_EQ(DrawItemRange(r), 0u);
    std::uint32_t hashes[1] = {kDrawTagParameterHash};
    SParameterValue hashValue{0, 5u | kValueHeldByResource | 1u << 8, hashes};
    float tag[3] = {1, 2, 3};
    SParameterValue tagValue{0, 3u | kValueHeldByResource | 1u << 8, tag};
    SParameterValue* elements[3] = {nullptr, &hashValue, &tagValue};
    SParameterValue list{0, 0x15u | kValueHeldByResource | 3u << 8, elements};
    items3.entries[0].slots[SLOT_NAMED_PARAMETERS] = &list;
    float out[3] = {};
    r.tagOut = out;
    EXPECT_EQ(DrawItemRange(r), 1u);
    EXPECT_EQ(out[2], 3.0f);

    // Without a render-state record: the depth-write pass only.
    S_FakeShader bare;
    bare.hasState = false;
    S_Material mbare({&bare});
    S_Items items4({&mbare});
    CServices depth;
    r = Range(&depth, items4);
    r.noDepthWrite = true;
    EXPECT_EQ(DrawItemRange(r), 0u);
    r.noDepthWrite = false;
    EXPECT_EQ(DrawItemRange(r), 1u);

    // Outline family on slot 15.
    S_FakeShader outline;
    outline.kind = "OLBasic";
    std::vector<void*> outlineTable(16, nullptr);
    outlineTable[15] = &outline;
    S_Material mo(outlineTable);
    S_Items items5({&mo});
    CServices ol;
    r = Range(&ol, items5);
    r.slot = 15;
    EXPECT_EQ(DrawItemRange(r), 0u) << "outline shaders only in the outline pass";
    r.outlinePass = true;
    EXPECT_EQ(DrawItemRange(r), 1u);
}

TEST(DrawItemRange, CnFamilyNamesAndBatches) {
    EXPECT_FALSE(IsCnFamily("CN"));
    EXPECT_TRUE(IsCnFamily("CNS"));
    EXPECT_TRUE(IsCnFamily("CNx-Skin"));
    EXPECT_FALSE(IsCnFamily("CNxSkin"));
    EXPECT_FALSE(IsCnFamily("CNSS"));

    S_FakeShader a;
    std::vector<SParameterEntry> records(70);
    std::vector<S_Material*> materials;
    std::vector<std::unique_ptr<S_Material>> owned;
    for (std::size_t i = 0; i < records.size(); ++i) {
        owned.push_back(std::make_unique<S_Material>(std::vector<void*>{&a}));
        records[i].slots[SLOT_MATERIAL_SET] = &owned.back()->value;
    }
    CServices services;
    S_DRAW_ITEM_RANGE r;
    r.context = FakeContext();
    r.services = &services;
    EXPECT_EQ(DrawPrimitiveRecords(r, records.data(), 0, 70), 70u);
    ASSERT_EQ(services.batchSizes.size(), 70u);
    EXPECT_EQ(services.batchSizes.front(), 32u);
    EXPECT_EQ(services.batchSizes.back(), 6u);
    EXPECT_EQ(DrawPrimitiveRecords(r, records.data(), 0, 0), 0u);
}

TEST_F(DeviceTest, DrawItemRangeRecordsTheDepthWriteState) {
    ASSERT_TRUE(Start());
    m_device->m_depthWriteEnable = 1;
    S_DRAW_ITEM_RANGE r;
    r.device = m_device;
    r.noDepthWrite = true;
    const u32* from = m_device->WritePosition();
    DrawItemRange(r);
    DrawItemRange(r);
    EXPECT_EQ(std::vector<u32>(from, m_device->WritePosition()),
              std::vector<u32>{MakeToken(dl::SetDepthWriteEnable, 0)});
}

} // namespace
} // namespace qhgl::test
