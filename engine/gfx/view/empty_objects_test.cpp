// The Empty-based kinds: transforms stored by construction, the defaults and limits of creation, and
// destruction back to the base.
#include "engine/gfx/view/empty_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace wexo::impl_qhgl {
namespace {

TEST(EmptyObjects, ConstructionStoresTheTransformAndTheKindsOwnValues) {
    alignas(16) std::uint8_t memory[sizeof(COctreeObject) + 4 * kOctreeEntryBytes];
    const float position[3] = {1, 2, 3};
    S_COLOR_SPHERE_CREATION sphere;
    CColorSphereObject* colour = ConstructColorSphereObject(memory, position, sphere.radius, sphere.colour);
    EXPECT_EQ(std::string(colour->GetKindName()), "ColorSphere");
    EXPECT_EQ(colour->m_scale[0], 100.0f);
    EXPECT_EQ(colour->m_scale[2], 100.0f);
    EXPECT_EQ(colour->m_rotation.w, 1.0f);
    EXPECT_EQ(colour->m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour->m_word, 0u);
    DestroyEmptyObject(colour);

    const float size[3] = {2, 3, 4};
    COctreeObject* tree = ConstructOctreeObject(memory, 4, position, size, 0xFFFFFFFFu, 0.5f, true);
    EXPECT_EQ(std::string(tree->GetKindName()), "Octree");
    EXPECT_EQ(tree->m_header.capacity, 4u);
    EXPECT_EQ(tree->m_header.value, 0x7FFFFFFFu);
    EXPECT_EQ(tree->m_header.flag, 1);
    EXPECT_EQ(tree->m_header.ones[5], 1.0f);
    EXPECT_EQ(tree->m_header.counters[0], 0u);
    EXPECT_EQ(tree->m_scale[1], 3.0f);
    EXPECT_EQ(tree->Entries(), memory + sizeof(COctreeObject));
    DestroyEmptyObject(tree);
}

TEST(EmptyObjects, OctreeCreationLimits) {
    const struct {
        std::uint32_t capacity;
        float size;
        bool accepted;
        std::uint32_t kept;
    } cases[] = {{70000, 1, true, 65533},
                 {65533, 1, true, 65533},
                 {1024, 1, true, 1024},
                 {0, 1, false, 0},
                 {16, 0.5f, false, 16}};
    for (const auto& c : cases) {
        S_OCTREE_CREATION creation;
        creation.capacity = c.capacity;
        creation.size[1] = c.size;
        EXPECT_EQ(ResolveOctreeCreation(creation), c.accepted) << c.capacity;
        if (c.accepted) {
            EXPECT_EQ(creation.capacity, c.kept);
        }
    }
    EXPECT_EQ(GetOctreeObjectBytes(2), sizeof(COctreeObject) + 48u);
}

} // namespace
} // namespace wexo::impl_qhgl
