// "SwingData" image writer for tests.
#include "testing/cloth/swing_data_writer.h"

#include <cstring>

namespace qhgl::test {

namespace {

void PutU16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

void PutU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<u8>(v >> (8 * i));
    }
}

void PutFloat(u8* p, float f) {
    std::memcpy(p, &f, 4);
}

} // namespace

std::vector<u8> EncodeSwingJointRecord(const S_SWING_JOINT_PARAM& p) {
    std::vector<u8> out(kSwingJointRecordSize, 0);
    u8* b = out.data();
    PutU16(b, p.id);
    PutU16(b + 2, p.joint);
    PutFloat(b + 4, p.angleLimitPosY);
    PutFloat(b + 8, p.angleLimitNegY);
    PutFloat(b + 12, p.angleLimitPosZ);
    PutFloat(b + 16, p.angleLimitNegZ);
    for (int i = 0; i < 6; ++i) {
        PutFloat(b + 20 + 4 * i, p.boxLimit[i]);
    }
    PutFloat(b + 44, p.delay);
    b[48] = p.windMode;
    PutFloat(b + 52, p.windReferenceLength);
    PutFloat(b + 56, p.windAttenuation);
    PutFloat(b + 60, p.noiseSpeed);
    b[64] = p.weight;
    b[65] = static_cast<u8>(p.gravity);
    b[66] = p.kind;
    b[67] = p.group;
    b[68] = p.tipWeight;
    b[69] = p.softness;
    b[70] = p.dampingPercent;
    b[71] = p.flags;
    return out;
}

std::vector<u8> WriteSwingDataFile(u32 version, u32 headerSize, float windPercent,
                                   const std::vector<S_SWING_JOINT_PARAM>& joints) {
    const u32 written = headerSize < 20 ? 20 : headerSize;
    std::vector<u8> out(written, 0);
    std::memcpy(out.data(), "SWGQ", 4);
    PutU32(out.data() + 4, headerSize);
    PutU32(out.data() + 8, static_cast<u32>(joints.size()));
    out[12] = '0';
    out[13] = '0';
    out[14] = '0';
    out[15] = static_cast<u8>('0' + version / 100 % 10);
    out[16] = static_cast<u8>('0' + version / 10 % 10);
    out[17] = static_cast<u8>('0' + version % 10);
    if (written >= 24) {
        PutFloat(out.data() + 20, windPercent);
    }
    for (const S_SWING_JOINT_PARAM& joint : joints) {
        const std::vector<u8> record = EncodeSwingJointRecord(joint);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

} // namespace qhgl::test
