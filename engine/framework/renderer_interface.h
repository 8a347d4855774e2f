// The framework's renderer interface: what the engine holds of its renderer. The graphics layer's
// renderer implements it; kinds that draw reach their renderer through the engine.
#pragma once

namespace wexo {

class IRenderer {
public:
    virtual ~IRenderer() = default;

protected:
    IRenderer() = default;
    IRenderer(const IRenderer&) = default;
    IRenderer& operator=(const IRenderer&) = default;
};

} // namespace wexo
