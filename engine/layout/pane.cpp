// Pane base: tree links, matrix updates along the tree, visibility and effective alpha.
#include "engine/layout/pane.h"

#include <cmath>

#include "engine/core/hash.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/layout/animation_curve.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_utilities.h"

namespace qhgl::scl {

CPane::CPane(const char* name, const char* userName, u8 paneType, u8 materialCount)
    : m_name(name ? name : ""), m_userName(userName ? userName : ""), m_hasUserName(userName != nullptr),
      m_paneType(paneType), m_materialCount(materialCount) {
    m_nameHash = ComputeNameHash(m_name.c_str());
    MatrixIdentity(&m_world);
    MatrixIdentity(&m_local);
    m_flags = kPaneFlagHandleNotify;
}

CPane::~CPane() {
    DetachChildren();
}

void CPane::DetachChildren() {
    for (CPane* child : m_children) {
        child->m_parent = nullptr;
        child->Release();
    }
    m_children.clear();
}

u32 CPane::SetFlag(u32 bit, bool on) {
    if (bit < 32) {
        SetFlags(1u << bit, on);
    }
    return m_flags;
}

bool CPane::IsVisibleInTree() const {
    for (const CPane* pane = this; pane; pane = pane->m_parent) {
        if (pane->HasFlag(kPaneFlagHidden)) {
            return false;
        }
    }
    return true;
}

bool CPane::AddChild(CPane* child, bool keepWorldTransform) {
    if (!child || child == this || child->m_parent) {
        return false;
    }
    // A pane may not become its own ancestor: the tree walks would never end.
    for (const CPane* p = this; p; p = p->m_parent) {
        if (p == child) {
            return false;
        }
    }
    if (keepWorldTransform) {
        if (!HasFlag(kPaneFlagWorldValid)) {
            UpdateMatrix(nullptr, false);
        }
        if (!child->HasFlag(kPaneFlagWorldValid)) {
            child->UpdateMatrix(nullptr, false);
        }
        const S_VECTOR2 anchor = GetAnchorOffset(*this, *child);
        S_MATRIX anchorMatrix;
        MatrixIdentity(&anchorMatrix);
        anchorMatrix.r[3] = S_VECTOR4{anchor.x, anchor.y, 0.0f, 1.0f};
        S_MATRIX base;
        MatrixMultiply(&base, &anchorMatrix, &m_world);
        S_MATRIX inverse;
        MatrixInverse(&inverse, &base);
        S_MATRIX local;
        MatrixMultiply(&local, &child->m_world, &inverse);
        child->SetTranslation(local.r[3].x, local.r[3].y, local.r[3].z);
        // Scale is the length of each axis row; the rotation is what remains once it is divided out.
        const float sx = std::sqrt(local.r[0].x * local.r[0].x + local.r[0].y * local.r[0].y +
                                   local.r[0].z * local.r[0].z);
        const float sy = std::sqrt(local.r[1].x * local.r[1].x + local.r[1].y * local.r[1].y +
                                   local.r[1].z * local.r[1].z);
        S_MATRIX rotation = local;
        rotation.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
        if (sx > 0.0f && sy > 0.0f) {
            for (int lane = 0; lane < 3; ++lane) {
                rotation.r[0][lane] /= sx;
                rotation.r[1][lane] /= sy;
            }
        }
        S_VECTOR4 angles{};
        MatrixToEulerAngles(&angles, &rotation);
        child->SetRotation(angles.x * kRadiansToDegrees, angles.y * kRadiansToDegrees,
                           angles.z * kRadiansToDegrees);
        child->SetScale(sx, sy);
    }
    m_children.push_back(child);
    child->AddReference();
    child->m_parent = this;
    m_flags &= ~kPaneFlagWorldValid;
    return true;
}

void CPane::SetTranslation(float x, float y, float z) {
    S_VECTOR4& t = m_local.r[3];
    if (DiffersBeyondTolerance(t.x, x) || DiffersBeyondTolerance(t.y, y) || DiffersBeyondTolerance(t.z, z)) {
        t.x = x;
        t.y = y;
        t.z = z;
        m_flags |= kPaneFlagTranslationChanged;
    }
}

void CPane::SetRotation(float xDegrees, float yDegrees, float zDegrees) {
    if (DiffersBeyondTolerance(m_rotation.x, xDegrees) || DiffersBeyondTolerance(m_rotation.y, yDegrees) ||
        DiffersBeyondTolerance(m_rotation.z, zDegrees)) {
        m_rotation = S_VECTOR3{xDegrees, yDegrees, zDegrees};
        m_flags = (m_flags & ~kPaneFlagLocalValid) | kPaneFlagRotScaleChanged;
    }
}

void CPane::SetScale(float x, float y) {
    if (DiffersBeyondTolerance(m_scale.x, x) || DiffersBeyondTolerance(m_scale.y, y)) {
        m_scale = S_VECTOR2{x, y};
        m_flags = (m_flags & ~kPaneFlagLocalValid) | kPaneFlagRotScaleChanged;
    }
}

void CPane::BuildLocalMatrix() {
    if (HasFlag(kPaneFlagLocalValid)) {
        return;
    }
    const S_VECTOR4 translation = m_local.r[3];
    const S_VECTOR4 degrees{m_rotation.x, m_rotation.y, m_rotation.z, 0.0f};
    S_QUATERNION q;
    QuaternionFromEulerDegrees(&q, &degrees);
    MatrixFromQuaternion(&m_local, &q);
    for (int lane = 0; lane < 3; ++lane) {
        m_local.r[0][lane] *= m_scale.x;
        m_local.r[1][lane] *= m_scale.y;
    }
    m_local.r[3] = translation;
    m_flags = (m_flags | kPaneFlagLocalValid) & ~kPaneFlagWorldValid;
}

S_VECTOR2 CPane::GetAnchorOffset(const CPane& parent, const CPane& child) {
    const float halfWidth = static_cast<float>(parent.m_width) * 0.5f;
    const float halfHeight = static_cast<float>(parent.m_height) * 0.5f;
    const u8 horizontal = child.m_anchor >> 4;
    const u8 vertical = child.m_anchor & 0xF;
    S_VECTOR2 offset{0.0f, 0.0f};
    offset.x = horizontal == 0 ? -halfWidth : (horizontal == 2 ? halfWidth : 0.0f);
    offset.y = vertical == 0 ? halfHeight : (vertical == 2 ? -halfHeight : 0.0f);
    return offset;
}

void CPane::RefreshSnapshots() {
    const S_VECTOR4& own = m_local.r[3];
    m_ownSnapshot = S_VECTOR4{own.x, own.y, own.z, 1.0f};
    if (m_parent) {
        const S_VECTOR4& parentWorld = m_parent->m_world.r[3];
        m_parentSnapshot = S_VECTOR4{parentWorld.x, parentWorld.y, parentWorld.z, 1.0f};
    }
}

u32 CPane::UpdateMatrix(const S_MATRIX* extra, bool skipParent) {
    if (!skipParent && m_parent) {
        m_parent->UpdateMatrix(nullptr, false);
    }
    BuildLocalMatrix();
    if (HasFlag(kPaneFlagWorldValid) &&
        (HasFlag(kPaneFlagRotScaleChanged | kPaneFlagParentRecomputed) ||
         (HasFlag(kPaneFlagTranslationChanged) && HasFlag(kPaneFlagRotated)))) {
        m_flags &= ~kPaneFlagWorldValid;
    }

    u32 result = E_PANE_MATRIX_UPDATE_NONE;
    if (HasFlag(kPaneFlagWorldValid) && !extra) {
        if (!HasFlag(kPaneFlagTranslationChanged | kPaneFlagParentMoved)) {
            return E_PANE_MATRIX_UPDATE_NONE;
        }
        if (m_parent) {
            const S_VECTOR4& own = m_local.r[3];
            float dx = own.x - m_ownSnapshot.x;
            float dy = own.y - m_ownSnapshot.y;
            const float dz = own.z - m_ownSnapshot.z;
            const S_VECTOR2 parentScale = m_parent->m_worldScale;
            if (!IsScaleOne(parentScale.x) || !IsScaleOne(parentScale.y)) {
                dx *= parentScale.x;
                dy *= parentScale.y;
            }
            const S_VECTOR4& parentWorld = m_parent->m_world.r[3];
            m_world.r[3].x += dx + (parentWorld.x - m_parentSnapshot.x);
            m_world.r[3].y += dy + (parentWorld.y - m_parentSnapshot.y);
            m_world.r[3].z += dz + (parentWorld.z - m_parentSnapshot.z);
            RefreshSnapshots();
        } else {
            m_world.r[3].x = m_local.r[3].x;
            m_world.r[3].y = m_local.r[3].y;
            m_world.r[3].z = m_local.r[3].z;
        }
        result = E_PANE_MATRIX_UPDATE_TRANSLATION;
    } else {
        if (m_parent) {
            const S_VECTOR2 anchor = GetAnchorOffset(*m_parent, *this);
            m_worldScale =
                S_VECTOR2{m_parent->m_worldScale.x * m_scale.x, m_parent->m_worldScale.y * m_scale.y};
            S_MATRIX anchored = m_local;
            anchored.r[3].x += anchor.x;
            anchored.r[3].y += anchor.y;
            MatrixMultiply(&m_world, &anchored, &m_parent->m_world);
            RefreshSnapshots();
        } else {
            m_worldScale = m_scale;
            m_world = m_local;
        }
        if (extra) {
            S_MATRIX world = m_world;
            MatrixMultiply(&m_world, &world, extra);
        }
        m_flags |= kPaneFlagWorldValid;
        result = E_PANE_MATRIX_UPDATE_FULL;
    }

    const u32 changeFlags = kPaneFlagTranslationChanged | kPaneFlagParentMoved | kPaneFlagRotScaleChanged |
                            kPaneFlagParentRecomputed;
    if (!m_children.empty() && (result == E_PANE_MATRIX_UPDATE_FULL || HasFlag(changeFlags))) {
        const bool moved = HasFlag(kPaneFlagTranslationChanged | kPaneFlagParentMoved);
        const bool recomputed = HasFlag(kPaneFlagRotScaleChanged | kPaneFlagParentRecomputed);
        for (CPane* child : m_children) {
            child->SetFlags(kPaneFlagParentMoved, moved);
            child->SetFlags(kPaneFlagParentRecomputed, recomputed);
            if (result == E_PANE_MATRIX_UPDATE_FULL) {
                child->m_flags &= ~kPaneFlagWorldValid;
            }
        }
    }
    m_flags &= ~changeFlags;
    return result;
}

void CPane::UpdateTree(const S_MATRIX* extra, bool skipParent) {
    UpdateMatrix(extra, skipParent);
    const bool visible = IsVisibleInTree();
    for (CPane* child : m_children) {
        if (visible || !child->HasFlag(kPaneFlagWorldValid)) {
            child->UpdateTree(nullptr, true);
        }
    }
}

void CPane::UpdateDrawState(const S_VECTOR4* viewPoint) {
    if (const S_PANE_COLOR_RECORD* record = GetColorRecord(0)) {
        if (m_parent && m_parent->HasFlag(kPaneFlagAlphaToChildren)) {
            const float product = (static_cast<float>(m_parent->m_alpha) / 255.0f) *
                                  (static_cast<float>(record->alpha) / 255.0f) * 255.0f;
            m_alpha = static_cast<u8>(product);
        } else {
            m_alpha = record->alpha;
        }
    }
    const S_VECTOR4& t = m_world.r[3];
    if (viewPoint) {
        const float dx = t.x - viewPoint->x;
        const float dy = t.y - viewPoint->y;
        const float dz = t.z - viewPoint->z;
        m_depth = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        m_depth = -t.z;
    }
    const bool rotated = DiffersBeyondTolerance(m_rotation.x, 0.0f) ||
                         DiffersBeyondTolerance(m_rotation.y, 0.0f) ||
                         DiffersBeyondTolerance(m_rotation.z, 0.0f);
    SetFlags(kPaneFlagRotated, rotated || (m_parent && m_parent->HasFlag(kPaneFlagRotated)));
    if (IsScaleOne(m_scale.x) && IsScaleOne(m_scale.y) && !(m_parent && m_parent->HasFlag(kPaneFlagScaled))) {
        m_flags &= ~(kPaneFlagScaled | kPaneFlagDrawn);
    } else {
        m_flags = (m_flags & ~kPaneFlagDrawn) | kPaneFlagScaled;
    }
}

CPane::SScreenRect CPane::GetScreenRect() {
    S_VECTOR4 t;
    S_VECTOR2 scale;
    if (m_parent) {
        UpdateMatrix(nullptr, false);
        t = m_world.r[3];
        scale = m_worldScale;
    } else {
        t = m_local.r[3];
        scale = m_scale;
    }
    const s16 width = static_cast<s16>(static_cast<float>(m_width) * scale.x);
    const s16 height = static_cast<s16>(static_cast<float>(m_height) * scale.y);
    auto edgeOffset = [](u8 nibble, s16 extent) -> s32 {
        return nibble == 1 ? -(extent / 2) : (nibble == 2 ? -extent : 0);
    };
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    if (m_layout) {
        screenWidth = static_cast<float>(m_layout->Settings().currentSize[0]);
        screenHeight = static_cast<float>(m_layout->Settings().currentSize[1]);
    }
    SScreenRect rect;
    rect.left = static_cast<s32>(screenWidth / 2.0f + t.x) + edgeOffset(m_origin >> 4, width);
    rect.top = static_cast<s32>(screenHeight / 2.0f - t.y) + edgeOffset(m_origin & 0xF, height);
    rect.width = width;
    rect.height = height;
    return rect;
}

u8 GetPaneAttributeCategory(u16 code) {
    if (code <= 7) {
        return 0;
    }
    if (code <= 9) {
        return 1;
    }
    if (code <= 19 || code == 57) {
        return 2;
    }
    if (code <= 35) {
        return 3;
    }
    if (code <= 50 || code == 55 || code == 56) {
        return 4;
    }
    if (code <= 53) {
        return 5;
    }
    if (code == 54) {
        return 6;
    }
    if (code >= 58 && code <= 73) {
        return 7;
    }
    if (code == 74) {
        return 8;
    }
    if (code == 75) {
        return 9;
    }
    return 0xFF;
}

bool CPane::SupportsCategory(u32 material, u32 category) const {
    (void)material;
    (void)category;
    return false;
}

bool CPane::BindAnimation(u16 code, const CAnimationCurve* track, bool overwrite, u32 material) {
    const u8 category = GetPaneAttributeCategory(code);
    if (!track || category == 0xFF || !SupportsCategory(material, category)) {
        return false;
    }
    if (!overwrite && FindBinding(code, material)) {
        return false;
    }
    SetBinding(material, code, track);
    return true;
}

void CPane::SetBinding(u32 material, u16 code, const CAnimationCurve* track) {
    // The last matching record takes the new track.
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
        if (it->material == material && it->code == code) {
            it->track = track;
            return;
        }
    }
    m_bindings.push_back(SPaneBinding{track, material, code});
}

