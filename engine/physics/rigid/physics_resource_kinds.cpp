// Physics file resource kinds over the checked loaders.
#include "engine/physics/rigid/physics_resource_kinds.h"

#include <vector>

#include "engine/core/io/input_stream.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/physics/rigid/physics_collection_file.h"
#include "engine/physics/rigid/physics_data_file.h"

namespace wexo::impl_qhgl {

namespace {

// The stream's bytes, read in pieces so memory follows what the stream really has.
std::vector<std::uint8_t> ReadAll(qhgl::IInputStream* stream) {
    constexpr std::uint64_t kPiece = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kPiece);
        const std::uint64_t got = stream->Read(bytes.data(), at, kPiece);
        bytes.resize(at + got);
        if (got == 0) {
            return bytes;
        }
    }
}

} // namespace

const char* CPhysicsFileResourceTypeInfo::GetKindName() const {
    return m_file == E_FILE::G1P ? "G1PFile" : m_file == E_FILE::G1COX ? "G1COXFile" : "G1MXFile";
}

std::uint32_t CPhysicsFileResourceTypeInfo::GetTypeHash() const {
    return m_file == E_FILE::G1P ? kG1PFileHash : m_file == E_FILE::G1COX ? kG1COXFileHash : kG1MXFileHash;
}

void* CPhysicsFileResourceTypeInfo::CreateResource(CEngine& engine, qhgl::IInputStream* stream) {
    if (stream == nullptr) {
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes = ReadAll(stream);
    qhgl::CMemoryInputStream memory;
    if (bytes.empty() || !memory.Open(bytes.data(), 0, bytes.size())) {
        return nullptr;
    }
    qhgl::IMemoryAllocator* allocator = engine.GetObjectAllocator();
    switch (m_file) {
    case E_FILE::G1P:
        return qhgl::LoadG1PData(&memory, bytes.size(), allocator);
    case E_FILE::G1COX:
        return qhgl::LoadG1COXData(&memory, bytes.size(), allocator);
    case E_FILE::G1MX:
        return qhgl::LoadG1MXData(&memory, bytes.size(), allocator, nullptr, nullptr);
    }
    return nullptr;
}

void CPhysicsFileResourceTypeInfo::ReleaseResource(CEngine&, void* resource) {
    if (resource != nullptr) {
        static_cast<qhgl::CResource*>(resource)->Release();
    }
}

ResultWord RegisterPhysicsFileResourceKinds(CEngine* engine) {
    static CPhysicsFileResourceTypeInfo kinds[3] = {
        CPhysicsFileResourceTypeInfo(CPhysicsFileResourceTypeInfo::E_FILE::G1P),
        CPhysicsFileResourceTypeInfo(CPhysicsFileResourceTypeInfo::E_FILE::G1COX),
        CPhysicsFileResourceTypeInfo(CPhysicsFileResourceTypeInfo::E_FILE::G1MX)};
    for (CPhysicsFileResourceTypeInfo& kind : kinds) {
        const ResultWord result = engine->RegisterTypeInfo(kind.GetTypeHash(), &kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
