// Writes the seed corpus of every fuzz target into <folder>/<target>/, from the project's own writers
// (valid inputs that load), so fuzzing starts from the formats' real shapes. Usage: fuzz_seed_writer <folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/math/math_types.h"
#include "engine/core/system.h"
#include "engine/framework/fcurve.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/object_database.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/builtin_shader_blobs.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/g1t_container.h"
#include "engine/script/behavior/behavior_tree_blackboard.h"
#include "engine/script/behavior/behavior_tree_node.h"
#include "engine/script/vm/opcodes.h"
#include "engine/sound/core/bank.h"
#include "fuzz/resource_package_keys.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_record.h"
#include "testing/behavior/behavior_tree_writer.h"
#include "testing/collision/collision_file_writer.h"
#include "testing/figure/figure_image_writer.h"
#include "testing/filepath/bmp_image_writer.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"
#include "testing/gfx/g1t_writer.h"
#include "testing/layout/font_set_writer.h"
#include "testing/layout/morph_file_writer.h"
#include "testing/layout/screen_layout_writer.h"
#include "testing/rendergraph/render_graph_writer.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/package_writer.h"
#include "testing/rigid/effect_mesh_writer.h"
#include "testing/rigid/physics_collection_writer.h"
#include "testing/rigid/physics_data_writer.h"
#include "testing/scene/pose_clip_writer.h"
#include "testing/script/module_image_writer.h"
#include "testing/shader/material_library_writer.h"
#include "testing/shader/shader_binary_writer.h"
#include "testing/shader/shader_set_writer.h"
#include "testing/sound/aac_writer.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/ogg_writer.h"
#include "testing/sound/wave_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path g_root;
bool g_ok = true;

void Seed(const char* target, const std::string& name, const void* data, std::size_t size) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    g_ok = g_ok && file.good();
}
void Seed(const char* target, const std::string& name, const Bytes& bytes) {
    Seed(target, name, bytes.data(), bytes.size());
}
template <class T> void Put(Bytes& out, const T& value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}
Bytes Payload(std::size_t size, std::uint32_t salt) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + salt) >> 3);
    }
    return bytes;
}

void CsvSeeds() {
    const char* documents[] = {
        "name,kind,count\nsword,1,3\nshield,2,\n",
        "a\r\nb,c\r\n,,\r\n",
        "single",
        "x,y,z,w,very long cell text that does not fit a short token,\n\n\n",
    };
    int n = 0;
    for (const char* text : documents) {
        Seed("csv_document", "doc" + std::to_string(n++), text, std::strlen(text));
    }
}

void RegionGridSeeds() {
    // origin, cell size, columns, rows, query point, key query, then cells and keys.
    Bytes b;
    Put(b, -8.0f), Put(b, -4.0f), Put(b, std::int32_t{4}), Put(b, std::int32_t{2});
    Put(b, std::uint8_t{4}), Put(b, std::uint8_t{4});
    Put(b, 1.5f), Put(b, 2.5f), Put(b, 0.3f), Put(b, 0.0f), Put(b, 1.0f);
    Put(b, std::uint8_t{0}), Put(b, std::uint8_t{4});
    for (std::uint8_t cell = 0; cell < 16; ++cell) {
        Put(b, static_cast<std::uint8_t>(cell % 5));
    }
    for (float key : {0.1f, 0.25f, 0.5f, 0.9f}) {
        Put(b, key);
    }
    Seed("region_grid", "grid4x4", b);
}

void FcurveSeeds() {
    Bytes b;
    Put(b, 0.75), Put(b, -10.0), Put(b, 10.0), Put(b, 0.5), Put(b, std::uint8_t{0});
    Put(b, 1.0), Put(b, -1.5), Put(b, 0.5), Put(b, -0.1);
    const wexo::E_FCURVE_SEGMENT kinds[] = {wexo::E_FCURVE_SEGMENT_STEP, wexo::E_FCURVE_SEGMENT_LINEAR,
                                            wexo::E_FCURVE_SEGMENT_BEZIER, wexo::E_FCURVE_SEGMENT_BEZIER};
    for (int k = 0; k < 4; ++k) {
        wexo::S_FCURVE_KEY key{};
        key.kind = kinds[k];
        key.time = 0.5 * k;
        key.outTime = 0.1;
        key.outValue = 0.2;
        key.inTime = -0.1;
        key.inValue = -0.2;
        key.leaving = k;
        key.arriving = k;
        Put(b, key);
    }
    Seed("fcurve", "four_keys", b);
}

void PackedOffsetSeeds() {
    Bytes b;
    for (std::uint64_t i = 0; i < 256; ++i) {
        Put(b, i % 7 == 0 ? std::uint64_t{0} : (i * 0x10001ull) << (i % 40));
    }
    Seed("packed_offset_table", "two_blocks", b);
}

