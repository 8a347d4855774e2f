// The framework object kinds "Code" (a compiled module with its program) and "Script" (a reference to a
// "Code" object by name hash).
#pragma once

#include "engine/framework/type_info.h"

namespace wexo::script {

class CCodeObjectTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "Code"; }
    std::uint32_t GetTypeHash() const override;
    std::uint32_t GetParentCount() const override { return 2; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t*, bool*) override {
        return MakeResult(true);
    }
};

class CScriptObjectTypeInfo final : public IObjectTypeInfo {
public:
    explicit CScriptObjectTypeInfo(void* data = nullptr) : m_data(data) {}
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "Script"; }
    std::uint32_t GetTypeHash() const override;
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t*, bool*) override {
        return MakeResult(true);
    }
    // The data pointer the type info was built with.
    void* GetData() const { return m_data; }

private:
    void* m_data;
};

// The "Code" object a "Script" object holds.
CObject* GetScriptCodeObject(const CObject* script);

} // namespace wexo::script
