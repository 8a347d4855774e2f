// Object kinds built from a file path read on the creating thread instead of a packed resource: effect
// mesh data, model data and effect data holders, the light-probe path holder and the video stream record.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/framework/type_info.h"

namespace qhgl {
class IInputStream;
class CEffectMeshData;
class CModelData;
} // namespace qhgl

constexpr std::uint32_t kZevraUtilCategoryHash = wexo::TypeHash("TypeInfo::Object::ZevraUtil");
constexpr std::uint32_t kFilePathEffectDataHash =
    wexo::TypeHash("TypeInfo::Object::ZevraUtil::FilePathBasedEffectData");
constexpr std::uint32_t kFilePathEffectMeshDataHash =
    wexo::TypeHash("TypeInfo::Object::ZevraUtil::FilePathBasedEffectMeshData");
constexpr std::uint32_t kFilePathModelDataHash =
    wexo::TypeHash("TypeInfo::Object::ZevraUtil::FilePathBasedModelData");
constexpr std::uint32_t kLightProbeManagerHash = wexo::TypeHash("TypeInfo::Object::3D::LightProbeManager");
constexpr std::uint32_t kFilePathLightProbesHash =
    wexo::TypeHash("TypeInfo::Object::3D::LightProbeManager::ZevraFilePathBased");
constexpr std::uint32_t kVideoStreamsetHash = wexo::TypeHash("TypeInfo::Object::Video::Streamset");
constexpr std::uint32_t kFilePathVideoHash =
    wexo::TypeHash("TypeInfo::Object::Video::Streamset::ZevraFilePathBased");

// Loaders of data this library does not read itself, installed by the subsystems that own the formats.
// Without one the kind's object is refused (effect data) or stays unloaded (light probes).
using EffectDataLoader = qhgl::CResource* (*)(qhgl::IInputStream* stream, qhgl::IMemoryAllocator* allocator);
void SetEffectDataLoader(EffectDataLoader loader);
namespace qhgl {
// Effect data from the stream through the installed loader; null without one.
CResource* LoadEffectData(IInputStream* stream, IMemoryAllocator* allocator);
} // namespace qhgl
using LightProbeDataLoader = qhgl::CResource* (*)(qhgl::IInputStream* stream,
                                                  qhgl::IMemoryAllocator* allocator);
void SetLightProbeDataLoader(LightProbeDataLoader loader);

// Where the model data of a "FilePathBasedModelData" file begins: a file that starts with "_H1G" names the
// offset at byte 8; any other starts at 0. The 12 bytes read are the look-ahead the caller replays; false
// when fewer than 12 bytes exist.
bool FindModelDataStart(const std::uint8_t* prefix, std::uint64_t prefixBytes, std::uint32_t* start);

// The holder of a loaded engine object (effect data, effect mesh data, model data): one reference.
struct S_FILE_PATH_HOLDER {
    void* object = nullptr;
};

// The light-probe kind's contents: loaded on the first request, retried after a failure.
class CFilePathObjectPathHolder {
public:
    qhgl::CResource* GetLightProbeData();
    // Hands the loaded data on for release and frees the path copy.
    void Release();

    qhgl::CResource* m_data = nullptr;
    char* m_path = nullptr;
    std::uint32_t m_lock = 0;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
};

// The record a "Streamset" stream reads: the path, an offset and a size; the path buffer follows it.
struct S_VIDEO_STREAM_RECORD {
    char* path = nullptr;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};
inline constexpr std::uint32_t kVideoPathCapacity = 1024;

// What the application answers for a video about to be opened: the file name (after the last separator),
// the full path and a path buffer it may rewrite, with an offset and a size into the file.
struct S_VIDEO_PATH_REQUEST {
    const char* fileName = nullptr;
    const char* fullPath = nullptr;
    char path[kVideoPathCapacity] = {};
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
// The application's video-path resolution; the default leaves the request as it is.
using VideoPathResolver = void (*)(S_VIDEO_PATH_REQUEST* request);
void SetVideoPathResolver(VideoPathResolver resolver);
// Asks the installed resolution (nothing changes without one).
void ResolveVideoPath(S_VIDEO_PATH_REQUEST* request);
// The part of a path after its last backslash, else after its last slash, else the whole path.
const char* VideoFileName(const char* path);

// One type info for each kind of the family; they differ in name, hash, parent, properties and contents.
class CFilePathKindTypeInfo final : public wexo::IObjectTypeInfo {
public:
    enum class E_KIND : std::uint8_t { EFFECT_DATA, EFFECT_MESH_DATA, MODEL_DATA, LIGHT_PROBES, VIDEO };
    explicit CFilePathKindTypeInfo(E_KIND kind) : m_kind(kind) {}

    std::uint32_t EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override;
    std::uint32_t GetTypeHash() const override;
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    wexo::ResultWord Create(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object,
                            const wexo::CParameterList* list) override;
    void ReleaseContents(wexo::CWorkerContext* context, wexo::CEngine* engine,
                         wexo::CObject* object) override;
    bool RefreshContents(wexo::CWorkerContext*, wexo::CEngine*, wexo::CObject*) override { return true; }

private:
    // Drops the one reference a holder keeps on what its loader made.
    static void ReleaseLoaded(E_KIND kind, void* loaded);

    E_KIND m_kind;
};

// Registration steps of the application's pass, each registering its kinds in the pass's order.
wexo::ResultWord RegisterFilePathLightProbesKind(wexo::CEngine* engine);
// The video stream kind, then the 2D class map.
wexo::ResultWord RegisterFilePathVideoAndMapKinds(wexo::CEngine* engine);
// Effect data, then effect mesh data.
wexo::ResultWord RegisterFilePathEffectDataKinds(wexo::CEngine* engine);
wexo::ResultWord RegisterFilePathModelDataKind(wexo::CEngine* engine);
