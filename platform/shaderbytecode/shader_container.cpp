// Codec of shader bytecode containers: bounds-checked reader and the matching interface-only writer.
#include "platform/shaderbytecode/shader_container.h"

#include <cstring>

namespace plat::sbc {
namespace {

constexpr uint32_t kMagic = MakeTag('D', 'X', 'B', 'C');
constexpr uint32_t kTagRdef = MakeTag('R', 'D', 'E', 'F');
constexpr uint32_t kTagIsgn = MakeTag('I', 'S', 'G', 'N');
constexpr uint32_t kTagOsgn = MakeTag('O', 'S', 'G', 'N');
constexpr uint32_t kTagOsg5 = MakeTag('O', 'S', 'G', '5');
constexpr uint32_t kTagShdr = MakeTag('S', 'H', 'D', 'R');
constexpr uint32_t kTagShex = MakeTag('S', 'H', 'E', 'X');
constexpr uint32_t kTagIdentity = MakeTag('Q', 'H', 'I', 'D');
constexpr uint32_t kTagRd11 = MakeTag('R', 'D', '1', '1');
constexpr uint32_t kHeaderBytes = 32;

constexpr uint32_t kOpDclThreadGroup = 155;
constexpr uint32_t kOpDclInputControlPoints = 147;
constexpr uint32_t kOpDclOutputControlPoints = 148;
constexpr uint32_t kOpCustomData = 53;
constexpr uint32_t kOpRet = 62;

// Reflection layout by version: from model 5 on the header carries the RD11 tag and seven more words and a
// variable record is 40 bytes; before, the header ends after the creator offset and a variable is 24 bytes.
// Reader and writer both take the layout from here.
constexpr uint32_t kReflectionHeaderBytes = 28;
constexpr uint32_t kReflectionHeader5Words[7] = {60, 24, 32, 40, 36, 12, 0};
constexpr bool UsesModel5Reflection(uint32_t majorVersion) {
    return majorVersion >= 5;
}
constexpr uint32_t VariableRecordBytes(bool model5) {
    return model5 ? 40 : 24;
}

// A byte range with checked little-endian reads; every failed read sets ok to false and yields 0.
struct CSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool ok = true;

