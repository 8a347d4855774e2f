// The base of every shader object: one shader binary bound to the graphics device with its programs,
// parameter blocks, state-group records and static-switch variation, and the virtual operations through
// which renderers drive it.
#pragma once

#include <cstdint>

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_binary_format.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

class CGraphicsDevice;
class CShaderBinary;
class CShaderContext;
class CShaderFeature;
class CShadowMap;
class CTextureSet;
struct S_HAIR_INSTANCE;
struct S_SHADER_STAGE_PROGRAM;
struct S_VECTOR4;

// Bits of CShader::m_flags.
enum : u32 {
    kShaderFlagDerived0001 = 0x0001,
    kShaderFlagVariantTextureList = 0x0002,
    kShaderFlagRefreshOnVariation = 0x0004,
    kShaderFlagCreatePrograms = 0x0008,
    kShaderFlagLookUpEntries = 0x0010,
    kShaderFlagVariationPending = 0x0020,
    kShaderFlagRebuildTextureList = 0x0040,
    kShaderFlagCheckTextureLayout = 0x0080,
    kShaderFlagRebuildBindings = 0x0100,
    kShaderFlagPushSlotValues = 0x0200,
    kShaderFlagFetchShadowMaps = 0x0400,
    kShaderFlagCommitting = 0x0800,
    kShaderFlagAlphaTest = 0x1000,
    kShaderFlag2000 = 0x2000,
};

inline constexpr u32 kShaderMaxExtraBlocks = 4;
inline constexpr u32 kShaderSamplerSlots = 16;

struct S_TEXTURE;

// One sampler description: register (16 = none), value slot (8 = none), texture-list position, name.
struct S_SAMPLER_DESCRIPTION {
    s32 samplerRegister;
    s32 valueSlot;
    s32 listPosition;
    const char* name;
};
// Tables T and S; binding code c (stage c / 128, slot c % 128) addresses entry (c / 128) x 80 + c % 128.
inline constexpr u32 kSamplerDescriptionEntries = 88;
struct S_SAMPLER_DESCRIPTIONS {
    S_SAMPLER_DESCRIPTION t[kSamplerDescriptionEntries];
    S_SAMPLER_DESCRIPTION s[kSamplerDescriptionEntries];
    s16 valueSlotCount;
    u8 blocking; // 1: the binding-code entries are not rebuilt
};
void ResetSamplerDescriptions(S_SAMPLER_DESCRIPTIONS* d);
inline void ResetSamplerBindingState(S_SAMPLER_DESCRIPTIONS* d) {
    ResetSamplerDescriptions(d);
}
// Codes that address no entry are ignored.
void WriteSamplerDescriptionT(S_SAMPLER_DESCRIPTIONS* d, s32 code, s32 samplerRegister, s32 valueSlot,
                              const char* name);
void WriteSamplerDescriptionS(S_SAMPLER_DESCRIPTIONS* d, s32 code, s32 samplerRegister, s32 valueSlot,
                              const char* name);
S_SAMPLER_DESCRIPTION* FindSamplerDescription(S_SAMPLER_DESCRIPTION* table, s32 code);

// The material's texture list as the material setter copies it into the shader.
struct S_MATERIAL_TEXTURE_ENTRY {
    u16 textureIndex; // into the bound texture set
    u16 value;        // texture-coordinate set number
    u16 codeT;
    u16 codeS; // the usage kind in the material-variant form
    u16 notRead;
    u16 usageClass;
};
inline constexpr u32 kMaterialTextureEntries = 32;
struct S_MATERIAL_TEXTURE_LIST {
    u16 totalCount;
    u16 stageCount; // entries feeding the texture stages; the rest are bound by binding code
    s16 specialIndex;
    u16 notRead;
    S_MATERIAL_TEXTURE_ENTRY entries[kMaterialTextureEntries];
    u64 trailing;
};
// One record of a parameter handle list: the handle and the name the shader resolves, between fields of
// the caller (what kind of data it keeps for the parameter, how many elements, and where).
struct S_SHADER_PARAMETER_REFERENCE {
    u32 kind; // the caller's: kParameterReferenceIntegers, ...Floats or ...Text
    s16 handle;
    u16 count; // the caller's: elements of the data (characters for text)
    const char* name;
    void* data; // the caller's
};
enum : u32 { kParameterReferenceIntegers, kParameterReferenceFloats, kParameterReferenceText };
struct S_SHADER_PARAMETER_REFERENCE_LIST {
    u32 count;
    S_SHADER_PARAMETER_REFERENCE* records;
};

