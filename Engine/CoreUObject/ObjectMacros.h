/*
 * Defines the flag sets, the native function signature and the class boilerplate that the object
 * system builds on. The flag enums hold bit masks over unsigned types, and the operator macro lets
 * masks combine without losing their enum type. Native entry points share one signature, written
 * by a pair of macros for declaration and definition. DECLARE_CLASS_BODY gives a class the static
 * functions whose addresses class registration takes, among them the callback that builds an
 * object in place. It ends with private access, so a class must write public again for what
 * follows.
 */
#pragma once

#include "CoreTypes.h"

// Without these overloads, combining two enum values would give an integer, which does not convert
// back to the enum implicitly. The operators work on the underlying type and cast the result back:
// RF_Public | RF_Transient is 0x01 | 0x40, so 0x41. The complement also sets bits that no
// enumerator names, so use it as a mask, as in Flags &= ~Bit.
#define ENUM_CLASS_FLAGS_OPERATORS(Enum, Underlying)                                                             \
    inline constexpr Enum operator|(Enum A, Enum B) { return static_cast<Enum>(static_cast<Underlying>(A) | static_cast<Underlying>(B)); } \
    inline constexpr Enum operator&(Enum A, Enum B) { return static_cast<Enum>(static_cast<Underlying>(A) & static_cast<Underlying>(B)); } \
    inline constexpr Enum operator~(Enum A) { return static_cast<Enum>(~static_cast<Underlying>(A)); }          \
    inline Enum& operator|=(Enum& A, Enum B) { return A = A | B; }                                               \
    inline Enum& operator&=(Enum& A, Enum B) { return A = A & B; }

// The enum is unscoped, so a masked value still converts to an integer, which tests such as
// (ObjectFlags & Flags) != 0 rely on.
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
    // Read by the UObject constructor to set bRooted; adding it later through SetFlags does not
    // root the object.
    RF_MarkAsRootSet = 0x00000080,
};
ENUM_CLASS_FLAGS_OPERATORS(EObjectFlags, uint32)

enum EClassFlags : uint32
{
    CLASS_None = 0x00000000,
    // The intrinsic class macro tests this bit to fill the abstract entry of the class's type
    // information.
    CLASS_Abstract = 0x00000001,
    CLASS_DefaultConfig = 0x00000002,
    CLASS_Config = 0x00000004,
    CLASS_Transient = 0x00000008,
    CLASS_MatchedSerializers = 0x00000020,
    // The intrinsic class macro adds this bit to the flags it is given, so its users need not pass
    // it.
    CLASS_Native = 0x00000080,
    CLASS_NoExport = 0x00000100,
    CLASS_NotPlaceable = 0x00000200,
    CLASS_PerObjectConfig = 0x00000400,
    CLASS_Const = 0x00010000,
    CLASS_MinimalAPI = 0x00080000,
    CLASS_RequiredAPI = 0x00100000,
    CLASS_Deprecated = 0x02000000,
    CLASS_Intrinsic = 0x10000000,
    CLASS_Constructed = 0x20000000,

    // Flags a class takes over from its super class when it is constructed.
    CLASS_Inherit = CLASS_Transient | CLASS_DefaultConfig | CLASS_Config | CLASS_PerObjectConfig | CLASS_NotPlaceable | CLASS_Const | CLASS_Deprecated,
};
// CLASS_Inherit comes to 0x0201060E. It leaves out CLASS_Abstract, CLASS_Native, CLASS_Intrinsic
// and CLASS_Constructed, so a class derived from an abstract one does not become abstract through
// this mask.
ENUM_CLASS_FLAGS_OPERATORS(EClassFlags, uint32)

enum EClassCastFlags : uint64
{
    CASTCLASS_None = 0,
};

