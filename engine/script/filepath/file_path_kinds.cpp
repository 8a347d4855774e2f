// The file-path kinds: path parameters, the files read through the engine file system, and the contents
// each kind keeps.
#include "engine/script/filepath/file_path_kinds.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/io/file_input_stream.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/physics/rigid/effect_mesh_data.h"
#include "engine/physics/rigid/model_data_callback.h"
#include "engine/script/filepath/file_path_2d_map.h"

namespace {

constexpr qhgl::AllocationTag kPathTag{0x3069};
constexpr std::uint32_t kModelFilePrefixTag = 0x4731485Fu; // "_H1G"
constexpr std::uint32_t kModelPrefixBytes = 12;

constexpr std::uint32_t kFilePathHash = wexo::TypeHash("FilePath");
constexpr std::uint32_t kVideoFilePathHash = wexo::TypeHash("QHGLVideoFilePath");
constexpr std::uint32_t kVideoFileSizeHash = wexo::TypeHash("QHGLVideoFileSize");

std::atomic<EffectDataLoader> g_effectDataLoader{nullptr};
std::atomic<LightProbeDataLoader> g_lightProbeLoader{nullptr};
std::atomic<VideoPathResolver> g_videoPathResolver{nullptr};

wexo::ResultWord Refuse(wexo::CEngine* engine, wexo::CObject* object) {
    object->m_instance = nullptr;
    wexo::CObjectList::Clear(object, engine);
    return wexo::MakeResult(false);
}

// The characters of a path parameter (no terminator); null when absent or empty.
const char* FindPath(const wexo::CParameterList* list, std::uint32_t nameHash, std::uint32_t* length) {
    const wexo::S_PARAMETER_RECORD* r = wexo::CParameterList::Find(list, nameHash, wexo::E_PROPERTY_U8);
    *length = r != nullptr && r->value != nullptr ? wexo::GetPropertyCount(r->typeCode) : 0;
    return *length != 0 ? static_cast<const char*>(r->value) : nullptr;
}

// A zero-terminated copy through the allocator.
char* CopyPath(qhgl::IMemoryAllocator* allocator, const char* path, std::uint32_t length) {
    auto* copy = static_cast<char*>(allocator->AllocateCleared(std::uint64_t{length} + 1, &kPathTag));
    if (copy != nullptr) {
        std::memcpy(copy, path, length);
    }
    return copy;
}

// Replays the bytes a reader took ahead before the rest of the stream.
class CLookAheadStream final : public qhgl::IInputStream {
public:
    CLookAheadStream(qhgl::IInputStream* stream, const std::uint8_t* ahead, std::uint32_t count)
        : m_stream(stream), m_ahead(ahead), m_count(count) {}
    std::uint64_t ReadByte(std::uint8_t* out) override {
        if (m_at < m_count) {
            *out = m_ahead[m_at++];
            return 1;
        }
        return m_stream->ReadByte(out);
    }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override {
        const std::uint64_t replay = std::min<std::uint64_t>(count, m_count - m_at);
        std::memcpy(static_cast<std::uint8_t*>(buffer) + offset, m_ahead + m_at, replay);
        m_at += static_cast<std::uint32_t>(replay);
        return replay + (count > replay ? m_stream->Read(buffer, offset + replay, count - replay) : 0);
    }
    std::uint64_t Skip(std::uint64_t count) override {
        const std::uint64_t replay = std::min<std::uint64_t>(count, m_count - m_at);
        m_at += static_cast<std::uint32_t>(replay);
        return replay + (count > replay ? m_stream->Skip(count - replay) : 0);
    }

private:
    qhgl::IInputStream* m_stream;
    const std::uint8_t* m_ahead;
    std::uint32_t m_count;
    std::uint32_t m_at = 0;
};

// Opens the path and hands the stream to `load`; the path copy is freed before returning.
template <typename Load>
void* LoadFromPath(qhgl::IMemoryAllocator* allocator, const char* path, std::uint32_t length, Load load) {
    char* copy = CopyPath(allocator, path, length);
    if (copy == nullptr) {
        return nullptr;
    }
    void* result = nullptr;
    {
        qhgl::CFileInputStream file;
        if (file.Open(copy, 0, qhgl::kFileOpenModeRead)) {
            result = load(&file);
            file.Close();
        }
    }
    allocator->Free(copy);
    return result;
}

void* LoadModelData(qhgl::IInputStream* file, qhgl::IMemoryAllocator* allocator) {
    std::uint8_t prefix[kModelPrefixBytes];
    std::uint32_t start = 0;
    const std::uint64_t got = qhgl::ReadInputStream(file, prefix, 0, sizeof(prefix));
    if (!FindModelDataStart(prefix, got, &start)) {
        return nullptr;
    }
    CLookAheadStream stream(file, prefix, kModelPrefixBytes);
    if (start != 0 && stream.Skip(start) != start) {
        return nullptr;
    }
    return qhgl::CreateG1MModelData(&stream, qhgl::GetGraphicsDevice(), allocator, nullptr);
}

} // namespace

