// Skip regions, nested graphs, GPU markers and the script hook of a render-graph run.
#include "engine/gfx/rendergraph/render_graph_control_nodes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/framework/graph_object.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kU8 = MakePropertyTypeCode(E_PROPERTY_U8, 1);
constexpr std::uint32_t kU32 = MakePropertyTypeCode(E_PROPERTY_U32, 1);

constexpr std::uint32_t kVisiblityFlagHash = TypeHash("VisiblityFlag");
constexpr std::uint32_t kSelectedObjectsVisiblityFlagHash = TypeHash("SelectedObjectsVisiblityFlag");
constexpr std::uint32_t kEdgeThicknessHash = TypeHash("EdgeThickness");
constexpr std::uint32_t kMarkerStringHash = TypeHash("MarkerString");
constexpr std::uint32_t kArgumentArrayHash = TypeHash("ArgumentObjectNameHashArray");

std::atomic<RenderScriptInvoker> g_renderScriptInvoker{nullptr};

constexpr std::uint32_t kNestedBuildStepsPerFrame = 8;

constexpr bool Bit(std::uint32_t word, std::uint32_t bit) {
    return ((word >> bit) & 1u) != 0;
}

std::uint32_t SettingsWord(const CRenderGraphFrameContext& context, std::uint32_t nameHash) {
    return context.ViewSettings != nullptr ? context.ViewSettings->GetFlagWord(nameHash) : 0u;
}

} // namespace

void SetRenderScriptInvoker(RenderScriptInvoker invoker) {
    g_renderScriptInvoker.store(invoker, std::memory_order_release);
}

RenderScriptInvoker GetRenderScriptInvoker() {
    return g_renderScriptInvoker.load(std::memory_order_acquire);
}

bool RegisteredLightsShareLighting(const IRenderGraphView* view) {
    if (view == nullptr) {
        return true;
    }
    const std::int32_t word = view->LoadRegisteredLightCountWord();
    std::uint32_t count = static_cast<std::uint32_t>(word);
    if (word < 0) {
        // A closed table: its count is the complement, never more than the capacity.
        count = std::min(static_cast<std::uint32_t>(-(static_cast<std::int64_t>(word) + 1)),
                         view->GetRegisteredLightCapacity());
    }
    const std::uint32_t mask = view->GetLightMask() & 0x9FFFFFFFu;
    bool haveFirst = false;
    float first[8] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t lightMask = 0;
        float r[10] = {};
        if (!view->GetRegisteredLight(i, &lightMask, r) || (lightMask & mask) == 0) {
            continue;
        }
        const float values[8] = {r[6] * r[7], r[6] * r[8], r[6] * r[9], r[0],
                                 r[2] * r[3], r[2] * r[4], r[2] * r[5], r[1]};
        if (!haveFirst) {
            std::copy(values, values + 8, first);
            haveFirst = true;
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            if (!(values[k] == first[k])) { // a NaN counts as different
                return false;
            }
        }
    }
    return true;
}

// --- BeginCheckSkip / EndCheckSkip
// ---------------------------------------------------------------------------

bool CBeginCheckSkipNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr) {
        return false;
    }
    const bool savedSkip = renderer->IsSkipping();
    renderer->PushSkip();
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    const IRenderGraphView* view = context != nullptr ? context->GetView(slot) : nullptr;
    if (view == nullptr || !Check(*renderer, *context, *view, slot, savedSkip)) {
        renderer->WorkFlags |= kWorkFlagSkip;
    }
    return false;
}

