// Reading and writing one element of a framework object's parameter.
#include "engine/script/host/parameter_access.h"

#include <cstring>

namespace wexo {

uint8_t* GetParameterElementAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    uint8_t* base = (descriptor->typeCode & kPropertyInObjectBit) != 0
                        ? reinterpret_cast<uint8_t*>(object)
                        : static_cast<uint8_t*>(object->m_instance);
    if (base == nullptr) {
        return nullptr;
    }
    return base + descriptor->offsetOrType +
           static_cast<uint64_t>(i) * GetPropertyElementSize(descriptor->typeCode);
}

namespace {
template <class T> T Read(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    T value{};
    const uint8_t* address = GetParameterElementAddress(object, descriptor, i);
    if (address != nullptr) {
        std::memcpy(&value, address, sizeof(T));
    }
    return value;
}
void Write(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i, const void* value,
           size_t size) {
    uint8_t* address = GetParameterElementAddress(object, descriptor, i);
    if (address != nullptr) {
        std::memcpy(address, value, size);
    }
}
} // namespace

float ReadParameterElement32(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    return Read<float>(object, descriptor, i);
}
uint32_t ReadParameterElementU32(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    return Read<uint32_t>(object, descriptor, i);
}
uint64_t ReadParameterElement64(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    return Read<uint64_t>(object, descriptor, i);
}
float* GetParameterVectorAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    return reinterpret_cast<float*>(GetParameterElementAddress(object, descriptor, i));
}
float* GetParameterMatrixAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i) {
    return reinterpret_cast<float*>(GetParameterElementAddress(object, descriptor, i));
}
void WriteParameterDecimal(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                           float value) {
    Write(object, descriptor, i, &value, 4);
}
void WriteParameterInteger(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                           int32_t value) {
    Write(object, descriptor, i, &value, 4);
}
void WriteParameterDouble(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                          double value) {
    Write(object, descriptor, i, &value, 8);
}
void WriteParameterVector(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                          const float* value) {
    Write(object, descriptor, i, value, 16);
}
void WriteParameterMatrix(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                          const float* value) {
    Write(object, descriptor, i, value, 64);
}

} // namespace wexo
