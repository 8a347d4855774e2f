// Model presentation host functions and the rig debug list.
#include "engine/script/scenehost/model_presentation_functions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/scenehost/camera_functions.h"
#include "engine/script/scenehost/model_simulation_functions.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"

namespace wexo {

namespace impl_qhgl {

namespace {
constexpr qhgl::AllocationTag kDebugTag{0x3069};
} // namespace

struct CRigDebugInfo::S_RECORD {
    E_KIND kind;
    std::int32_t id;
    std::int32_t integer;
    float values[16];
};

bool CRigDebugInfo::Push(E_KIND kind, std::int32_t id, const float* values, std::int32_t integer) {
    void* recordBlock = m_allocator->Allocate(sizeof(S_RECORD), &kDebugTag);
    void* nodeBlock = recordBlock != nullptr ? m_allocator->Allocate(sizeof(S_NODE), &kDebugTag) : nullptr;
    if (nodeBlock == nullptr) {
        if (recordBlock != nullptr) {
            m_allocator->Free(recordBlock);
        }
        return false;
    }
    auto* record = new (recordBlock) S_RECORD{kind, id, integer, {}};
    const int count = kind == E_KIND::MATRIX   ? 16
                      : kind == E_KIND::VECTOR ? 4
                      : kind == E_KIND::FLOAT  ? 1
                                               : 0;
    if (values != nullptr && count > 0) {
        std::memcpy(record->values, values, sizeof(float) * static_cast<std::size_t>(count));
    }
    m_head = new (nodeBlock) S_NODE{record, m_head};
    return true;
}

void CRigDebugInfo::Clear() {
    while (m_head != nullptr) {
        S_NODE* next = m_head->next;
        m_allocator->Free(m_head->record);
        m_allocator->Free(m_head);
        m_head = next;
    }
}

std::string CRigDebugInfo::Print() const {
    std::string out = "AutomatonRigDebugInfo:\n";
    char line[160];
    const auto row = [&](const float* v) {
        std::snprintf(line, sizeof(line), "\t%.3f, %.3f, %.3f, %.3f\n", v[0], v[1], v[2], v[3]);
        out += line;
    };
    for (const S_NODE* node = m_head; node != nullptr; node = node->next) {
        const S_RECORD& r = *node->record;
        switch (r.kind) {
        case E_KIND::BOOL:
            std::snprintf(line, sizeof(line), "[Bool: %d]\n\t%s\n", r.id, r.integer != 0 ? "true" : "false");
            out += line;
            break;
        case E_KIND::INT:
            std::snprintf(line, sizeof(line), "[Int: %d]\n\t%d\n", r.id, r.integer);
            out += line;
            break;
        case E_KIND::FLOAT:
            std::snprintf(line, sizeof(line), "[Float: %d]\n\t%.3f\n", r.id, r.values[0]);
            out += line;
            break;
        case E_KIND::VECTOR:
            std::snprintf(line, sizeof(line), "[Vector: %d]\n", r.id);
            out += line;
            row(r.values);
            break;
        case E_KIND::MATRIX:
            std::snprintf(line, sizeof(line), "[Matrix: %d]\n", r.id);
            out += line;
            for (int i = 0; i < 4; ++i) {
                row(r.values + 4 * i);
            }
            break;
        }
        out += "\n";
    }
    return out;
}

} // namespace impl_qhgl

namespace placeable::model {

namespace {

using impl_qhgl::ISceneModel;
using impl_qhgl::S_RIG_BIN;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

ISceneModel* ModelAt(const CSceneHostCall& call, int k, CObject** object = nullptr) {
    CObject* o = call.Object(k, impl_qhgl::kModelPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (object != nullptr) {
        *object = o;
    }
    return Services() != nullptr && o != nullptr ? Services()->FindModel(call.Engine(), o) : nullptr;
}

template <typename Body> std::uint16_t WithModel(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* object = nullptr;
    if (ISceneModel* model = ModelAt(call, 0, &object)) {
        body(call, model, object);
    }
    return 0;
}

// The rig bin of the "Model" render object at slot k; `valid` when the object is one.
const S_RIG_BIN* RigBinAt(const CSceneHostCall& call, int k, bool* valid) {
    CObject* object = call.Object(k, impl_qhgl::kModelRenderObjectKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    *valid = object != nullptr;
    return object != nullptr && Services() != nullptr ? Services()->FindRigBin(call.Engine(), object)
                                                      : nullptr;
}

// The entry at `index` of the rig bin, or null.
const void* Entry(const S_RIG_BIN* bin, std::int32_t index) {
    return bin != nullptr && bin->entries != nullptr && index >= 0 &&
                   static_cast<std::uint32_t>(index) < bin->entryCount
               ? bin->entries[index]
               : nullptr;
}

std::uint32_t FirstWord(const void* entry) {
    std::uint32_t w = 0;
    if (entry != nullptr) {
        std::memcpy(&w, entry, 4);
    }
    return w;
}

// Scalar queries: no result at all for an object that is not a "Model" render object.
template <typename Answer> std::uint16_t RigBinQuery(zop::CHostCallContext* context, Answer answer) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    bool valid = false;
    const S_RIG_BIN* bin = RigBinAt(call, 0, &valid);
    return valid ? answer(call, bin) : 0;
}

// Array queries through a reference to an integer or boolean array composition.
template <typename Write> std::uint16_t RigBinToComposition(zop::CHostCallContext* context, Write write) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    bool valid = false;
    const void* entry = Entry(RigBinAt(call, 1, &valid), call.Integer(3));
    zop::S_HANDLE reference;
    math::S_ARRAY_COMPOSITION array;
    if (entry == nullptr || !call.Handle(0, &reference) || !math::ReadArrayComposition(reference, &array)) {
        return 0;
    }
    const std::int32_t count =
        static_cast<std::uint32_t>(array.m_count) <= array.m_array.GetLength() ? array.m_count : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t v;
        std::memcpy(
            &v, static_cast<const std::uint8_t*>(entry) + std::size_t{4} * static_cast<std::size_t>(i), 4);
        write(array, i, v);
    }
    return 0;
}

float ComponentOf(const impl_qhgl::S_JOINT_TRANSFORM& t, std::uint32_t c) {
    switch (c) {
    case 0:
        return t.scale.x;
    case 1:
        return t.scale.y;
    case 2:
        return t.scale.z;
    case 3:
    case 4:
    case 5: {
        qhgl::S_MATRIX m{};
        qhgl::MatrixFromQuaternion(&m, &t.rotation);
        qhgl::S_VECTOR4 angles{};
        qhgl::MatrixToEulerAngles(&angles, &m);
        return c == 3 ? angles.x : c == 4 ? angles.y : angles.z;
    }
    case 6:
        return t.translation.x;
    case 7:
        return t.translation.y;
    case 8:
        return t.translation.z;
    default:
        return 0.0f;
    }
}

bool FindParameter(CObject* object, std::uint32_t hash, S_PROPERTY_DESCRIPTOR* out) {
    return object != nullptr && object->m_typeInfo != nullptr && hash != 0 &&
           object->m_typeInfo->FindProperty(hash, out);
}

// The scene's rig debug list, or null.
template <typename Body> std::uint16_t WithDebugList(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, impl_qhgl::kRigDebugInfoNameHash);
    impl_qhgl::CRigDebugInfo* list = named.Get() != nullptr && Services() != nullptr
                                         ? Services()->FindRigDebugInfo(call.Engine(), named.Get())
                                         : nullptr;
    if (list != nullptr) {
        body(call, list);
    }
    return 0;
}

impl_qhgl::ISceneIllusionManager* IllusionsAt(const CSceneHostCall& call, int k) {
    CObject* camera = call.Object(k, impl_qhgl::script::kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    return camera != nullptr && Services() != nullptr ? Services()->FindIllusionManager(call.Engine(), camera)
                                                      : nullptr;
}

} // namespace

std::uint16_t GetRigBinBoolean(zop::CHostCallContext* context) {
    return RigBinQuery(context, [](const CSceneHostCall& call, const S_RIG_BIN* bin) {
        const void* entry = Entry(bin, call.Integer(2));
        return call.Push(entry != nullptr && FirstWord(entry) != 0);
    });
}

std::uint16_t GetRigBinInteger(zop::CHostCallContext* context) {
    return RigBinQuery(context, [](const CSceneHostCall& call, const S_RIG_BIN* bin) {
        return call.Push(static_cast<std::int32_t>(FirstWord(Entry(bin, call.Integer(2)))));
    });
}

std::uint16_t GetRigBinFloat(zop::CHostCallContext* context) {
    return RigBinQuery(context, [](const CSceneHostCall& call, const S_RIG_BIN* bin) {
        const std::uint32_t w = FirstWord(Entry(bin, call.Integer(2)));
        float f;
        std::memcpy(&f, &w, 4);
        return call.Push(f);
    });
}

std::uint16_t IsRigBinCompatible(zop::CHostCallContext* context) {
    return RigBinQuery(context, [](const CSceneHostCall& call, const S_RIG_BIN* bin) {
        return call.Push(bin != nullptr &&
                         bin->compatibilityId == static_cast<std::uint32_t>(call.Integer(2)));
    });
}

std::uint16_t GetRigBinBooleanArray(zop::CHostCallContext* context) {
    return RigBinToComposition(context, [](const math::S_ARRAY_COMPOSITION& a, std::int32_t i,
                                           std::uint32_t v) { math::WriteBooleanElement(a, i, v != 0); });
}

std::uint16_t GetRigBinIntegerArray(zop::CHostCallContext* context) {
    return RigBinToComposition(context,
                               [](const math::S_ARRAY_COMPOSITION& a, std::int32_t i, std::uint32_t v) {
                                   math::WriteIntegerElement(a, i, static_cast<std::int32_t>(v));
                               });
}

std::uint16_t GetRigBinFloatArray(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    bool valid = false;
    const void* entry = Entry(RigBinAt(call, 3, &valid), call.Integer(5));
    const std::int32_t n = call.Integer(0);
    if (entry == nullptr || n <= 0) {
        return 0;
    }
    if (void* out = call.Elements(1, 4, n)) {
        std::memcpy(out, entry, std::size_t{4} * static_cast<std::size_t>(n));
    }
    return 0;
}

std::uint16_t GetRigBinVector(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    bool valid = false;
    const void* entry = Entry(RigBinAt(call, 3, &valid), call.Integer(5));
    const std::int32_t n = call.Integer(0);
    if (entry == nullptr || n <= 0) {
        return 0;
    }
    if (qhgl::S_VECTOR4* out = call.Vectors(1, n)) {
        std::memcpy(static_cast<void*>(out), entry, sizeof(qhgl::S_VECTOR4) * static_cast<std::size_t>(n));
    }
    return 0;
}

// Bit 31 of an array's type word: a flag of the virtual machine's that travels with the array.
constexpr std::uint32_t kScriptArrayFlagBit = 0x80000000u;

std::uint16_t Vector4ArrayWithLocalSRT(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    ISceneModel* model = ModelAt(call, 0);
    if (model == nullptr) {
        return 0;
    }
    std::uint32_t slots = 0;
    qhgl::S_VECTOR4* entries = model->GetLocalTransformEntries(&slots);
    std::int32_t handle = 0;
    if (entries != nullptr && slots != 0 && std::uint64_t{3} * slots <= kScriptArrayCountMask) {
        const std::uint32_t type = MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 3 * slots) |
                                   (call.Boolean(2) ? kScriptArrayFlagBit : 0u);
        // The array refers to the pose's own entries, so the script writes the local transforms in place.
        if (S_SCRIPT_ARRAY* array = MakeScriptArray(call.Arena(), S_SCRIPT_ARRAY_REF{entries, type}, false)) {
            handle = static_cast<std::int32_t>(GetScriptArrayOffset(call.Arena(), array));
        }
    }
    return call.Push(handle);
}