void SetEffectDataLoader(EffectDataLoader loader) {
    g_effectDataLoader.store(loader, std::memory_order_release);
}

void SetLightProbeDataLoader(LightProbeDataLoader loader) {
    g_lightProbeLoader.store(loader, std::memory_order_release);
}

void SetVideoPathResolver(VideoPathResolver resolver) {
    g_videoPathResolver.store(resolver, std::memory_order_release);
}

void ResolveVideoPath(S_VIDEO_PATH_REQUEST* request) {
    if (VideoPathResolver resolve = g_videoPathResolver.load(std::memory_order_acquire)) {
        resolve(request);
    }
}

namespace qhgl {
CResource* LoadEffectData(IInputStream* stream, IMemoryAllocator* allocator) {
    EffectDataLoader load = g_effectDataLoader.load(std::memory_order_acquire);
    return load != nullptr ? load(stream, allocator) : nullptr;
}
} // namespace qhgl

bool FindModelDataStart(const std::uint8_t* prefix, std::uint64_t prefixBytes, std::uint32_t* start) {
    if (prefix == nullptr || prefixBytes < kModelPrefixBytes) {
        return false;
    }
    std::uint32_t tag;
    std::memcpy(&tag, prefix, 4);
    *start = 0;
    if (tag == kModelFilePrefixTag) {
        std::memcpy(start, prefix + 8, 4);
    }
    return true;
}

const char* VideoFileName(const char* path) {
    if (const char* slash = std::strrchr(path, '\\')) {
        return slash + 1;
    }
    if (const char* slash = std::strrchr(path, '/')) {
        return slash + 1;
    }
    return path;
}

// ---------------------------------------------------------------- light probes

qhgl::CResource* CFilePathObjectPathHolder::GetLightProbeData() {
    qhgl::SpinLockAcquire(&m_lock);
    if (m_data == nullptr && m_path != nullptr) {
        if (LightProbeDataLoader load = g_lightProbeLoader.load(std::memory_order_acquire)) {
            qhgl::CFileInputStream file;
            if (file.Open(m_path, 0, qhgl::kFileOpenModeRead)) {
                m_data = load(&file, m_allocator); // a failure leaves nothing: the next request tries again
                file.Close();
            }
        }
    }
    qhgl::CResource* data = m_data;
    qhgl::AtomicTakeFlag(&m_lock);
    return data;
}

void CFilePathObjectPathHolder::Release() {
    qhgl::SpinLockAcquire(&m_lock);
    // No renderer here to defer the release to: the data goes now.
    if (m_data != nullptr) {
        m_data->Release();
        m_data = nullptr;
    }
    if (m_path != nullptr) {
        m_allocator->Free(m_path);
        m_path = nullptr;
    }
    qhgl::AtomicTakeFlag(&m_lock);
}

// ---------------------------------------------------------------- the kinds

void CFilePathKindTypeInfo::ReleaseLoaded(E_KIND kind, void* loaded) {
    if (loaded == nullptr) {
        return;
    }
    switch (kind) {
    case E_KIND::EFFECT_MESH_DATA:
        qhgl::ReleaseEngineObjectRef(static_cast<qhgl::CEffectMeshData*>(loaded));
        break;
    case E_KIND::MODEL_DATA:
        qhgl::ReleaseModelData(static_cast<qhgl::CModelData*>(loaded));
        break;
    case E_KIND::EFFECT_DATA:
        static_cast<qhgl::CResource*>(loaded)->Release();
        break;
    default:
        break;
    }
}

