/*
 * Exposes the library's two static functions to scripts. Each exec thunk reads its arguments from
 * the script frame and calls the C++ function directly, without an object. Constant tables hold
 * the parameter layouts, flags and names. StaticClass creates the class object and passes on the
 * routine that registers the thunks, while the Z_Construct functions build the reflected functions
 * and class from the tables, with a static slot for each.
 */
#include "HttpUploader.h"

#include "PlenvaroReflection.h"
#include "ReflectionCodeGen.h"
#include "ScriptMacros.h"

#include <cstddef>

using namespace UECodeGen_Private;

namespace
{
DEFINE_FUNCTION(execConvertStringToBytes)
{
    P_GET_PROPERTY(FStrProperty, InString);
    P_FINISH;
    P_RESULT(TArray<uint8>) = UHttpUploader::ConvertStringToBytes(InString);
}

// Has no result to write: a script cannot tell from the call whether the body was refused or the
// request failed.
DEFINE_FUNCTION(execUploadCSV)
{
    P_GET_PROPERTY(FStrProperty, URL);
    P_GET_PROPERTY(FStrProperty, FileName);
    P_GET_TARRAY_REF(FileContent);
    P_FINISH;
    UHttpUploader::UploadCSV(URL, FileName, FileContent);
}

// The parameter blocks, as the engine lays out the declared parameters.
struct FConvertStringToBytesParms
{
    // The return value has its place in the block too, behind the parameters, and is described by
    // offset like them.
    FString InString;
    TArray<uint8> ReturnValue;
};
struct FUploadCSVParms
{
    FString URL;
    FString FileName;
    TArray<uint8> FileContent;
};

using namespace PlenvaroReflection;

// Without FUNC_BlueprintPure, even the text conversion is a node that scripts execute in sequence.
constexpr EFunctionFlags StaticFunctionFlags = FUNC_Final | FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable;

constexpr FPropertyParams ConvertStringToBytes_InString = Param("InString", ValueParm, EPropertyGenFlags::Str, offsetof(FConvertStringToBytesParms, InString));
// The returned array needs an element descriptor before its own, so the block's two members make
// the 3 entries counted in ConvertStringToBytesParams.
constexpr FPropertyParams ConvertStringToBytes_ReturnValue_Inner = Element("ReturnValue");
constexpr FPropertyParams ConvertStringToBytes_ReturnValue =
    Param("ReturnValue", ReturnParm, EPropertyGenFlags::Array, offsetof(FConvertStringToBytesParms, ReturnValue));
constexpr const FPropertyParams* ConvertStringToBytesProperties[] = {&ConvertStringToBytes_InString, &ConvertStringToBytes_ReturnValue_Inner,
                                                                     &ConvertStringToBytes_ReturnValue};

constexpr FPropertyParams UploadCSV_URL = Param("URL", ValueParm, EPropertyGenFlags::Str, offsetof(FUploadCSVParms, URL));
constexpr FPropertyParams UploadCSV_FileName = Param("FileName", ValueParm, EPropertyGenFlags::Str, offsetof(FUploadCSVParms, FileName));
constexpr FPropertyParams UploadCSV_FileContent_Inner = Element("FileContent");
constexpr FPropertyParams UploadCSV_FileContent = Param("FileContent", ConstRefParm, EPropertyGenFlags::Array, offsetof(FUploadCSVParms, FileContent));
// Three parameters but 4 entries, as FileContent brings its element along; UploadCSVParams repeats
// that count.
constexpr const FPropertyParams* UploadCSVProperties[] = {&UploadCSV_URL, &UploadCSV_FileName, &UploadCSV_FileContent_Inner, &UploadCSV_FileContent};

constexpr UObject* (*OwnerClass)() = &Dependency<&Z_Construct_UClass_UHttpUploader>;

UFunction* ConvertStringToBytesFunction = nullptr;
UFunction* UploadCSVFunction = nullptr;

constexpr FClassFunctionLinkInfo FunctionLinks[] = {
    {&Z_Construct_UFunction_UHttpUploader_ConvertStringToBytes, "ConvertStringToBytes"},
    {&Z_Construct_UFunction_UHttpUploader_UploadCSV, "UploadCSV"},
};

// The first entry is the base class and must agree with the base that StaticClass passes on.
UObject* (*const Dependencies[])() = {&Dependency<&Z_Construct_UClass_UBlueprintFunctionLibrary>, &Dependency<&Z_Construct_UPackage__Script_Plenvaro>};

constexpr FCppClassTypeInfoStatic CppClassTypeInfo{false};
}

