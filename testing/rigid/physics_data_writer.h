// Builds physics data files ("_P1G") section by section, in every layout the reader knows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/rigid/physics_data_file.h"

namespace qhgl::test {

// The fields of an entity header and its body; the writer lays them out for the section's version.
struct S_G1P_ENTITY_SPEC {
    std::uint32_t word0 = 0;
    std::uint32_t word8 = 0;
    std::uint32_t entityWord = 0;
    std::uint32_t word56 = 0;
    std::uint32_t id = 0;
    std::uint32_t valueWord = 0;
    float range1[2] = {0, 0};
    float range2[2] = {0, 0};
    S_VECTOR4 vector{};
    S_G1P_ENTITY_BODY body{};
};

class CPhysicsDataWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The scene section in the layout of `version`: the 44-byte body, or for the old versions the first
    // `oldBodyBytes` bytes of the parameter block.
    CPhysicsDataWriter& Scene(std::uint32_t version, const S_G1P_SCENE_PARAMETERS& p,
                              std::uint32_t oldBodyBytes = 36);
    CPhysicsDataWriter& EntityVersion(std::uint32_t version);
    CPhysicsDataWriter& Entity(const S_G1P_ENTITY_SPEC& e);
    CPhysicsDataWriter& JointVersion(std::uint32_t version);
    CPhysicsDataWriter& Joint0(std::int32_t first, std::int32_t second, std::uint32_t switch0,
                               std::uint8_t switch1, const S_VECTOR4& vector);
    // A joint of another type with `bodyBytes` bytes of body (its header gives that size).
    CPhysicsDataWriter& Joint(std::uint32_t type, std::uint32_t bodyBytes);
    CPhysicsDataWriter& Group(std::uint32_t value, std::uint32_t members);
    // Overrides of the counts written in the section headers (for refused files).
    CPhysicsDataWriter& ForceCounts(std::uint32_t entities, std::uint32_t groups);

    Bytes Build() const;

private:
    Bytes m_scene;
    std::uint32_t m_entityVersion = kG1PVersion2000;
    std::uint32_t m_jointVersion = kG1PVersion2000;
    Bytes m_entities, m_joints, m_groups;
    std::uint32_t m_entityCount = 0, m_jointCount = 0, m_groupCount = 0;
    bool m_forced = false;
    std::uint32_t m_forcedEntities = 0, m_forcedGroups = 0;
};

} // namespace qhgl::test
