// Compiled shader bytecode containers: the interface a program exposes (constant buffers, bound
// resources, input and output signatures, thread-group size) and one codec that reads and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sbc {

// Program type numbers as the shader-code version token carries them.
enum E_PROGRAM_TYPE : uint32_t {
    E_PROGRAM_PIXEL = 0,
    E_PROGRAM_VERTEX = 1,
    E_PROGRAM_GEOMETRY = 2,
    E_PROGRAM_HULL = 3,
    E_PROGRAM_DOMAIN = 4,
    E_PROGRAM_COMPUTE = 5,
};

// Constant-buffer kinds and bound-resource kinds with the values reflection reports.
enum : uint32_t { E_CB_CBUFFER = 0, E_CB_TBUFFER = 1 };
enum : uint32_t {
    E_SIT_CBUFFER = 0,
    E_SIT_TBUFFER = 1,
    E_SIT_TEXTURE = 2,
    E_SIT_SAMPLER = 3,
    E_SIT_UAV_RWTYPED = 4,
    E_SIT_STRUCTURED = 5,
    E_SIT_UAV_RWSTRUCTURED = 6,
    E_SIT_BYTEADDRESS = 7,
    E_SIT_UAV_RWBYTEADDRESS = 8,
};

struct S_VARIABLE {
    std::string name;
    uint32_t startOffset = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
    // Type record: class, base type, rows, columns, array elements (0 = not an array), members.
    uint16_t typeClass = 0;
    uint16_t type = 0;
    uint16_t rows = 1;
    uint16_t columns = 4;
    uint16_t elements = 0;
    uint16_t members = 0;
};

struct S_CONSTANT_BUFFER {
    std::string name;
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t type = E_CB_CBUFFER;
    std::vector<S_VARIABLE> variables;
};

struct S_BINDING {
    std::string name;
    uint32_t type = E_SIT_CBUFFER;
    uint32_t returnType = 0;
    uint32_t dimension = 0;
    uint32_t numSamples = 0;
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
    uint32_t flags = 0;
};

struct S_SIGNATURE_ELEMENT {
    std::string semanticName;
    uint32_t semanticIndex = 0;
    uint32_t systemValueType = 0;
    uint32_t componentType = 0; // 1 uint, 2 sint, 3 float
    uint32_t registerIndex = 0;
    uint8_t mask = 0;
    uint8_t readWriteMask = 0;
    uint32_t stream = 0;
};

struct S_SHADER_INTERFACE {
    uint32_t programType = E_PROGRAM_VERTEX;
    uint32_t majorVersion = 5;
    uint32_t minorVersion = 0;
    std::vector<S_CONSTANT_BUFFER> constantBuffers;
    std::vector<S_BINDING> bindings;
    std::vector<S_SIGNATURE_ELEMENT> inputs;
    std::vector<S_SIGNATURE_ELEMENT> outputs;
    uint32_t threadGroup[3] = {0, 0, 0};
    uint32_t inputControlPoints = 0;
    uint32_t outputControlPoints = 0;
    // Name carried by the identity chunk of project-built blobs; empty when the chunk is absent.
    std::string identity;
};

// Why a container was refused, one reason per check. Every read is bounds-checked against the given size.
enum class E_CONTAINER_ERROR {
    None,
    TooSmall,
    BadMagic,
    BadTotalSize,
    BadChunkTable,
    BadChunk,
    ReflectionHeaderTruncated,
    ReflectionCountTooLarge,
    VariableCountTooLarge,
    ReflectionRecordOutside,
    SignatureHeaderTruncated,
    SignatureCountTooLarge,
    SignatureRecordOutside,
    CodeLengthOutsideChunk,
    UnknownProgramType,
    InstructionLengthBad,
    IdentityUnterminated,
    NoShaderCode,
};

const char* ContainerErrorText(E_CONTAINER_ERROR error);

// Reads the interface of a container. Returns false (and sets error when given) for anything that is
// not a well-formed container with a shader-code chunk.
bool ReadContainer(const void* data, size_t size, S_SHADER_INTERFACE& out,
                   E_CONTAINER_ERROR* error = nullptr);

// Writes an interface-only container: reflection, signatures, shader-code declarations, identity.
std::vector<uint8_t> WriteContainer(const S_SHADER_INTERFACE& shader);

// Four-character chunk tags, little-endian as stored.
constexpr uint32_t MakeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

} // namespace plat::sbc
