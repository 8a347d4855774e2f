// Pose clips: the "PAC0" loader, the per-track key search and the two-level pose blend.
#include "engine/scene/pose_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {

constexpr u32 kKeysOffset = 32; // the fixed header
constexpr u32 kKeyBytes = 3;
constexpr u64 kObjectBytes = (sizeof(CPoseClip) + 15) & ~u64(15);

u16 ReadU16(const u8* p) {
    u16 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// One joint of a pose, whatever its record kind; an unscaled joint has scale 1.
struct S_JOINT {
    float scale[3];
    u16 id;
    u32 idWord;          // the 32-bit word holding the id
    u32 translationWord; // the word behind the translation (scaled records)
    float translation[3];
    S_QUATERNION rotation;
};

S_JOINT ReadJoint(const S_POSE& pose, u32 index) {
    S_JOINT joint{};
    if (pose.kind == kPoseKindScaled) {
        const u8* p = static_cast<const u8*>(pose.joints) + 48 * u64(index);
        std::memcpy(joint.scale, p, 12);
        std::memcpy(&joint.idWord, p + 12, 4);
        std::memcpy(joint.translation, p + 16, 12);
        std::memcpy(&joint.translationWord, p + 28, 4);
        std::memcpy(&joint.rotation, p + 32, 16);
    } else {
        const u8* p = static_cast<const u8*>(pose.joints) + 32 * u64(index);
        joint.scale[0] = joint.scale[1] = joint.scale[2] = 1.0f;
        std::memcpy(joint.translation, p, 12);
        std::memcpy(&joint.idWord, p + 12, 4);
        std::memcpy(&joint.rotation, p + 16, 16);
    }
    std::memcpy(&joint.id, &joint.idWord, sizeof joint.id); // little-endian: the low half
    return joint;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

S_JOINT Blend(const S_JOINT& a, const S_JOINT& b, float t) {
    S_JOINT out = a;
    for (int i = 0; i < 3; ++i) {
        out.scale[i] = Lerp(a.scale[i], b.scale[i], t);
        out.translation[i] = Lerp(a.translation[i], b.translation[i], t);
    }
    QuaternionSlerp(&out.rotation, &a.rotation, &b.rotation, t);
    return out;
}

const S_POSE* FindPose(const S_POSE_SET& poses, u32 index) {
    if (poses.poses == nullptr || index >= poses.count || poses.poses[index].joints == nullptr) {
        return nullptr;
    }
    const u8 kind = poses.poses[index].kind;
    return kind == kPoseKindScaled || kind == kPoseKindUnscaled ? &poses.poses[index] : nullptr;
}

} // namespace

CPoseClip* CPoseClip::Load(IInputStream* stream, IMemoryAllocator* allocator, E_POSE_CLIP_LOAD* reason) {
    E_POSE_CLIP_LOAD local;
    E_POSE_CLIP_LOAD& why = reason != nullptr ? *reason : local;
    auto refuse = [&](E_POSE_CLIP_LOAD r, const char* text) -> CPoseClip* {
        why = r;
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "scene", "pose clip refused: %s", text);
        return nullptr;
    };
    // The fixed header is read first and the keys behind it: a clip of one key (35 bytes) is shorter than
    // a fixed 36-byte first read, and must still load.
    u8 header[kKeysOffset];
    if (stream == nullptr || stream->Read(header, 0, sizeof header) != sizeof header) {
        return refuse(E_POSE_CLIP_LOAD::ShortHeader, "short header");
    }
    if (std::memcmp(header, "PAC0", 4) != 0) {
        return refuse(E_POSE_CLIP_LOAD::BadTag, "wrong tag");
    }
    if (std::memcmp(header + 4, "2_00", 4) != 0) {
        return refuse(E_POSE_CLIP_LOAD::BadVersion, "wrong version");
    }
    const u32 keyCount = u32(ReadU16(header + 16)) + ReadU16(header + 18) + ReadU16(header + 20);
    const u32 size = kKeysOffset + kKeyBytes * keyCount;
    allocator = ResolveAllocator(allocator);
    static constexpr AllocationTag kTag(kTagModel);
    void* memory = allocator != nullptr ? allocator->Allocate(kObjectBytes + size, &kTag) : nullptr;
    if (memory == nullptr) {
        return refuse(E_POSE_CLIP_LOAD::NoMemory, "no memory");
    }
    u8* data = static_cast<u8*>(memory) + kObjectBytes;
    std::memcpy(data, header, sizeof header);
    if (stream->Read(data, kKeysOffset, size - kKeysOffset) != size - kKeysOffset) {
        allocator->Free(memory);
        return refuse(E_POSE_CLIP_LOAD::ShortKeys, "short key table");
    }
    auto* clip = new (memory) CPoseClip();
    clip->m_allocator = allocator;
    clip->m_data = data;
    // The first key of a track is where the track starts: it lasts no frames.
    for (u32 track = 0; track < kTrackCount; ++track) {
        if (clip->GetKeyCount(track) != 0) {
            data[clip->Keys(track) - data + 2] = 0;
        }
    }
    clip->m_frameRate = ReadU16(data + 22) == 60 ? 60.0f : 30.0f;
    clip->SetReferenceCount(1);
    why = E_POSE_CLIP_LOAD::Ok;
    return clip;
}