bool CBeginCheckSkipNode::Check(const CRenderGraphRenderer& renderer, const CRenderGraphFrameContext& context,
                                const IRenderGraphView& view, std::uint32_t slot, bool savedSkip) {
    const std::uint32_t work = renderer.WorkFlags;
    const bool settingsMissing = context.ViewSettings == nullptr;
    switch (m_word & 0x7Fu) {
    case E_CHECK_SKIP_EDGE:
        return (settingsMissing || Bit(SettingsWord(context, kSelectedObjectsVisiblityFlagHash), 16)) &&
               (Bit(work, 24) || view.GetCameraParameter(kEdgeThicknessHash) > 0.0f ||
                view.GetEdgeParameter(0) > 0.0f);
    case E_CHECK_SKIP_WORK_BIT_10:
        return Bit(work, 10);
    case E_CHECK_SKIP_VISIBILITY: {
        const bool fresh =
            (m_word & kViewWordFlag) == 0 || (renderer.ViewSettingState & kViewSettingChanged) != 0;
        if (fresh) {
            m_word |= kViewWordFlag;
            return true;
        }
        std::uint32_t state = 0;
        const bool hidden = (settingsMissing || Bit(SettingsWord(context, kVisiblityFlagHash), 5)) &&
                            view.GetVisibilityResultState(&state) && Bit(state, 31);
        return !hidden;
    }
    case E_CHECK_SKIP_WORK_BIT_25:
        return Bit(work, 25);
    case E_CHECK_SKIP_WORK_BIT_30:
        return Bit(work, 30);
    case E_CHECK_SKIP_SAME_LIGHTING:
        return Bit(work, 20) && RegisteredLightsShareLighting(&view);
    case E_CHECK_SKIP_DIFFERENT_LIGHTING:
        return Bit(work, 20) && !RegisteredLightsShareLighting(&view);
    case E_CHECK_SKIP_WORK_BIT_20:
        return Bit(work, 20);
    case E_CHECK_SKIP_TERRAIN_DEFORM:
        return IsTerrainDeformActive(&context, slot);
    case E_CHECK_SKIP_ONCE:
        if ((m_word & kViewWordFlag) != 0 && (renderer.ViewSettingState & kViewSettingChanged) == 0) {
            return false;
        }
        if (!savedSkip) {
            m_word |= kViewWordFlag;
        }
        return true;
    case E_CHECK_SKIP_WORK_BIT_0:
        return Bit(work, 0);
    case E_CHECK_SKIP_TOP_LEVEL:
        return (renderer.ViewOffset & kViewOffsetNested) == 0;
    case E_CHECK_SKIP_EDGE_PARAMETERS:
        return view.GetEdgeParameter(0) > 0.0f || view.GetEdgeParameter(1) > 0.0f;
    default:
        return true;
    }
}

void CBeginCheckSkipNode::OnDeviceReset(CEngine*) {
    const std::uint32_t type = m_word & 0x7Fu;
    if (type == E_CHECK_SKIP_VISIBILITY || type == E_CHECK_SKIP_ONCE) {
        m_word &= ~kViewWordFlag;
    }
}

bool CEndCheckSkipNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext*) {
    if (CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine)) {
        renderer->PopSkip();
    }
    return false;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kBeginCheckSkipProperties[] = {{kU8, "CheckSkipType"}, {kU8, "ViewID"}};
} // namespace

CBeginCheckSkipTypeInfo::CBeginCheckSkipTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_BEGINCHECKSKIP), kBeginCheckSkipProperties,
                               2) {}

CRenderGraphNode* CBeginCheckSkipTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint8_t type = 0;
    std::uint8_t viewId = 0;
    void* destinations[] = {&type, &viewId};
    const std::uint32_t sizes[] = {1, 1};
    ReadParameters(destinations, sizes, 2, list);
    return AllocateNode<CBeginCheckSkipNode>(engine, 0, PackViewWord(viewId, false, type & 0x7Fu));
}

CEndCheckSkipTypeInfo::CEndCheckSkipTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_ENDCHECKSKIP), nullptr, 0) {}

CRenderGraphNode* CEndCheckSkipTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CEndCheckSkipNode>(engine, 0);
}

// --- RenderGraph (nested) ----------------------------------------------------------------------------------

namespace {

IObjectTypeInfo* RenderGraphObjectKind(CEngine* engine) {
    return dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(kRenderGraphHash));
}

// Orders a built instance's records; false when it was built without contents.
bool OrderInstance(CObject* instance) {
    auto* contents = static_cast<CGraphContents*>(instance->m_instance);
    if (contents == nullptr) {
        return false;
    }
    CRenderGraph::OrderRecords(contents);
    return true;
}

} // namespace

