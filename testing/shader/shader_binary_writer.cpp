// Writer of "_S2G" shader binaries for tests and sample data: resident data laid out once, the header of
// the chosen version in front of it.
#include "testing/shader/shader_binary_writer.h"

#include <cstring>

#include "engine/core/hash.h"

namespace qhgl::test {

namespace {

class CBytes {
public:
    std::vector<uint8_t> data;

    uint32_t Size() const { return uint32_t(data.size()); }
    void Align() {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    uint32_t Raw(const void* bytes, size_t count) {
        const uint32_t at = Size();
        const auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + count);
        return at;
    }
    uint32_t U16(uint16_t v) { return Raw(&v, 2); }
    uint32_t U32(uint32_t v) { return Raw(&v, 4); }
    uint32_t Text(const std::string& text) { return Raw(text.c_str(), text.size() + 1); }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&data[at], &v, 4); }
};

bool StageCarried(E_S2G_VERSION version, uint32_t stage) {
    if (version == E_S2G_VERSION::RAZA)
        return stage <= E_SHADER_BINARY_STAGE_PIXEL;
    if (version == E_S2G_VERSION::V1000)
        return stage != E_SHADER_BINARY_STAGE_COMPUTE;
    return true;
}

std::vector<S_S2G_ENTRY> EntriesOf(const S_S2G_SPEC& spec) {
    if (!spec.entries.empty())
        return spec.entries;
    S_S2G_ENTRY entry;
    for (uint32_t s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s)
        entry.programs[s] = spec.programs[s].empty() ? -1 : 0;
    return std::vector<S_S2G_ENTRY>(S2GEntryCount(spec), entry);
}

} // namespace

const char* S2GVersionName(E_S2G_VERSION version) {
    switch (version) {
    case E_S2G_VERSION::V1000:
        return "1000";
    case E_S2G_VERSION::V2000:
        return "2000";
    case E_S2G_VERSION::V3000:
        return "3000";
    case E_S2G_VERSION::RAZA:
        return "RAZA";
    }
    return "";
}

uint32_t S2GHeaderSize(E_S2G_VERSION version) {
    switch (version) {
    case E_S2G_VERSION::V1000:
        return kShaderBinaryHeaderSize1000;
    case E_S2G_VERSION::V2000:
        return kShaderBinaryHeaderSize2000;
    case E_S2G_VERSION::V3000:
        return kShaderBinaryHeaderSize;
    case E_S2G_VERSION::RAZA:
        return kShaderBinaryHeaderSizeRaza;
    }
    return 0;
}

uint32_t S2GEntryCount(const S_S2G_SPEC& spec) {
    uint64_t n = spec.passCount;
    for (uint32_t g = 0; g < kShaderStateGroupCount; ++g)
        n *= spec.stateRecords[g].size() > 1 ? spec.stateRecords[g].size() : 1;
    n *= spec.switchRows.size() > 1 ? spec.switchRows.size() : 1;
    return uint32_t(n);
}

