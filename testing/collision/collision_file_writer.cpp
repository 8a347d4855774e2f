// Collision data file writer for tests.
#include "testing/collision/collision_file_writer.h"

#include <cstring>

namespace qhgl::test {

namespace {

void PutBytes(std::vector<std::uint8_t>* out, const void* data, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), b, b + size);
}

void PutVector(std::vector<std::uint8_t>* out, const S_VECTOR4& v) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    PutBytes(out, f, sizeof f);
}

void PutFloat(std::vector<std::uint8_t>* out, float f) {
    PutBytes(out, &f, sizeof f);
}

std::vector<std::uint8_t> Header(std::uint32_t version, std::int8_t distance, std::int8_t count,
                                 std::uint8_t content) {
    std::vector<std::uint8_t> out;
    PutBytes(&out, "OC1G", 4);
    PutBytes(&out, &version, 4);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(distance));
    out.push_back(static_cast<std::uint8_t>(count));
    out.push_back(content);
    const std::int32_t size = 0;
    PutBytes(&out, &size, 4);
    return out;
}

void FinishSize(std::vector<std::uint8_t>* out) {
    const auto size = static_cast<std::int32_t>(out->size());
    std::memcpy(out->data() + 12, &size, 4);
}

} // namespace

std::vector<std::uint8_t>
WriteCollisionPrimitiveFile(const std::vector<S_COLLISION_FILE_PRIMITIVE>& primitives, std::uint32_t version,
                            std::int8_t bodyDistance) {
    std::vector<std::uint8_t> out =
        Header(version, bodyDistance, static_cast<std::int8_t>(primitives.size()), 0);
    out.resize(out.size() + static_cast<std::size_t>(bodyDistance > 0 ? bodyDistance : 0), 0);
    for (const auto& p : primitives) {
        out.push_back(p.type);
    }
    for (const auto& p : primitives) {
        switch (p.type) {
        case 0:
            PutVector(&out, p.centre);
            for (const auto& a : p.axis) {
                PutVector(&out, a);
            }
            PutVector(&out, p.halfExtents);
            break;
        case 1:
            PutVector(&out, p.centre);
            PutFloat(&out, p.radius);
            break;
        case 2:
        case 3:
            PutVector(&out, p.centre);
            PutVector(&out, p.axis[0]);
            PutFloat(&out, p.halfLength);
            PutFloat(&out, p.radius);
            break;
        default:
            break;
        }
    }
    FinishSize(&out);
    return out;
}

std::vector<std::uint8_t>
WriteCollisionBlockFile(std::uint8_t content, const std::vector<std::uint8_t>& block, std::uint32_t version) {
    std::vector<std::uint8_t> out = Header(version, 0, 1, content);
    out.insert(out.end(), block.begin(), block.end());
    FinishSize(&out);
    return out;
}

} // namespace qhgl::test
