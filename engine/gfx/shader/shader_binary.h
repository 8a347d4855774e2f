// The loaded shader binary: a counted object holding the converted header and resident data of a "_S2G"
// file, its program block, and the lookups every shader reads it through; and its loader.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_binary_format.h"

namespace qhgl {

class IInputStream;
class IMemoryAllocator;
class CGraphicsDevice;
class CShaderProgram;

// Why LoadShaderBinary refused a binary (OK after a load that succeeded). Each refusal is logged once.
enum class E_SHADER_BINARY_LOAD : u8 {
    OK = 0,
    NO_STREAM,             // no stream given, or no allocator to load into
    SHORT_HEADER,          // the stream ends inside the header
    BAD_TAG,               // neither "_S2G" nor "RAZA"
    BAD_VERSION,           // a version the tag does not come in
    PROGRAM_BLOCK_OFFSET,  // the resident data would end inside the header
    SIZE_MISMATCH,         // total size is not program-block offset plus program-block size
    OUT_OF_MEMORY,         // the object or the program block could not be allocated
    SHORT_RESIDENT_DATA,   // the stream ends inside the resident data
    SHORT_PROGRAM_BLOCK,   // the stream ends inside the program block
    NAME,                  // the name is not a NUL-terminated text inside the data
    ENTRY_TABLE,           // the pass entries do not fit the resident data
    BINDING_LIST,          // a binding list or one of its names lies outside the resident data
    STATE_GROUP,           // state-group records or static-switch rows lie outside the resident data
    PROGRAM_TABLE,         // a program table or a program index lies outside its data
    PROGRAM_BLOB,          // the bytecode reader refuses a program
    FEATURE_TABLE,         // a feature record lies outside the resident data
    DEFAULT_VALUES,        // a default-value record lies outside the resident data
    COMPUTE_BINDING_TABLE, // the compute binding table lies outside the resident data
    CONTEXT_MATRIX,        // the header forbids the world-view parameter this binary uses
    EMBEDDED_LIBRARY,      // the embedded material library lies outside the resident data
};
const char* DescribeShaderBinaryLoad(E_SHADER_BINARY_LOAD result);

class CShaderBinary final : public CLockedResource {
public:
    // Frees the program block and the object through the allocators they came from.
    void DeleteThis() override;

    const S_SHADER_BINARY_HEADER& Header() const {
        return *reinterpret_cast<const S_SHADER_BINARY_HEADER*>(m_data);
    }
    // The first byte of the header; every offset of the binary counts from here.
    const u8* Data() const { return m_data; }
    // Bytes of header and resident data in memory (plus the rebuilt entry table of a converted "RAZA" file).
    u32 GetDataSize() const { return m_dataSize; }

    // The name at the name offset, else the inline name; "" when there is none.
    const char* GetName() const;

    u32 GetPassCount() const { return Header().passCount; }
    // Entries per pass times the selections of every group: the entry table's length.
    u32 GetEntryCount() const { return m_entryCount; }
    // Index of the entry of pass `pass` for the seven selected records (pass fastest, group 0 slowest).
    u32 GetEntryIndex(u32 pass, const u32 selection[kShaderSelectionCount]) const;
    // The entry of pass 0 for the selection; null when the binary has no entries or an index is out of
    // range.
    const S_SHADER_ENTRY* GetEntry(const u32 selection[kShaderSelectionCount]) const;
    // The pass table of the variation a key selects (the same lookup).
    const S_SHADER_ENTRY* FindProgramTable(const u32 selection[kShaderSelectionCount]) const {
        return GetEntry(selection);
    }
    const S_SHADER_ENTRY* GetEntryAt(u32 index) const;
    // The binding list at an entry's offset (validated at load) and its elements.
    const S_SHADER_BINDING_LIST* GetBindingList(u32 offset) const;
    const S_SHADER_BINDING_ELEMENT* GetBindingElements(const S_SHADER_BINDING_LIST* list) const;
    const char* GetText(u32 offset) const { return reinterpret_cast<const char*>(m_data + offset); }