// The value of a sampler-texture slot that sends nothing.
inline const S_TEXTURE* const kSamplerSlotUnchanged = reinterpret_cast<const S_TEXTURE*>(uintptr_t(1));

class CShader : public CResource {
public:
    CShader();
    // The class's own parameter declarations; the base declares none.
    static const S_SHADER_PARAMETER_TABLE* ParameterList() { return nullptr; }
    // The feature modules' storage and parameter count of a binary; false when a required feature has no
    // registered module.
    static bool ComputeParameterStorageSize(const CShaderBinary* binary, u32* instanceBytes,
                                            u32* parameterCount);
    // Releases what Initialize took; never frees the object's memory (DeleteThis does).
    ~CShader() override;

    // Fills the shader from its binary (see the factory): false when the binary is refused or a step fails;
    // the object is then left for the caller to release.
    bool Initialize(CGraphicsDevice* device, IMemoryAllocator* owner, CShaderBinary* binary,
                    void* mainBlockStorage, const S_SHADER_PARAMETER_TABLE* mainTable, u32 extraCount,
                    CShaderParameterBlock* const* extraBlocks,
                    S_SHADER_STAGE_PROGRAM** const programs[E_SHADER_BINARY_STAGE_COUNT], void* rowStorage,
                    CShaderContext* context);
    // Creates every program of the binary not created yet and binds it; releases the program block after
    // success when asked.
    bool CreatePrograms(bool releaseProgramBlock);
    // Creates the programs the passes of the current selection name.
    bool CreatePassPrograms();