void CPoseClip::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CPoseClip();
    allocator->Free(this);
}

float CPoseClip::GetLength() const {
    u32 frames;
    std::memcpy(&frames, m_data + 12, sizeof frames);
    return float(frames) / m_frameRate;
}

u32 CPoseClip::GetKeyCount(u32 track) const {
    return track < kTrackCount ? ReadU16(m_data + 16 + 2 * track) : 0;
}

const u8* CPoseClip::Keys(u32 track) const {
    u32 before = 0;
    for (u32 t = 0; t < track; ++t) {
        before += GetKeyCount(t);
    }
    return m_data + kKeysOffset + kKeyBytes * before;
}

void CPoseClip::ResetTracks(S_POSE_CLIP_TRACK tracks[kTrackCount]) {
    for (u32 t = 0; t < kTrackCount; ++t) {
        tracks[t].key = 0;
        tracks[t].endFrame = 0;
    }
}

template <class Writer>
void CPoseClip::SampleTracks(S_POSE_CLIP_TRACK tracks[kTrackCount], const S_POSE_CLIP_OUTPUT& output,
                             const S_POSE_SET& poses, float time, Writer&& write) const {
    const float position = time >= 0.0f ? time * m_frameRate : 0.0f;
    const double target = std::ceil(double(position));

    for (u32 t = 0; t < kTrackCount; ++t) {
        const u32 count = GetKeyCount(t);
        if (count == 0) {
            continue;
        }
        const u8* keys = Keys(t);
        auto duration = [keys](u32 key) { return u32(keys[kKeyBytes * key + 2]); };
        // A state that names a key past the end (never written by this class) restarts at the last key.
        u32 key = std::min<u32>(tracks[t].key, count - 1);
        u32 end = tracks[t].endFrame;
        if (double(end) < target) {
            while (key + 1 < count) {
                ++key;
                end += duration(key);
                if (double(end) >= target) {
                    break;
                }
            }
        } else {
            while (key > 0 && !(double(s64(end) - s64(duration(key))) < target)) {
                end -= duration(key);
                --key;
            }
        }
        tracks[t].key = u16(key);
        tracks[t].endFrame = end;

        const S_POSE* base = FindPose(poses, m_data[28 + t]);
        const S_POSE* current = FindPose(poses, keys[kKeyBytes * key]);
        const float currentWeight = float(keys[kKeyBytes * key + 1]) / 127.0f;
        const bool twoKeys = key > 0 && float(end) >= position;
        const S_POSE* previous = twoKeys ? FindPose(poses, keys[kKeyBytes * (key - 1)]) : base;
        if (base == nullptr || current == nullptr || previous == nullptr) {
            continue;
        }
        // The joint layout is that of the blend's first pose; poses of another layout cannot be read with
        // it, so a track mixing kinds writes nothing.
        const u8 kind = previous->kind;
        if (base->kind != kind || current->kind != kind) {
            continue;
        }
        const u32 joints = std::min({base->jointCount, current->jointCount, previous->jointCount});
        const s32 mapped = output.remap != nullptr ? output.remap[3] : 0;
        for (u32 j = 0; j < joints; ++j) {
            const S_JOINT b = ReadJoint(*base, j);
            const S_JOINT c = ReadJoint(*current, j);
            S_JOINT from;
            S_JOINT to;
            float u;
            if (twoKeys) {
                const float previousWeight = float(keys[kKeyBytes * (key - 1) + 1]) / 127.0f;
                from = Blend(b, ReadJoint(*previous, j), previousWeight);
                to = Blend(b, c, currentWeight);
                QuaternionNormalize(&from.rotation, &from.rotation);
                QuaternionNormalize(&to.rotation, &to.rotation);
                const u32 d = duration(key);
                u = d != 0 ? (position - float(end - d)) / float(d) : 1.0f;
            } else {
                from = b;
                to = c;
                u = currentWeight;
            }
            if (s32(c.id) >= mapped) {
                continue;
            }
            const s32 index = output.remap[6 + c.id];
            if (index < 0 || u32(index) >= output.jointCount) {
                continue;
            }
            write(u32(index), kind, b, from, to, u);
        }
    }
}