std::uint16_t EnqProperties(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        const auto p = static_cast<std::uint32_t>(call.Integer(2));
        const auto v = call.ArgumentCount() == 3 ? p : static_cast<std::uint32_t>(call.Integer(3));
        if (p != 0 && v != 0) {
            model->RecordDrawCommandLazy(call.Engine(), p, v, -1);
        }
    });
}

std::uint16_t EnqPropertiesWithMaterialGroupID(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        const auto p = static_cast<std::uint32_t>(call.Integer(2));
        const auto v = call.ArgumentCount() == 4 ? p : static_cast<std::uint32_t>(call.Integer(4));
        if (p != 0 && v != 0) {
            model->RecordDrawCommandLazy(call.Engine(), p, v, call.Integer(3));
        }
    });
}

std::uint16_t EnqPropertiesWithAutomatonContexts(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* contextObject =
        call.Object(0, impl_qhgl::kModelRenderObjectKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    CObject* modelObject = nullptr;
    ISceneModel* model = ModelAt(call, 2, &modelObject);
    if (contextObject == nullptr || model == nullptr) {
        return 0;
    }
    impl_qhgl::IScenePlaceable* placeable = Services()->FindPlaceable(call.Engine(), modelObject);
    const auto p = static_cast<std::uint32_t>(call.Integer(5));
    const auto q = static_cast<std::uint32_t>(call.Integer(6));
    S_PROPERTY_DESCRIPTOR target{};
    const bool hasTarget = FindParameter(modelObject, q, &target);
    for (int k = 0; 7 + k < call.ArgumentCount(); ++k) {
        const auto h = static_cast<std::uint32_t>(call.Integer(7 + k));
        S_PROPERTY_DESCRIPTOR source{};
        if (h == 0 || !hasTarget || !FindParameter(contextObject, h, &source) ||
            GetPropertyCount(source.typeCode) < 2 ||
            (GetPropertyCount(target.typeCode) != 0 &&
             static_cast<std::uint32_t>(k) >= GetPropertyCount(target.typeCode))) {
            continue;
        }
        const auto joint = static_cast<std::int32_t>(ReadParameterElementU32(contextObject, &source, 0));
        const std::uint32_t component = ReadParameterElementU32(contextObject, &source, 1);
        impl_qhgl::S_JOINT_TRANSFORM transform;
        if (placeable != nullptr && placeable->GetJointLocalTransform(joint, &transform)) {
            WriteParameterDecimal(modelObject, &target, static_cast<std::uint32_t>(k),
                                  ComponentOf(transform, component));
        }
    }
    model->RecordDrawCommandLazy(call.Engine(), p, q, call.Integer(4));
    return 0;
}

std::uint16_t SelectRenderParts(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        if (model->HasRenderParts()) {
            model->SetRenderPartSelection(-1.0f, call.Integer(2));
        }
    });
}

