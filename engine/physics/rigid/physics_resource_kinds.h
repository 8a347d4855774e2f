// The framework's resource kinds of the physics data file, the collision collection and the model
// collection: each reads its file from the resource stream into its counted object.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

constexpr std::uint32_t kQhglResourceCategory = TypeHash("TypeInfo::Resource::QHGL");
constexpr std::uint32_t kG1PFileHash = TypeHash("TypeInfo::Resource::QHGL::G1PFile");
constexpr std::uint32_t kG1COXFileHash = TypeHash("TypeInfo::Resource::QHGL::G1COXFile");
constexpr std::uint32_t kG1MXFileHash = TypeHash("TypeInfo::Resource::QHGL::G1MXFile");

class CPhysicsFileResourceTypeInfo final : public IResourceTypeInfo {
public:
    enum class E_FILE : std::uint8_t { G1P, G1COX, G1MX };
    explicit CPhysicsFileResourceTypeInfo(E_FILE file) : m_file(file) {}
    const char* GetKindName() const override;
    std::uint32_t GetTypeHash() const override;
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kQhglResourceCategory : 0;
    }
    // The stream is read to its end first, so the loader checks every count against the bytes present.
    // Null when the file is refused.
    void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) override;
    void ReleaseResource(CEngine& engine, void* resource) override;

private:
    E_FILE m_file;
};

// The three kinds in the application's order: "G1PFile", "G1COXFile", "G1MXFile".
ResultWord RegisterPhysicsFileResourceKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