const CAnimationCurve* CPane::FindBinding(u16 code, u32 material) const {
    const u8 category = GetPaneAttributeCategory(code);
    if (category == 0xFF || !SupportsCategory(material, category)) {
        return nullptr;
    }
    for (const SPaneBinding& binding : m_bindings) {
        if (binding.material == material && binding.code == code) {
            return binding.track;
        }
    }
    return nullptr;
}

namespace {

// Animated values come from layout files: a NaN or out-of-range key saturates (NaN gives 0) instead of
// making the conversion undefined.
u8 ToColorByte(double value) {
    const double scaled = value * 255.0;
    return static_cast<u8>(!(scaled > 0.0) ? 0.0 : (scaled >= 255.0 ? 255.0 : scaled));
}

s16 ToPaneSize(float value) {
    if (!(value == value)) {
        return 0;
    }
    return static_cast<s16>(value <= -32768.0f ? -32768.0f : (value >= 32767.0f ? 32767.0f : value));
}

u32 SetColorByte(u32 color, u32 channel, u8 value) {
    const u32 shift = 8u * channel;
    return (color & ~(0xFFu << shift)) | (static_cast<u32>(value) << shift);
}

bool CategoryEnabled(u16 code, u8 category, u32 switches) {
    switch (category) {
    case 0:
        return switches & kApplyCategory0;
    case 1:
        return switches & kApplyCategory1;
    case 2:
        return switches & kApplyCategory2;
    case 3:
        return switches & kApplyCategory3;
    case 4:
        if (code == 55 || code == 56) {
            return switches & kApplyTexturePair;
        }
        return switches & (kApplyTexture0 << ((code - 36) / 5));
    case 5:
        return switches & (kApplyPattern0 << (code - 51));
    case 6:
        return switches & kApplyCategory6;
    case 7:
        return switches & kApplyCategory7;
    case 8:
        return switches & kApplyCategory8;
    case 9:
        return switches & kApplyCategory9;
    default:
        return false;
    }
}

} // namespace

