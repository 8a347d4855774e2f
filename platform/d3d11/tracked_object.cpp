// Identity and counting of recording-device objects, and the test-face look-ups by object.
#include "platform/d3d11/tracked_object.h"

#include <cstring>

namespace plat::d3d11::recording {

CTracked::CTracked(const char* kind) : m_id(Face().NextId()), m_kind(kind), m_counted(!IsProcessWide(kind)) {
    if (m_counted)
        Face().Created(kind);
}

CTracked::~CTracked() {
    if (m_counted)
        Face().Destroyed();
}

bool CTracked::IsProcessWide(const char* kind) {
    return std::strcmp(kind, "Factory") == 0 || std::strcmp(kind, "Adapter") == 0 ||
           std::strcmp(kind, "Output") == 0;
}

CTracked* Tracked(const IUnknown* object) {
    if (!object)
        return nullptr;
    void* out = nullptr;
    if (const_cast<IUnknown*>(object)->QueryInterface(kIidTracked, &out) != S_OK)
        return nullptr;
    return static_cast<CTracked*>(out);
}

uint64_t Id(const IUnknown* object) {
    return ObjectId(object);
}

} // namespace plat::d3d11::recording

namespace plat::d3d11 {

uint32_t ObjectId(const IUnknown* object) {
    recording::CTracked* t = recording::Tracked(object);
    return t ? t->m_id : 0;
}
std::string ObjectName(const IUnknown* object) {
    recording::CTracked* t = recording::Tracked(object);
    return t ? t->m_name : std::string();
}
uint32_t ReferenceCount(const IUnknown* object) {
    recording::CTracked* t = recording::Tracked(object);
    return t ? t->m_refs.load() : 0;
}

} // namespace plat::d3d11
