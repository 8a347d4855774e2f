// The parameter kinds the frame task graph names: "Frame" (target rate and the frame's clock and delta
// histories) and "Parallel" (how many list elements a node walks before it splits the work).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo {

constexpr std::uint32_t kParamCategoryHash = TypeHash("TypeInfo::Object::Param");
constexpr std::uint32_t kFrameParamHash = TypeHash("TypeInfo::Object::Param::Frame");
constexpr std::uint32_t kParallelParamHash = TypeHash("TypeInfo::Object::Param::Parallel");

// Contents of a "Frame" object; index 0 of each history is the newest frame. The frame node writes the
// histories, the data gives the target rate.
struct S_FRAME_PARAM_CONTENTS {
    std::uint64_t clockCount[3];
    float deltaTime[3];
    float deltaTimeReal[3];
    std::uint32_t framePerSecond; // 0 counts as 1
};
static_assert(offsetof(S_FRAME_PARAM_CONTENTS, deltaTime) == 24);
static_assert(offsetof(S_FRAME_PARAM_CONTENTS, deltaTimeReal) == 36);
static_assert(offsetof(S_FRAME_PARAM_CONTENTS, framePerSecond) == 48);

// Contents of a "Parallel" object.
struct S_PARALLEL_PARAM_CONTENTS {
    std::uint32_t parallelUnitNum; // 0 keeps a node's whole walk on its own task
    std::int32_t parallelType;
};

// "Frame": property "FramePerSecond"; the histories start cleared.
class CFrameParamTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "Frame"; }
    std::uint32_t GetTypeHash() const override { return kFrameParamHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kParamCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

// "Parallel": properties "ParallelUnitNum" and "ParallelType".
class CParallelParamTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "Parallel"; }
    std::uint32_t GetTypeHash() const override { return kParallelParamHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kParamCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

} // namespace wexo