void CPane::ApplyAnimation(float frame, u32 switches) {
    for (const SPaneBinding& binding : m_bindings) {
        const u8 category = GetPaneAttributeCategory(binding.code);
        if (!CategoryEnabled(binding.code, category, switches) || binding.track->GetKeys().empty()) {
            continue;
        }
        ApplyValue(binding.material, binding.code, binding.track->Evaluate(frame));
    }
}

void CPane::ApplyAnimationTree(float frame, u32 switches) {
    ApplyAnimation(frame, switches);
    for (CPane* child : m_children) {
        child->ApplyAnimationTree(frame, switches);
    }
}

void CPane::ApplyValue(u32 material, u16 code, double value) {
    const float v = static_cast<float>(value);
    switch (GetPaneAttributeCategory(code)) {
    case 0:
        if (code <= 2) {
            S_VECTOR4& t = m_local.r[3];
            const float scaled =
                v * (code == 0 ? m_translationFactors.x
                               : (code == 1 ? m_translationFactors.y : m_translationFactors.z));
            float& target = code == 0 ? t.x : (code == 1 ? t.y : t.z);
            if (DiffersBeyondTolerance(target, scaled)) {
                target = scaled;
                m_flags |= kPaneFlagTranslationChanged;
            }
        } else {
            float& target = code == 3   ? m_rotation.x
                            : code == 4 ? m_rotation.y
                            : code == 5 ? m_rotation.z
                            : code == 6 ? m_scale.x
                                        : m_scale.y;
            if (DiffersBeyondTolerance(target, v)) {
                target = v;
                m_flags = (m_flags & ~kPaneFlagLocalValid) | kPaneFlagRotScaleChanged;
            }
        }
        break;
    case 1:
        if (code == 8) {
            m_width = ToPaneSize(m_sizeFactors.x * v);
        } else {
            m_height = ToPaneSize(m_sizeFactors.y * v);
        }
        break;
    case 2:
        // The two-colour record and the float of codes 12 to 19 and 57 belong to kinds not built yet.
        if (code == 10 || code == 11) {
            if (S_PANE_COLOR_RECORD* record = GetColorRecord(material)) {
                (code == 10 ? record->alpha : record->byte5) = ToColorByte(value);
            }
        }
        break;
    case 3: {
        const u32 index = (code - 20u) / 4u;
        SetColor(index, SetColorByte(GetColor(index), (code - 20u) % 4u, ToColorByte(value)));
        break;
    }
    case 6: {
        // Only the low byte of the whole part counts; values beyond 64 bits (or not numbers) have none.
        const double sum = value + 0.000011920928955078125;
        const s64 whole = std::fabs(sum) < 9.0e18 ? static_cast<s64>(sum) : 0;
        SetFlags(kPaneFlagHidden, (whole & 0xFF) == 0);
        break;
    }
    default:
        // Texture transforms, patterns, further colours and kind values live in the kinds' records.
        ApplyKindValue(material, code, v);
        break;
    }
}

bool CPane::Draw(CDrawContext* context) {
    (void)context;
    m_flags |= kPaneFlagDrawn;
    return true;
}

void CPane::UpdateDrawStateTree(const S_VECTOR4* viewPoint) {
    UpdateDrawState(viewPoint);
    for (CPane* child : m_children) {
        child->UpdateDrawStateTree(viewPoint);
    }
}

} // namespace qhgl::scl