void DatabaseSeeds() {
    using namespace qhgl::test;
    S_OBJECT_DATABASE database;
    for (std::uint32_t i = 0; i < 4; ++i) {
        database.definitions.push_back(
            {0x100u + i,
             0xABCD0000u + i,
             {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, 0x10, {i, i + 1}),
              StoredValue<float>(wexo::E_PROPERTY_F32, 0x20, {1.0f * static_cast<float>(i), 2.0f, 3.0f})}});
    }
    Seed("object_database", "four_definitions", WriteObjectDatabase(database));
    database.definitions.clear();
    database.databaseKind = 2;
    Seed("object_database", "empty_scene", WriteObjectDatabase(database));

    S_GRAPH_FILE graph;
    graph.extraHeader = 8;
    for (std::uint32_t n = 0; n < 3; ++n) {
        S_GRAPH_NODE node;
        node.kindHash = n == 0 ? 0 : 0x1234u + n;
        node.nameHash = 0x77u + n;
        node.successors = {n + 1};
        node.values = {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, 0x30, {9 + n})};
        node.name = "node" + std::to_string(n);
        graph.nodes.push_back(WriteGraphNode(node));
    }
    Seed("graph_file", "render_three_nodes", WriteGraphFile(graph));
    graph.tag = 0x4E47545F;
    graph.nodes.resize(1);
    Seed("graph_file", "task_one_node", WriteGraphFile(graph));
}

// Packages whose resources all live in the package file itself (the target writes only that file).
void PackageSeeds() {
    using namespace qhgl::test;
    S_OBJECT_DATABASE objects;
    objects.definitions.push_back(
        {0x51u, 0xABCDu, {StoredValue<std::uint32_t>(wexo::E_PROPERTY_U32, 0x10, {7})}});
    S_GRAPH_FILE graph;
    S_GRAPH_NODE node;
    node.name = "root";
    graph.nodes.push_back(WriteGraphNode(node));
    S_DATABASE package;
    package.headerExtension = Bytes{1, 2, 3, 4};
    std::uint32_t key = kFuzzFirstKey;
    for (std::uint32_t compression : {0u, 1u, 3u}) {
        S_RESOURCE blob;
        blob.key = key++;
        blob.typeHash = kFuzzBlobHash;
        blob.compression = compression;
        blob.maskWord = 0x40 + key;
        blob.recordListCount = key % 3;
        blob.plain = Payload(300 + 5000 * compression, key);
        package.resources.push_back(blob);
    }
    S_RESOURCE database;
    database.key = key++;
    database.typeHash = wexo::kObjectDatabaseFileHash;
    database.plain = WriteObjectDatabase(objects);
    package.resources.push_back(database);
    S_RESOURCE render;
    render.key = key++;
    render.typeHash = wexo::internal::kRenderGraphFileHash;
    render.compression = 3;
    render.maskWord = 0x99;
    render.plain = WriteGraphFile(graph);
    package.resources.push_back(render);
    const fs::path folder = g_root / "resource_package";
    fs::create_directories(folder);
    g_ok = g_ok && WriteDatabase((folder / "five_resources").string(), package);
    package.resources.resize(1);
    g_ok = g_ok && WriteDatabase((folder / "one_blob").string(), package);
}

void StreamSeeds() {
    using namespace qhgl::test;
    for (std::size_t size : {std::size_t{100}, std::size_t{40000}}) {
        const Bytes plain = Payload(size, static_cast<std::uint32_t>(size));
        Seed("zlib_stream", "framed" + std::to_string(size), FrameBlocks(plain));
        const std::uint32_t seed = DeriveMaskSeed(0x5A17u + static_cast<std::uint32_t>(size));
        Bytes masked;
        Put(masked, seed);
        const Bytes blocks = MaskBlocks(plain, seed);
        masked.insert(masked.end(), blocks.begin(), blocks.end());
        Seed("masked_stream", "masked" + std::to_string(size), masked);
    }
    // Virtual-file stream: offset, length, then (kind, count) operations.
    Bytes b;
    Put(b, std::uint16_t{100}), Put(b, std::uint16_t{9000});
    for (std::uint16_t count :
         {std::uint16_t{10}, std::uint16_t{5000}, std::uint16_t{1}, std::uint16_t{300}}) {
        for (std::uint8_t kind = 0; kind < 3; ++kind) {
            Put(b, kind), Put(b, count);
        }
    }
    Seed("virtual_file_stream", "reads_and_skips", b);
}