ResultWord CNestedRenderGraphNode::Prepare(CWorkerContext* context, CEngine* engine, bool* failed) {
    // A graph that includes itself, directly or not, would nest without end: each build step of the nested
    // instance prepares the next level on this same stack, so the depth here bounds the nesting.
    static thread_local std::uint32_t depth = 0;
    if (depth >= kMaxNestedRenderGraphDepth) {
        *failed = true;
        return MakeResult(false);
    }
    ++depth;
    const bool built = IsSuccess(m_instances[0]->Build(context, engine));
    --depth;
    if (!built) {
        return MakeResult(false);
    }
    if (!OrderInstance(m_instances[0])) {
        *failed = true;
    }
    return MakeResult(true);
}

bool CNestedRenderGraphNode::Execute(CEngine* engine, std::uint32_t frameNumber,
                                     CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (context == nullptr || renderer == nullptr) {
        return false;
    }
    std::uint32_t workCount = 0;
    constexpr std::uint32_t kViewSlots[2] = {0, 6};
    for (std::uint32_t i = 0; i < 2; ++i) {
        if (context->ViewSlots[kViewSlots[i]] == nullptr) {
            continue;
        }
        if (m_instances[i] == nullptr) {
            IObjectTypeInfo* kind = RenderGraphObjectKind(engine);
            CObject* second =
                kind != nullptr ? engine->CreateObjectWithValue(nullptr, m_fileHash, kind) : nullptr;
            if (second == nullptr) {
                continue; // view slot 6 stays unrendered this frame; the next frame tries again
            }
            m_instances[i] = second;
        }
        CObject* instance = m_instances[i];
        // The file is loaded already (the first instance holds it): its steps complete here at once. One
        // that waits on something else runs from a later frame.
        for (std::uint32_t step = 0;
             step < kNestedBuildStepsPerFrame && !IsSuccess(instance->Build(nullptr, engine)); ++step) {
        }
        if (!instance->IsBuildComplete()) {
            continue;
        }
        auto* contents = static_cast<CGraphContents*>(instance->m_instance);
        if (contents == nullptr) {
            continue;
        }
        if (contents->m_firstInOrder == nullptr) {
            CRenderGraph::OrderRecords(contents);
        }
        renderer->ViewOffset = kViewSlots[i] | kViewOffsetNested;
        CRenderGraph::PrepareProfiling(contents);
        renderer->RunNestedRenderGraph(engine, frameNumber, context, contents, &workCount);
        renderer->WorkFlags = 0;
    }
    renderer->ViewOffset = 0;
    return workCount > 0;
}

void CNestedRenderGraphNode::OnDeviceReset(CEngine* engine) {
    for (CObject* instance : m_instances) {
        if (instance != nullptr && instance->m_instance != nullptr) {
            auto* contents = static_cast<CGraphContents*>(instance->m_instance);
            CRenderGraph::ResetDevice(nullptr, contents->m_firstInOrder, engine);
        }
    }
}

void CNestedRenderGraphNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& instance : m_instances) {
        ReleaseNodeObject(engine, instance);
        instance = nullptr;
    }
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kNestedGraphProperties[] = {{kU32, "RenderGraphFileResourceHash"}};
} // namespace

CNestedRenderGraphTypeInfo::CNestedRenderGraphTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_RENDERGRAPH), kNestedGraphProperties, 1) {}

CRenderGraphNode* CNestedRenderGraphTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t fileHash = 0;
    void* destinations[] = {&fileHash};
    const std::uint32_t sizes[] = {4};
    ReadParameters(destinations, sizes, 1, list);
    IObjectTypeInfo* kind = RenderGraphObjectKind(engine);
    CObject* first = kind != nullptr ? engine->CreateObjectWithValue(nullptr, fileHash, kind) : nullptr;
    if (first == nullptr) {
        return nullptr;
    }
    auto* node = AllocateNode<CNestedRenderGraphNode>(engine, 0, first);
    if (node == nullptr) {
        ReleaseNodeObject(engine, first);
        return nullptr;
    }
    node->m_fileHash = fileHash;
    return node;
}

// --- ProfileEvent ------------------------------------------------------------------------------------------

CProfileEventNode::CProfileEventNode(std::uint8_t eventType, const char* text, std::uint32_t length)
    : m_eventType(eventType) {
    if (text != nullptr) { // an empty stored text has no value bytes
        std::memcpy(m_text, text, std::min<std::uint32_t>(length, kTextCapacity - 1));
    }
}

bool CProfileEventNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext*) {
    // No skip test: markers stay balanced inside skipped regions.
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr) {
        return false;
    }
    if ((m_eventType & 2u) != 0) {
        renderer->EndDeviceProfileEvent();
    }
    if ((m_eventType & 1u) != 0) {
        renderer->BeginDeviceProfileEvent(m_text);
    }
    return false;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kProfileEventProperties[] = {
    {kU8, "EventType"}, {MakePropertyTypeCode(E_PROPERTY_S8, 0), "MarkerString"}};
} // namespace

CProfileEventTypeInfo::CProfileEventTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_PROFILEEVENT), kProfileEventProperties, 2) {}

CRenderGraphNode* CProfileEventTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint8_t eventType = 0;
    void* destinations[] = {&eventType};
    const std::uint32_t sizes[] = {1};
    ReadParameters(destinations, sizes, 1, list);
    const S_PARAMETER_RECORD* text = list != nullptr ? list->Find(kMarkerStringHash, E_PROPERTY_S8) : nullptr;
    if (text == nullptr) {
        return nullptr;
    }
    const std::uint32_t length = GetPropertyCount(text->typeCode);
    if (length > CProfileEventNode::kTextCapacity - 1) {
        return nullptr;
    }
    return AllocateNode<CProfileEventNode>(engine, 0, eventType, static_cast<const char*>(text->value),
                                           text->value != nullptr ? length : 0u);
}

// --- Script ------------------------------------------------------------------------------------------------

ResultWord CScriptNode::Prepare(CWorkerContext*, CEngine* engine, bool* failed) {
    if (!PrepareNodeObjects(engine, &m_code, 1, failed, true)) {
        return MakeResult(false);
    }
    return MakeResult(PrepareNodeObjects(engine, Arguments(), m_count, failed, true));
}

bool CScriptNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext*) {
    const RenderScriptInvoker invoke = GetRenderScriptInvoker();
    if (m_code->m_instance == nullptr || invoke == nullptr) {
        return false;
    }
    std::int32_t result = 0;
    return invoke(engine, m_code, Arguments(), m_count, frameNumber, &result) && result > 0;
}

void CScriptNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_code);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        ReleaseNodeObject(engine, Arguments()[i]);
    }
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kScriptProperties[] = {
    {kU32, "ScriptCodeObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 0), "ArgumentObjectNameHashArray"}};
} // namespace

CScriptTypeInfo::CScriptTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_SCRIPT), kScriptProperties, 2) {}

CRenderGraphNode* CScriptTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t codeHash = 0;
    void* destinations[] = {&codeHash};
    const std::uint32_t sizes[] = {4};
    ReadParameters(destinations, sizes, 1, list);
    CObject* code = ResolveNodeObject(engine, codeHash);
    if (code == nullptr) {
        return nullptr;
    }
    const S_PARAMETER_RECORD* array =
        list != nullptr ? list->Find(kArgumentArrayHash, E_PROPERTY_U32) : nullptr;
    const std::uint32_t count =
        array != nullptr && array->value != nullptr ? GetPropertyCount(array->typeCode) : 0u;
    auto* node = AllocateNode<CScriptNode>(engine, sizeof(CObject*) * count, code, count);
    if (node == nullptr) {
        ReleaseNodeObject(engine, code);
        return nullptr;
    }
    const auto* hashes = static_cast<const std::uint32_t*>(array != nullptr ? array->value : nullptr);
    bool missing = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t hash = 0;
        std::memcpy(&hash, hashes + i, sizeof(hash)); // stored values need not be aligned for u32
        node->Arguments()[i] = ResolveNodeObject(engine, hash);
        missing = missing || node->Arguments()[i] == nullptr;
    }
    if (missing) {
        DestroyNode(engine, node);
        return nullptr;
    }
    return node;
}

} // namespace wexo::impl_qhgl
