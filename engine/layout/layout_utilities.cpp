// Layout utility functions.
#include "engine/layout/layout_utilities.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/layout/layout_types.h"

namespace qhgl::scl {

bool ClipQuad(S_VECTOR2 p[4], S_VECTOR2 uv[4], const SClipRect& clip) {
    const float left = p[0].x;
    const float right = p[1].x;
    const float top = p[0].y;
    const float bottom = p[2].y;
    const float cl = static_cast<float>(clip.left);
    const float cr = static_cast<float>(clip.right);
    const float ct = static_cast<float>(clip.top);
    const float cb = static_cast<float>(clip.bottom);
    if (!(left < cr && right > cl && top < cb && bottom > ct)) {
        return false;
    }
    const float width = right - left;
    const float height = bottom - top;
    const S_VECTOR2 o[4] = {uv[0], uv[1], uv[2], uv[3]};
    if (left < cl && width > 0.0f) {
        const float f = (cl - left) / width;
        p[0].x = p[2].x = cl;
        uv[0].x = o[0].x + (o[1].x - o[0].x) * f;
        uv[2].x = o[2].x + (o[3].x - o[2].x) * f;
    }
    if (right > cr && width > 0.0f) {
        const float f = (right - cr) / width;
        p[1].x = p[3].x = cr;
        uv[1].x = o[1].x - (o[1].x - o[0].x) * f;
        uv[3].x = o[3].x - (o[3].x - o[2].x) * f;
    }
    if (top < ct && height > 0.0f) {
        const float f = (ct - top) / height;
        p[0].y = p[1].y = ct;
        uv[0].y = o[0].y + (o[2].y - o[0].y) * f;
        uv[1].y = o[1].y + (o[3].y - o[1].y) * f;
    }
    if (bottom > cb && height > 0.0f) {
        const float f = (bottom - cb) / height;
        p[2].y = p[3].y = cb;
        uv[2].y = o[2].y - (o[2].y - o[0].y) * f;
        uv[3].y = o[3].y - (o[3].y - o[1].y) * f;
    }
    return true;
}

void FadeQuadEdges(const S_VECTOR2 p[4], const SClipRect& clip, float fadeLeft, float fadeTop,
                   float fadeRight, float fadeBottom, u8 colors[4][4]) {
    const float cl = static_cast<float>(clip.left);
    const float cr = static_cast<float>(clip.right);
    const float ct = static_cast<float>(clip.top);
    const float cb = static_cast<float>(clip.bottom);
    for (int v = 0; v < 4; ++v) {
        float factor = 1.0f;
        const float x = p[v].x;
        const float y = p[v].y;
        if (fadeLeft != 0.0f && x < cl + fadeLeft) {
            factor *= x > cl ? 1.0f - (cl + fadeLeft - x) / fadeLeft : 0.0f;
        }
        if (fadeTop != 0.0f && y < ct + fadeTop) {
            factor *= y > ct ? 1.0f - (ct + fadeTop - y) / fadeTop : 0.0f;
        }
        if (fadeRight != 0.0f && x > cr - fadeRight) {
            factor *= x < cr ? 1.0f - (x - (cr - fadeRight)) / fadeRight : 0.0f;
        }
        if (fadeBottom != 0.0f && y > cb - fadeBottom) {
            factor *= y < cb ? 1.0f - (y - (cb - fadeBottom)) / fadeBottom : 0.0f;
        }
        colors[v][3] = static_cast<u8>(static_cast<float>(colors[v][3]) * factor);
    }
}

s32 IsIdentityUv(const S_VECTOR2& c0, const S_VECTOR2& c1, const S_VECTOR2& c2, const S_VECTOR2& c3) {
    const bool identity = c0.x == 0.0f && c0.y == 0.0f && c1.x == 1.0f && c1.y == 0.0f && c2.x == 0.0f &&
                          c2.y == 1.0f && c3.x == 1.0f && c3.y == 1.0f;
    return identity ? 2 : 3;
}

s32 GetDefaultQuadUv(S_VECTOR2* c0, S_VECTOR2* c1, S_VECTOR2* c2, S_VECTOR2* c3) {
    *c0 = S_VECTOR2{0.0f, 0.0f};
    *c1 = S_VECTOR2{1.0f, 0.0f};
    *c2 = S_VECTOR2{0.0f, 1.0f};
    *c3 = S_VECTOR2{1.0f, 1.0f};
    return 0;
}

namespace {

// Walks a tagged text unit by unit; Next yields the visible units (a "^^" pair as one '^'), stopping at
// the terminating zero, and at a line end when stopAtLineEnd is set.
class CTagWalker {
public:
    CTagWalker(const char16_t* text, bool raw) : m_p(text), m_raw(raw) {}
    const char16_t* Position() const { return m_p; }
    void SetPosition(const char16_t* p) { m_p = p; }
    bool Next(char16_t* out, bool stopAtLineEnd) {
        while (*m_p != 0) {
            const char16_t c = *m_p;
            if (stopAtLineEnd && (c == u'\r' || c == u'\n')) {
                return false;
            }
            if (m_raw || c != u'^') {
                *out = c;
                ++m_p;
                return true;
            }
            if (m_p[1] == u'^') {
                *out = u'^';
                m_p += 2;
                return true;
            }
            // A tag: the caret and two units, then an argument between tildes when one follows.
            ++m_p;
            for (int i = 0; i < 2 && *m_p != 0; ++i) {
                ++m_p;
            }
            if (*m_p == u'~') {
                ++m_p;
                while (*m_p != 0 && *m_p != u'~') {
                    ++m_p;
                }
                if (*m_p == u'~') {
                    ++m_p;
                }
            }
        }
        return false;
    }

private:
    const char16_t* m_p;
    bool m_raw;
};

u32 Length(const char16_t* text) {
    u32 n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

u32 CountTaggedChars(const char16_t* text, s32 line, bool raw) {
    if (!text) {
        return 0;
    }
    const char16_t* p = text;
    if (line >= 0) {
        for (s32 n = 0; n < line; ++n) {
            while (*p != 0 && *p != u'\r' && *p != u'\n') {
                ++p;
            }
            if (*p == 0) {
                return 0;
            }
            p += (*p == u'\r' && p[1] != 0) ? 2 : 1;
        }
    }
    CTagWalker walker(p, raw);
    u32 count = 0;
    char16_t c;
    while (walker.Next(&c, line >= 0)) {
        ++count;
    }
    return count;
}

bool CopyWithoutLineBreaks(char16_t* dst, const char16_t* src, u32 capacityBytes) {
    const u32 length = Length(src);
    if (capacityBytes < 2u * (length + 1u)) {
        return false;
    }
    u32 out = 0;
    for (const char16_t* p = src; *p != 0;) {
        if (*p == u'\n') {
            ++p;
        } else if (*p == u'\r') {
            p += p[1] != 0 ? 2 : 1;
        } else {
            dst[out++] = *p++;
        }
    }
    dst[out] = 0;
    return true;
}

bool CopyWithoutTags(char16_t* dst, const char16_t* src, u32 capacityBytes) {
    const u32 length = Length(src);
    if (capacityBytes < 2u * (length + 1u)) {
        return false;
    }
    CTagWalker walker(src, false);
    u32 out = 0;
    char16_t c;
    while (walker.Next(&c, false)) {
        dst[out++] = c;
    }
    dst[out] = 0;
    return true;
}

u32 SetColorByte(u32 color, u32 index, u32 value) {
    if (index > 3) {
        return color;
    }
    const u32 shift = 8u * index;
    return (color & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
}

void ColorToFloat4(S_VECTOR4* out, u32 color) {
    out->x = static_cast<float>(color & 0xFFu) / 255.0f;
    out->y = static_cast<float>((color >> 8) & 0xFFu) / 255.0f;
    out->z = static_cast<float>((color >> 16) & 0xFFu) / 255.0f;
    out->w = static_cast<float>(color >> 24) / 255.0f;
}

u32 GammaEncodeColor(u32 color) {
    u32 result = color & 0xFF000000u;
    for (u32 i = 0; i < 3; ++i) {
        const float channel = static_cast<float>((color >> (8 * i)) & 0xFFu) / 255.0f;
        const float encoded = std::pow(channel, 0.454545f) * 255.0f;
        result |= static_cast<u32>(encoded) << (8 * i);
    }
    return result;
}

s32 BlendCodeToIndex(s32 code) {
    switch (code) {
    case 0:
        return 5;
    case 1:
        return 1;
    case 2:
        return 6;
    case 16:
        return 3;
    case 17:
        return 0;
    case 18:
        return 4;
    case 32:
        return 7;
    case 33:
        return 2;
    case 34:
        return 8;
    default:
        return 0;
    }
}

s32 BlendIndexToCode(s32 index) {
    static constexpr s32 kCodes[9] = {17, 1, 33, 16, 18, 0, 2, 32, 34};
    return index >= 0 && index < 9 ? kCodes[index] : 17;
}

S_QUATERNION* QuaternionFromEulerDegrees(S_QUATERNION* out, const S_VECTOR4* angles) {
    const S_VECTOR4 radians{angles->x * kDegreesToRadians, angles->y * kDegreesToRadians,
                            angles->z * kDegreesToRadians, 0.0f};
    return QuaternionFromEulerXYZ(out, &radians);
}

void AxisScale2(S_VECTOR2* out, const S_MATRIX& m) {
    out->x = std::sqrt(m.r[0].x * m.r[0].x + m.r[0].y * m.r[0].y + m.r[0].z * m.r[0].z);
    out->y = std::sqrt(m.r[1].x * m.r[1].x + m.r[1].y * m.r[1].y + m.r[1].z * m.r[1].z);
}

void AxisScale3(S_VECTOR4* out, const S_MATRIX& m) {
    S_VECTOR2 xy;
    AxisScale2(&xy, m);
    out->x = xy.x;
    out->y = xy.y;
    out->z = std::sqrt(m.r[2].x * m.r[2].x + m.r[2].y * m.r[2].y + m.r[2].z * m.r[2].z);
    out->w = 1.0f;
}

void SwapHalves(void* record) {
    u8 temp[16];
    u8* bytes = static_cast<u8*>(record);
    std::memcpy(temp, bytes, 16);
    std::memmove(bytes, bytes + 16, 16);
    std::memcpy(bytes + 16, temp, 16);
}

CLayoutHeap* ChooseHeap(CLayoutHeap* own, CLayoutHeap* fallback, u64 size) {
    if (own && own->CanProvide(size)) {
        return own;
    }
    if (fallback && fallback->CanProvide(size)) {
        return fallback;
    }
    return nullptr;
}

namespace {
S_VECTOR4* RotatedAxis(S_VECTOR4* out, const S_QUATERNION* rotation, const S_VECTOR4& axis) {
    S_VECTOR4 rotated;
    QuaternionRotateVector(&rotated, rotation, &axis);
    const float length = std::sqrt(rotated.x * rotated.x + rotated.y * rotated.y + rotated.z * rotated.z);
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    *out = S_VECTOR4{rotated.x * inverse, rotated.y * inverse, rotated.z * inverse, rotated.w};
    return out;
}

S_VECTOR4 TransformRow(const S_VECTOR4& p, const S_MATRIX& m) {
    return S_VECTOR4{p.x * m.r[0].x + p.y * m.r[1].x + p.z * m.r[2].x + p.w * m.r[3].x,
                     p.x * m.r[0].y + p.y * m.r[1].y + p.z * m.r[2].y + p.w * m.r[3].y,
                     p.x * m.r[0].z + p.y * m.r[1].z + p.z * m.r[2].z + p.w * m.r[3].z,
                     p.x * m.r[0].w + p.y * m.r[1].w + p.z * m.r[2].w + p.w * m.r[3].w};
}

s32 RoundHalfAway(float value) {
    return static_cast<s32>(value < 0.0f ? -std::floor(-value + 0.5f) : std::floor(value + 0.5f));
}
} // namespace

S_VECTOR4* UpVectorOf(S_VECTOR4* out, const S_QUATERNION* rotation) {
    return RotatedAxis(out, rotation, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
}

S_VECTOR4* ForwardVectorOf(S_VECTOR4* out, const S_QUATERNION* rotation) {
    return RotatedAxis(out, rotation, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f});
}

bool ProjectPaneBox(s32 outRect[4], S_VECTOR2 outCorners[4], s32 width, s32 height, u8 anchor,
                    s32 screenWidth, s32 screenHeight, const S_MATRIX& world,
                    const S_MATRIX& viewProjection) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const u32 horizontal = anchor >> 4;
    const u32 vertical = anchor & 0xF;
    const float left = horizontal == 0 ? 0.0f : (horizontal == 2 ? -w : -w * 0.5f);
    // Layout y grows upwards: "below on screen" is towards negative y.
    const float top = vertical == 0 ? 0.0f : (vertical == 2 ? h : h * 0.5f);
    const float xs[4] = {left, left + w, left, left + w};
    const float ys[4] = {top, top, top - h, top - h};
    float pixels[4][2];
    for (u32 k = 0; k < 4; ++k) {
        const S_VECTOR4 local{xs[k], ys[k], 0.0f, 1.0f};
        const S_VECTOR4 clip = TransformRow(TransformRow(local, world), viewProjection);
        if (clip.w == 0.0f) {
            return false;
        }
        pixels[k][0] = (clip.x / clip.w + 1.0f) * static_cast<float>(screenWidth) * 0.5f;
        pixels[k][1] = (1.0f - clip.y / clip.w) * static_cast<float>(screenHeight) * 0.5f;
    }
    if (outRect) {
        outRect[0] = RoundHalfAway(pixels[0][0]);
        outRect[1] = RoundHalfAway(pixels[0][1]);
        outRect[2] = RoundHalfAway(pixels[3][0]);
        outRect[3] = RoundHalfAway(pixels[3][1]);
    }
    if (outCorners && screenWidth != 0 && screenHeight != 0) {
        for (u32 k = 0; k < 4; ++k) {
            outCorners[k] = S_VECTOR2{pixels[k][0] / static_cast<float>(screenWidth),
                                      pixels[k][1] / static_cast<float>(screenHeight)};
        }
    }
    return true;
}

namespace {

template <class C> u64 TextLength(const C* text, s32 length) {
    if (!text) {
        return 0;
    }
    if (length > 0) {
        return static_cast<u64>(length);
    }
    u64 count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return count;
}

template <class C> void Append(CGpArray<C>* container, C c) {
    container->Push(c);
}
template <class C> void Append(CArray<C>* container, C c) {
    container->PushBack(c);
}

template <class A, class C> void AssignText(A* container, const C* text, s32 length, bool fixed) {
    if (!container) {
        return;
    }
    const u64 count = TextLength(text, length);
    if (fixed) {
        if (container->GetCapacity() < count + 1) {
            return;
        }
        container->Clear();
    } else {
        container->Release();
        container->Reserve(count + 1);
    }
    for (u64 i = 0; i < count; ++i) {
        Append(container, text[i]);
    }
    Append(container, C(0));
}

} // namespace

void AssignString(CGpArray<char>* container, const char* text, s32 length, bool fixed) {
    AssignText(container, text, length, fixed);
}

void AssignString(CGpArray<char16_t>* container, const char16_t* text, s32 length) {
    AssignText(container, text, length, false);
}

void AssignString(CArray<char>* container, const char* text, s32 length, bool fixed) {
    AssignText(container, text, length, fixed);
}

void AssignString(CArray<char16_t>* container, const char16_t* text, s32 length) {
    AssignText(container, text, length, false);
}

u32 LookupOutlineTableWord(u32 index) {
    if (index == 0) {
        return 4;
    }
    if (index == 1 || index > 9) {
        return 0;
    }
    const float factor = index < 6 ? 1.0f : 0.7171f;
    u32 word = 0;
    std::memcpy(&word, &factor, sizeof(word));
    return word;
}

void SetDistanceFalloff(SLayoutLightFalloff* light, float range, float remaining) {
    if (!light) {
        return;
    }
    light->constant = 1.0f;
    light->rangeSquared = range * range;
    const float denominator = light->rangeSquared * remaining;
    light->quadratic = denominator != 0.0f ? (1.0f - remaining) / denominator : 0.0f;
}

void SetConeFalloff(SLayoutLightFalloff* light, float first, float second) {
    if (!light) {
        return;
    }
    light->coneAngles[0] = first;
    light->coneAngles[1] = second;
    const float outer = std::cos(second * 0.5f);
    const float difference = outer - std::cos(first * 0.5f);
    light->coneScale = difference != 0.0f ? 1.0f / difference : 0.0f;
    light->coneOffset = light->coneScale * outer;
}

} // namespace qhgl::scl
