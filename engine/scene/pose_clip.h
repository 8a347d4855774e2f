// Pose clips: up to three tracks of keys that blend a base pose toward stored poses, loaded from "PAC0"
// files and sampled into a skeleton's joint transforms or joint matrices.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class IInputStream;
class IMemoryAllocator;

// Pose kinds the sampler understands: joints with scale (48-byte records) and without (32-byte records).
inline constexpr u8 kPoseKindScaled = 12;
inline constexpr u8 kPoseKindUnscaled = 13;

// One pose of a model's pose set: its kind, joint count and joint records (layout by kind).
struct S_POSE {
    u8 kind;
    u32 jointCount;
    const void* joints;
};

// The pose set of a model, addressed by pose index.
struct S_POSE_SET {
    const S_POSE* poses;
    u32 count;
};

// An output joint: scale and a word the sampler leaves alone, rotation, translation and a word it copies
// from the base pose.
struct S_POSE_CLIP_JOINT {
    float scale[3];
    u32 scaleWord;
    S_QUATERNION rotation;
    float translation[3];
    u32 translationWord;
};
static_assert(sizeof(S_POSE_CLIP_JOINT) == 48);

// Playback state of one track, kept by the caller: the current key and the frame its key ends on.
struct S_POSE_CLIP_TRACK {
    u16 key;
    u32 endFrame;
};

// The output skeleton: its joints (or joint matrices) and the remapping table of signed 16-bit elements,
// the count at element 3 and one output index per joint id from element 6 on (-1: not in the output).
// Output indexes at or beyond jointCount are skipped.
struct S_POSE_CLIP_OUTPUT {
    const s16* remap;
    u32 jointCount;
};

// Refusals of Load.
enum class E_POSE_CLIP_LOAD : u8 { Ok, ShortHeader, BadTag, BadVersion, NoMemory, ShortKeys };

class CPoseClip final : public CResource {
public:
    static constexpr u32 kTrackCount = 3;

    // The clip with one reference, or null with the reason (logged). Null allocator: the default one.
    static CPoseClip* Load(IInputStream* stream, IMemoryAllocator* allocator,
                           E_POSE_CLIP_LOAD* reason = nullptr);

    // Seconds: the clip's frame count over its frame rate.
    float GetLength() const;
    float GetFrameRate() const { return m_frameRate; }
    u32 GetKeyCount(u32 track) const;
    static void ResetTracks(S_POSE_CLIP_TRACK tracks[kTrackCount]);

    // Steps each track's state toward the time (seconds) and writes the blended joints that the remapping
    // table places in the output. A track whose poses are missing, of an unknown kind or of mixed kinds
    // writes nothing.
    void Sample(S_POSE_CLIP_TRACK tracks[kTrackCount], S_POSE_CLIP_JOINT* joints,
                const S_POSE_CLIP_OUTPUT& output, const S_POSE_SET& poses, float time) const;
    // The same, the last blend of every joint written as a 4x4 matrix.
    void SampleToMatrices(S_POSE_CLIP_TRACK tracks[kTrackCount], S_MATRIX* matrices,
                          const S_POSE_CLIP_OUTPUT& output, const S_POSE_SET& poses, float time) const;

    void DeleteThis() override;

private:
    CPoseClip() = default;
    ~CPoseClip() override = default;

    template <class Writer>
    void SampleTracks(S_POSE_CLIP_TRACK tracks[kTrackCount], const S_POSE_CLIP_OUTPUT& output,
                      const S_POSE_SET& poses, float time, Writer&& write) const;
    const u8* Keys(u32 track) const;

    IMemoryAllocator* m_allocator = nullptr;
    const u8* m_data = nullptr; // the file image, in the same block behind the object
    float m_frameRate = 30.0f;
};

// The blend at t of two transforms as a row-vector matrix: scale and translation linear, the rotation by
// QuaternionSlerp turned into rows with the factor 2 / |q|^2, each row times its scale component.
S_MATRIX* MatrixFromBlendedTransforms(S_MATRIX* out, const float scaleA[3], const float scaleB[3],
                                      const S_QUATERNION* rotationA, const S_QUATERNION* rotationB,
                                      const float translationA[3], const float translationB[3], float t);

} // namespace qhgl
