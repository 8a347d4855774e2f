// Reading and writing one element of a framework object's parameter, wherever its descriptor says the
// elements are stored (the object's own allocation or its parameter block).
#pragma once

#include "engine/framework/object.h"
#include "engine/framework/property.h"

#include <cstdint>

namespace wexo {

// Address of element i of the parameter (no check against the element count; callers check).
uint8_t* GetParameterElementAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);

float ReadParameterElement32(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);
uint32_t ReadParameterElementU32(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);
uint64_t ReadParameterElement64(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);
float* GetParameterVectorAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);
float* GetParameterMatrixAddress(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i);
void WriteParameterDecimal(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i, float value);
void WriteParameterInteger(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                           int32_t value);
void WriteParameterDouble(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i, double value);
void WriteParameterVector(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                          const float* value);
void WriteParameterMatrix(CObject* object, const S_PROPERTY_DESCRIPTOR* descriptor, uint32_t i,
                          const float* value);

} // namespace wexo