std::uint16_t SelectRenderPartsByHashArray(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        if (!model->HasRenderParts()) {
            return;
        }
        model->SetRenderPartSelection(-1.0f, -1);
        const bool on = call.Boolean(2);
        for (int k = 3; k < call.ArgumentCount(); ++k) {
            model->SwitchRenderPart(static_cast<std::uint32_t>(call.Integer(k)), on);
        }
    });
}

std::uint16_t ResetSelectRenderParts(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall&, ISceneModel* model, CObject*) {
        model->SetRenderPartSelection(-1.0f, -1);
        model->ResetRenderParts();
    });
}

std::uint16_t EnableHorizontalMirror(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        if (model->HasPose()) {
            model->SetMirror(call.Boolean(2));
        }
    });
}

std::uint16_t SetObjectOcclusion(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        model->SetOcclusion(call.Integer(2), call.Integer(3));
    });
}

std::uint16_t SetRegisterOnlyShadow(zop::CHostCallContext* context) {
    return WithModel(
        context, [](const CSceneHostCall&, ISceneModel* model, CObject*) { model->SetRegisterOnlyShadow(); });
}

std::uint16_t ParasiteTexture(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    call.Fetch(); // the arguments are taken off; nothing changes
    return 0;
}

std::uint16_t GenerateIllusion(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    ISceneModel* model = ModelAt(call, 0, &modelObject);
    impl_qhgl::ISceneIllusionManager* illusions = model != nullptr ? IllusionsAt(call, 2) : nullptr;
    if (illusions == nullptr) {
        return 0;
    }
    // A value that does not read as its type keeps its default.
    float d[7] = {1.0f, 3.0f, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f};
    const int slots[7] = {4, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 7; ++i) {
        call.Read(slots[i], &d[i]);
    }
    std::int32_t k = 0;
    call.Read(8, &k);
    const std::int32_t id = illusions->GetIllusionId(modelObject);
    if (id < 0) {
        return 0;
    }
    const float parameters[8] = {d[0], d[1], d[4], d[5], d[6], d[2], d[3], static_cast<float>(k)};
    illusions->Generate(id, parameters);
    return 0;
}

