// Bookkeeping shared by every recording-device object: the test face, the core shared by a device and its
// children, object identity, reference counting and the base templates of the interfaces.
#pragma once

#include "platform/d3d11/graphics_api.h"
#include "platform/d3d11/test_face.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::d3d11::recording {

constexpr GUID kIidTracked{0x71510000, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0x7f}};

inline CTestFace& Face() {
    return CTestFace::Get();
}

class CDevice;

// Shared core: lives while the device or any child lives.
struct S_CORE {
    std::recursive_mutex mutex;
    CDevice* device = nullptr; // null once the device object is gone
    UINT createFlags = 0;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    std::vector<IUnknown*> states; // unique state objects, for sharing identical descriptions
};

// Bookkeeping every object carries: id, debug name, reference count.
class CTracked {
public:
    // The process-wide DXGI objects live for the whole run and are not counted as live objects.
    CTracked(const char* kind);
    virtual ~CTracked();
    static bool IsProcessWide(const char* kind);
    uint32_t m_id;
    const char* m_kind;
    bool m_counted;
    std::string m_name;
    std::atomic<uint32_t> m_refs{1};
    std::shared_ptr<S_CORE> m_core;
};

CTracked* Tracked(const IUnknown* object);
// Object id of a recording-device object, 0 for null or foreign objects (as a log argument).
uint64_t Id(const IUnknown* object);

template <class I> class TObject : public I, public CTracked {
public:
    explicit TObject(const char* kind) : CTracked(kind) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == kIidTracked) {
            *out = static_cast<CTracked*>(this);
            return S_OK;
        }
        if (iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IUnknown*>(static_cast<I*>(this));
            return S_OK;
        }
        return QueryMore(iid, out);
    }
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual HRESULT QueryMore(const GUID&, void**) { return E_NOINTERFACE; }
};

void GetDeviceOf(const std::shared_ptr<S_CORE>& core, ID3D11Device** out);

template <class I> class TChild : public TObject<I> {
public:
    TChild(const char* kind, std::shared_ptr<S_CORE> core) : TObject<I>(kind) {
        this->m_core = std::move(core);
    }
    void GetDevice(ID3D11Device** device) override { GetDeviceOf(this->m_core, device); }
    HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) override {
        if (guid == WKPDID_D3DDebugObjectName) {
            this->m_name.assign(static_cast<const char*>(data), data ? size : 0);
            return S_OK;
        }
        return S_OK;
    }
};

template <class T> void SafeRelease(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}
template <class T> T* Ref(T* p) {
    if (p)
        p->AddRef();
    return p;
}

} // namespace plat::d3d11::recording