void ScriptSeeds() {
    using namespace zop;
    using namespace zop::test;
    namespace VK = E_VARIABLE_KIND;
    CModuleImageWriter w;
    const std::uint16_t total = w.AddExportedVariable("total", IntegerVar(0));
    const std::uint16_t values = w.AddExportedVariable("values", ArrayVar(3));
    w.AddVariable(IntegerVar(2));
    w.AddVariable(IntegerVar(3));
    w.AddVariable(IntegerVar(4));
    const std::uint16_t pair = w.AddExportedVariable("pair", StructVar(2));
    w.AddVariable(IntegerVar(7));
    w.AddVariable(DecimalVar(1.5f));
    w.AddString("alpha");
    const std::uint16_t beta = w.AddString("beta");
    const std::uint16_t text = w.AddExportedVariable("text", StringVar(0, 0));
    w.Import("shared", VK::INTEGER);
    const std::uint16_t imported = w.AddVariable(ImportVar(0));
    const std::uint16_t inspect = w.AddVariable(HostFunctionVar());
    w.HostBinding(16, inspect);
    CCodeBuilder& c = w.Code();
    const int entry = c.NewLabel();
    const int over = c.NewLabel();
    const int exit = c.NewLabel();
    const int top = c.NewLabel();
    const std::uint16_t function = w.AddExportedFunction("f", entry);
    c.AssignVar(total, 1);
    c.Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(IntegerVar(0));
    c.Branch(E_OPCODE::LOOP_BEGIN, exit);
    c.Bind(top);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).PushInt(3).Op(E_OPCODE::LT).Branch(E_OPCODE::LOOP_TEST, exit);
    c.Anchor().PushVar(total).PushRefVar(values).Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0);
    c.Op(E_OPCODE::PUSH_ELEMENT).Op(E_OPCODE::ADD).PushRefVar(total).EndStatement();
    c.Anchor().Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).EndStatement();
    c.Branch(E_OPCODE::JUMP_BACK, top);
    c.Bind(exit).Op(E_OPCODE::BLOCK_END);
    c.Anchor().Op(E_OPCODE::PUSH_STRING).U16(beta).PushRefVar(text).EndStatement();
    c.Anchor().PushRefVar(pair).PushVar(text).PushRefVar(values).Op(E_OPCODE::EXPAND_ARRAY);
    c.Op(E_OPCODE::CALL_HOST_VAR).U16(inspect);
    c.Anchor().Anchor().PushVar(total).PushInt(5).Op(E_OPCODE::CALL_SCRIPT_VAR).U16(function);
    c.PushRefVar(total).EndStatement();
    c.Anchor().PushVar(total).Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(imported).Op(E_OPCODE::ADD);
    c.PushRefVar(total).EndStatement().Yield();
    c.Branch(E_OPCODE::JUMP, over);
    // f(a, b) = a * 10 + b + pair.first
    c.Bind(entry).Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(0)).Cell(IntegerVar(0));
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1);
    c.Op(E_OPCODE::ASSIGN_N).U16(2).Op(E_OPCODE::RESERVE_LOCALS).U16(1);
    c.Op(E_OPCODE::PUSH_BLOCK_CACHED).U16(1).U16(0).U16(0).PushInt(10).Op(E_OPCODE::MUL);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(1).Op(E_OPCODE::ADD);
    c.PushRefVar(pair).Op(E_OPCODE::PUSH_MEMBER).U16(0).Op(E_OPCODE::ADD).Op(E_OPCODE::RETURN_UNWIND);
    c.Bind(over);
    Seed("script_module", "sample", w.Build());

    CModuleImageWriter small;
    small.AddExportedVariable("shared", IntegerVar(1));
    small.Code().Yield();
    Seed("script_module", "yield_only", small.Build());

    CDebugInfoImageWriter debug;
    debug.File("scripts/a.src").File("b.src").Name("total").Name("f");
    const std::uint32_t begin = w.CodeBegin();
    for (std::uint32_t k = 0; k < 12; ++k) {
        debug.Line(begin + 4 * k, static_cast<std::uint16_t>(k % 2), static_cast<std::uint16_t>(10 + k));
    }
    Seed("script_debug_info", "two_files", debug.Build());
}

void GraphicsSeeds() {
    using namespace qhgl;
    using namespace qhgl::test;
    const struct {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
    } blobs[] = {
        {"builtin_2d_vs", blobs::kBuiltin2DVertexShader, blobs::kBuiltin2DVertexShaderSize},
        {"builtin_2d_ps0", blobs::kBuiltin2DPixelShader0, blobs::kBuiltin2DPixelShader0Size},
        {"builtin_2d_ps6", blobs::kBuiltin2DPixelShader6, blobs::kBuiltin2DPixelShader6Size},
    };
    for (const auto& blob : blobs) {
        Seed("shader_container", blob.name, blob.data, blob.size);
    }

    S_G1T_FILE_SPEC file;
    S_G1T_TEXTURE_SPEC plain;
    plain.mips = 3;
    plain.log2Width = 4;
    plain.log2Height = 3;
    S_G1T_TEXTURE_SPEC compressed;
    compressed.format = 6; // 4x4 blocks
    compressed.log2Width = 5;
    compressed.log2Height = 5;
    compressed.extended = true;
    file.textures = {plain, compressed};
    Seed("g1t_texture", "two_textures", WriteG1T(file));
    S_G1T_TEXTURE_SPEC cube;
    cube.kind = 1;
    cube.log2Width = 3;
    cube.log2Height = 3;
    file.textures = {cube};
    file.version = kG1TVersion0500;
    Seed("g1t_texture", "cube_0500", WriteG1T(file));

    S_MATERIAL_LIBRARY_SPEC library;
    library.entries.resize(2);
    library.entries[0].name = "stone";
    library.entries[1].name = "moss";
    library.entries[1].c[0] = 0.5f;
    library.textures = WriteG1T(file);
    Seed("material_library", "two_entries", WriteMaterialLibrary(library));

    // State, rectangles, constants and a skip: commands that carry no object address.
    std::vector<std::uint32_t> list = {
        MakeToken(dl::SetViewports, 1),
        0,
        0,
        640,
        360,
        0,
        0x3F800000u,
        MakeToken(dl::SetScissorEnable, 1),
        MakeToken(dl::SetScissorRects, 1),
        8,
        8,
        600,
        300,
        MakeToken(dl::SetCullMode, 2),
        MakeToken(dl::SetDepthTestEnable, 1),
        MakeToken(dl::SetVertexConstantRows, 8),
        0,
        1u << 16,
        0x3F800000u,
        0,
        0,
        0x3F800000u,
        MakeToken(dl::Skip, 2),
        0,
        0,
        MakeToken(dl::Set2DScreenSize, 0),
        1280,
        720,
    };
    Bytes words(list.size() * 4);
    std::memcpy(words.data(), list.data(), words.size());
    Seed("display_list", "state_and_rects", words);
}

