// Known vectors of the name and feature hashes, including bytes above 0x7F read as negative.
#include "engine/core/hash.h"

#include <gtest/gtest.h>

namespace qhgl {
namespace {

struct S_HASH_CASE {
    const char* name;
    u32 expected;
};

TEST(NameHashTest, MatchesKnownHashes) {
    const S_HASH_CASE cases[] = {
        {"", 0u},
        {"a", 0xBBFu},
        {"TypeInfo", 0xEAA73D68u},
        {"TypeInfo::Object::Render::State::3D::Shader", 0xADC31EB6u},
        {"ViewID", 0x9075EDA0u},
        {"WorldQuaternion", 0xF52EA910u},
        {"FullSizeTranslucentSpecularRenderTargetObjectNameHash", 0xAC84A635u},
        {"Set", 0x36403Eu},
    };
    for (const S_HASH_CASE& c : cases) {
        EXPECT_EQ(ComputeNameHash(c.name), c.expected) << c.name;
        EXPECT_EQ(ComputeNameHash(std::string_view(c.name)), c.expected) << c.name;
    }
}

TEST(NameHashTest, HighBytesCountAsNegativeCharacters) {
    // 0xE9 is -23 as a signed character: -23 * 31 and -23 * 31 + 0x41 * 961 modulo 2^32.
    EXPECT_EQ(ComputeNameHash("\xE9"), static_cast<u32>(-23 * 31));
    EXPECT_EQ(ComputeNameHash("\xE9"
                              "A"),
              static_cast<u32>(-23 * 31 + 0x41 * 961));
    EXPECT_EQ(ComputeNameHash("\xFF"), static_cast<u32>(-31));
    EXPECT_EQ(ComputeNameHash("\x80"), static_cast<u32>(-128 * 31));
    // The string_view form stops at its length, not at an embedded NUL.
    EXPECT_NE(ComputeNameHash(std::string_view("a\0b", 3)), ComputeNameHash("a"));
    EXPECT_EQ(ComputeNameHash(static_cast<const char*>(nullptr)), 0u);
}

TEST(FeatureHashTest, MatchesKnownHashesAndSignedBytes) {
    EXPECT_EQ(ComputeFeatureHash("abc"), 0x11EF2u);
    EXPECT_EQ(ComputeFeatureHash(""), 0u);
    EXPECT_EQ(ComputeFeatureHash("\xFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ComputeFeatureHash("\xFF"
                                 "a"),
              static_cast<u32>(-27 + 97));
    EXPECT_EQ(ComputeFeatureHash(static_cast<const char*>(nullptr)), 0u);
    static_assert(ComputeFeatureHash("a") == 97u);
}

} // namespace
} // namespace qhgl