std::uint16_t SetIllusionID(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    ISceneModel* model = ModelAt(call, 0, &modelObject);
    impl_qhgl::ISceneIllusionManager* illusions = model != nullptr ? IllusionsAt(call, 2) : nullptr;
    if (illusions == nullptr) {
        return 0;
    }
    const std::int32_t n = call.Integer(4);
    const std::int32_t current = illusions->GetIllusionId(modelObject);
    if (n < 0) {
        if (current >= 0) {
            illusions->Unregister(modelObject);
        }
        return 0;
    }
    if (current == n) {
        return 0;
    }
    if (current >= 0) {
        illusions->Unregister(modelObject);
    }
    illusions->Register(modelObject, n);
    return 0;
}

std::uint16_t Attach(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    if (ModelAt(call, 0, &modelObject) == nullptr) {
        return 0;
    }
    impl_qhgl::IScenePlaceable* placeable = Services()->FindPlaceable(call.Engine(), modelObject);
    const qhgl::S_VECTOR4* vectors = placeable != nullptr ? call.Vectors(2, 3) : nullptr;
    if (vectors != nullptr) {
        placeable->SetSecondaryAttach(call.Engine(), call.Integer(5), call.Integer(4), vectors, false);
    }
    return 0;
}

std::uint16_t CExecuteCustomCallback(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel*, CObject* object) {
        Services()->ExecuteCustomCallback(call.Engine(), call.Integer(2), object, call.Integer(3),
                                          call.Integer(4));
    });
}

