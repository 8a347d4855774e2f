// The sample boot data set.
#include "testing/sample/boot_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/application/database_names.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/object_database.h"
#include "engine/framework/param_kinds.h"
#include "engine/framework/property.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/input/standard_manager.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/render_registration_nodes.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_file.h"
#include "testing/gamedata/sample_data.h"
#include "testing/rendergraph/render_graph_writer.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/package_writer.h"

namespace qhgl::test {

namespace {

namespace fs = std::filesystem;

// Keys of the graph files in "system.rdb".
const std::uint32_t kTaskGraphFileKey = NameHash("Frame.TaskGraphFile");
const std::uint32_t kRenderGraphFileKey = NameHash("Frame.RenderGraphFile");

// Database kind word by file name: scene databases, singleton databases, and plain object databases for
// the script and document projects.
std::uint32_t DatabaseKind(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        const std::string s(suffix);
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".wexoscndb")) {
        return 2;
    }
    return endsWith(".wexosingletondb") ? 3 : 0;
}

S_STORED_VALUE HashValue(const char* property, std::uint32_t hash) {
    return StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, NameHash(property), {hash});
}

Bytes FrameDatabase() {
    S_OBJECT_DATABASE database;
    database.databaseKind = 2;
    database.definitions.push_back(S_DEFINITION{
        kSampleTaskGraphName,
        wexo::kTaskGraphHash,
        {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, wexo::kTaskGraphFileResourceHashProperty,
                                    {kTaskGraphFileKey})}});
    database.definitions.push_back(S_DEFINITION{
        kSampleRenderGraphName,
        wexo::kRenderGraphHash,
        {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, wexo::kRenderGraphFileResourceHashProperty,
                                    {kRenderGraphFileKey})}});
    // The objects the frame's nodes hold: the user-interface manager, the frame and parallel-processing
    // parameters, and the view with its parameter object (no camera yet, so the pair stays unused).
    database.definitions.push_back(
        S_DEFINITION{kSampleUserInterfaceManagerName, wexo::impl_qhgl::kStandardManagerKindHash, {}});
    database.definitions.push_back(
        S_DEFINITION{kSampleFrameParamName,
                     wexo::kFrameParamHash,
                     {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, NameHash("FramePerSecond"), {60u})}});
    database.definitions.push_back(
        S_DEFINITION{kSampleParallelParamName,
                     wexo::kParallelParamHash,
                     {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, NameHash("ParallelUnitNum"), {0u})}});
    database.definitions.push_back(
        S_DEFINITION{kSampleViewParamName, wexo::TypeHash("TypeInfo::Object::3D::ViewParam"), {}});
    database.definitions.push_back(
        S_DEFINITION{kSampleViewName,
                     wexo::impl_qhgl::kViewTypeHash,
                     {HashValue("ViewParamObjectNameHash", kSampleViewParamName)}});
    return WriteObjectDatabase(database);
}

S_RESOURCE Record(std::uint32_t key, std::uint32_t typeHash, Bytes plain, std::uint32_t compression = 0) {
    S_RESOURCE resource;
    resource.key = key;
    resource.typeHash = typeHash;
    resource.location = 2;
    resource.compression = compression;
    resource.plain = std::move(plain);
    return resource;
}

bool Fail(const std::string& path) {
    std::fprintf(stderr, "sample boot data: cannot write %s\n", path.c_str());
    return false;
}

bool WriteSave(const S_SAMPLE_BOOT_DATA& options) {
    if (options.save == E_SAMPLE_SAVE::ABSENT) {
        return true;
    }
    const fs::path folder = fs::path(options.configRoot) / "Dorvane" / "Steam" / "R7T" / "0";
    std::error_code error;
    fs::create_directories(folder, error);
    std::vector<std::uint8_t> bytes;
    if (options.save != E_SAMPLE_SAVE::EMPTY) {
        CSaveDataManager manager;
        manager.InitSaveDataInMemory();
        // The stand-in store has no user, so the account id and the mask's user word are 0.
        bytes = BuildSaveFile(&manager, SaveMaskSeed(0));
        if (bytes.empty()) {
            return Fail((folder / kSaveFileName).string());
        }
        if (options.save == E_SAMPLE_SAVE::DAMAGED) {
            bytes[bytes.size() - kSaveFileTrailerSize] ^= 1u;
        }
    }
    const std::string path = (folder / kSaveFileName).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? true : Fail(path);
}

} // namespace

const std::vector<std::string>& SamplePackageNames() {
    static const std::vector<std::string> names(std::begin(app_data::kSystemPackages),
                                                std::end(app_data::kSystemPackages));
    return names;
}

const std::vector<std::string>& SampleDatabaseNames() {
    // Every database the start-up pushes, in the order it pushes them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& list : {std::vector<std::string>(std::begin(app_data::kProjectDatabases),
                                                          std::end(app_data::kProjectDatabases)),
                                 std::vector<std::string>(std::begin(app_data::kEditorDatabases),
                                                          std::end(app_data::kEditorDatabases)),
                                 std::vector<std::string>(std::begin(app_data::kVoiceDatabases),
                                                          std::end(app_data::kVoiceDatabases)),
                                 std::vector<std::string>(std::begin(app_data::kStartupDatabases),
                                                          std::end(app_data::kStartupDatabases))}) {
            all.insert(all.end(), list.begin(), list.end());
        }
        return all;
    }();
    return names;
}

