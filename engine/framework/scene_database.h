// Scene databases: the "SceneDatabase" object kind whose contents are a loaded object database, stacked in
// layers on the engine (newest first).
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo {

class CObjectDatabase;
class CObjectEntry;

constexpr std::uint32_t kSystemObjectCategoryHash = TypeHash("TypeInfo::Object::System");
constexpr std::uint32_t kSceneDatabaseHash = TypeHash("TypeInfo::Object::System::SceneDatabase");
constexpr std::uint32_t kSceneDatabaseFileNameHashProperty = TypeHash("SceneDatabaseFileNameHash");
constexpr std::uint32_t kFindAlreadyCreatedObjectProperty = TypeHash("FindAlreadyCreatedObject");

// Contents of a scene-database object.
struct S_SCENE_DATABASE {
    std::uint32_t fileNameHash;
    std::uint32_t flags;             // 0x40000000 / 0x20000000 from the push options
    std::uint32_t depth;             // layer it was pushed at
    CObject* previous;               // next database below in the stack
    CObjectEntry* entry;             // the database file's object-table entry, or null
    const CObjectDatabase* database; // once built
};

class CSceneDatabaseTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "SceneDatabase"; }
    std::uint32_t GetTypeHash() const override { return kSceneDatabaseHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kSystemObjectCategoryHash : 0;
    }
    // Takes a use of the database file's entry; a file the table does not know gives a database without
    // contents once built.
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    // One step: done when the file is built; abandoned when its build failed or it is unknown.
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
};

} // namespace wexo
