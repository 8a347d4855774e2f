// Host functions that convert skeleton poses between local bone records and global matrices.
#include "engine/script/hostfunctions/pose/pose_conversion.h"

#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/hostfunctions/pose/bone_srt.h"
#include "engine/script/hostfunctions/pose/rig_math.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>

namespace wexo::pose {

using namespace wexo::pose::detail;

namespace {

// Parent word of a cache record that holds no global record yet.
constexpr int32_t kEmptyRecord = 0x7FFFFFFF;

S_VECTOR4 ScaleOf(const S_BONE_SRT& r) {
    return S_VECTOR4{r.m_scale[0], r.m_scale[1], r.m_scale[2], 0.0f};
}

// The bone mask of the masked variants: an integer count (0: not in force) and an integer array of
// 32-bit words, bit b mod 32 of word b div 32 selecting bone b.
class CBoneMask {
public:
    // False when the argument is not a handle on such a structure.
    bool Read(CHostCallArguments& args, int k) {
        zop::S_HANDLE handle, structure;
        if (!args.Handle(k, &handle) || !handle.AsStruct(&structure) || structure.CountMembers() != 2) {
            return false;
        }
        zop::S_HANDLE members[2];
        int32_t count = 0;
        if (!structure.ToHandles(members) || !members[0].ReadInteger(&count)) {
            return false;
        }
        m_inForce = count != 0;
        return !m_inForce || members[1].AsArray(&m_words);
    }

    bool InForce() const { return m_inForce; }

    // Whether bone b (the k-th of the call) is selected; the word is read again at every 32nd bone and
    // at the first bone of the call. False in *ok when the word cannot be read.
    bool Selects(int32_t b, int32_t k, bool* ok) {
        const int32_t bit = b % 32;
        if (bit == 0 || k == 0) {
            zop::S_HANDLE element;
            int32_t word = 0;
            if (!m_words.GetElement(&element, b / 32) || !element.ReadInteger(&word)) {
                *ok = false;
                return false;
            }
            m_word = static_cast<uint32_t>(word);
        }
        return ((m_word >> bit) & 1u) != 0;
    }

private:
    bool m_inForce = false;
    zop::S_HANDLE m_words;
    uint32_t m_word = 0;
};

// The global-record cache and chain list of one call, taken from the call arena, and the walk that
// composes global records through the hierarchy.
class CPoseWalk {
public:
    CPoseWalk(S_SCRIPT_CALL_ARENA* arena, S_BONE_SRT* pose, int64_t poseCount)
        : m_arena(arena), m_pose(pose), m_poseCount(poseCount) {}
    ~CPoseWalk() { Release(); }

    bool Take(int32_t size) {
        m_before = m_arena->m_used;
        m_cache = static_cast<S_BONE_SRT*>(m_arena->m_allocator->AllocateAligned(
            static_cast<uint64_t>(size) * sizeof(S_BONE_SRT), 16, nullptr));
        m_chain = m_cache != nullptr ? static_cast<int32_t*>(m_arena->m_allocator->AllocateAligned(
                                           static_cast<uint64_t>(size) * sizeof(int32_t), 16, nullptr))
                                     : nullptr;
        m_after = m_arena->m_used;
        m_taken = true;
        if (m_chain == nullptr) {
            Release();
            return false;
        }
        m_size = size;
        for (int32_t i = 0; i < size; ++i) {
            m_cache[i].m_parent = kEmptyRecord;
        }
        return true;
    }

    // The tables go back to the arena unless something else was allocated after them.
    void Release() {
        if (m_taken && m_arena->m_used == m_after) {
            m_arena->m_used = m_before;
        }
        m_taken = false;
    }

    // Forgets the global record of bone b, so the next walk that reaches it composes it again from the
    // pose as it then stands.
    void Forget(int32_t b) { m_cache[b].m_parent = kEmptyRecord; }