std::uint16_t RegisterBoolToDebugVisualizer(zop::CHostCallContext* context) {
    return WithDebugList(context, [](const CSceneHostCall& call, impl_qhgl::CRigDebugInfo* list) {
        list->Push(impl_qhgl::CRigDebugInfo::E_KIND::BOOL, call.Integer(1), nullptr, call.Boolean(0) ? 1 : 0);
    });
}

std::uint16_t RegisterIntToDebugVisualizer(zop::CHostCallContext* context) {
    return WithDebugList(context, [](const CSceneHostCall& call, impl_qhgl::CRigDebugInfo* list) {
        list->Push(impl_qhgl::CRigDebugInfo::E_KIND::INT, call.Integer(1), nullptr, call.Integer(0));
    });
}

std::uint16_t RegisterFloatToDebugVisualizer(zop::CHostCallContext* context) {
    return WithDebugList(context, [](const CSceneHostCall& call, impl_qhgl::CRigDebugInfo* list) {
        const float value = call.Decimal(0);
        list->Push(impl_qhgl::CRigDebugInfo::E_KIND::FLOAT, call.Integer(1), &value, 0);
    });
}

std::uint16_t RegisterVectorToDebugVisualizer(zop::CHostCallContext* context) {
    return WithDebugList(context, [](CSceneHostCall& call, impl_qhgl::CRigDebugInfo* list) {
        if (const qhgl::S_VECTOR4* v = call.Vectors(0, 1)) {
            list->Push(impl_qhgl::CRigDebugInfo::E_KIND::VECTOR, call.Integer(2), &v->x, 0);
        }
    });
}

std::uint16_t RegisterMatrixToDebugVisualizer(zop::CHostCallContext* context) {
    return WithDebugList(context, [](CSceneHostCall& call, impl_qhgl::CRigDebugInfo* list) {
        if (const qhgl::S_MATRIX* m = call.Matrices(0, 1)) {
            list->Push(impl_qhgl::CRigDebugInfo::E_KIND::MATRIX, call.Integer(2), &m->r[0].x, 0);
        }
    });
}

std::uint16_t PlayVoice(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        model->PlayVoice(call.Worker(), call.Engine(), static_cast<std::uint32_t>(call.Integer(2)),
                         call.Integer(3), call.Integer(4), call.Integer(7), call.Integer(8));
    });
}

std::uint16_t StopVoice(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model, CObject*) {
        model->StopVoice(call.Worker(), call.Engine());
    });
}

} // namespace placeable::model

} // namespace wexo
