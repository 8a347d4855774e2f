// Support-mapping interface of the convex portal solver and the adaptors of capsules, cylinders, segments
// and triangles.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// A convex figure seen through its interior point, support point and nearest point. The bare interface
// writes nothing.
class ISupportMapping {
public:
    virtual ~ISupportMapping() = default;
    virtual void GetCenter(S_VECTOR4* out) const { (void)out; }
    // direction is unit length; feature may receive the index of the chosen vertex.
    virtual void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const {
        (void)out;
        (void)direction;
        (void)feature;
    }
    virtual void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
        (void)out;
        (void)query;
    }
};

class CCapsuleSupportMapping : public ISupportMapping {
public:
    explicit CCapsuleSupportMapping(const S_CAPSULE* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_CAPSULE* m_figure;
};

class CCylinderSupportMapping : public ISupportMapping {
public:
    explicit CCylinderSupportMapping(const S_CYLINDER* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_CYLINDER* m_figure;
};

class CSegmentSupportMapping : public ISupportMapping {
public:
    explicit CSegmentSupportMapping(const S_SEGMENT* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_SEGMENT* m_figure;
};

class CTriangleSupportMapping : public ISupportMapping {
public:
    explicit CTriangleSupportMapping(const S_TRIANGLE* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_TRIANGLE* m_figure;
};

class CBoxSupportMapping : public ISupportMapping {
public:
    explicit CBoxSupportMapping(const S_ORIENTED_BOX* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_ORIENTED_BOX* m_figure;
};

class CSphereSupportMapping : public ISupportMapping {
public:
    explicit CSphereSupportMapping(const S_SPHERE* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_SPHERE* m_figure;
};

} // namespace qhgl