    // ---- Virtual operations, in slot order after those of CResource ----
    void DeleteThis() override;
    virtual void ReleasePrograms();
    virtual bool SelectState0ByKey(const void* key) { return SelectStateByKey(0, key); }
    virtual bool SelectState1ByKey(u32 key) { return SelectStateByKey(1, &key); }
    virtual bool SelectState2ByKey(const void* key) { return SelectStateByKey(2, key); }
    virtual bool SelectState3ByKey(const u32* key) { return SelectStateByKey(3, key); }
    virtual bool SelectState4ByKey(const void* key) { return SelectStateByKey(4, key); }
    virtual bool SelectState5ByKey(const char* key) { return SelectStateByKey(5, key); }
    virtual bool BeginCompute(void* a, void* b, void* c);
    virtual bool Activate();
    virtual void UnbindCompute(void* a);
    virtual void UnbindResources();
    virtual u32 GetComputePassCount();
    virtual u32 GetPassCount();
    virtual void EndCompute() {}
    virtual void EndComputeSection();
    virtual bool SetComputePass(void* a, s32 n);
    virtual bool SetPass(s32 n);
    virtual void InvalidateComputePass() { m_currentPass = -1; }
    virtual void InvalidatePass() { m_currentPass = -1; }
    virtual void CommitCompute(void* a);
    virtual s32 CommitParameters();
    virtual bool AcceptsComputeBegin(void*, void*, void*) { return false; }
    virtual bool GetDispatchSize(u32*, u32*, u32*) { return false; }
    virtual bool QueryDispatchOption() { return false; }
    virtual bool IsFlag2000Set() { return (m_flags & kShaderFlag2000) != 0; }
    // The flag above is the velocity flag (SetVelocityFlag of the feature modules sets it).
    bool GetVelocityFlag() { return IsFlag2000Set(); }
    // Whether the renderer's 2D draw path commits this shader's parameters before every draw (the blur,
    // distortion and radial-blur panes do).
    virtual bool QueryKindOption() { return false; }
    bool AlwaysCommitOnDraw() { return QueryKindOption(); }
    virtual CShaderFeature* FindFeature(const char*) { return nullptr; }
    virtual u32 CountListItems(const S_SHADER_DEFAULT_RECORD* record);
    virtual u32 GetListItem(char* buffer, u32 capacity, const S_SHADER_DEFAULT_RECORD* record, u32 n);
    virtual const char* GetName();
    // Each record's handle becomes the index of its name in the main block, or the index in extra block i
    // with (i + 1) << 14, or the negative lookup result; the record's handle is the search hint.
    virtual void ResolveParameterHandles(S_SHADER_PARAMETER_REFERENCE_LIST* list);
    virtual void SetTexture(s32, void*, void*) {}
    virtual bool WantsPlainDraw(void*, s32, s32) { return false; }
    virtual s32 ComputeDrawParameters(s32, s32, s32* out1, s32* out2) {
        *out1 = *out2 = 0;
        return 0;
    }
    virtual bool HasOwnDraw() { return false; }
    virtual void ReleaseDrawResources() {}
    virtual bool GetDrawResourceB(s32) { return false; }
    virtual void OnDrawHookB() {}
    virtual bool GetDrawResourceA(s32) { return false; }
    virtual void OnDrawHookA() {}
    virtual void DrawItem(void*, s32, s32) {}
    virtual void SetStandardTexture(s32 code, void* view, void* texture) { SetTexture(code, view, texture); }
    virtual bool InitializeParameters() { return true; }
    virtual void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions);
    virtual void OnNoVariationAccepted() {}
    virtual bool AcceptsVariation(const void*, const void*) { return true; }
    virtual bool SelectState0(u32 n) { return SelectState(0, n); }
    virtual bool SelectState1(u32 n) { return SelectState(1, n); }
    virtual bool SelectState2(u32 n) { return SelectState(2, n); }
    virtual bool SelectState3(u32 n) { return SelectState(3, n); }
    virtual bool SelectState4(u32 n) { return SelectState(4, n); }
    virtual bool SelectState5(u32 n) { return SelectState(5, n); }
    virtual bool SelectVariation(u32 n);
    virtual void OnComputePassSet(void*, s32) {}
    virtual void OnComputeSectionContinued(s32) {}
    // ---- Hair strand drawing: only the hair strand shaders give these a body ----
    virtual bool IsShadowHairShader() { return false; }
    virtual void PrepareHairDraw(const S_HAIR_INSTANCE*, s32* vertexBatches, s32* patchBatches) {
        *vertexBatches = *patchBatches = 0;
    }
    virtual bool BeginHairDraw() { return false; }
    virtual void EndHairDraw() {}
    virtual bool SetHairVertexBatch(s32) { return false; }
    virtual void EndHairVertexBatch() {}
    virtual bool SetHairPatchBatch(s32) { return false; }
    virtual void EndHairPatchBatch() {}
    virtual void DrawHairBatch(const u32* /*drawRecord*/) {}

    // ---- Passes, state groups, parameters ----
    bool ApplyPass(s32 n);
    bool ApplyComputePass(void* a, s32 n);
    // Looks the pass entries up again for the current selection and switches to the binding list of the
    // current pass.
    void RefreshShaderVariationIfDirty();
    void SwitchBindingList(s32 pass);
    // ---- Texture and sampler bindings (the first step of every commit) ----
    void UpdateBindings();
    void RebuildTextureBindings();
    void RebuildSlotNames();
    // The names callers of the pass layouts use for the two steps above.
    void SelectPassLayout(u32 pass) { SwitchBindingList(s32(pass)); }
    void RebuildSamplerNameTable() { RebuildSlotNames(); }
    u32 BuildTextureList(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set, f32* values,
                         const S_TEXTURE** textures);
    // The builder of material-variant lists (flag 0x02): entries carry a usage kind and class; the base
    // texture and the further kind-1, class-4 entries take the slots in order.
    u32 BuildTextureListVariant(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set, f32* values,
                                const S_TEXTURE** textures);
    // Keeps the texture configuration (state group 4) consistent with a material's list and writes the
    // material's global texture parameters; false only when a needed reselection found no exact record.
    bool SelectTextureStateForMaterial(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set);
    // Every coded entry agrees with the value slots of its sampler descriptions.
    bool CodedTexturesMatchDescriptions(const S_MATERIAL_TEXTURE_LIST& list);
    // The special-map entry agrees with the value its slot reads.
    bool SpecialMapMatches(const S_MATERIAL_TEXTURE_LIST& list);
    // Writers of the context's global block by name (nothing without a context or that parameter).
    void SetGlobalFloat(const char* name, f32 x);
    void SetGlobalVector(const char* name, const S_VECTOR4& v);
    // The pixel profile predates the one whose texture-coordinate scale is taken whole.
    bool UsesOlderPixelProfile() const;
    void FetchShadowTextures(CShadowMap* provider);
    // Keeps a counted reference on the shadow-map object.
    void SetShadowMap(CShadowMap* shadowMap);
    // Binding by texture usage, as the material set-ups call it: the same operation as SetStandardTexture.
    void SetTextureFromUsage(s32 usage, void* view, void* texture) {
        SetStandardTexture(usage, view, texture);
    }
    void PushTextureCoordinateValues();
    // Puts a texture into the slot that binding code `code` names in description table T (nothing when the
    // code has no sampler register).
    void BindTextureAtCode(s32 code, const S_TEXTURE* texture);
    // Texture flags and stage count of the current group-4 record (0 without the group).
    u32 GetTextureFlags() const;
    s32 GetTextureStageCount() const;
    bool ResolveVariation();
    bool UpdateGroup1Key(u32 key);
    // The material colour-source key of group 3 with its four colours (diffuse, ambient, specular, emissive).
    bool SetStateKey(u32 key, const S_VECTOR4* colours);
    bool SetSkinning(s32 blendCount, s32 paletteSize, u32 skinningFlags, s32 thirdCount);
    const u8* GetStateRecord(u32 group) const { return m_stateRecords[group]; }
    // Light limit of kind 0 to 3 (directional, point, spot, hemisphere) in the group-0 record; 0 without.
    s32 GetLightLimit(u32 kind) const;

    bool SetParameterByName(const char* name, u32 type, u32 count, const void* data);
    // Handle bits 14-15: 1 + the extra block it was found in; the four extra blocks are tried from there.
    bool SetParameterByHandle(s32 handle, u32 type, u32 count, const void* data, const char* name);
    // By handle and name through the blocks: a handle above 0x3FFF tries the extra blocks first, others the
    // main block first; false when no block holds the parameter.
    bool SetParameterValues(s32 handle, u32 type, u32 count, const void* data, const char* name);
    CShaderParameterBlock* FindExtraBlockByTable(const S_SHADER_PARAMETER_TABLE* table);
    // True when every stage texture of the list has the value equal to its position.
    static bool IsTextureListInOrder(const S_MATERIAL_TEXTURE_LIST& list);
    // Sampler register of a compute binding code in the binary's compute binding table; 16 when none.
    s32 GetComputeSamplerRegister(s32 code) const;
    CShaderParameterBlock* FindParameter(const char* name, s32* index);
    bool AddExtraBlock(CShaderParameterBlock* block);
    void SetExtraBlock(u32 i, CShaderParameterBlock* block);
    bool ApplyDefaultValues();

    CGraphicsDevice* m_device = nullptr;
    IMemoryAllocator* m_ownerAllocator = nullptr;
    CShaderBinary* m_shaderBinary = nullptr;
    CShaderContext* m_context = nullptr;
    CShaderParameterBlock* m_mainParameters = nullptr;
    CShaderParameterBlock* m_extraParameters[kShaderMaxExtraBlocks] = {};
    S_SHADER_STAGE_PROGRAM** m_programs[E_SHADER_BINARY_STAGE_COUNT] = {};
    const S_TEXTURE* m_samplerTextures[kShaderSamplerSlots] = {};
    const char* m_samplerNames[kShaderSamplerSlots] = {};
    S_SAMPLER_DESCRIPTIONS m_samplerDescriptions{};
    f32 m_slotValues[kShaderSamplerSlots] = {};
    S_MATERIAL_TEXTURE_LIST m_materialRecord{0, 0, -1, 0, {}, 0};
    s32 m_boundTextureCount = 0;
    const S_SHADER_BINDING_LIST* m_bindingList = nullptr;
    CTextureSet* m_boundTextures = nullptr;
    u32 m_stateGroups = 0;
    alignas(4) u8 m_stateRecords[kShaderStateGroupCount][48] = {};
    u8* m_currentVariation = nullptr;
    u8* m_requestedVariation = nullptr;
    s32 m_samplerSlotCount = 0;
    s32 m_firstShadowSlot = -1;
    s32 m_shadowSlotCount = 0;
    s32 m_totalSlotCount = kShaderSamplerSlots;
    u32 m_selectedState[kShaderSelectionCount] = {};
    const S_SHADER_ENTRY* m_passEntries = nullptr;
    s32 m_currentPass = -1;
    u32 m_flags = 0;
    CShadowMap* m_shadowMap = nullptr;
    // The usage record some render-state kinds attach (first word, flag word, eight unused bytes) and its
    // size; the kind that attaches it frees it.
    u32* m_usageRecord = nullptr;
    u32 m_usageRecordSize = 0;

private:
    bool SelectState(u32 group, u32 n);
    bool SelectStateByKey(u32 group, const void* key);
    S_SHADER_STAGE_PROGRAM* MakeProgram(u32 stage, u32 index);
    void BindPassProgram(u32 stage, s16 index);
};

} // namespace qhgl