void FigureSeeds() {
    using namespace qhgl;
    using namespace qhgl::test;
    std::vector<S_VECTOR4> vertices;
    std::vector<S_WRITER_TRIANGLE> faces;
    MakeBoxGeometry(1.0f, 2.0f, 0.5f, &vertices, &faces);
    const Bytes hull = WriteConvexHullImage(vertices, faces);
    Seed("hull_image", "box", hull);
    Seed("hull_image", "box_no_octants",
         WriteConvexHullImage(vertices, faces, S_HULL_IMAGE_OPTIONS{false, false, false}));
    const Bytes boxMesh = WriteTriangleMeshImage(vertices, faces);
    std::vector<S_VECTOR4> grid;
    std::vector<S_WRITER_TRIANGLE> triangles;
    MakeGridGeometry(4, 8.0f, &grid, &triangles);
    Seed("mesh_image", "grid", WriteTriangleMeshImage(grid, triangles, 2, 3));
    Seed("mesh_image", "box", boxMesh);
    std::vector<S_HEIGHTFIELD_SAMPLE> samples;
    for (std::uint32_t i = 0; i < 16; ++i) {
        samples.push_back({i * 1000000u, static_cast<std::uint8_t>(i % 2)});
    }
    Seed("heightfield_image", "three_by_three", WriteHeightfieldImage(3, 3, 2.0f, -1.0f, 4.0f, samples));

    S_COLLISION_FILE_PRIMITIVE box{};
    box.type = 0;
    box.centre = {1, 2, 3, 1};
    box.axis[0] = {1, 0, 0, 0};
    box.axis[1] = {0, 1, 0, 0};
    box.axis[2] = {0, 0, 1, 0};
    box.halfExtents = {0.5f, 1, 1.5f, 0};
    S_COLLISION_FILE_PRIMITIVE capsule{};
    capsule.type = 3;
    capsule.centre = {-1, 0, 0, 1};
    capsule.axis[0] = {0, 1, 0, 0};
    capsule.radius = 0.25f;
    capsule.halfLength = 2.0f;
    S_COLLISION_FILE_PRIMITIVE sphere = capsule;
    sphere.type = 1;
    Seed("collision_file", "primitives", WriteCollisionPrimitiveFile({box, capsule, sphere}, 50, 4));
    Seed("collision_file", "hull", WriteCollisionBlockFile(2, hull));
    Seed("collision_file", "mesh", WriteCollisionBlockFile(1, boxMesh));
}

void ShaderBinarySeeds() {
    using namespace qhgl::test;
    const S_S2G_SPEC image = MakeSampleShaderSpec();
    for (const E_S2G_VERSION version : kAllS2GVersions) {
        Seed("shader_binary", std::string("sample_") + S2GVersionName(version),
             WriteShaderBinary(image, version));
    }
    S_S2G_SPEC withLibrary = image;
    S_MATERIAL_LIBRARY_SPEC library;
    library.entries.resize(1);
    library.entries[0].name = "plain";
    withLibrary.library = WriteMaterialLibrary(library);
    Seed("shader_binary", "sample_with_library", WriteShaderBinary(withLibrary, E_S2G_VERSION::V3000));
    // Shader-set containers of the classes the fuzz target stands in: a shadow-map object of each form.
    S_SHADER_SET_DESC set;
    set.entries = {{2, "STD-base", WriteShaderBinary(image, E_S2G_VERSION::V3000)},
                   {0, "SM", WriteShaderBinary(image, E_S2G_VERSION::V2000)},
                   {5, "WTR", WriteShaderBinary(image, E_S2G_VERSION::V1000)}};
    for (const std::uint32_t type : {0u, 2u, 6u}) {
        set.shadowMapType = type;
        set.flags = type & 3;
        Seed("shader_set", "three_entries_type" + std::to_string(type), WriteShaderSet(set));
    }
}

void SoundSeeds() {
    using namespace qhgl::test;
    S_WAVE_DESC plain;
    Seed("sound_wave_header", "stereo16", WriteWave(plain, Payload(400, 1)));
    S_WAVE_DESC looped;
    looped.channels = 6;
    looped.extensible = true;
    looped.validBits = 16;
    looped.channelMask = 0x3F;
    looped.loop = true;
    looped.loopStart = 4;
    looped.loopEnd = 20;
    looped.fillerBytes = 10;
    Seed("sound_wave_header", "extensible_loop", WriteWave(looped, Payload(6 * 2 * 32, 2)));
    S_WAVE_DESC floats;
    floats.channels = 1;
    floats.bitsPerSample = 32;
    floats.floatSamples = true;
    Seed("sound_wave_header", "mono_float", WriteWave(floats, Payload(64, 3)));
    S_XWMA_DESC xwma;
    xwma.blockAlign = 64;
    xwma.decodedBytes = {8192, 8192, 4096, 8192};
    Seed("sound_xwma", "data_then_table", WriteXwma(xwma));
    xwma.tableFirst = true;
    xwma.channels = 1;
    xwma.formatTag = 0x162;
    Seed("sound_xwma", "table_then_data", WriteXwma(xwma));
    std::vector<std::int16_t> tone(3000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>((i * 977) % 20000) - 10000;
    }
    S_QHAC_DESC aac;
    aac.channels = 1;
    Seed("sound_aac", "mono", WriteQhac(aac, tone));
    aac.loop = true;
    aac.loopStart = 1100;
    aac.loopEnd = 2500;
    Seed("sound_aac", "mono_loop", WriteQhac(aac, tone));
}

