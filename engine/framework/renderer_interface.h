// The framework's renderer interface: what the engine holds of its renderer. The graphics layer's
// renderer implements it; kinds that draw reach their renderer through the engine.
#pragma once

namespace qhgl {
class CResource;
}

namespace wexo {

class IRenderer {
public:
    virtual ~IRenderer() = default;
    // The ambient parameter object the renderer was given at its construction (physically based shaders
    // scale their ambient terms by it), or null. Adds no reference.
    virtual qhgl::CResource* GetAmbientParameterObject() const { return nullptr; }
    // Whether recorded render work waits to be submitted, and its submission (a view being released waits
    // for its work by flushing it).
    virtual bool HasPendingWork() const { return false; }
    virtual void FlushPendingWork() {}

protected:
    IRenderer() = default;
    IRenderer(const IRenderer&) = default;
    IRenderer& operator=(const IRenderer&) = default;
};

} // namespace wexo