std::uint32_t CFilePathKindTypeInfo::EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out,
                                                         std::uint32_t count, std::uint32_t first) const {
    static const wexo::S_PROPERTY_DESCRIPTOR kPath[] = {{0x1000000u, kFilePathHash, "FilePath", 0}};
    static const wexo::S_PROPERTY_DESCRIPTOR kVideo[] = {
        {0x1000000u, kVideoFilePathHash, "QHGLVideoFilePath", 0},
        {0x5000000u, kVideoFileSizeHash, "QHGLVideoFileSize", 0},
    };
    const wexo::S_PROPERTY_DESCRIPTOR* table = m_kind == E_KIND::VIDEO ? kVideo : kPath;
    const std::uint32_t n = m_kind == E_KIND::VIDEO ? 2 : 1;
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < n && written < count; ++i) {
        out[written++] = table[i];
    }
    return written;
}

const char* CFilePathKindTypeInfo::GetKindName() const {
    switch (m_kind) {
    case E_KIND::EFFECT_DATA:
        return "FilePathBasedEffectData";
    case E_KIND::EFFECT_MESH_DATA:
        return "FilePathBasedEffectMeshData";
    case E_KIND::MODEL_DATA:
        return "FilePathBasedModelData";
    case E_KIND::LIGHT_PROBES:
    case E_KIND::VIDEO:
        break;
    }
    return "ZevraFilePathBased";
}

std::uint32_t CFilePathKindTypeInfo::GetTypeHash() const {
    switch (m_kind) {
    case E_KIND::EFFECT_DATA:
        return kFilePathEffectDataHash;
    case E_KIND::EFFECT_MESH_DATA:
        return kFilePathEffectMeshDataHash;
    case E_KIND::MODEL_DATA:
        return kFilePathModelDataHash;
    case E_KIND::LIGHT_PROBES:
        return kFilePathLightProbesHash;
    case E_KIND::VIDEO:
        break;
    }
    return kFilePathVideoHash;
}

std::uint32_t CFilePathKindTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    if (index != 0) {
        return 0;
    }
    switch (m_kind) {
    case E_KIND::LIGHT_PROBES:
        return kLightProbeManagerHash;
    case E_KIND::VIDEO:
        return kVideoStreamsetHash;
    default:
        return kZevraUtilCategoryHash;
    }
}

wexo::ResultWord CFilePathKindTypeInfo::Create(wexo::CWorkerContext* context, wexo::CEngine* engine,
                                               wexo::CObject* object, const wexo::CParameterList* list) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    std::uint32_t length = 0;
    const char* path = FindPath(list, m_kind == E_KIND::VIDEO ? kVideoFilePathHash : kFilePathHash, &length);
    if (path == nullptr) {
        return Refuse(engine, object);
    }
    if (m_kind == E_KIND::VIDEO) {
        // The request's buffers hold 1023 characters: a longer path is refused rather than cut.
        if (length >= kVideoPathCapacity) {
            return Refuse(engine, object);
        }
        const std::uint32_t capacity = std::max(length + 1, kVideoPathCapacity);
        void* block = allocator->AllocateCleared(sizeof(S_VIDEO_STREAM_RECORD) + capacity, &kPathTag);
        if (block == nullptr) {
            return Refuse(engine, object);
        }
        auto* record = new (block) S_VIDEO_STREAM_RECORD();
        char* own = static_cast<char*>(block) + sizeof(S_VIDEO_STREAM_RECORD);
        std::memcpy(own, path, length);
        S_VIDEO_PATH_REQUEST request;
        request.fileName = VideoFileName(own);
        request.fullPath = own;
        std::memcpy(request.path, own, length);
        ResolveVideoPath(&request);
        request.path[kVideoPathCapacity - 1] = 0;
        std::memset(own, 0, capacity);
        std::memcpy(own, request.path, std::strlen(request.path));
        record->path = own;
        record->offset = request.offset;
        record->size = request.size;
        object->m_instance = record;
        object->PresetBuildSteps(0xFF);
        object->Build(context, engine);
        return wexo::MakeResult(true);
    }
    if (m_kind == E_KIND::LIGHT_PROBES) {
        void* block = allocator->AllocateCleared(sizeof(CFilePathObjectPathHolder), &wexo::kFrameworkTag);
        char* copy = block != nullptr ? CopyPath(allocator, path, length) : nullptr;
        if (copy == nullptr) {
            if (block != nullptr) {
                allocator->Free(block);
            }
            return Refuse(engine, object);
        }
        auto* holder = new (block) CFilePathObjectPathHolder();
        holder->m_path = copy;
        holder->m_allocator = allocator;
        object->m_instance = holder;
        object->PresetBuildSteps(0xFF);
        return wexo::MakeResult(true);
    }
    void* loaded = nullptr;
    switch (m_kind) {
    case E_KIND::EFFECT_MESH_DATA:
        loaded = LoadFromPath(allocator, path, length, [&](qhgl::IInputStream* file) -> void* {
            return qhgl::LoadEffectMeshData(qhgl::GetGraphicsDevice(), file, allocator, nullptr);
        });
        break;
    case E_KIND::MODEL_DATA:
        loaded = LoadFromPath(allocator, path, length,
                              [&](qhgl::IInputStream* file) { return LoadModelData(file, allocator); });
        break;
    default:
        loaded = LoadFromPath(allocator, path, length, [&](qhgl::IInputStream* file) -> void* {
            return qhgl::LoadEffectData(file, allocator);
        });
        break;
    }
    void* block =
        loaded != nullptr ? allocator->Allocate(sizeof(S_FILE_PATH_HOLDER), &wexo::kFrameworkTag) : nullptr;
    if (block == nullptr) {
        ReleaseLoaded(m_kind, loaded);
        return Refuse(engine, object);
    }
    object->m_instance = new (block) S_FILE_PATH_HOLDER{loaded};
    object->PresetBuildSteps(0xFF);
    return wexo::MakeResult(true);
}