    bool Has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
    uint32_t U32(size_t offset) {
        if (!Has(offset, 4)) {
            ok = false;
            return 0;
        }
        return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
               uint32_t(data[offset + 3]) << 24;
    }
    uint16_t U16(size_t offset) {
        if (!Has(offset, 2)) {
            ok = false;
            return 0;
        }
        return uint16_t(data[offset] | data[offset + 1] << 8);
    }
    uint8_t U8(size_t offset) {
        if (!Has(offset, 1)) {
            ok = false;
            return 0;
        }
        return data[offset];
    }
    // A NUL-terminated string that must end inside the span.
    std::string Str(size_t offset) {
        if (offset >= size) {
            ok = false;
            return {};
        }
        const void* end = std::memchr(data + offset, 0, size - offset);
        if (!end) {
            ok = false;
            return {};
        }
        return std::string(reinterpret_cast<const char*>(data + offset));
    }
};

E_CONTAINER_ERROR ReadReflection(CSpan chunk, S_SHADER_INTERFACE& out) {
    const uint32_t cbCount = chunk.U32(0);
    const uint32_t cbOffset = chunk.U32(4);
    const uint32_t bindCount = chunk.U32(8);
    const uint32_t bindOffset = chunk.U32(12);
    const uint8_t major = chunk.U8(17);
    if (!chunk.ok)
        return E_CONTAINER_ERROR::ReflectionHeaderTruncated;
    const bool model5 = UsesModel5Reflection(major) && chunk.U32(kReflectionHeaderBytes) == kTagRd11;
    const uint32_t varBytes = VariableRecordBytes(model5);
    // Counts are bounded by the chunk size so a corrupt count cannot make us allocate wildly.
    if (cbCount > chunk.size / 24 || bindCount > chunk.size / 32)
        return E_CONTAINER_ERROR::ReflectionCountTooLarge;
    for (uint32_t i = 0; i < cbCount && chunk.ok; ++i) {
        const size_t at = size_t(cbOffset) + size_t(i) * 24;
        S_CONSTANT_BUFFER cb;
        cb.name = chunk.Str(chunk.U32(at));
        const uint32_t varCount = chunk.U32(at + 4);
        const uint32_t varOffset = chunk.U32(at + 8);
        cb.size = chunk.U32(at + 12);
        cb.flags = chunk.U32(at + 16);
        cb.type = chunk.U32(at + 20);
        if (varCount > chunk.size / varBytes)
            return E_CONTAINER_ERROR::VariableCountTooLarge;
        for (uint32_t v = 0; v < varCount && chunk.ok; ++v) {
            const size_t va = size_t(varOffset) + size_t(v) * varBytes;
            S_VARIABLE var;
            var.name = chunk.Str(chunk.U32(va));
            var.startOffset = chunk.U32(va + 4);
            var.size = chunk.U32(va + 8);
            var.flags = chunk.U32(va + 12);
            const uint32_t typeOffset = chunk.U32(va + 16);
            var.typeClass = chunk.U16(typeOffset);
            var.type = chunk.U16(size_t(typeOffset) + 2);
            var.rows = chunk.U16(size_t(typeOffset) + 4);
            var.columns = chunk.U16(size_t(typeOffset) + 6);
            var.elements = chunk.U16(size_t(typeOffset) + 8);
            var.members = chunk.U16(size_t(typeOffset) + 10);
            cb.variables.push_back(std::move(var));
        }
        out.constantBuffers.push_back(std::move(cb));
    }
    for (uint32_t i = 0; i < bindCount && chunk.ok; ++i) {
        const size_t at = size_t(bindOffset) + size_t(i) * 32;
        S_BINDING b;
        b.name = chunk.Str(chunk.U32(at));
        b.type = chunk.U32(at + 4);
        b.returnType = chunk.U32(at + 8);
        b.dimension = chunk.U32(at + 12);
        b.numSamples = chunk.U32(at + 16);
        b.bindPoint = chunk.U32(at + 20);
        b.bindCount = chunk.U32(at + 24);
        b.flags = chunk.U32(at + 28);
        out.bindings.push_back(std::move(b));
    }
    return chunk.ok ? E_CONTAINER_ERROR::None : E_CONTAINER_ERROR::ReflectionRecordOutside;
}

E_CONTAINER_ERROR ReadSignature(CSpan chunk, bool withStream, std::vector<S_SIGNATURE_ELEMENT>& out) {
    const uint32_t count = chunk.U32(0);
    const uint32_t first = chunk.U32(4);
    const uint32_t recordBytes = withStream ? 28 : 24;
    if (!chunk.ok)
        return E_CONTAINER_ERROR::SignatureHeaderTruncated;
    if (count > chunk.size / recordBytes)
        return E_CONTAINER_ERROR::SignatureCountTooLarge;
    for (uint32_t i = 0; i < count && chunk.ok; ++i) {
        size_t at = size_t(first) + size_t(i) * recordBytes;
        S_SIGNATURE_ELEMENT e;
        if (withStream) {
            e.stream = chunk.U32(at);
            at += 4;
        }
        e.semanticName = chunk.Str(chunk.U32(at));
        e.semanticIndex = chunk.U32(at + 4);
        e.systemValueType = chunk.U32(at + 8);
        e.componentType = chunk.U32(at + 12);
        e.registerIndex = chunk.U32(at + 16);
        e.mask = chunk.U8(at + 20);
        e.readWriteMask = chunk.U8(at + 21);
        out.push_back(std::move(e));
    }
    return chunk.ok ? E_CONTAINER_ERROR::None : E_CONTAINER_ERROR::SignatureRecordOutside;
}

E_CONTAINER_ERROR ReadShaderCode(CSpan chunk, S_SHADER_INTERFACE& out) {
    const uint32_t version = chunk.U32(0);
    const uint32_t lengthWords = chunk.U32(4);
    if (!chunk.ok || lengthWords < 2 || lengthWords > chunk.size / 4)
        return E_CONTAINER_ERROR::CodeLengthOutsideChunk;
    out.minorVersion = version & 0xF;
    out.majorVersion = (version >> 4) & 0xF;
    out.programType = version >> 16;
    if (out.programType > E_PROGRAM_COMPUTE)
        return E_CONTAINER_ERROR::UnknownProgramType;
    size_t word = 2;
    while (word < lengthWords) {
        const uint32_t token = chunk.U32(word * 4);
        const uint32_t opcode = token & 0x7FF;
        uint32_t length = (token >> 24) & 0x7F;
        if (opcode == kOpCustomData)
            length = chunk.U32(word * 4 + 4);
        if (length == 0 || length > lengthWords - word)
            return E_CONTAINER_ERROR::InstructionLengthBad;
        if (opcode == kOpDclThreadGroup && length >= 4) {
            out.threadGroup[0] = chunk.U32(word * 4 + 4);
            out.threadGroup[1] = chunk.U32(word * 4 + 8);
            out.threadGroup[2] = chunk.U32(word * 4 + 12);
        } else if (opcode == kOpDclInputControlPoints) {
            out.inputControlPoints = (token >> 11) & 0x3F;
        } else if (opcode == kOpDclOutputControlPoints) {
            out.outputControlPoints = (token >> 11) & 0x3F;
        }
        word += length;
    }
    return chunk.ok ? E_CONTAINER_ERROR::None : E_CONTAINER_ERROR::InstructionLengthBad;
}

// Little-endian byte sink with a string table appended at the end of a chunk.
struct CWriter {
    std::vector<uint8_t> bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void Set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
    uint32_t Here() const { return uint32_t(bytes.size()); }
    uint32_t Str(const std::string& s) {
        const uint32_t at = Here();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
    void Align4() {
        while (bytes.size() % 4)
            bytes.push_back(0xAB);
    }
};

uint16_t ReflectionProgramWord(uint32_t programType) {
    switch (programType) {
    case E_PROGRAM_PIXEL:
        return 0xFFFF;
    case E_PROGRAM_VERTEX:
        return 0xFFFE;
    case E_PROGRAM_GEOMETRY:
        return 0x4753;
    case E_PROGRAM_HULL:
        return 0x4853;
    case E_PROGRAM_DOMAIN:
        return 0x4453;
    default:
        return 0x4353;
    }
}

std::vector<uint8_t> WriteReflection(const S_SHADER_INTERFACE& s) {
    CWriter w;
    w.U32(uint32_t(s.constantBuffers.size()));
    const size_t cbOffsetAt = w.Here();
    w.U32(0);
    w.U32(uint32_t(s.bindings.size()));
    const size_t bindOffsetAt = w.Here();
    w.U32(0);
    w.U8(uint8_t(s.minorVersion));
    w.U8(uint8_t(s.majorVersion));
    w.U16(ReflectionProgramWord(s.programType));
    w.U32(0); // flags
    const size_t creatorAt = w.Here();
    w.U32(0);
    const bool model5 = UsesModel5Reflection(s.majorVersion);
    if (model5) {
        w.U32(kTagRd11);
        for (uint32_t v : kReflectionHeader5Words)
            w.U32(v);
    }

    // Fixed-size records first, then the variable and type records, then the strings.
    w.Set32(bindOffsetAt, w.Here());
    std::vector<size_t> bindNameAt;
    for (const S_BINDING& b : s.bindings) {
        bindNameAt.push_back(w.Here());
        for (uint32_t v :
             {0u, b.type, b.returnType, b.dimension, b.numSamples, b.bindPoint, b.bindCount, b.flags})
            w.U32(v);
    }
    w.Set32(cbOffsetAt, w.Here());
    std::vector<size_t> cbAt;
    for (const S_CONSTANT_BUFFER& cb : s.constantBuffers) {
        cbAt.push_back(w.Here());
        for (uint32_t v : {0u, uint32_t(cb.variables.size()), 0u, cb.size, cb.flags, cb.type})
            w.U32(v);
    }
    std::vector<std::vector<size_t>> varAt(s.constantBuffers.size());
    for (size_t c = 0; c < s.constantBuffers.size(); ++c) {
        w.Set32(cbAt[c] + 8, w.Here());
        for (const S_VARIABLE& v : s.constantBuffers[c].variables) {
            varAt[c].push_back(w.Here());
            // Name, start, size, flags, type offset, default-value offset; model 5 adds texture and sampler
            // ranges.
            for (uint32_t x : {0u, v.startOffset, v.size, v.flags, 0u, 0u})
                w.U32(x);
            if (model5)
                for (uint32_t x : {0xFFFFFFFFu, 0u, 0xFFFFFFFFu, 0u})
                    w.U32(x);
        }
    }
    for (size_t c = 0; c < s.constantBuffers.size(); ++c) {
        for (size_t i = 0; i < s.constantBuffers[c].variables.size(); ++i) {
            const S_VARIABLE& v = s.constantBuffers[c].variables[i];
            w.Set32(varAt[c][i] + 16, w.Here());
            for (uint16_t x : {v.typeClass, v.type, v.rows, v.columns, v.elements, v.members})
                w.U16(x);
            for (int k = 0; k < 6; ++k)
                w.U32(0);
        }
    }
    w.Set32(creatorAt, w.Str("qh shader blob writer"));
    for (size_t i = 0; i < s.bindings.size(); ++i)
        w.Set32(bindNameAt[i], w.Str(s.bindings[i].name));
    for (size_t c = 0; c < s.constantBuffers.size(); ++c) {
        w.Set32(cbAt[c], w.Str(s.constantBuffers[c].name));
        for (size_t i = 0; i < s.constantBuffers[c].variables.size(); ++i)
            w.Set32(varAt[c][i], w.Str(s.constantBuffers[c].variables[i].name));
    }
    w.Align4();
    return w.bytes;
}

std::vector<uint8_t> WriteSignature(const std::vector<S_SIGNATURE_ELEMENT>& elements, bool withStream) {
    CWriter w;
    w.U32(uint32_t(elements.size()));
    w.U32(8);
    std::vector<size_t> nameAt;
    for (const S_SIGNATURE_ELEMENT& e : elements) {
        if (withStream)
            w.U32(e.stream);
        nameAt.push_back(w.Here());
        for (uint32_t v : {0u, e.semanticIndex, e.systemValueType, e.componentType, e.registerIndex})
            w.U32(v);
        w.U8(e.mask);
        w.U8(e.readWriteMask);
        w.U16(0);
    }
    for (size_t i = 0; i < elements.size(); ++i)
        w.Set32(nameAt[i], w.Str(elements[i].semanticName));
    w.Align4();
    return w.bytes;
}

std::vector<uint8_t> WriteShaderCode(const S_SHADER_INTERFACE& s) {
    CWriter w;
    w.U32((s.minorVersion & 0xF) | (s.majorVersion & 0xF) << 4 | s.programType << 16);
    w.U32(0);
    if (s.programType == E_PROGRAM_COMPUTE) {
        w.U32(kOpDclThreadGroup | 4u << 24);
        for (uint32_t v : s.threadGroup)
            w.U32(v);
    }
    if (s.inputControlPoints)
        w.U32(kOpDclInputControlPoints | (s.inputControlPoints & 0x3F) << 11 | 1u << 24);
    if (s.outputControlPoints)
        w.U32(kOpDclOutputControlPoints | (s.outputControlPoints & 0x3F) << 11 | 1u << 24);
    w.U32(kOpRet | 1u << 24);
    w.Set32(4, w.Here() / 4);
    return w.bytes;
}

} // namespace

const char* ContainerErrorText(E_CONTAINER_ERROR error) {
    switch (error) {
    case E_CONTAINER_ERROR::None:
        return "ok";
    case E_CONTAINER_ERROR::TooSmall:
        return "too small for a container header";
    case E_CONTAINER_ERROR::BadMagic:
        return "container tag missing";
    case E_CONTAINER_ERROR::BadTotalSize:
        return "container size does not match";
    case E_CONTAINER_ERROR::BadChunkTable:
        return "chunk table out of range";
    case E_CONTAINER_ERROR::BadChunk:
        return "chunk out of range";
    case E_CONTAINER_ERROR::ReflectionHeaderTruncated:
        return "reflection chunk shorter than its header";
    case E_CONTAINER_ERROR::ReflectionCountTooLarge:
        return "reflection buffer or binding count larger than the chunk";
    case E_CONTAINER_ERROR::VariableCountTooLarge:
        return "reflection variable count larger than the chunk";
    case E_CONTAINER_ERROR::ReflectionRecordOutside:
        return "reflection record or name outside the chunk";
    case E_CONTAINER_ERROR::SignatureHeaderTruncated:
        return "signature chunk shorter than its header";
    case E_CONTAINER_ERROR::SignatureCountTooLarge:
        return "signature element count larger than the chunk";
    case E_CONTAINER_ERROR::SignatureRecordOutside:
        return "signature element or name outside the chunk";
    case E_CONTAINER_ERROR::CodeLengthOutsideChunk:
        return "shader code length outside its chunk";
    case E_CONTAINER_ERROR::UnknownProgramType:
        return "unknown program type";
    case E_CONTAINER_ERROR::InstructionLengthBad:
        return "instruction of length 0 or past the end of the code";
    case E_CONTAINER_ERROR::IdentityUnterminated:
        return "identity name not terminated inside its chunk";
    case E_CONTAINER_ERROR::NoShaderCode:
        return "no shader code chunk";
    }
    return "unknown";
}

bool ReadContainer(const void* data, size_t size, S_SHADER_INTERFACE& out, E_CONTAINER_ERROR* error) {
    auto fail = [&](E_CONTAINER_ERROR e) {
        if (error)
            *error = e;
        return false;
    };
    out = S_SHADER_INTERFACE{};
    if (!data || size < kHeaderBytes)
        return fail(E_CONTAINER_ERROR::TooSmall);
    CSpan all{static_cast<const uint8_t*>(data), size};
    if (all.U32(0) != kMagic)
        return fail(E_CONTAINER_ERROR::BadMagic);
    const uint32_t total = all.U32(24);
    if (total < kHeaderBytes || total > size)
        return fail(E_CONTAINER_ERROR::BadTotalSize);
    all.size = total;
    const uint32_t chunkCount = all.U32(28);
    if (chunkCount > (total - kHeaderBytes) / 4)
        return fail(E_CONTAINER_ERROR::BadChunkTable);
    bool haveCode = false;
    bool haveReflection = false;
    S_SHADER_INTERFACE reflected;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        const uint32_t offset = all.U32(kHeaderBytes + 4 * size_t(i));
        const uint32_t tag = all.U32(offset);
        const uint32_t bytes = all.U32(size_t(offset) + 4);
        if (!all.ok || !all.Has(size_t(offset) + 8, bytes))
            return fail(E_CONTAINER_ERROR::BadChunk);
        CSpan chunk{all.data + offset + 8, bytes};
        E_CONTAINER_ERROR e = E_CONTAINER_ERROR::None;
        if (tag == kTagRdef) {
            e = ReadReflection(chunk, reflected);
            haveReflection = true;
        } else if (tag == kTagIsgn) {
            e = ReadSignature(chunk, false, out.inputs);
        } else if (tag == kTagOsgn || tag == kTagOsg5) {
            e = ReadSignature(chunk, tag == kTagOsg5, out.outputs);
        } else if (tag == kTagShdr || tag == kTagShex) {
            e = ReadShaderCode(chunk, out);
            haveCode = true;
        } else if (tag == kTagIdentity) {
            out.identity = chunk.Str(0);
            if (!chunk.ok)
                e = E_CONTAINER_ERROR::IdentityUnterminated;
        }
        if (e != E_CONTAINER_ERROR::None)
            return fail(e);
    }
    if (!haveCode)
        return fail(E_CONTAINER_ERROR::NoShaderCode);
    if (haveReflection) {
        out.constantBuffers = std::move(reflected.constantBuffers);
        out.bindings = std::move(reflected.bindings);
    }
    if (error)
        *error = E_CONTAINER_ERROR::None;
    return true;
}

