// The node kinds that steer a render-graph run rather than draw: skip regions, nested graphs, GPU markers and
// the script hook.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

// The checks of "BeginCheckSkip": each decides whether the region up to the matching "EndCheckSkip" is
// skipped. Types 0 and 14 and above change nothing.
enum E_CHECK_SKIP_TYPE : std::uint32_t {
    E_CHECK_SKIP_NONE = 0,
    E_CHECK_SKIP_EDGE = 1,
    E_CHECK_SKIP_WORK_BIT_10 = 2,
    E_CHECK_SKIP_VISIBILITY = 3,
    E_CHECK_SKIP_WORK_BIT_25 = 4,
    E_CHECK_SKIP_WORK_BIT_30 = 5,
    E_CHECK_SKIP_SAME_LIGHTING = 6,
    E_CHECK_SKIP_DIFFERENT_LIGHTING = 7,
    E_CHECK_SKIP_WORK_BIT_20 = 8,
    E_CHECK_SKIP_TERRAIN_DEFORM = 9,
    E_CHECK_SKIP_ONCE = 10,
    E_CHECK_SKIP_WORK_BIT_0 = 11,
    E_CHECK_SKIP_TOP_LEVEL = 12,
    E_CHECK_SKIP_EDGE_PARAMETERS = 13,
};

// Result of comparing the lighting values of a view's registered lights (types 6 and 7).
bool RegisteredLightsShareLighting(const IRenderGraphView* view);

// Called by the "Script" node: runs "zop::from_wexohost::RenderScript" (signature "Ai_i") with the argument
// objects and the frame number and answers the integer it returned in *result. False when the call failed.
using RenderScriptInvoker = bool (*)(CEngine* engine, CObject* code, CObject* const* arguments,
                                     std::uint32_t count, std::uint32_t frameNumber, std::int32_t* result);
// The script system sets the invoker at start-up; without one "Script" nodes do nothing.
void SetRenderScriptInvoker(RenderScriptInvoker invoker);
RenderScriptInvoker GetRenderScriptInvoker();

// --- Nodes -------------------------------------------------------------------------------------------------

class CBeginCheckSkipNode final : public CRenderGraphNode {
public:
    explicit CBeginCheckSkipNode(std::uint32_t word) : m_word(word) {}
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    bool IsControlNode() const override { return true; }
    void OnDeviceReset(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }

private:
    // Whether the check passes (the region runs); `savedSkip` is the skip bit saved on entry.
    bool Check(const CRenderGraphRenderer& renderer, const CRenderGraphFrameContext& context,
               const IRenderGraphView& view, std::uint32_t slot, bool savedSkip);

    // Check type in bits 0-6, "ViewID" in bits 24-30, bit 31 the ran-once flag of types 3 and 10.
    std::uint32_t m_word;
};

class CEndCheckSkipNode final : public CRenderGraphNode {
public:
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    bool IsControlNode() const override { return true; }
};

// Nested graphs inside nested graphs fail their build beyond this depth.
constexpr std::uint32_t kMaxNestedRenderGraphDepth = 4;

class CNestedRenderGraphNode final : public CRenderGraphNode {
public:
    explicit CNestedRenderGraphNode(CObject* first) : m_instances{first, nullptr, nullptr, nullptr} {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    bool IsControlNode() const override { return true; }
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    CObject* GetInstance(std::uint32_t index) const { return index < 4 ? m_instances[index] : nullptr; }

private:
    // Slot 0 renders view slot 0, slot 1 (made on the first frame with a view in slot 6) view slot 6; the
    // other two stay empty.
    CObject* m_instances[4];
    std::uint32_t m_fileHash = 0;
    friend class CNestedRenderGraphTypeInfo;
};

class CProfileEventNode final : public CRenderGraphNode {
public:
    static constexpr std::uint32_t kTextCapacity = 64;
    CProfileEventNode(std::uint8_t eventType, const char* text, std::uint32_t length);
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    bool IsControlNode() const override { return true; }
    const char* GetText() const { return m_text; }

private:
    std::uint8_t m_eventType;
    char m_text[kTextCapacity] = {};
};

class CScriptNode final : public CRenderGraphNode {
public:
    CScriptNode(CObject* code, std::uint32_t count) : m_code(code), m_count(count) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    // The argument objects live behind the node in its block.
    CObject** Arguments() { return reinterpret_cast<CObject**>(this + 1); }

private:
    CObject* m_code;
    std::uint32_t m_count;
};

// --- Type infos ------------------------------------------------------------------------------------------

class CBeginCheckSkipTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CBeginCheckSkipTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CEndCheckSkipTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CEndCheckSkipTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CNestedRenderGraphTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CNestedRenderGraphTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CProfileEventTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CProfileEventTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

class CScriptTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CScriptTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