std::vector<uint8_t> WriteShaderBinary(const S_S2G_SPEC& spec, E_S2G_VERSION version) {
    const uint32_t headerSize = S2GHeaderSize(version);
    S_SHADER_BINARY_HEADER h{};
    std::memcpy(h.tag, version == E_S2G_VERSION::RAZA ? "RAZA" : "_S2G", 4);
    std::memcpy(h.version, version == E_S2G_VERSION::RAZA ? "7110" : S2GVersionName(version), 4);
    h.contextMatrixGuard = spec.contextMatrixGuard;
    h.usedContextParameters = spec.usedContextParameters;
    h.passCount = spec.passCount;

    CBytes res;
    auto at = [&](uint32_t local) { return headerSize + local; };
    if (spec.inlineName)
        std::strncpy(h.inlineName, spec.name.c_str(), sizeof(h.inlineName) - 1);
    else if (!spec.name.empty())
        h.nameOffset = at(res.Text(spec.name));

    for (uint32_t g = 0; g < kShaderSelectionCount; ++g) {
        const auto& records = g < kShaderStateGroupCount ? spec.stateRecords[g] : spec.switchRows;
        h.groupCounts[g] = uint32_t(records.size());
        if (records.empty())
            continue;
        res.Align();
        h.groupOffsets[g] = at(res.Size());
        const size_t size = g < kShaderStateGroupCount ? kShaderStateRecordSizes[g] : spec.switchRowSize;
        for (const auto& record : records) {
            std::vector<uint8_t> bytes(record);
            bytes.resize(size);
            res.Raw(bytes.data(), bytes.size());
        }
    }
    h.switchRowSize = spec.switchRowSize;

    std::vector<S_S2G_BINDING_LIST> lists = spec.bindingLists;
    if (lists.empty())
        lists.emplace_back();
    std::vector<std::vector<uint32_t>> names(lists.size());
    for (size_t l = 0; l < lists.size(); ++l)
        for (const auto& element : lists[l].elements)
            names[l].push_back(at(res.Text(element.name)));
    std::vector<uint32_t> listAt(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        res.Align();
        listAt[l] = at(res.U16(uint16_t(lists[l].elements.size())));
        res.U16(lists[l].extraSamplerSlots);
        for (size_t k = 0; k < lists[l].elements.size(); ++k) {
            const S_S2G_BINDING& e = lists[l].elements[k];
            const S_SHADER_BINDING_ELEMENT element{e.codeA, e.codeB, e.samplerRegister, e.valueSlot,
                                                   names[l][k]};
            res.Raw(&element, sizeof(element));
        }
    }

    res.Align();
    h.entryTableOffset = at(res.Size());
    for (const S_S2G_ENTRY& e : EntriesOf(spec)) {
        const uint32_t list = e.bindingList < listAt.size() ? listAt[e.bindingList] : e.bindingList;
        const S_SHADER_ENTRY entry{e.programs[0], e.programs[1], list,         e.programs[2],
                                   e.programs[3], e.programs[4], e.programs[5]};
        res.Raw(&entry, version == E_S2G_VERSION::RAZA ? kShaderEntrySizeRaza : sizeof(entry));
    }

    CBytes block;
    uint32_t counts[E_SHADER_BINARY_STAGE_COUNT] = {};
    uint32_t tables[E_SHADER_BINARY_STAGE_COUNT] = {};
    for (uint32_t s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        if (!StageCarried(version, s) || spec.programs[s].empty())
            continue;
        counts[s] = uint32_t(spec.programs[s].size());
        // The loader moves only the positions of the "RAZA" header fields; the hull to compute tables
        // are stored as they lie behind a 256-byte header.
        tables[s] = s <= E_SHADER_BINARY_STAGE_PIXEL ? at(res.Size()) : kShaderBinaryHeaderSize + res.Size();
        for (const auto& blob : spec.programs[s]) {
            res.U32(block.Raw(blob.data(), blob.size()));
            res.U32(uint32_t(blob.size()));
        }
    }
    h.vertexProgramCount = counts[0], h.vertexProgramTable = tables[0];
    h.pixelProgramCount = counts[1], h.pixelProgramTable = tables[1];
    h.hullProgramCount = counts[2], h.hullProgramTable = tables[2];
    h.domainProgramCount = counts[3], h.domainProgramTable = tables[3];
    h.geometryProgramCount = counts[4], h.geometryProgramTable = tables[4];
    h.computeProgramCount = counts[5], h.computeProgramTable = tables[5];
    h.vertexProfile = spec.profiles[0];
    h.pixelProfile = spec.profiles[1];
    h.hullProfile = spec.profiles[2];
    h.domainProfile = spec.profiles[3];
    h.geometryProfile = spec.profiles[4];
    h.computeProfile = spec.profiles[5];

    h.featureCount = uint32_t(spec.features.size());
    if (!spec.features.empty()) {
        const uint32_t table = res.Size();
        h.featureTableOffset = at(table);
        for (size_t i = 0; i < spec.features.size(); ++i)
            res.U32(0);
        for (size_t i = 0; i < spec.features.size(); ++i) {
            const S_S2G_FEATURE& f = spec.features[i];
            res.Align();
            res.Put32(table + 4 * uint32_t(i), res.Size() - table);
            res.U32(ComputeFeatureHash(f.name));
            res.U32(f.flags);
            res.U32(uint32_t(f.keys.size()));
            for (const auto& [key, value] : f.keys) {
                res.U32(ComputeFeatureHash(key));
                res.U32(value);
            }
            res.Text(f.name);
        }
    }

    if (spec.hasDefaults) {
        res.Align();
        const uint32_t base = res.Size();
        h.defaultValueOffset = at(base);
        const S_SHADER_DEFAULT_BLOCK head{
            0, spec.defaultVersion, uint32_t(spec.defaults.size()), {0, 0}, sizeof(S_SHADER_DEFAULT_BLOCK)};
        res.Raw(&head, sizeof(head));
        const uint32_t table = res.Size();
        for (size_t i = 0; i < spec.defaults.size(); ++i)
            res.U32(0);
        for (size_t i = 0; i < spec.defaults.size(); ++i) {
            const S_S2G_DEFAULT& d = spec.defaults[i];
            res.Align();
            const uint32_t record = res.Size();
            res.Put32(table + 4 * uint32_t(i), record - table);
            S_SHADER_DEFAULT_RECORD r{};
            r.flags = d.flags;
            r.kind = d.kind;
            r.elementCount = d.elementCount;
            res.Raw(&r, sizeof(r));
            res.Put32(record + offsetof(S_SHADER_DEFAULT_RECORD, nameOffset), res.Text(d.name) - record);
            if (!d.values.empty()) {
                res.Align();
                res.Put32(record + offsetof(S_SHADER_DEFAULT_RECORD, valueOffset),
                          res.Raw(d.values.data(), d.values.size() * sizeof(float)) - record);
            }
            if (!d.items.empty())
                res.Put32(record + offsetof(S_SHADER_DEFAULT_RECORD, itemsOffset),
                          res.Text(d.items) - record);
        }
    }

    for (int i = 0; i < 4; ++i)
        h.addedFields[i] = spec.addedFields[i];
    if (!spec.library.empty()) {
        res.Align();
        h.addedFields[kShaderLibraryOffsetField] =
            int32_t(at(res.Raw(spec.library.data(), spec.library.size())));
        h.addedFields[kShaderLibrarySizeField] = int32_t(spec.library.size());
        h.addedFields[kShaderLibraryNamesField] = spec.libraryNames ? 1 : 0;
    }
    h.computeBindingTable = spec.computeBindingList >= 0 && size_t(spec.computeBindingList) < listAt.size()
                                ? int32_t(listAt[size_t(spec.computeBindingList)])
                                : -1;

    res.Align();
    h.programBlockOffset = at(res.Size());
    h.programBlockSize = block.Size();
    h.fileSize = h.programBlockOffset + h.programBlockSize;

    std::vector<uint8_t> file(headerSize);
    std::memcpy(file.data(), &h, headerSize);
    file.insert(file.end(), res.data.begin(), res.data.end());
    file.insert(file.end(), block.data.begin(), block.data.end());
    return file;
}