std::vector<uint8_t> WriteContainer(const S_SHADER_INTERFACE& shader) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks;
    chunks.emplace_back(kTagRdef, WriteReflection(shader));
    chunks.emplace_back(kTagIsgn, WriteSignature(shader.inputs, false));
    bool streams = false;
    for (const S_SIGNATURE_ELEMENT& e : shader.outputs)
        streams = streams || e.stream != 0;
    chunks.emplace_back(streams ? kTagOsg5 : kTagOsgn, WriteSignature(shader.outputs, streams));
    chunks.emplace_back(shader.majorVersion >= 5 ? kTagShex : kTagShdr, WriteShaderCode(shader));
    if (!shader.identity.empty()) {
        CWriter id;
        id.Str(shader.identity);
        id.Align4();
        chunks.emplace_back(kTagIdentity, id.bytes);
    }
    CWriter w;
    w.U32(kMagic);
    for (int i = 0; i < 4; ++i)
        w.U32(0); // checksum: not computed, readers here do not verify it
    w.U32(1);
    const size_t totalAt = w.Here();
    w.U32(0);
    w.U32(uint32_t(chunks.size()));
    const size_t tableAt = w.Here();
    for (size_t i = 0; i < chunks.size(); ++i)
        w.U32(0);
    for (size_t i = 0; i < chunks.size(); ++i) {
        w.Set32(tableAt + 4 * i, w.Here());
        w.U32(chunks[i].first);
        w.U32(uint32_t(chunks[i].second.size()));
        w.bytes.insert(w.bytes.end(), chunks[i].second.begin(), chunks[i].second.end());
    }
    w.Set32(totalAt, w.Here());
    return w.bytes;
}

} // namespace plat::sbc