    // Composes the global record of bone b (last = 0) or of b's parent (last = 1) into *g and its rigid
    // matrix into *bm. False when a record lies outside the pose array or the tables, or when the parent
    // chain loops.
    bool Walk(int32_t b, int32_t last, S_BONE_SRT* g, S_MATRIX* bm) {
        int32_t m = b;
        int32_t c = 0;
        while (m_cache[m].m_parent == kEmptyRecord) {
            if (m >= m_poseCount) {
                return false;
            }
            const int32_t p = m_pose[m].m_parent;
            if (p < 0) {
                m_cache[m] = m_pose[m];
                break;
            }
            if (c >= m_size || p >= m_size) {
                return false;
            }
            m_chain[c++] = m;
            m = p;
        }
        S_BONE_SRT global = m_cache[m];
        S_MATRIX matrix = MFromQT(global.m_rotation, global.m_translation);
        for (int32_t j = c - 1; j >= last; --j) {
            const int32_t bone = m_chain[j];
            const S_BONE_SRT local = m_pose[bone];
            const S_VECTOR4 t{global.m_scale[0] * local.m_translation.x,
                              global.m_scale[1] * local.m_translation.y,
                              global.m_scale[2] * local.m_translation.z, local.m_translation.w};
            for (int a = 0; a < 3; ++a) {
                global.m_scale[a] *= local.m_scale[a];
            }
            global.m_parent = local.m_parent;
            matrix = Mul(MFromQT(local.m_rotation, t), matrix);
            global.m_translation = S_VECTOR4{matrix.r[3].x, matrix.r[3].y, matrix.r[3].z, t.w};
            global.m_rotation = Normalize4(QFromM(matrix));
            m_cache[bone] = global;
        }
        *g = global;
        *bm = matrix;
        return true;
    }

private:
    S_SCRIPT_CALL_ARENA* m_arena;
    S_BONE_SRT* m_pose;
    int64_t m_poseCount;
    S_BONE_SRT* m_cache = nullptr;
    int32_t* m_chain = nullptr;
    int32_t m_size = 0;
    uint64_t m_before = 0;
    uint64_t m_after = 0;
    bool m_taken = false;
};

// The pose array named by the reference in slot k: its records from bone 0 on.
S_BONE_SRT* PoseArray(CHostCallArguments& args, int k, int64_t* count) {
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(args.Arena(), args.Integer(k, -1));
    if (array == nullptr || array->m_data == nullptr ||
        reinterpret_cast<uintptr_t>(array->m_data) % 16 != 0) {
        args.Fail("pose array reference does not resolve");
        return nullptr;
    }
    *count = static_cast<int64_t>(GetScriptArrayCapacity(array, sizeof(S_BONE_SRT)));
    return static_cast<S_BONE_SRT*>(array->m_data);
}

// A root's local record from its global matrix; with a parent, relative to the parent's global record
// g and its rigid matrix bm.
void DecomposeBone(S_BONE_SRT* r, const S_MATRIX& m, bool hasParent, const S_BONE_SRT& g,
                   const S_MATRIX& bm) {
    const float s[3] = {Length3(m.r[0]), Length3(m.r[1]), Length3(m.r[2])};
    S_MATRIX unit = m;
    for (int i = 0; i < 3; ++i) {
        const S_VECTOR4& row = m.r[i];
        unit.r[i] = S_VECTOR4{row.x / s[i], row.y / s[i], row.z / s[i], row.w / s[i]};
    }
    if (hasParent) {
        const S_MATRIX c = Mul(unit, InverseRigid(bm));
        for (int i = 0; i < 3; ++i) {
            r->m_scale[i] = s[i] / g.m_scale[i];
        }
        r->m_translation.x = c.r[3].x / g.m_scale[0];
        r->m_translation.y = c.r[3].y / g.m_scale[1];
        r->m_translation.z = c.r[3].z / g.m_scale[2];
        r->m_rotation = Normalize4(QFromM(c));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        r->m_scale[i] = s[i];
    }
    r->m_translation.x = m.r[3].x;
    r->m_translation.y = m.r[3].y;
    r->m_translation.z = m.r[3].z;
    r->m_rotation = Normalize4(QFromM(unit));
}

enum E_CONVERSION { GLOBAL_MATRIX_TO_LOCAL, LOCAL_TO_GLOBAL_MATRIX, LOCAL_TO_GLOBAL_SRT };

uint16_t Convert(zop::CHostCallContext* context, const char* name, E_CONVERSION kind, bool masked) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    const int32_t first = args.Integer(kind == GLOBAL_MATRIX_TO_LOCAL ? 2 : 4);
    CBoneMask mask;
    if (masked && !mask.Read(args, 5)) {
        return args.Fail("bone mask is not a count with an integer array");
    }
    if (n <= 0) {
        return 0; // the scratch tables would be taken and given back unused
    }
    const int64_t size = static_cast<int64_t>(first) + n + 1;
    if (first < 0 || size > 0x7FFFFFFF) {
        return args.Fail("first bone out of range");
    }
    int64_t poseCount = 0;
    S_BONE_SRT* pose = PoseArray(args, kind == GLOBAL_MATRIX_TO_LOCAL ? 1 : 3, &poseCount);
    if (pose == nullptr) {
        return CHostCallArguments::Failed();
    }
    if (first + static_cast<int64_t>(n) > poseCount) {
        return args.Fail("pose array shorter than the bones of the call");
    }
    S_MATRIX* matrices = nullptr;
    S_BONE_SRT* records = nullptr;
    if (kind == GLOBAL_MATRIX_TO_LOCAL) {
        matrices = args.Matrices(3, n);
    } else if (kind == LOCAL_TO_GLOBAL_MATRIX) {
        matrices = args.Matrices(1, n);
    } else {
        records = static_cast<S_BONE_SRT*>(args.Elements(1, sizeof(S_BONE_SRT), n));
    }
    if (matrices == nullptr && records == nullptr) {
        return CHostCallArguments::Failed();
    }

