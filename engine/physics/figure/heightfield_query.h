// Point queries on heightfields through a short-lived query record: covering triangle, height, smooth
// normal and the triangles around a position; and the capsule sweep against a heightfield.
#pragma once

#include <cstdint>

#include "engine/physics/figure/heightfield_data.h"

namespace qhgl {

struct S_HEIGHTFIELD_PROBE {
    S_VECTOR4 normal;
    float x;
    float z;
    float height;
    std::int64_t cellIndex;
    std::int32_t triangleCase;
    std::int32_t splitFlag;
};

class CHeightfieldQuery {
public:
    explicit CHeightfieldQuery(const CHeightfieldData* data) : m_heightfield(data) {}

    void Setup(float x, float z);
    void GatherSamples(std::int32_t c, std::int32_t r);
    float CalcHeight() const;
    void CalcNormal(S_VECTOR4* normal) const;
    void CalcVertexNormal(S_VECTOR4* normal, int i, int j) const;
    void CalcDiagonalNormal(S_VECTOR4* normal) const;
    void CalcColumnEdgeNormal(S_VECTOR4* normal) const;
    void CalcRowEdgeNormal(S_VECTOR4* normal) const;
    void CalcEdgeDirection(S_VECTOR4* direction, int i0, int j0, int i1, int j1) const;
    S_TRIANGLE* MakeBlockCellTriangle(S_TRIANGLE* out, int i, int j, bool first) const;
    void MakeBlockCellTrianglePair(S_TRIANGLE* first, S_TRIANGLE* second, int i, int j) const;
    void CollectBlockCellTriangles(S_TRIANGLE* out) const;
    int CollectNeighbourTriangles(S_TRIANGLE* out, float x, float z) const;

    HeightfieldSample m_samples[16]{};
    S_VECTOR4 m_triangle[3]{};
    float m_blockOriginX = 0.0f;
    float m_blockOriginZ = 0.0f;
    float m_fx = 0.0f;
    float m_fz = 0.0f;
    float m_legA = 0.0f;
    float m_legB = 0.0f;
    float m_cellSize = 0.0f;
    std::int32_t m_column = 0;
    std::int32_t m_row = 0;
    const CHeightfieldData* m_heightfield;
    std::int32_t m_triangleCase = 0;
    std::int32_t m_splitFlag = 0;

private:
    float BlockHeight(int i, int j) const;
    S_VECTOR4 BlockVertex(int i, int j) const;
};

void BlendEdgeNormals(S_VECTOR4* out, const S_VECTOR4* na, const S_VECTOR4* nb, const S_VECTOR4* axis,
                      const S_VECTOR4* direction);

float CalcHeightfieldHeightAndNormal(const CHeightfieldData* data, S_VECTOR4* normal, float x, float z);
void CalcHeightfieldNormal(const CHeightfieldData* data, S_VECTOR4* normal, float x, float z);
bool FindHeightfieldTriangle(const CHeightfieldData* data, float* height, S_TRIANGLE* out, float x, float z);
float GetHeightfieldTriangleAndHeight(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z);
void GetHeightfieldTriangle(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z);
int CollectHeightfieldTriangles(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z);
void CollectHeightfieldBlockCellTriangles(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z);
bool ProbeHeightfield(const CHeightfieldData* data, S_HEIGHTFIELD_PROBE* probe);
void ProbeHeightfieldUnchecked(const CHeightfieldData* data, S_HEIGHTFIELD_PROBE* probe);
bool IsInsideHeightfieldGrid(const CHeightfieldData* data, float x, float z);

bool SweepCapsuleAgainstHeightfield(const CHeightfieldData* data, float* time, S_VECTOR4* normal,
                                    const S_CAPSULE* cap, const S_VECTOR4* motion);
bool SweepCapsuleAgainstHeightfieldFigure(const S_HEIGHTFIELD* hf, float* time, S_VECTOR4* normal,
                                          const S_CAPSULE* cap, const S_VECTOR4* motion);

} // namespace qhgl