void CPoseClip::Sample(S_POSE_CLIP_TRACK tracks[kTrackCount], S_POSE_CLIP_JOINT* joints,
                       const S_POSE_CLIP_OUTPUT& output, const S_POSE_SET& poses, float time) const {
    SampleTracks(
        tracks, output, poses, time,
        [joints](u32 index, u8 kind, const S_JOINT& base, const S_JOINT& from, const S_JOINT& to, float u) {
            const S_JOINT result = Blend(from, to, u);
            S_POSE_CLIP_JOINT& out = joints[index];
            if (kind == kPoseKindScaled) {
                std::memcpy(out.scale, result.scale, sizeof out.scale);
                out.translationWord = base.translationWord;
            } else {
                out.translationWord = base.idWord;
            }
            out.rotation = result.rotation;
            std::memcpy(out.translation, result.translation, sizeof out.translation);
        });
}

void CPoseClip::SampleToMatrices(S_POSE_CLIP_TRACK tracks[kTrackCount], S_MATRIX* matrices,
                                 const S_POSE_CLIP_OUTPUT& output, const S_POSE_SET& poses,
                                 float time) const {
    SampleTracks(tracks, output, poses, time,
                 [matrices](u32 index, u8, const S_JOINT&, const S_JOINT& from, const S_JOINT& to, float u) {
                     MatrixFromBlendedTransforms(&matrices[index], from.scale, to.scale, &from.rotation,
                                                 &to.rotation, from.translation, to.translation, u);
                 });
}

S_MATRIX* MatrixFromBlendedTransforms(S_MATRIX* out, const float scaleA[3], const float scaleB[3],
                                      const S_QUATERNION* rotationA, const S_QUATERNION* rotationB,
                                      const float translationA[3], const float translationB[3], float t) {
    S_QUATERNION q;
    QuaternionSlerp(&q, rotationA, rotationB, t);
    const float s = 2.0f / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = Lerp(scaleA[i], scaleB[i], t);
    }
    out->r[0] = S_VECTOR4{(1.0f - yy - zz) * scale[0], (xy + wz) * scale[0], (xz - wy) * scale[0], 0.0f};
    out->r[1] = S_VECTOR4{(xy - wz) * scale[1], (1.0f - xx - zz) * scale[1], (yz + wx) * scale[1], 0.0f};
    out->r[2] = S_VECTOR4{(xz + wy) * scale[2], (yz - wx) * scale[2], (1.0f - xx - yy) * scale[2], 0.0f};
    out->r[3] =
        S_VECTOR4{Lerp(translationA[0], translationB[0], t), Lerp(translationA[1], translationB[1], t),
                  Lerp(translationA[2], translationB[2], t), 1.0f};
    return out;
}

} // namespace qhgl