void GameDataSeeds() {
    using namespace qhgl::test;
    CLinkArchiveWriter archive(6);
    archive.AddFile(0, "plain text file, stored as it is", false);
    archive.AddFile(2, Payload(3000, 2), true);
    archive.AddFile(5, Payload(40, 5), false);
    Seed("game_archive", "three_files", archive.Build());

    Seed("game_table", "container", BuildContainer({Payload(12, 1), Payload(30, 2), {}, Payload(7, 3)}));
    CRecordStream rows;
    rows.Put<std::uint32_t>(3).Put<std::uint32_t>(8);
    for (std::uint32_t i = 0; i < 3; ++i) {
        rows.Put<std::uint32_t>(i).Put<float>(1.5f * static_cast<float>(i));
    }
    Seed("game_table", "rows", rows.Bytes());

    // The front of a save image with one stored slot; the target fills the rest of the image with zeros.
    CSaveDataManager manager;
    manager.InitSaveDataInMemory();
    manager.StoreLiveToSlot(1);
    Bytes image(kSaveImageSize);
    if (manager.SerializeAll(image.data(), kSaveImageSize) != kSaveImageSize) {
        g_ok = false;
    }
    image.resize(4096);
    Seed("save_image", "slot_one_front", image);
}

void LayoutSeeds() {
    using namespace qhgl::scl;
    Seed("screen_layout", "every_kind", testing::WriteEveryKindLayout());
    // The oldest version read keeps curves inside their pane bindings.
    Seed("screen_layout", "every_kind_0052", testing::WriteEveryKindLayout(kScreenLayoutVersionOldestRead));
    Seed("font_set", "sample", testing::WriteSampleFontSet());
    const auto tagged = [](std::uint16_t width, std::uint8_t mode, const std::u16string& text) {
        Bytes bytes;
        Put(bytes, width);
        Put(bytes, mode);
        for (const char16_t unit : text) {
            Put(bytes, static_cast<std::uint16_t>(unit));
        }
        return bytes;
    };
    Seed("tagged_text", "aligned",
         tagged(200, 0, u"^FE~CENTER~Title^FF~CENTER~\r\n^FE~RIGHT~a^^b^FF~RIGHT~"));
    Seed("tagged_text", "background_ruby",
         tagged(120, 9, u"^FE~BGCOLOR,255,0,0,255~ab^FF~BGCOLOR~^20^21~x~^FE~RUBY~cd^FF~RUBY,xyz~"));
    Seed("tagged_text", "custom_and_broken", tagged(64, 1, u"a^12~icon,3~b^G1^FE~NOPE~c^FF~LEFT~^34~open"));
    {
        qhgl::SMorphTargetData moved;
        moved.flags = 3;
        moved.positions = {{1, 0, 0, 0}, {0, 1, 0, 0}};
        moved.normals = {{0, 0, 1, 0}, {0, 1, 0, 0}};
        const std::vector<qhgl::testing::SMorphMeshSpec> meshes = {{2, {moved, moved}}, {5, {}}};
        Seed("morph_file", "version_0", qhgl::testing::WriteMorphFile(qhgl::kMorphFileVersion0, meshes));
        Seed("morph_file", "version_2_groups",
             qhgl::testing::WriteMorphFile(qhgl::kMorphFileVersion2, meshes, {1, 3}));
    }

    // TGA images: an 18-byte header, an optional colour map, then the pixels.
    const auto tga = [](std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t depth,
                        std::uint8_t descriptor, std::uint16_t mapLength, std::uint8_t mapBits,
                        const Bytes& body) {
        Bytes file(18, 0);
        file[2] = type;
        file[5] = static_cast<std::uint8_t>(mapLength);
        file[6] = static_cast<std::uint8_t>(mapLength >> 8);
        file[7] = mapBits;
        file[12] = static_cast<std::uint8_t>(width);
        file[13] = static_cast<std::uint8_t>(width >> 8);
        file[14] = static_cast<std::uint8_t>(height);
        file[15] = static_cast<std::uint8_t>(height >> 8);
        file[16] = depth;
        file[17] = descriptor;
        file.insert(file.end(), body.begin(), body.end());
        return file;
    };
    Seed("tga_image", "true_colour_32_top", tga(2, 4, 3, 32, 0x28, 0, 0, Payload(4 * 3 * 4, 1)));
    Seed("tga_image", "true_colour_24_bottom", tga(2, 3, 2, 24, 0x00, 0, 0, Payload(3 * 2 * 3, 2)));
    Seed("tga_image", "true_colour_16", tga(2, 2, 2, 16, 0x20, 0, 0, Payload(2 * 2 * 2, 3)));
    Seed("tga_image", "grey_run_length",
         tga(11, 8, 2, 8, 0x20, 0, 0, {0x83, 0x40, 0x03, 1, 2, 3, 4, 0x87, 9}));
    Bytes mapped = Payload(4 * 4, 4);
    const Bytes indices = {0, 1, 2, 3, 3, 2};
    mapped.insert(mapped.end(), indices.begin(), indices.end());
    Seed("tga_image", "colour_mapped", tga(1, 3, 2, 8, 0x20, 4, 32, mapped));
    Seed("tga_image", "colour_mapped_run_length", tga(9, 4, 1, 8, 0x30, 4, 32, [&] {
             Bytes body = Payload(4 * 4, 5);
             body.insert(body.end(), {0x81, 2, 0x01, 0, 3});
             return body;
         }()));
}

