// Readable texts of failed device result codes: the system's English text when it has one, else the
// device layer's own table.
#pragma once

#include "engine/gfx/device/device_types.h"

namespace qhgl {

// Writes the text of `code` into `buffer` (at most size - 1 characters and a NUL) and returns `buffer`.
char* FormatErrorText(d3d::HRESULT code, char* buffer, u32 size);
// The same into a 1024-byte buffer of the calling thread, valid until that thread asks again.
const char* GetErrorText(d3d::HRESULT code);

} // namespace qhgl
