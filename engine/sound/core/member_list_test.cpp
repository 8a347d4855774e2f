// Tests of membership links: appending, refusing a link that has an owner, unlinking from the middle and
// ends, and refusing to unlink from another list.
#include "engine/sound/core/member_list.h"

#include <gtest/gtest.h>

namespace qhgl {
namespace {

TEST(SoundMemberList, LinksKnowTheirListAndAreRemovedFromAnyPlace) {
    QHSLMemberList list;
    QHSLMemberList other;
    QHSLMemberLink a, b, c;
    EXPECT_TRUE(QHSLLinkMember(&list, &a));
    EXPECT_TRUE(QHSLLinkMember(&list, &b));
    EXPECT_TRUE(QHSLLinkMember(&list, &c));
    EXPECT_FALSE(QHSLLinkMember(&other, &b)); // already in a list: nothing changes
    EXPECT_EQ(other.count, 0u);
    EXPECT_FALSE(QHSLUnlinkMember(&other, &b));
    ASSERT_TRUE(QHSLUnlinkMember(&list, &b));
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
    EXPECT_EQ(b.owner, nullptr);
    ASSERT_TRUE(QHSLUnlinkMember(&list, &a));
    EXPECT_EQ(list.first, &c);
    ASSERT_TRUE(QHSLUnlinkMember(&list, &c));
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0u);
}

} // namespace
} // namespace qhgl
