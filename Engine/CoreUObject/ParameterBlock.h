#pragma once

#include "Array.h"
#include "ObjectMacros.h"
#include "UnrealString.h"

class UFunction;
class UObject;

template <typename T>
struct TPropertyKindOf;
template <>
struct TPropertyKindOf<FString>
{
    static constexpr EPropertyGenFlags Value = EPropertyGenFlags::Str;
};
template <>
struct TPropertyKindOf<uint8>
{
    static constexpr EPropertyGenFlags Value = EPropertyGenFlags::Byte;
};
template <>
struct TPropertyKindOf<TArray<uint8>>
{
    static constexpr EPropertyGenFlags Value = EPropertyGenFlags::Array;
};
template <>
struct TPropertyKindOf<UObject*>
{
    static constexpr EPropertyGenFlags Value = EPropertyGenFlags::Object;
};

// A parameter block for one function, laid out as its parameters, each value made empty;
// for native code that knows the function's parameters only by name.
class FParameterBlock
{
public:
    // Function may be null (after a failed lookup): then every use fails with an error.
    explicit FParameterBlock(UFunction* InFunction);
    ~FParameterBlock();
    UE_NONCOPYABLE(FParameterBlock)

    UFunction* GetFunction() const { return Function; }
    void* GetData() const { return Data; }

    // The parameter's value; an engine error and nullptr when the function has no
    // parameter of that name, or one of another kind.
    template <typename T>
    T* Find(const TCHAR* ParameterName) const
    {
        return static_cast<T*>(FindValue(ParameterName, TPropertyKindOf<T>::Value));
    }

    // Calls the function with this block on Context (a static function may be called
    // without one); false after an engine error.
    bool Call(UObject* Context) const;

private:
    void* FindValue(const TCHAR* ParameterName, EPropertyGenFlags Kind) const;

    UFunction* Function;
    uint8* Data = nullptr;
};