    // Record n of state group 0 to 5, or row n of the static-switch rows (group 6); null outside.
    const u8* GetStateRecord(u32 group, u32 n) const;
    u32 GetStateRecordSize(u32 group) const;
    u32 GetStateRecordCount(u32 group) const {
        return group < kShaderSelectionCount ? Header().groupCounts[group] : 0;
    }
    // Index of the record of a group 0 to 5 that best matches the key (record-sized key words), -1 when
    // the group has no records. exact tells whether the record equals the key under the group's rule.
    s32 FindStateRecord(u32 group, const void* key, bool* exact) const;

    // The program table of a stage and the bytecode of program i (null when absent or the block is gone).
    u32 GetProgramCount(u32 stage) const;
    const S_SHADER_BINARY_PROGRAM* GetProgramRecord(u32 stage, u32 i) const;
    const u8* GetProgramBytecode(u32 stage, u32 i, u32* size) const;
    // Creates program i of a stage through the device from its bytecode; null when the binary holds no
    // program block, the index is out of range or the device refuses. One reference to the caller.
    CShaderProgram* GetStageProgram(u32 stage, CGraphicsDevice* device, u32 i) const;
    bool HasProgramBlock() const { return m_programBlock != nullptr; }
    // Frees the program block; later program requests find no bytecode.
    void ReleaseProgramBlock();

    u32 GetFeatureCount() const { return Header().featureCount; }
    const S_SHADER_FEATURE_PARAMS* GetFeatureRecord(u32 i) const;
    static const S_SHADER_FEATURE_KEY* GetFeatureKeys(const S_SHADER_FEATURE_PARAMS* record) {
        return reinterpret_cast<const S_SHADER_FEATURE_KEY*>(record + 1);
    }
    static const char* GetFeatureName(const S_SHADER_FEATURE_PARAMS* record) {
        return reinterpret_cast<const char*>(GetFeatureKeys(record) + record->keyCount);
    }

    // Instance bytes (each rounded up to 16) and parameter counts of the registered feature modules the
    // records name; false when a required record has no registered descriptor. The extra form adds the
    // sums of a list of records to what the outputs hold.
    bool ComputeFeatureStorage(u32* instanceBytes, u32* parameterCount) const;
    bool ComputeExtraFeatureStorage(u32 count, const S_SHADER_FEATURE_PARAMS* const* records,
                                    u32* instanceBytes, u32* parameterCount) const;

    // The default-value block when present and of version "4000" or "5000"; null otherwise.
    const S_SHADER_DEFAULT_BLOCK* GetDefaultValues() const;
    const S_SHADER_DEFAULT_RECORD* GetDefaultRecord(u32 i) const;
    // The embedded material library's bytes (null and size 0 when the binary carries none) and whether its
    // entry names are to be read.
    const u8* GetEmbeddedLibrary(u32* size) const;
    bool EmbeddedLibraryHasNames() const { return Header().addedFields[kShaderLibraryNamesField] > 0; }

    // Sampler register of the first compute-binding element whose code A equals `code`; 16 when none.
    s32 FindComputeSamplerRegister(s32 code) const;

    // Set by the loader.
    IMemoryAllocator* m_allocator = nullptr;
    u8* m_programBlock = nullptr;
    IMemoryAllocator* m_blockAllocator = nullptr;
    u8* m_data = nullptr; // 16-byte aligned, right behind the object
    u32 m_dataSize = 0;
    u32 m_entryCount = 0;
    // The version word of the file as read ("1000", "2000", "3000" or "7110"): the header in memory
    // always reads "3000" after conversion, and some shader classes accept only some file versions.
    u32 m_fileVersion = 0;
};

// Reads a whole shader binary from the stream: header and resident data from `allocator`, the program
// block from `blockAllocator` (each null: the engine's default allocator). Older versions are converted to
// the "3000" layout and every table is checked against the bytes present. Returns the binary with one
// reference, or null with the reason in *reason (when given) and in the log.
CShaderBinary* LoadShaderBinary(IInputStream* stream, IMemoryAllocator* allocator,
                                IMemoryAllocator* blockAllocator, E_SHADER_BINARY_LOAD* reason = nullptr);

} // namespace qhgl
