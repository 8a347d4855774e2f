// The frame every scene host function follows: all values popped first, arguments read by letter with
// neutral fallbacks, objects found by (array handle, element index) or by name hash and tested for their
// kind, and results pushed in signature order.
#pragma once

#include <cstdint>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/script/host/host_call_arguments.h"

namespace wexo::impl_qhgl::script {

// Type hashes of the kinds the scene functions test.
constexpr std::uint32_t kPlaceableKindHash = TypeHash("TypeInfo::Object::3D::Placeable");
constexpr std::uint32_t kCameraCategoryHash = TypeHash("TypeInfo::Object::3D::Placeable::Camera");
constexpr std::uint32_t kListCategoryHash = TypeHash("TypeInfo::Object::Container::List");
constexpr std::uint32_t kArrayObjectKindHash = TypeHash("TypeInfo::Object::Container::List::Array");

enum class E_KIND_TEST : std::uint8_t {
    ANY,             // any object with contents
    KIND_OF,         // derives from the kind (its own hash excluded)
    KIND_OR_EXACTLY, // is the kind or derives from it
    EXACTLY,         // its own type hash is the kind's
};

// True when the type info's own type hash is the kind's.
bool IsExactly(const ITypeInfo* info, std::uint32_t kindHash);
// True when the object exists, has contents and passes the test against `kindHash`.
bool PassesKindTest(const CObject* object, const CEngine* engine, std::uint32_t kindHash, E_KIND_TEST test);

// A scene function's view of its call. Reading never raises a script error: a missing or mistyped argument
// reads as 0, 0.0 or false, and a missing object as null, so that the body pushes its neutral results.
class CSceneHostCall : public CHostCallArguments {
public:
    explicit CSceneHostCall(zop::CHostCallContext* context) : CHostCallArguments(context) {}

    CEngine* Engine() const;
    CWorkerContext* Worker() const;

    // The object argument at slots k (array handle) and k + 1 (element index): the element of an object
    // array of the call's arena when it exists, has contents and passes the test; else null.
    CObject* Object(int k, std::uint32_t kindHash = 0, E_KIND_TEST test = E_KIND_TEST::ANY) const;
    // The same for a handle and an element index given as values (another element of an argument's array).
    CObject* ObjectAt(std::int32_t handle, std::int32_t index, std::uint32_t kindHash = 0,
                      E_KIND_TEST test = E_KIND_TEST::ANY) const;

    // Results, each answering the number of values it pushed.
    std::uint16_t Push(std::int32_t value) const;
    std::uint16_t Push(float value) const;
    std::uint16_t Push(bool value) const;
};

// An object named by hash for the duration of a call: the lookup reference is dropped on every path when
// this goes out of scope. Hash 0 is not looked up.
class CNamedSceneObject {
public:
    CNamedSceneObject(const CSceneHostCall& call, std::uint32_t nameHash, std::uint32_t kindHash = 0,
                      E_KIND_TEST test = E_KIND_TEST::ANY);
    ~CNamedSceneObject();
    CNamedSceneObject(const CNamedSceneObject&) = delete;
    CNamedSceneObject& operator=(const CNamedSceneObject&) = delete;

    // The object when found, with contents and of the kind; else null.
    CObject* Get() const { return m_object; }
    // The object found, whatever its contents and kind.
    CObject* Found() const { return m_found; }

private:
    CEngine* m_engine;
    CWorkerContext* m_worker;
    CObjectReference* m_reference = nullptr;
    CObject* m_found = nullptr;
    CObject* m_object = nullptr;
};

} // namespace wexo::impl_qhgl::script
