// Post-effect parameter kinds: their type infos and registrars, the functors' resource release and the
// parameter context's teardown.
#include "engine/scene/camera/post_effect_params.h"

#include "engine/framework/engine.h"
#include "engine/framework/object.h"

namespace wexo::impl_qhgl {

namespace {

// A parameter kind. What its creation fills in belongs to the post-effect layer, which is not built: until
// that layer supplies it, creation answers no instance, so no object of these kinds comes into being.
class CPostEffectParamTypeInfo final : public IObjectTypeInfo {
public:
    CPostEffectParamTypeInfo(const char* name, std::uint32_t hash) : m_name(name), m_hash(hash) {}
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kParamCategoryHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object, const CParameterList*) override {
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    const char* m_name;
    std::uint32_t m_hash;
};

template <std::uint32_t Hash> ResultWord RegisterKind(CEngine* engine, const char* name) {
    static CPostEffectParamTypeInfo info(name, Hash);
    return engine->RegisterTypeInfo(Hash, &info);
}

void ReleaseArrays(qhgl::CResource* (&first)[8], qhgl::CResource* (&second)[8]) {
    for (int i = 0; i < 8; ++i) {
        ReleaseHeldResource(first[i]);
        ReleaseHeldResource(second[i]);
    }
}

} // namespace

void ReleaseHeldResource(qhgl::CResource*& held) {
    if (held != nullptr) {
        held->Release();
        held = nullptr;
    }
}

CPostEffectFunctorDOFMergeForWexo::~CPostEffectFunctorDOFMergeForWexo() {
    ReleaseHeldResource(m_resources[0]);
    ReleaseHeldResource(m_resources[1]);
}

CPostEffectFunctorRenderHexDOFForWexo::~CPostEffectFunctorRenderHexDOFForWexo() {
    ReleaseArrays(m_first, m_second);
}

CPostEffectFunctorRenderStarForWexo::~CPostEffectFunctorRenderStarForWexo() {
    ReleaseArrays(m_first, m_second);
}

CPostEffectParameterContext::~CPostEffectParameterContext() {
    m_setUpObject = nullptr;
    m_parameterSink = nullptr;
    ReleaseHeldResource(m_constantBuffer);
}

ResultWord RegisterPostEffectParamKind(CEngine* engine) {
    return RegisterKind<kPostEffectParamHash>(engine, "PostEffect");
}
ResultWord RegisterPostEffect3LensPresetKind(CEngine* engine) {
    return RegisterKind<kPostEffect3LensPresetHash>(engine, "PostEffect3LensPreset");
}
ResultWord RegisterPostEffect3LocalizedKind(CEngine* engine) {
    return RegisterKind<kPostEffect3LocalizedHash>(engine, "PostEffect3Localized");
}
ResultWord RegisterPostEffect3LutKind(CEngine* engine) {
    return RegisterKind<kPostEffect3LutHash>(engine, "PostEffect3Lut");
}
ResultWord RegisterRadialBlurParamsKind(CEngine* engine) {
    return RegisterKind<kRadialBlurParamsHash>(engine, "RadialBlurParams");
}
ResultWord RegisterDOFParamsKind(CEngine* engine) {
    return RegisterKind<kDOFParamsHash>(engine, "DOFParams");
}

} // namespace wexo::impl_qhgl
