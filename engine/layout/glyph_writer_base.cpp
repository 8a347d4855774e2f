// The glyph writer's counted base.
#include "engine/layout/glyph_writer_base.h"

namespace qhgl::scl {

CGlyphWriterBase::~CGlyphWriterBase() = default;

} // namespace qhgl::scl