void BehaviorSeeds() {
    using namespace qhgl::test;
    // The blackboard's codec allocates through the behaviour-tree system.
    qhgl::CSystem* system = qhgl::AcquireSystem(nullptr, nullptr);
    if (system == nullptr || !CBehaviorTreeSystem::GetInstance().Initialize(CBehaviorTreeSystemSettings{})) {
        g_ok = false;
        return;
    }
    {
        CBehaviorTreeBlackboard blackboard;
        S_BT_BLACKBOARD_SETTINGS settings;
        settings.uniqueKeys = 1;
        if (!blackboard.Initialise(settings)) {
            g_ok = false;
        }
        const float goal[4] = {1.5f, -2, 0, 8};
        blackboard.SetVector("Goal", goal);
        blackboard.SetPointer("Owner", 0x1122334455667788ull);
        blackboard.SetInt(100, 1);
        blackboard.SetFloat(101, 0.25f);
        blackboard.SetExtra("Goal", 12, 0);
        const TreeBytes board = WriteBlackboard(blackboard);
        Seed("behavior_tree", "blackboard", board);

        // Root, a sequence of a host leaf (the target's host kind) and a reversed host leaf; named nodes.
        constexpr std::uint32_t kHostLeaf = 0x1EAF0001u;
        std::vector<S_BT_RECORD> records = {
            {bt_kind::kRoot, -1, 1, {}, false, "", false, -1},
            {bt_kind::kSequential, 0, 2, {0, 1, 1}, false, "", false, -1},
            {kHostLeaf, 1, 0, {100, 0, 0}, true, "Wait", false, -1},
            {bt_kind::kReverseDecorator, 1, 1, {}, false, "", false, -1},
            {kHostLeaf, 3, 0, {101, 0, 0}, true, "", false, -1},
        };
        const TreeBytes chunk = WriteTreeChunk(0x51, records);
        Seed("behavior_tree", "tree_chunk", chunk);
        Seed("behavior_tree", "tree_file",
             WriteTreeFile({{TreeTag("IBBG"), board}, {TreeTag("XXXX"), {}}, {TreeTag("ITBG"), chunk}}));
        std::vector<S_BT_RECORD> builtins = {
            {bt_kind::kRoot, -1, 1, {}, false, "", false, -1},
            {bt_kind::kSelector, 0, 3, {}, false, "", false, -1},
            {bt_kind::kLoopDecorator, 1, 1, {3}, false, "", false, -1},
            {kHostLeaf, 2, 0, {100, 0, 0}, true, "", false, -1},
            {bt_kind::kConditionDecorator, 1, 1, {7, 0}, false, "", false, -1},
            {kHostLeaf, 4, 0, {101, 0, 0}, true, "", false, -1},
            {kHostLeaf, 1, 0, {102, 0, 0}, true, "", false, -1},
        };
        Seed("behavior_tree", "tree_file_decorators",
             WriteTreeFile({{TreeTag("ITBG"), WriteTreeChunk(0x52, builtins)}}));
    }
    CBehaviorTreeSystem::GetInstance().Finalize();
    system->Release();
}

void OccluderSeeds() {
    // "_COQ" files: tag, version "0100", total size, quad count, then four corners (x, y, z, unused) a quad.
    const auto file = [](const std::vector<float>& quads) {
        const auto count = static_cast<std::uint32_t>(quads.size() / 16);
        Bytes bytes;
        Put(bytes, 0x514F435Fu);
        Put(bytes, 0x30303130u);
        Put(bytes, 16 + 64 * count);
        Put(bytes, count);
        for (const float value : quads) {
            Put(bytes, value);
        }
        return bytes;
    };
    const auto quad = [](float half, float z) {
        return std::vector<float>{-half, -half, z, 0, half, -half, z, 0, half, half, z, 0, -half, half, z, 0};
    };
    Seed("occluder_file", "one_quad", file(quad(1, 5)));
    std::vector<float> three = quad(1, 5);
    for (const float z : {8.0f, 12.0f}) {
        const std::vector<float> more = quad(2, z);
        three.insert(three.end(), more.begin(), more.end());
    }
    Seed("occluder_file", "three_quads", file(three));
}

void PoseClipSeeds() {
    qhgl::test::S_POSE_CLIP_DESC desc;
    desc.lengthFrames = 40;
    desc.basePoses = {0, 2, 0};
    desc.tracks[0] = {{1, 127, 0}, {0, 64, 10}, {1, 100, 30}};
    desc.tracks[1] = {{3, 127, 5}, {2, 20, 20}};
    Seed("pose_clip", "two_tracks", qhgl::test::WritePoseClip(desc));
    desc.frameRateField = 60;
    desc.tracks[1].clear();
    desc.tracks[2] = {{5, 127, 1}};
    Seed("pose_clip", "missing_pose_60fps", qhgl::test::WritePoseClip(desc));
}

