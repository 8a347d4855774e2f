// Tests of the merge of part collections by light volume: self-merge, header copy into an empty target,
// differing parameters, a full target and the overlap test.
#include "engine/gfx/drawlist/part_collection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

class CTestCollection final : public IPartCollection {
public:
    explicit CTestCollection(std::uint32_t capacity = 16) : m_capacity(capacity) {}
    const SPartCollectionParameters& Parameters() const override { return parameters; }
    std::uint32_t GetCount() const override { return std::uint32_t(entries.size()); }
    const SPartCollectionEntry& GetEntry(std::uint32_t i) const override { return entries[i]; }
    void CopyHeaderFrom(const IPartCollection& source) override {
        parameters = source.Parameters();
        ++headerCopies;
    }
    bool Append(const SPartCollectionEntry& entry) override {
        if (entries.size() >= m_capacity) {
            return false;
        }
        entries.push_back(entry);
        return true;
    }
    SPartCollectionParameters parameters{{0, 0, 1, 1}, {1, 2, 3}, 1};
    std::vector<SPartCollectionEntry> entries;
    int headerCopies = 0;

private:
    std::uint32_t m_capacity;
};

// Unit boxes along x at 0, 10, 20 and 30.
struct SFixture {
    S_QUERY_BOX boxes[4] = {{{0, 0, 0, 1}, {1, 1, 1}},
                            {{10, 0, 0, 1}, {1, 1, 1}},
                            {{20, 0, 0, 1}, {1, 1, 1}},
                            {{30, 0, 0, 1}, {1, 1, 1}}};
    CTestCollection source;
    SFixture() {
        for (std::uint32_t i = 0; i < 4; ++i) {
            source.entries.push_back({&boxes[i], nullptr, float(i), i});
        }
        source.parameters.word = 0x5u; // only bits 0-1 count
    }
};

TEST(PartCollection, MergeBySphere) {
    SFixture f;
    const S_LIGHT_SPHERE sphere{{15, 0, 0, 1}, 6.5f}; // reaches the boxes at 10 and 20
    CTestCollection target;
    EXPECT_FALSE(MergePartsInSphere(f.source, f.source, sphere));
    EXPECT_EQ(f.source.GetCount(), 4u);

    EXPECT_TRUE(MergePartsInSphere(f.source, target, sphere));
    EXPECT_EQ(target.headerCopies, 1);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target.entries[0].valueB, 1u);
    EXPECT_EQ(target.entries[1].valueA, 2.0f);
    // A second merge keeps the header and appends again.
    target.parameters.word = 0x1u; // differs above bit 1 only
    EXPECT_TRUE(MergePartsInSphere(f.source, target, S_LIGHT_SPHERE{{30, 0, 0, 1}, 2}));
    EXPECT_EQ(target.headerCopies, 1);
    EXPECT_EQ(target.GetCount(), 3u);
    // Nothing overlapping still answers true.
    EXPECT_TRUE(MergePartsInSphere(f.source, target, S_LIGHT_SPHERE{{100, 0, 0, 1}, 1}));
}

TEST(PartCollection, RefusedMerges) {
    SFixture f;
    const S_LIGHT_SPHERE everything{{15, 0, 0, 1}, 100};
    CTestCollection other;
    other.entries.push_back({&f.boxes[0], nullptr, 0, 0});
    other.parameters.vector[1] = NAN; // NaN never matches
    EXPECT_FALSE(MergePartsInSphere(f.source, other, everything));
    EXPECT_EQ(other.GetCount(), 1u);
    // A full target ends the walk with false after taking what fits.
    CTestCollection small(3);
    EXPECT_FALSE(MergePartsInSphere(f.source, small, everything));
    EXPECT_EQ(small.GetCount(), 3u);
    // The extended query reads its radius from the third vector slot.
    float query[12] = {15, 0, 0, 1, 0, 0, 0, 0, 6.5f, 0, 0, 0};
    CTestCollection target;
    EXPECT_TRUE(MergePartsInExtendedSphere(f.source, target, query));
    EXPECT_EQ(target.GetCount(), 2u);
}

} // namespace
} // namespace wexo::impl_qhgl
