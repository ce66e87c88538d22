#pragma once

#include "ArrayProperty.h"
#include "ByteProperty.h"
#include "ObjectProperty.h"
#include "Stack.h"
#include "StrProperty.h"

// The unpacking steps of a script entry point: one local per parameter, filled from the
// frame in declaration order.

// A value parameter: a local that starts empty, into which the frame evaluates the argument.
#define P_GET_PROPERTY(PropertyType, ParamName)             \
    PropertyType::TCppType ParamName{};                     \
    Stack.StepCompiledIn<PropertyType>(&ParamName)

// A by-reference parameter: the storage the frame recorded, else the local.
#define P_GET_PROPERTY_REF(PropertyType, ParamName)                                                         \
    PropertyType::TCppType ParamName##Temp{};                                                               \
    PropertyType::TCppType& ParamName = Stack.StepCompiledInRef<PropertyType, PropertyType::TCppType>(&ParamName##Temp)

#define P_GET_TARRAY_REF(ParamName) P_GET_PROPERTY_REF(FArrayProperty, ParamName)

// After the last argument; a frame that has failed (an engine error is logged) calls nothing.
#define P_FINISH          \
    Stack.Finish();       \
    if (Stack.HasError()) \
    return

// The object the call is made on, as the class that declares the function.
#define P_THIS_CAST(ClassType) static_cast<ClassType*>(Context)

// Hands a returned value to the result slot by move.
#define P_RESULT(ValueType) (*static_cast<ValueType*>(Result))
