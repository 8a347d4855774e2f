// What the layout library keeps of a glyph writer without drawing through it: a counted object with its
// glyph capacity (the drawing writer lives with the layout renderer).
#pragma once

#include "engine/core/resource.h"

namespace qhgl::scl {

class CGlyphWriterBase : public CResource {
public:
    // The number of glyph entries the writer was made with.
    u32 GetCapacity() const { return m_capacity; }

protected:
    explicit CGlyphWriterBase(u32 capacity) : m_capacity(capacity) {}
    ~CGlyphWriterBase() override;

    u32 m_capacity;
};

} // namespace qhgl::scl