void PhysicsDataSeeds() {
    using namespace qhgl;
    using namespace qhgl::test;
    S_G1P_ENTITY_SPEC entity;
    entity.word0 = 1;
    entity.word8 = 1;
    entity.id = 7;
    entity.body.mass = 2.0f;
    entity.body.shape = 1;
    CPhysicsDataWriter current;
    current.Scene(kG1PVersion2000, S_G1P_SCENE_PARAMETERS{})
        .Entity(entity)
        .Entity(entity)
        .Joint0(0, 1, 1, 1, S_VECTOR4{1, 0, 0, 0})
        .Joint(1, 144)
        .Joint(7, 12)
        .Group(3, 2);
    Seed("physics_data", "current_layouts", current.Build());
    CPhysicsDataWriter old;
    old.Scene(kG1PVersion0000, S_G1P_SCENE_PARAMETERS{}, 40)
        .EntityVersion(kG1PVersion1000)
        .Entity(entity)
        .JointVersion(kG1PVersion1000)
        .Joint0(0, 0, 1, 0, S_VECTOR4{0, 1, 0, 0})
        .Group(1, 0);
    Seed("physics_data", "old_layouts", old.Build());

    S_COLLISION_FILE_PRIMITIVE box{};
    box.type = 0;
    box.centre = {0, 0, 0, 1};
    box.axis[0] = {1, 0, 0, 0};
    box.axis[1] = {0, 1, 0, 0};
    box.axis[2] = {0, 0, 1, 0};
    box.halfExtents = {0.5f, 0.5f, 0.5f, 0};
    S_G1COX_ENTRY_SPEC first;
    first.position = {1, 0, 0, 1};
    first.chunk = WriteCollisionPrimitiveFile({box});
    S_G1COX_ENTRY_SPEC second = first;
    second.kind = 5;
    Seed("physics_collection", "collision_two_entries", WriteCollisionCollection({first, second}, 1));
    S_G1MX_SPEC shared;
    shared.vertexBytes = 64;
    shared.indexBytes = 12;
    Seed("physics_collection", "models_shared_empty", WriteModelCollection(shared));
    S_G1MX_SPEC bare;
    bare.version = 0x30303030u;
    bare.modelCount = 1;
    bare.models.assign(32, 0);
    Seed("physics_collection", "models_old_one", WriteModelCollection(bare));
}

void EffectMeshSeeds() {
    using namespace qhgl::test;
    S_EFFECT_MESH_SPEC mesh;
    mesh.elements = {{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}};
    mesh.vertexCount = 3;
    mesh.stride = 20;
    mesh.indexCount = 3;
    S_EFFECT_MESH_SPEC wide = mesh;
    wide.indexFormat = 2;
    S_EFFECT_MESH_SUBSET_SPEC subset;
    subset.mesh = 1;
    subset.values[4] = 7;
    Seed("effect_mesh", "two_meshes_1000", WriteEffectMeshFile({mesh, wide}, {subset}));
    Seed("effect_mesh", "one_mesh_0000",
         WriteEffectMeshFile({mesh}, {S_EFFECT_MESH_SUBSET_SPEC{}}, 0x30303030u));
}

void BmpSeeds() {
    using namespace qhgl::test;
    S_BMP_IMAGE_DESC colours;
    colours.width = 3;
    colours.height = 2;
    colours.pixels = {0xFF000033u, 0xFF000033u, 0xFFFFFFFFu, 0x00FFFFFFu, 0xFF123456u, 0xFF000033u};
    Seed("bmp_class_map", "colours_3x2", WriteBmpImage(colours));
    S_BMP_IMAGE_DESC indexed;
    indexed.width = 5;
    indexed.height = 1;
    indexed.bitCount = 8;
    indexed.coloursUsed = 2;
    indexed.palette = {0x000000u, 0xFFFFFFu};
    indexed.pixels = {0, 1, 1, 0, 1};
    Seed("bmp_class_map", "indexed_5x1", WriteBmpImage(indexed));
}