// UFunction tests these masks in two ways. Asked for FUNC_Static | FUNC_Native, a function that
// has only FUNC_Native of the two answers true to HasAnyFunctionFlags and false to
// HasAllFunctionFlags.
enum EFunctionFlags : uint32
{
    FUNC_None = 0x00000000,
    FUNC_Final = 0x00000001,
    FUNC_RequiredAPI = 0x00000002,
    FUNC_BlueprintAuthorityOnly = 0x00000004,
    FUNC_BlueprintCosmetic = 0x00000008,
    FUNC_Net = 0x00000040,
    FUNC_NetReliable = 0x00000080,
    FUNC_NetRequest = 0x00000100,
    FUNC_Exec = 0x00000200,
    // Chooses the path of a call: with it ProcessEvent invokes the bound entry point, without it
    // the script code runs and Bind does nothing.
    FUNC_Native = 0x00000400,
    FUNC_Event = 0x00000800,
    FUNC_NetResponse = 0x00001000,
    FUNC_Static = 0x00002000,
    FUNC_NetMulticast = 0x00004000,
    FUNC_MulticastDelegate = 0x00010000,
    FUNC_Public = 0x00020000,
    FUNC_Private = 0x00040000,
    FUNC_Protected = 0x00080000,
    FUNC_Delegate = 0x00100000,
    FUNC_NetServer = 0x00200000,
    FUNC_HasOutParms = 0x00400000,
    FUNC_HasDefaults = 0x00800000,
    FUNC_NetClient = 0x01000000,
    FUNC_BlueprintCallable = 0x04000000,
    FUNC_BlueprintEvent = 0x08000000,
    FUNC_BlueprintPure = 0x10000000,
    FUNC_EditorOnly = 0x20000000,
    FUNC_Const = 0x40000000,
    // Takes the top bit of the 32, which fits because the underlying type is unsigned.
    FUNC_NetValidate = 0x80000000,
};
ENUM_CLASS_FLAGS_OPERATORS(EFunctionFlags, uint32)

enum EPropertyFlags : uint64
{
    // The set needs a 64-bit type, because the access specifier masks begin at bit 52.
    CPF_None = 0,
    CPF_Edit = 0x0000000000000001,
    CPF_ConstParm = 0x0000000000000002,
    CPF_BlueprintVisible = 0x0000000000000004,
    // Walks over a function's parameters end at the first property without this bit, so a return
    // value needs it as well as CPF_ReturnParm to be found.
    CPF_Parm = 0x0000000000000080,
    // ProcessEvent makes an FOutParmRec for a parameter with this bit, holding the value's address
    // in the caller's block.
    CPF_OutParm = 0x0000000000000100,
    CPF_ReturnParm = 0x0000000000000400,
    CPF_Transient = 0x0000000000002000,
    CPF_ReferenceParm = 0x0000000008000000,
    CPF_NativeAccessSpecifierPublic = 0x0010000000000000,
    CPF_NativeAccessSpecifierProtected = 0x0020000000000000,
    CPF_NativeAccessSpecifierPrivate = 0x0040000000000000,
};
ENUM_CLASS_FLAGS_OPERATORS(EPropertyFlags, uint64)

enum class EArrayPropertyFlags : uint8
{
    None = 0,
};

enum EPackageFlags : uint32
{
    PKG_None = 0x00000000,
    PKG_CompiledIn = 0x00000010,
};
ENUM_CLASS_FLAGS_OPERATORS(EPackageFlags, uint32)

// The kinds of property the engine can make from a description: text, byte, array of
// bytes (the element described right before it) and object reference.
enum class EPropertyGenFlags : uint8
{
    // The values count up from 0, so a property has one kind; despite the type's name they are not
    // bits to combine.
    Byte,
    Str,
    Array,
    Object,
};

// Forward declarations are enough for the signatures here. A file that expands DECLARE_CLASS_BODY
// needs the full FObjectInitializer, because the callback calls GetObj, and the header <new> for
// the placement new.
class FFrame;
class FObjectInitializer;
class FReferenceCollector;
class FVTableHelper;
class UClass;
class UObject;

// A script entry point: the native function that the script virtual machine calls with
// the object the call is made on, the script frame and the place for the result.
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* const Result);

// This form declares a static member inside a class. The definition form below omits static, which
// C++ forbids on a member's definition outside its class. Both fix the parameter names Context,
// Stack and Result for use in the body.
#define DECLARE_FUNCTION(Func) static void Func(UObject* Context, FFrame& Stack, void* const Result)
#define DEFINE_FUNCTION(Func) void Func(UObject* Context, FFrame& Stack, void* const Result)

// Declares what every reflected class has: its class accessor, its native registration,
// its constructor callback, which makes the memory the context names into an object of
// this class, and the reload-support constructor, which makes no object.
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
    static UObject* VTableHelperCtorCaller(FVTableHelper&) { return nullptr; }               \
                                                                                             \
private:
