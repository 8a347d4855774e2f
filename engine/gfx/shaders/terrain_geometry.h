// Terrain picking and editing helpers: the camera ray through a screen point, ray tests against a
// heightfield cell and a triangle, the start of the cell walk, edit-window clamping, a gamma conversion
// of colours and the terrain allocator's free.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;
struct S_SHADER_CAMERA;

// The heightfield as the picking reads it: cells of size s from an origin, a vertex array of rows of
// width + 1 records whose first float is the height, and a word per cell whose low two bits pick the
// diagonal.
struct S_HEIGHTFIELD_VIEW {
    f32 cellSize;
    f32 originX, originZ;
    u32 width, height; // cells
    const f32* vertices;
    u32 vertexFloats; // floats per vertex record
    const u32* cellAttributes;
};

// The heightfield's split mode for cells whose diagonal bits are 0; set by the heightfield code.
void SetHeightfieldSplitMode(s32 mode);
// The terrain resources install their allocator; all terrain memory is freed through it.
void SetTerrainAllocator(IMemoryAllocator* allocator);
void FreeTerrainMemory(void* memory);

void ScreenToWorldRay(const S_SHADER_CAMERA& camera, f32 viewportWidth, f32 viewportHeight, s32 px, s32 py,
                      S_VECTOR4* point, S_VECTOR4* direction);
bool IntersectRayHeightfieldCell(S_VECTOR4* hit, const S_HEIGHTFIELD_VIEW& field, s32 cellX, s32 cellZ,
                                 const S_VECTOR4& origin, const S_VECTOR4& direction, f32* distance);
bool IntersectRayTriangle(S_VECTOR4* hit, f32* distance, const S_VECTOR4& origin, const S_VECTOR4& direction,
                          const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c);
bool IsPointInTriangle(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c);

struct S_CELL_WALK {
    s32 startX, startZ;
    f32 fractionX, fractionZ;
    s32 stepX, stepZ;
    f32 accumulatorX, accumulatorZ;
    f32 slope;
    f32 minorAccumulator, majorAccumulator;
    s32 majorAxisX; // 1: x
    s32 initialised;
    s32 finished;
};
bool BeginWalk(S_CELL_WALK* walk, s32 startX, s32 startZ, f32 fractionX, f32 fractionZ, f32 directionX,
               f32 directionZ);

struct S_EDIT_WINDOW {
    s32 x0, y0, x1, y1; // inclusive
};
S_EDIT_WINDOW ClampEditWindow(s32 centreX, s32 centreY, s32 gridWidth, s32 gridHeight, s32 windowWidth,
                              s32 windowHeight);

// r, g, b through pow(c / 255, 2.2) x 255, truncated; alpha kept; r in the low byte.
u32 GammaToLinearColour(const u8 colour[4]);

} // namespace qhgl
