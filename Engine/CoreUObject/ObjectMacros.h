#pragma once

#include "CoreTypes.h"

enum EObjectFlags : uint32
{
    RF_NoFlags = 0x00000000,
    RF_Public = 0x00000001,
    RF_Standalone = 0x00000002,
    RF_MarkAsNative = 0x00000004,
    RF_Transactional = 0x00000008,
    RF_ClassDefaultObject = 0x00000010,
    RF_ArchetypeObject = 0x00000020,
    RF_Transient = 0x00000040,
    RF_MarkAsRootSet = 0x00000080,
};

inline constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B)
{
    return static_cast<EObjectFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
inline constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B)
{
    return static_cast<EObjectFlags>(static_cast<uint32>(A) & static_cast<uint32>(B));
}

class FFrame;
class UClass;
class UObject;
class FObjectInitializer;

// A script entry point: the native function that the script virtual machine calls with
// the object the call is made on, the script frame and the place for the result.
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* const Result);

#define DECLARE_FUNCTION(Func) static void Func(UObject* Context, FFrame& Stack, void* const Result)
#define DEFINE_FUNCTION(Func) void Func(UObject* Context, FFrame& Stack, void* const Result)

// Declares what every reflected class has: its class accessor, its native registration
// and its constructor callback, which makes the memory the context names into an object
// of this class. The accessor and the registration are defined with the class's
// reflection data.
#define DECLARE_CLASS_BODY(TClass, TSuperClass)                                              \
public:                                                                                      \
    using Super = TSuperClass;                                                               \
    using ThisClass = TClass;                                                                \
    static UClass* StaticClass();                                                            \
    static void StaticRegisterNatives();                                                     \
    static void InternalConstructor(const FObjectInitializer& ObjectInitializer)            \
    {                                                                                        \
        new (static_cast<void*>(ObjectInitializer.GetObj())) TClass(ObjectInitializer);      \
    }                                                                                        \
                                                                                             \
private:
