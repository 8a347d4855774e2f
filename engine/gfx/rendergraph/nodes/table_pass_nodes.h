// Node kinds whose passes belong to subsystems that are not in this build (views, view settings, old effects,
// screen layouts, nature, weather and water). Each kind reads its parameter list, resolves the objects its
// parameters name (required ones fail the build when absent), keeps the values and references, and on
// `Execute` hands them to the renderer's pass of that kind.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

class CRenderGraphRenderer;
struct S_NODE_PASS_WORK;

// How a node kind uses one of its parameters.
enum E_PASS_PROPERTY_ROLE : std::uint8_t {
    E_PASS_VALUE,           // a plain value, kept
    E_PASS_VIEW_ID,         // the view slot offset, seven bits
    E_PASS_OBJECT,          // object name hash(es); absent objects stay null
    E_PASS_REQUIRED_OBJECT, // an object that must exist, or the node is not built
    E_PASS_RESOLVED_OBJECT, // optional, but a non-zero hash must resolve
    E_PASS_LAZY_OBJECT,     // an object name hash kept and resolved by the pass on first use
};

struct S_PASS_PROPERTY {
    std::uint32_t typeCode;
    const char* name;
    E_PASS_PROPERTY_ROLE role;
    std::uint32_t defaultValue; // the first element's default ...
    bool defaultAll = false;    // ... or every element's
};

struct S_PASS_NODE_KIND {
    E_RENDER_NODE_KIND kind;
    const S_PASS_PROPERTY* properties;
    std::uint32_t propertyCount;
    bool testsSkip; // the kind does nothing inside a skipping region
};

// The kinds described here.
const S_PASS_NODE_KIND* FindPassNodeKind(E_RENDER_NODE_KIND kind);

class CPassNode final : public CRenderGraphNode {
public:
    CPassNode(const S_PASS_NODE_KIND* kind, std::uint32_t valueBytes, std::uint32_t objectCount);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    // The value bytes of property `name`, or null when the kind has no such property.
    const std::uint8_t* FindValue(const char* name);
    // Element `element` of the objects property `name` names, or null.
    CObject* FindObject(const char* name, std::uint32_t element = 0);

    // Trailing storage: the object pointers (8-byte aligned behind the node), the property offsets, then the
    // value bytes.
    CObject** Objects() { return reinterpret_cast<CObject**>(this + 1); }
    std::uint32_t* Offsets() { return reinterpret_cast<std::uint32_t*>(Objects() + m_objectCount); }
    std::uint8_t* Values() { return reinterpret_cast<std::uint8_t*>(Offsets() + m_kind->propertyCount); }
    std::uint32_t GetObjectCount() const { return m_objectCount; }
    std::uint32_t GetValueBytes() const { return m_valueBytes; }
    std::uint32_t GetViewWord() const { return m_viewWord; }
    void SetViewWord(std::uint32_t word, bool hasView) {
        m_viewWord = word;
        m_hasView = hasView;
    }

private:
    // "DeferredIndirectPass": its planned pass handed to the renderer.
    bool ExecuteDeferredIndirect(CRenderGraphRenderer* renderer, const S_NODE_PASS_WORK& work);

    const S_PASS_NODE_KIND* m_kind;
    std::uint32_t m_valueBytes;
    std::uint32_t m_objectCount;
    std::uint32_t m_viewWord = 0;
    bool m_hasView = false;
};

class CPassNodeTypeInfo : public CRenderGraphNodeTypeInfo {
public:
    explicit CPassNodeTypeInfo(E_RENDER_NODE_KIND kind);
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;

private:
    const S_PASS_NODE_KIND* m_pass;
};

static_assert(sizeof(CPassNode) % alignof(CObject*) == 0, "the object pointers follow the node");

template <E_RENDER_NODE_KIND Kind> class CPassKindTypeInfo final : public CPassNodeTypeInfo {
public:
    CPassKindTypeInfo() : CPassNodeTypeInfo(Kind) {}
};

// "Apply" and "StaticScreenLayout" hold creation settings that they hand to every node they create.
class CApplyTypeInfo final : public CPassNodeTypeInfo {
public:
    CApplyTypeInfo(std::int32_t first = 0, std::int32_t second = 1)
        : CPassNodeTypeInfo(E_RENDER_NODE_APPLY), m_settings{first, second} {}
    std::int32_t GetSetting(std::uint32_t index) const { return index < 2 ? m_settings[index] : 0; }

private:
    std::int32_t m_settings[2];
};

class CStaticScreenLayoutTypeInfo final : public CPassNodeTypeInfo {
public:
    explicit CStaticScreenLayoutTypeInfo(std::int32_t setting = 1)
        : CPassNodeTypeInfo(E_RENDER_NODE_STATICSCREENLAYOUT), m_setting(setting) {}
    std::int32_t GetSetting() const { return m_setting; }

private:
    std::int32_t m_setting;
};

} // namespace wexo::impl_qhgl