    CPoseWalk walk(args.Arena(), pose, poseCount);
    if (!walk.Take(static_cast<int32_t>(size))) {
        return args.Fail("the call arena cannot hold the pose tables");
    }
    const char* failure = nullptr;
    for (int32_t k = 0; k < n && failure == nullptr; ++k) {
        const int32_t b = first + k;
        if (masked && mask.InForce()) {
            bool ok = true;
            const bool selected = mask.Selects(b, k, &ok);
            if (!ok) {
                failure = "bone mask shorter than the bones of the call";
                break;
            }
            if (!selected) {
                continue; // the destination keeps its contents
            }
        }
        S_BONE_SRT g;
        S_MATRIX bm;
        if (kind == GLOBAL_MATRIX_TO_LOCAL) {
            const bool hasParent = pose[b].m_parent >= 0;
            const S_MATRIX source = matrices[k];
            if (!walk.Walk(b, 1, &g, &bm)) {
                failure = "bone hierarchy outside the pose array";
                break;
            }
            DecomposeBone(&pose[b], source, hasParent, g, bm);
            if (!hasParent) {
                // The walk cached the root's record as it was before; its children must be placed
                // relative to the root's new record.
                walk.Forget(b);
            }
        } else {
            if (!walk.Walk(b, 0, &g, &bm)) {
                failure = "bone hierarchy outside the pose array";
                break;
            }
            if (kind == LOCAL_TO_GLOBAL_MATRIX) {
                matrices[k] = MFromSQT(ScaleOf(g), g.m_rotation, g.m_translation);
            } else {
                records[k] = g;
            }
        }
    }
    walk.Release();
    return failure != nullptr ? args.Fail(failure) : 0;
}

} // namespace

uint16_t GlobalMatrixToLocalSRT(zop::CHostCallContext* context) {
    return Convert(context, "wexo::pose::GlobalMatrixToLocalSRT", GLOBAL_MATRIX_TO_LOCAL, false);
}

uint16_t GlobalMatrixToLocalSRTWithBoneMask(zop::CHostCallContext* context) {
    return Convert(context, "wexo::pose::GlobalMatrixToLocalSRTWithBoneMask", GLOBAL_MATRIX_TO_LOCAL, true);
}

uint16_t LocalSRTToGlobalMatrix(zop::CHostCallContext* context) {
    return Convert(context, "wexo::pose::LocalSRTToGlobalMatrix", LOCAL_TO_GLOBAL_MATRIX, false);
}

uint16_t LocalSRTToGlobalMatrixWithBoneMask(zop::CHostCallContext* context) {
    return Convert(context, "wexo::pose::LocalSRTToGlobalMatrixWithBoneMask", LOCAL_TO_GLOBAL_MATRIX, true);
}

uint16_t LocalSRTToGlobalSRT(zop::CHostCallContext* context) {
    return Convert(context, "wexo::pose::LocalSRTToGlobalSRT", LOCAL_TO_GLOBAL_SRT, false);
}

} // namespace wexo::pose