namespace PlenvaroReflection
{
constexpr FFunctionParams ConvertStringToBytesParams{OwnerClass, nullptr, "ConvertStringToBytes", ConvertStringToBytesProperties, 3,
                                                     sizeof(FConvertStringToBytesParms), NativeObjectFlags, StaticFunctionFlags, 0, 0};
// The const reference FileContent brings FUNC_HasOutParms; ConvertStringToBytes returns its array
// instead and goes without.
constexpr FFunctionParams UploadCSVParams{OwnerClass, nullptr, "UploadCSV", UploadCSVProperties, 4, sizeof(FUploadCSVParms),
                                          NativeObjectFlags, StaticFunctionFlags | FUNC_HasOutParms, 0, 0};

constexpr FNameNativePtrPair HttpUploaderNatives[2] = {
    {"ConvertStringToBytes", &execConvertStringToBytes},
    {"UploadCSV", &execUploadCSV},
};

// The two 2s count different tables, Dependencies and then FunctionLinks: a third function would
// change only the second.
constexpr FClassParams HttpUploaderClassParams{&UHttpUploader::StaticClass, nullptr, &CppClassTypeInfo, Dependencies, FunctionLinks,
                                               nullptr, nullptr, 2, 2, 0, 0, ClassFlags};
}

UFunction* Z_Construct_UFunction_UHttpUploader_ConvertStringToBytes()
{
    return ConstructFunctionOnce(ConvertStringToBytesFunction, PlenvaroReflection::ConvertStringToBytesParams);
}

UFunction* Z_Construct_UFunction_UHttpUploader_UploadCSV()
{
    return ConstructFunctionOnce(UploadCSVFunction, PlenvaroReflection::UploadCSVParams);
}

void UHttpUploader::StaticRegisterNatives()
{
    // The 2 is the length of HttpUploaderNatives; a thunk added there without raising it would not
    // be registered.
    FNativeFunctionRegistrar::RegisterFunctions(StaticClass(), PlenvaroReflection::HttpUploaderNatives, 2);
}

FClassRegistrationInfo Z_Registration_Info_UClass_UHttpUploader;

UClass* UHttpUploader::StaticClass()
{
    // Only a call that finds the slot empty creates the class. StaticRegisterNatives calls back in
    // here, so the slot must be filled before it runs.
    if (!Z_Registration_Info_UClass_UHttpUploader.InnerSingleton)
    {
        GetPrivateStaticClassBody(PlenvaroPackageName, TEXT("HttpUploader"), Z_Registration_Info_UClass_UHttpUploader.InnerSingleton,
                                  &StaticRegisterNatives, sizeof(UHttpUploader), alignof(UHttpUploader), CLASS_Intrinsic, CASTCLASS_None,
                                  TEXT("Engine"), &InternalConstructor, &VTableHelperCtorCaller, &UObject::AddReferencedObjects,
                                  &UBlueprintFunctionLibrary::StaticClass, &UObject::StaticClass);
    }
    return Z_Registration_Info_UClass_UHttpUploader.InnerSingleton;
}

UClass* Z_Construct_UClass_UHttpUploader()
{
    // Fills OuterSingleton, a slot separate from the one StaticClass tests, so creating the class
    // object and completing it stay two steps.
    return PlenvaroReflection::ConstructOnce(Z_Registration_Info_UClass_UHttpUploader.OuterSingleton, PlenvaroReflection::HttpUploaderClassParams, &ConstructUClass);
}