void CFilePathKindTypeInfo::ReleaseContents(wexo::CWorkerContext*, wexo::CEngine* engine,
                                            wexo::CObject* object) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    void* contents = object->m_instance;
    if (contents != nullptr) {
        switch (m_kind) {
        case E_KIND::VIDEO:
            break;
        case E_KIND::LIGHT_PROBES: {
            auto* holder = static_cast<CFilePathObjectPathHolder*>(contents);
            holder->Release();
            holder->~CFilePathObjectPathHolder();
            break;
        }
        default:
            ReleaseLoaded(m_kind, static_cast<S_FILE_PATH_HOLDER*>(contents)->object);
            break;
        }
        allocator->Free(contents);
    }
    object->m_instance = nullptr;
    wexo::CObjectList::Clear(object, engine);
}

// ---------------------------------------------------------------- registration

namespace {

wexo::ResultWord RegisterKind(wexo::CEngine* engine, wexo::ITypeInfo* info) {
    return engine->RegisterTypeInfo(info->GetTypeHash(), info);
}

} // namespace

wexo::ResultWord RegisterFilePathLightProbesKind(wexo::CEngine* engine) {
    static CFilePathKindTypeInfo info(CFilePathKindTypeInfo::E_KIND::LIGHT_PROBES);
    return RegisterKind(engine, &info);
}

wexo::ResultWord RegisterFilePathVideoAndMapKinds(wexo::CEngine* engine) {
    static CFilePathKindTypeInfo video(CFilePathKindTypeInfo::E_KIND::VIDEO);
    static CFilePath2DMapTypeInfo map;
    const wexo::ResultWord result = RegisterKind(engine, &video);
    return wexo::IsSuccess(result) ? RegisterKind(engine, &map) : result;
}

wexo::ResultWord RegisterFilePathEffectDataKinds(wexo::CEngine* engine) {
    static CFilePathKindTypeInfo effect(CFilePathKindTypeInfo::E_KIND::EFFECT_DATA);
    static CFilePathKindTypeInfo mesh(CFilePathKindTypeInfo::E_KIND::EFFECT_MESH_DATA);
    const wexo::ResultWord result = RegisterKind(engine, &effect);
    return wexo::IsSuccess(result) ? RegisterKind(engine, &mesh) : result;
}

wexo::ResultWord RegisterFilePathModelDataKind(wexo::CEngine* engine) {
    static CFilePathKindTypeInfo info(CFilePathKindTypeInfo::E_KIND::MODEL_DATA);
    return RegisterKind(engine, &info);
}
