// Kind tests by type hash: exact kinds, and kinds derived through the base kinds registered with the
// engine (a base hash without a registered type info counts as not derived).
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class ITypeInfo;
} // namespace wexo

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kTextureCategoryTypeHash = 0xB672FAA2u; // "Texture"
inline constexpr std::uint32_t kTexturesTypeHash = 0x3059B9C3u;        // "Textures"
inline constexpr std::uint32_t kPhysicallyBasedEffectTypeHash = 0x79A26FA5u;
inline constexpr std::uint32_t kPhysicallyBased2EffectTypeHash = 0x0F191AD7u;
inline constexpr std::uint32_t kIesTypeHash = 0x5B50E299u;            // "IES"
inline constexpr std::uint32_t kPostEffect3LutTypeHash = 0x593A65D1u; // "PostEffect3Lut"
inline constexpr std::uint32_t kMaterialGroupBindTableTypeHash = 0x5153729Bu;
inline constexpr std::uint32_t kOidBindTableTypeHash = 0xDBCB74A9u;
inline constexpr std::uint32_t kOidBindTableExTypeHash = 0x9CB3A4B6u;
inline constexpr std::uint32_t kPartsModelGroupBindTableTypeHash = 0xBBF9B49Du;

// Whether some base kind of `info`, found transitively through the engine's type table, is `typeHash`.
bool DerivesFromKind(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash);
bool IsExactlyKind(const ITypeInfo* info, std::uint32_t typeHash);

inline bool IsDerivedFromTexture(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFromKind(info, engine, kTextureCategoryTypeHash);
}
inline bool IsTextureOrDerived(const ITypeInfo* info, const CEngine* engine) {
    return IsDerivedFromTexture(info, engine) || IsExactlyKind(info, kTextureCategoryTypeHash);
}
inline bool IsExactlyTexture(const ITypeInfo* info) {
    return IsExactlyKind(info, kTextureCategoryTypeHash);
}
inline bool IsExactlyPhysicallyBasedEffectShader(const ITypeInfo* info) {
    return IsExactlyKind(info, kPhysicallyBasedEffectTypeHash);
}
inline bool IsExactlyPhysicallyBased2EffectShader(const ITypeInfo* info) {
    return IsExactlyKind(info, kPhysicallyBased2EffectTypeHash);
}
inline bool IsExactlyIES(const ITypeInfo* info) {
    return IsExactlyKind(info, kIesTypeHash);
}
inline bool IsExactlyPostEffect3Lut(const ITypeInfo* info) {
    return IsExactlyKind(info, kPostEffect3LutTypeHash);
}

inline bool IsExactlyTextures(const ITypeInfo* info) {
    return IsExactlyKind(info, kTexturesTypeHash);
}
inline bool DerivesFromTextures(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFromKind(info, engine, kTexturesTypeHash);
}
// Texture-set objects: derived from "Textures" or exactly it.
inline bool IsTextures(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFromTextures(info, engine) || IsExactlyTextures(info);
}
inline bool IsExactlyMaterialGroupBindTable(const ITypeInfo* info) {
    return IsExactlyKind(info, kMaterialGroupBindTableTypeHash);
}
inline bool IsExactlyOIDBindTable(const ITypeInfo* info) {
    return IsExactlyKind(info, kOidBindTableTypeHash);
}
inline bool IsExactlyOIDBindTableEx(const ITypeInfo* info) {
    return IsExactlyKind(info, kOidBindTableExTypeHash);
}
inline bool IsExactlyPartsModelGroupBindTable(const ITypeInfo* info) {
    return IsExactlyKind(info, kPartsModelGroupBindTableTypeHash);
}

} // namespace wexo::impl_qhgl
