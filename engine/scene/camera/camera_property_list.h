// The property lists of the "Ortho" and "Perspective" camera kinds (creation properties, looked up by name
// hash) and the window protocol of both camera enumerations.
#pragma once

#include <cstdint>
#include <span>

#include "engine/framework/property.h"
#include "engine/scene/camera/camera_parameter_block.h"

namespace wexo::impl_qhgl {

// Where creation puts a property's value.
enum E_CAMERA_PROPERTY_TARGET : std::uint32_t {
    CAMERA_PROPERTY_BLOCK_FIELD, // a field of the working block, at `blockOffset`
    CAMERA_PROPERTY_OBJECT_NAME, // the name hash of another object the camera holds
    CAMERA_PROPERTY_ACCEPTED,    // accepted by creation and not kept
};

struct S_CAMERA_PROPERTY {
    const char* name;
    u32 typeCode; // bit 31 clear
    u32 nameHash;
    E_CAMERA_PROPERTY_TARGET target;
    u32 blockOffset;
    u32 row; // the held-object row of an object name
};

// 1,091 records for "Ortho", 1,096 for "Perspective".
std::span<const S_CAMERA_PROPERTY> GetCameraPropertyList(bool perspective);

// The shared empty annotation of every property record.
extern const char kEmptyAnnotation[];

// The window rule of both enumerations: records first .. first + count - 1 of the list, as many as exist;
// returns the number written (0 for count 0 or a first index past the end).
u32 EnumerateCameraProperties(bool perspective, S_PROPERTY_DESCRIPTOR* out, u32 count, u32 first);
// Layout records carry the byte offset of the field from the start of the camera object.
u32 EnumerateCameraParameterBlockLayout(bool perspective, S_PROPERTY_DESCRIPTOR* out, u32 count, u32 first);

} // namespace wexo::impl_qhgl