std::vector<uint8_t> MakeProgramBlob(uint32_t stage, const std::string& identity,
                                     const std::vector<plat::sbc::S_CONSTANT_BUFFER>& constantBuffers,
                                     const std::vector<plat::sbc::S_BINDING>& bindings) {
    static constexpr uint32_t kTypes[E_SHADER_BINARY_STAGE_COUNT] = {
        plat::sbc::E_PROGRAM_VERTEX, plat::sbc::E_PROGRAM_PIXEL,    plat::sbc::E_PROGRAM_HULL,
        plat::sbc::E_PROGRAM_DOMAIN, plat::sbc::E_PROGRAM_GEOMETRY, plat::sbc::E_PROGRAM_COMPUTE};
    plat::sbc::S_SHADER_INTERFACE shader;
    shader.programType = kTypes[stage < E_SHADER_BINARY_STAGE_COUNT ? stage : 0];
    shader.identity = identity;
    shader.constantBuffers = constantBuffers;
    shader.bindings = bindings;
    if (stage == E_SHADER_BINARY_STAGE_VERTEX)
        shader.inputs.push_back({"POSITION", 0, 0, 3, 0, 0x7, 0x7, 0});
    if (stage == E_SHADER_BINARY_STAGE_COMPUTE)
        shader.threadGroup[0] = shader.threadGroup[1] = shader.threadGroup[2] = 1;
    return plat::sbc::WriteContainer(shader);
}

S_S2G_SPEC MakeSampleShaderSpec() {
    S_S2G_SPEC spec;
    spec.name = "sample_standard";
    spec.passCount = 2;
    spec.usedContextParameters = 0x5;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX].push_back(
        MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "sample.vs"));
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL].push_back(
        MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "sample.ps0"));
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL].push_back(
        MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "sample.ps1"));
    auto words = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    spec.stateRecords[0] = {words({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}),
                            words({0, 2, 2, 1, 0, 2, 1, 0, 1, 0, 0, 0})};
    spec.stateRecords[1] = {words({0x10}), words({0x20})};
    spec.switchRowSize = 8;
    spec.switchRows = {words({0, 0}), words({1, 0})};
    spec.bindingLists = {
        {0, {{0x200, 0, 0, 0, "texDiffuse"}, {0x201, 0x203, 1, 1, "texNormal"}}},
        {1, {{0x200, 0, 2, 8, "texShadow"}}},
    };
    // Pass 0 uses pixel program 0 and list 0, pass 1 pixel program 1 and list 1; the lists are shared by
    // every selection of the groups.
    for (uint32_t i = 0; i < S2GEntryCount(spec); ++i) {
        S_S2G_ENTRY entry;
        entry.programs[E_SHADER_BINARY_STAGE_VERTEX] = 0;
        entry.programs[E_SHADER_BINARY_STAGE_PIXEL] = int16_t(i % 2);
        entry.bindingList = i % 2;
        spec.entries.push_back(entry);
    }
    spec.features = {{"glossFader", 0, {{"mode", 3}, {"layers", 2}}}, {"toneMap", 0x02, {}}};
    spec.hasDefaults = true;
    spec.defaults = {{0, 4, 1, "vColor", {1.0f, 0.5f, 0.25f, 1.0f}, ""},
                     {0, 5, 2, "nMode", {2.0f, 3.0f}, "off;soft;hard"},
                     {kShaderDefaultSkip, 4, 1, "vSkipped", {9.0f, 9.0f, 9.0f, 9.0f}, ""}};
    return spec;
}

} // namespace qhgl::test