void SoundBankSeeds() {
    using namespace qhgl;
    using namespace qhgl::test;
    CQHSRBankWriter mixing(kQHSRMixingBank);
    mixing.Stamp(0xabcd0123)
        .AddMix(0x100, {7, 8, 9}, {0x51, 0x52, 0x99})
        .AddRoutedMix(0x101, {}, {}, {0x71, 0x7f, 0x70})
        .AddBusMap(0x200, 0xb2)
        .AddBusMapList(kQHSRChunkBusMapListA, 0x201, 0xb1, {0xb9, 0xb3, 0xb0})
        .AddCategoryLink(kQHSRChunkCategoryLinkB, 0x300)
        .AddGroup(0x400, 77)
        .AddInterval(0x500)
        .AddPlain(1)
        .AddAlias(kQHSRAliasKinds[static_cast<int>(EQHSLAliasKind::Mix)], {{0x1100, 0}, {0x1101, 0x101}});
    Seed("sound_bank", "mixing", mixing.Build());
    CQHSRBankWriter output(kQHSRMixingBank);
    output.AddOutputSetup(2, 2, {{0, 2, {1}}, {2, 2, {3}}, {4, 0, {4}}, {7, 0, {}}, {5, 0, {3}}});
    Seed("sound_bank", "output_setup", output.Build());
    CQHSRBankWriter sounds(kQHSRSoundBank);
    sounds.AddSound(kQHSRChunkSoundA, 1, 0x10000)
        .AddSound(kQHSRChunkSoundVariant, 2, 0x10000)
        .AddSound(kQHSRChunkSoundC, 3, 0x40000)
        .AddSound(kQHSRChunkSequence, 4, 0)
        .AddWave(20, 0)
        .AddWave(21, 1)
        .AddWave(22, 2)
        .StreamData(Payload(100, 6))
        .Stamp(42);
    Seed("sound_bank", "sounds_with_stream", sounds.Build());
    CQHSRBankWriter keyed(kQHSRSoundBank);
    keyed.Key({1, 2, 3, 4, 5, 6, 7, 8}).AddWave(30, 1).EncipheredStreamData(Payload(40, 7));
    Seed("sound_bank", "enciphered_stream", keyed.Build());
    // Entries whose tables the entry queries walk: a named single entry with a user-data block, an item
    // entry of two items, an element entry whose element links to itself.
    auto words = [](std::initializer_list<std::uint32_t> list) {
        Bytes bytes(list.size() * 4);
        std::memcpy(bytes.data(), list.begin(), bytes.size());
        return bytes;
    };
    CQHSRChunk single(kQHSRChunkSoundA, 56);
    single.Word(8, 5)
        .Word(12, (1u << 8) | (1u << 9))
        .Word(40, single.Append(StoredBankName("seed", true, 9)));
    single.Array(48, 52, {single.Append(words({0x44, 0, 16, 4, 0x64636261}))});
    CQHSRChunk items(kQHSRChunkSoundVariant, 68);
    items.Word(8, 6).Array(48, 52,
                           {items.Append(words({10, 1u << 8, 0, 0, 3, 0, 0, 0, 4, 0})),
                            items.Append(words({20, 1, 0, 0, 5, 0, 0, 0, 6, 0}))});
    CQHSRChunk elements(kQHSRChunkSequence, 56);
    const std::uint32_t link = elements.Append(words({0, 0, 0, 0}));
    Bytes element(64, 0);
    const std::uint32_t linkCount = 1;
    std::memcpy(element.data() + 40, &link, 4);
    std::memcpy(element.data() + 44, &linkCount, 4);
    elements.Word(8, 7).Array(36, 40, {elements.Append(element)});
    CQHSRBankWriter tables(kQHSRSoundBank);
    tables.Stamp(9).Add(single).Add(items).Add(elements);
    Seed("sound_bank", "entry_tables", tables.Build());

    // Short streams keep the seeds quick to decode.
    const Bytes mono = WriteOggVorbis(ToneSamples(4000, 1, 22050), 1, 22050, {"TITLE=seed", "LOOP=1000"});
    Seed("vorbis_stream", "raw_ogg_loop", mono);
    S_NOVS_HEADER looped;
    looped.loopStart = 500;
    Seed("vorbis_stream", "novs_loop", WriteNovs(mono, looped));
    S_NOVS_HEADER tracks;
    tracks.flags = 0x111;
    tracks.trackCount = 2;
    Seed("vorbis_stream", "novs_two_tracks",
         WriteNovs(WriteOggVorbis(ToneSamples(3000, 4, 44100), 4, 44100), tracks));
}

void RenderGraphSeeds() {
    using namespace qhgl::test;
    namespace k = wexo::impl_qhgl;
    Seed("render_graph", "main_deferred", WriteMainDeferredRenderGraph());
    CRenderGraphWriter regions;
    regions.Add(k::E_RENDER_NODE_BEGINCHECKSKIP, {U8Value("CheckSkipType", 10), U8Value("ViewID", 1)});
    regions.Add(k::E_RENDER_NODE_BEGINCHECKSKIP, {U8Value("CheckSkipType", 3), U8Value("ViewID", 0)});
    regions.Add(k::E_RENDER_NODE_BEGIN2D, {}, "Inner");
    regions.Add(k::E_RENDER_NODE_ENDCHECKSKIP);
    regions.Add(k::E_RENDER_NODE_ENDCHECKSKIP);
    regions.Add(k::E_RENDER_NODE_PROFILEEVENT,
                {U8Value("EventType", 3), TextValue("MarkerString", "Marker")});
    regions.Add(k::E_RENDER_NODE_SCRIPT,
                {U32Value("ScriptCodeObjectNameHash", 0), U32Array("ArgumentObjectNameHashArray", {1, 2})});
    regions.Add(k::E_RENDER_NODE_END2D);
    Seed("render_graph", "skip_regions", regions.Write());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    CsvSeeds();
    RegionGridSeeds();
    FcurveSeeds();
    PackedOffsetSeeds();
    DatabaseSeeds();
    StreamSeeds();
    PackageSeeds();
    ScriptSeeds();
    GraphicsSeeds();
    FigureSeeds();
    GameDataSeeds();
    ShaderBinarySeeds();
    SoundSeeds();
    LayoutSeeds();
    BehaviorSeeds();
    OccluderSeeds();
    PoseClipSeeds();
    SoundBankSeeds();
    PhysicsDataSeeds();
    BmpSeeds();
    EffectMeshSeeds();
    RenderGraphSeeds();
    if (!g_ok) {
        std::fprintf(stderr, "cannot write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
