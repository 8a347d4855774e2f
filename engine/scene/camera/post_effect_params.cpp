// Post-effect parameter kinds: their type infos and registrars, the functors' resource release and the
// parameter context's teardown.
#include "engine/scene/camera/post_effect_params.h"

#include "engine/framework/engine.h"
#include "engine/framework/object.h"

namespace wexo::impl_qhgl {

namespace {

void ReleaseArrays(qhgl::CResource* (&first)[8], qhgl::CResource* (&second)[8]) {
    for (int i = 0; i < 8; ++i) {
        ReleaseHeldResource(first[i]);
        ReleaseHeldResource(second[i]);
    }
}

} // namespace

const S_LENS_DATA* GetLensPresetLensData(const CObject* lensPreset) {
    if (lensPreset == nullptr || lensPreset->m_instance == nullptr) {
        return nullptr;
    }
    return static_cast<const CPostEffect3LensPresetObject*>(lensPreset->m_instance)->GetLensData();
}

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

ResultWord CPostEffectParamTypeInfoBase::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                const CParameterList*) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

void CPostEffectParamTypeInfoBase::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

namespace {
template <class TypeInfo> ResultWord RegisterStatic(CEngine* engine) {
    static TypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}
} // namespace

ResultWord CPostEffectObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CPostEffectObjectTypeInfo>(engine);
}
ResultWord CPostEffect3LensPresetObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CPostEffect3LensPresetObjectTypeInfo>(engine);
}
ResultWord CPostEffect3LocalizedObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CPostEffect3LocalizedObjectTypeInfo>(engine);
}
ResultWord CPostEffect3LutObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CPostEffect3LutObjectTypeInfo>(engine);
}
ResultWord CRadialBlurParamsObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CRadialBlurParamsObjectTypeInfo>(engine);
}
ResultWord CDOFParamsObjectTypeInfo::Register(CEngine* engine) {
    return RegisterStatic<CDOFParamsObjectTypeInfo>(engine);
}

} // namespace wexo::impl_qhgl
