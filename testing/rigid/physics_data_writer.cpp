// The physics data file writer.
#include "testing/rigid/physics_data_writer.h"

#include <algorithm>
#include <cstring>

namespace qhgl::test {

namespace {

template <typename T> void Put(std::vector<std::uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void Section(std::vector<std::uint8_t>& out, std::uint32_t tag, std::uint32_t version, std::uint32_t size,
             std::uint32_t count) {
    Put(out, tag);
    Put(out, version);
    Put(out, size);
    Put(out, count);
}

bool IsOld(std::uint32_t version) {
    return version == kG1PVersion0000 || version == kG1PVersion1000;
}

} // namespace

CPhysicsDataWriter& CPhysicsDataWriter::Scene(std::uint32_t version, const S_G1P_SCENE_PARAMETERS& p,
                                              std::uint32_t oldBodyBytes) {
    m_scene.clear();
    if (IsOld(version)) {
        Section(m_scene, kG1PSceneTag, version, 16 + oldBodyBytes, 0);
        std::uint8_t block[sizeof(p)];
        std::memcpy(block, &p, sizeof(p));
        for (std::uint32_t i = 0; i < oldBodyBytes; ++i) {
            m_scene.push_back(i < sizeof(p) ? block[i] : 0xEE);
        }
        return *this;
    }
    Section(m_scene, kG1PSceneTag, version, 16 + 44, 0);
    Put(m_scene, p.gravity);
    Put(m_scene, p.unitLength);
    Put(m_scene, p.timeStep);
    Put(m_scene, p.parameter12);
    Put(m_scene, p.parameter16);
    Put(m_scene, p.iterations);
    Put(m_scene, std::uint32_t{p.switch24});
    Put(m_scene, std::uint32_t{p.switch25});
    Put(m_scene, std::uint32_t{p.switch26});
    Put(m_scene, p.parameter28);
    Put(m_scene, p.parameter32);
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::EntityVersion(std::uint32_t version) {
    m_entityVersion = version;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::Entity(const S_G1P_ENTITY_SPEC& e) {
    Put(m_entities, e.word0);
    Put(m_entities, std::uint32_t{0});
    Put(m_entities, e.word8);
    Put(m_entities, e.entityWord);
    Put(m_entities, e.range1[0]);
    Put(m_entities, e.range1[1]);
    Put(m_entities, e.range2[0]);
    Put(m_entities, e.range2[1]);
    Put(m_entities, e.vector);
    Put(m_entities, e.id);
    Put(m_entities, e.valueWord);
    Put(m_entities, e.word56);
    Put(m_entities, std::uint32_t{0});
    if (IsOld(m_entityVersion)) {
        Put(m_entities, e.body);
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e.body);
        m_entities.insert(m_entities.end(), bytes, bytes + 128);
        Put(m_entities, static_cast<std::int32_t>(e.body.shape));
        Put(m_entities, std::uint32_t{e.body.massFrameIsLocal});
    }
    ++m_entityCount;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::JointVersion(std::uint32_t version) {
    m_jointVersion = version;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::Joint0(std::int32_t first, std::int32_t second, std::uint32_t switch0,
                                               std::uint8_t switch1, const S_VECTOR4& vector) {
    std::vector<std::uint8_t> body;
    if (m_jointVersion == kG1PVersion0000) {
        Put(body, first);
        Put(body, std::uint32_t{0});
        Put(body, second);
        Put(body, std::uint32_t{0});
        body.push_back(static_cast<std::uint8_t>(switch0));
        body.resize(32, 0);
        Put(body, vector);
    } else if (m_jointVersion == kG1PVersion1000) {
        Put(body, first);
        Put(body, second);
        Put(body, switch0);
        Put(body, vector);
    } else {
        Put(body, first);
        Put(body, second);
        Put(body, switch0);
        body.push_back(switch1);
        body.resize(16, 0);
        Put(body, vector);
    }
    Put(m_joints, std::uint32_t{0});
    Put(m_joints, static_cast<std::uint32_t>(body.size()));
    m_joints.insert(m_joints.end(), body.begin(), body.end());
    ++m_jointCount;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::Joint(std::uint32_t type, std::uint32_t bodyBytes) {
    Put(m_joints, type);
    Put(m_joints, bodyBytes);
    m_joints.resize(m_joints.size() + bodyBytes, 0x5A);
    ++m_jointCount;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::Group(std::uint32_t value, std::uint32_t members) {
    Put(m_groups, std::uint32_t{0});
    Put(m_groups, std::uint32_t{0});
    Put(m_groups, value);
    Put(m_groups, members);
    for (std::uint32_t i = 0; i < members; ++i) {
        Put(m_groups, i);
    }
    ++m_groupCount;
    return *this;
}

CPhysicsDataWriter& CPhysicsDataWriter::ForceCounts(std::uint32_t entities, std::uint32_t groups) {
    m_forced = true;
    m_forcedEntities = entities;
    m_forcedGroups = groups;
    return *this;
}

CPhysicsDataWriter::Bytes CPhysicsDataWriter::Build() const {
    Bytes out;
    Put(out, kG1PFileTag);
    out.resize(32, 0);
    if (m_scene.empty()) {
        CPhysicsDataWriter defaults;
        defaults.Scene(kG1PVersion2000, S_G1P_SCENE_PARAMETERS{});
        out.insert(out.end(), defaults.m_scene.begin(), defaults.m_scene.end());
    } else {
        out.insert(out.end(), m_scene.begin(), m_scene.end());
    }
    const std::uint32_t entities = m_forced ? m_forcedEntities : m_entityCount;
    const std::uint32_t groups = m_forced ? m_forcedGroups : m_groupCount;
    Section(out, kG1PEntityTag, m_entityVersion, static_cast<std::uint32_t>(16 + m_entities.size()),
            entities);
    out.insert(out.end(), m_entities.begin(), m_entities.end());
    Section(out, kG1PJointTag, m_jointVersion, static_cast<std::uint32_t>(16 + m_joints.size()),
            m_jointCount);
    out.insert(out.end(), m_joints.begin(), m_joints.end());
    Section(out, kG1PGroupTag, kG1PVersion2000, static_cast<std::uint32_t>(16 + m_groups.size()), groups);
    out.insert(out.end(), m_groups.begin(), m_groups.end());
    return out;
}

} // namespace qhgl::test