Bytes BuildSampleTaskGraphFile() {
    // Root, frame synchronisation, the application callback of timing 0, the view's light and primitive
    // registration, and the commit to the next render, one after the other.
    S_GRAPH_FILE file;
    file.tag = wexo::internal::kTaskGraphFileTag;
    const S_STORED_VALUE view = HashValue("ViewObjectNameHash", kSampleViewName);
    S_GRAPH_NODE frameSync;
    frameSync.kindHash = wexo::kFrameSyncNodeHash;
    frameSync.values = {HashValue("UserInterfaceManagerObjectNameHash", kSampleUserInterfaceManagerName),
                        HashValue("FrameParamObjectNameHash", kSampleFrameParamName), view};
    S_GRAPH_NODE callback;
    callback.kindHash = wexo::kApplicationCallbackNodeHash;
    callback.values = {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, NameHash("Timing"), {0u})};
    S_GRAPH_NODE beginLight;
    beginLight.kindHash = wexo::kBeginRegisterLightNodeHash;
    beginLight.values = {view};
    S_GRAPH_NODE endLight;
    endLight.kindHash = wexo::kEndRegisterLightAndBeginRegisterPrimitiveNodeHash;
    endLight.values = {view};
    S_GRAPH_NODE endPrimitive;
    endPrimitive.kindHash = wexo::kEndRegisterPrimitiveNodeHash;
    endPrimitive.values = {view};
    S_GRAPH_NODE commit;
    commit.kindHash = wexo::kCommitToNextRenderNodeHash;
    std::vector<S_GRAPH_NODE> chain = {S_GRAPH_NODE{}, frameSync,    callback, beginLight,
                                       endLight,       endPrimitive, commit};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i].successors = {static_cast<std::uint32_t>(i + 1)};
    }
    for (const S_GRAPH_NODE& node : chain) {
        file.nodes.push_back(WriteGraphNode(node));
    }
    return WriteGraphFile(file);
}

Bytes BuildSampleRenderGraphFile() {
    // The scene bracket around a clear of the frame's colour target to an opaque dark blue, which shows that
    // frames reach the screen. The bracket's one colour entry names no object, so it keeps the back buffer
    // the renderer opened as its target.
    CRenderGraphWriter graph;
    graph.Add(wexo::impl_qhgl::E_RENDER_NODE_BEGINSCENE,
              {StoredValue<std::uint8_t>(wexo::E_PROPERTY_U8, wexo::TypeHash("Flag"), {2}),
               StoredValue<std::uint8_t>(wexo::E_PROPERTY_U8, wexo::TypeHash("ColorRenderTargetNum"), {1})});
    graph.Add(wexo::impl_qhgl::E_RENDER_NODE_CLEARSCENE,
              {StoredValue<std::int32_t>(wexo::E_PROPERTY_S32, wexo::TypeHash("Target"), {1}),
               StoredValue<std::uint8_t>(wexo::E_PROPERTY_U8, wexo::TypeHash("Color"), {24, 40, 72, 255}),
               F32Value("Z", 1.0f)});
    graph.Add(wexo::impl_qhgl::E_RENDER_NODE_ENDSCENE);
    return graph.Write();
}

bool WriteSampleBootData(const S_SAMPLE_BOOT_DATA& options) {
    const fs::path packages = fs::path(options.root) / "data" / "zevra_rsc";
    std::error_code error;
    fs::create_directories(packages, error);
    for (const std::string& name : SamplePackageNames()) {
        S_DATABASE package;
        if (name == "system.rdb") {
            for (const std::string& database : SampleDatabaseNames()) {
                S_OBJECT_DATABASE empty;
                empty.databaseKind = DatabaseKind(database);
                package.resources.push_back(
                    Record(NameHash(database.c_str()), wexo::kObjectDatabaseFileHash,
                           database == kSampleFrameDatabase ? FrameDatabase() : WriteObjectDatabase(empty)));
            }
            // The task graph is stored deflated, so a boot also starts the decompressing workers.
            package.resources.push_back(
                Record(kTaskGraphFileKey, wexo::internal::kTaskGraphFileHash, BuildSampleTaskGraphFile(), 1));
            package.resources.push_back(Record(kRenderGraphFileKey, wexo::internal::kRenderGraphFileHash,
                                               BuildSampleRenderGraphFile()));
        }
        const std::string path = (packages / name).string();
        if (!WriteDatabase(path, package)) {
            return Fail(path);
        }
    }
    if (options.writeArchive && !WriteSampleGameData(options.root)) {
        return Fail(options.root + "/data/pd_ww/LINKDATA.BIN");
    }
    return WriteSave(options);
}

} // namespace qhgl::test
