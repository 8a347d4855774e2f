// Reference-list removals: entries move down, the held use or reference is dropped, the last one destroys
// the object (the engine's heap reports no live block at the end), an absent object leaves the list alone.
#include "engine/gfx/view/reference_list.h"

#include <gtest/gtest.h>

#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ReferenceList, RemovalsShiftTheEntriesAndDropWhatTheListHeld) {
    test::S_ViewEngine k;
    CObject* objects[3];
    for (CObject*& object : objects) {
        object = k.Make(kViewParamTypeHash, {});
        ASSERT_NE(object, nullptr);
    }
    CObject* entries[4] = {objects[0], objects[1], objects[2], nullptr};
    S_REFERENCE_LIST list;
    list.count = 3;
    list.capacity = 4;
    list.entries = entries;
    // The list holds a use of object 1 besides the creation's reference.
    objects[1]->AddWeakRef();
    const std::uint32_t total = objects[1]->GetTotalCount();

    CObject* stranger = k.Make(kViewParamTypeHash, {});
    EXPECT_FALSE(RemoveReferenceFromList(list, nullptr, &k.engine, stranger));
    EXPECT_EQ(list.count, 3u);
    stranger->Release(nullptr, &k.engine);

    EXPECT_TRUE(RemoveReferenceFromList(list, nullptr, &k.engine, objects[1]));
    EXPECT_EQ(objects[1]->GetTotalCount(), total - 1);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(entries[0], objects[0]);
    EXPECT_EQ(entries[1], objects[2]);
    EXPECT_EQ(entries[2], nullptr);

    // By index the list's reference is released: the creation's reference was the list's, so these go.
    EXPECT_FALSE(RemoveReferenceAt(list, nullptr, &k.engine, 2));
    EXPECT_TRUE(RemoveReferenceAt(list, nullptr, &k.engine, 0));
    EXPECT_EQ(entries[0], objects[2]);
    EXPECT_TRUE(RemoveReferenceAt(list, nullptr, &k.engine, 0));
    EXPECT_EQ(list.count, 0u);
    objects[1]->Release(nullptr, &k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
