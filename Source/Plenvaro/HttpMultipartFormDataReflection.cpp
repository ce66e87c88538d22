/*
 * Describes the form class to the engine's reflection so that scripts can call three of its
 * methods. A script call enters an exec thunk, which reads the arguments off the script frame and
 * forwards them to the C++ method. Constant tables describe the parameters by their offsets in
 * matching parameter blocks, and the class by its functions and dependencies. StaticClass creates
 * the class object and passes on the routine that registers the thunks; the Z_Construct functions
 * build the reflected functions and class from the tables.
 */
#include "HttpMultipartFormData.h"

#include "PlenvaroReflection.h"
#include "ReflectionCodeGen.h"
#include "ScriptMacros.h"

#include <cstddef>

using namespace UECodeGen_Private;

namespace
{
DEFINE_FUNCTION(execAddFilePart)
{
    // Arguments are read in declared order, as each read moves the script frame on; P_FINISH
    // closes the list before the method runs.
    P_GET_PROPERTY(FStrProperty, FieldName);
    P_GET_PROPERTY(FStrProperty, FileName);
    P_GET_PROPERTY(FStrProperty, ContentType);
    P_GET_TARRAY_REF(FileContent);
    P_FINISH;
    P_THIS_CAST(UHttpMultipartFormData)->AddFilePart(FieldName, FileName, ContentType, FileContent);
}

DEFINE_FUNCTION(execBuildPayload)
{
    // A reference, so the bytes reach the caller's array. BuildPayload appends: what the array
    // already holds stays in front of the body.
    P_GET_TARRAY_REF(OutBytes);
    P_FINISH;
    P_THIS_CAST(UHttpMultipartFormData)->BuildPayload(OutBytes);
}

DEFINE_FUNCTION(execGetContentType)
{
    P_FINISH;
    P_RESULT(FString) = P_THIS_CAST(UHttpMultipartFormData)->GetContentType();
}

// The parameter blocks, as the engine lays out the declared parameters.
struct FAddFilePartParms
{
    // Same order and types as the declared parameters. A changed signature needs block,
    // descriptors and thunk changed together, since offsets and sizes are taken from here.
    FString FieldName;
    FString FileName;
    FString ContentType;
    TArray<uint8> FileContent;
};
struct FBuildPayloadParms
{
    TArray<uint8> OutBytes;
};
struct FGetContentTypeParms
{
    FString ReturnValue;
};

using namespace PlenvaroReflection;

constexpr EFunctionFlags MemberFunctionFlags = FUNC_Final | FUNC_Native | FUNC_Public | FUNC_BlueprintCallable;
// For the const methods BuildPayload and GetContentType; AddFilePart changes the form and takes
// the plain set.
constexpr EFunctionFlags PureFunctionFlags = MemberFunctionFlags | FUNC_BlueprintPure | FUNC_Const;

constexpr FPropertyParams AddFilePart_FieldName = Param("FieldName", ValueParm, EPropertyGenFlags::Str, offsetof(FAddFilePartParms, FieldName));
constexpr FPropertyParams AddFilePart_FileName = Param("FileName", ValueParm, EPropertyGenFlags::Str, offsetof(FAddFilePartParms, FileName));
constexpr FPropertyParams AddFilePart_ContentType = Param("ContentType", ValueParm, EPropertyGenFlags::Str, offsetof(FAddFilePartParms, ContentType));
// An array takes two descriptors, its element and then itself, so four parameters make the 5
// entries counted in AddFilePartParams.
constexpr FPropertyParams AddFilePart_FileContent_Inner = Element("FileContent");
constexpr FPropertyParams AddFilePart_FileContent = Param("FileContent", ConstRefParm, EPropertyGenFlags::Array, offsetof(FAddFilePartParms, FileContent));
constexpr const FPropertyParams* AddFilePartProperties[] = {&AddFilePart_FieldName, &AddFilePart_FileName, &AddFilePart_ContentType,
                                                            &AddFilePart_FileContent_Inner, &AddFilePart_FileContent};

constexpr FPropertyParams BuildPayload_OutBytes_Inner = Element("OutBytes");
constexpr FPropertyParams BuildPayload_OutBytes = Param("OutBytes", OutParm, EPropertyGenFlags::Array, offsetof(FBuildPayloadParms, OutBytes));
constexpr const FPropertyParams* BuildPayloadProperties[] = {&BuildPayload_OutBytes_Inner, &BuildPayload_OutBytes};

constexpr FPropertyParams GetContentType_ReturnValue = Param("ReturnValue", ReturnParm, EPropertyGenFlags::Str, offsetof(FGetContentTypeParms, ReturnValue));
constexpr const FPropertyParams* GetContentTypeProperties[] = {&GetContentType_ReturnValue};

// Goes through Dependency because a pointer to a function returning UClass* does not convert to
// one returning UObject*.
constexpr UObject* (*OwnerClass)() = &Dependency<&Z_Construct_UClass_UHttpMultipartFormData>;

UFunction* AddFilePartFunction = nullptr;
UFunction* BuildPayloadFunction = nullptr;
UFunction* GetContentTypeFunction = nullptr;

constexpr FClassFunctionLinkInfo FunctionLinks[] = {
    {&Z_Construct_UFunction_UHttpMultipartFormData_AddFilePart, "AddFilePart"},
    {&Z_Construct_UFunction_UHttpMultipartFormData_BuildPayload, "BuildPayload"},
    {&Z_Construct_UFunction_UHttpMultipartFormData_GetContentType, "GetContentType"},
};

UObject* (*const Dependencies[])() = {&Dependency<&Z_Construct_UClass_UObject>, &Dependency<&Z_Construct_UPackage__Script_Plenvaro>};

constexpr FCppClassTypeInfoStatic CppClassTypeInfo{false};
}

namespace PlenvaroReflection
{
// FUNC_HasOutParms goes with by-reference arrays, the const one here included; a return value
// alone, as in GetContentType, does not bring it.
constexpr FFunctionParams AddFilePartParams{OwnerClass, nullptr, "AddFilePart", AddFilePartProperties, 5, sizeof(FAddFilePartParms),
                                            NativeObjectFlags, MemberFunctionFlags | FUNC_HasOutParms, 0, 0};
constexpr FFunctionParams BuildPayloadParams{OwnerClass, nullptr, "BuildPayload", BuildPayloadProperties, 2, sizeof(FBuildPayloadParms),
                                             NativeObjectFlags, PureFunctionFlags | FUNC_HasOutParms, 0, 0};
constexpr FFunctionParams GetContentTypeParams{OwnerClass, nullptr, "GetContentType", GetContentTypeProperties, 1, sizeof(FGetContentTypeParms),
                                               NativeObjectFlags, PureFunctionFlags, 0, 0};

// Thunks are found by name, so each name must match the one in FunctionLinks and in the function's
// params.
constexpr FNameNativePtrPair HttpMultipartFormDataNatives[3] = {
    {"AddFilePart", &execAddFilePart},
    {"BuildPayload", &execBuildPayload},
    {"GetContentType", &execGetContentType},
};

// 2 and 3 are the lengths of Dependencies and FunctionLinks and must change with them.
constexpr FClassParams HttpMultipartFormDataClassParams{&UHttpMultipartFormData::StaticClass, nullptr, &CppClassTypeInfo, Dependencies, FunctionLinks,
                                                        nullptr, nullptr, 2, 3, 0, 0, ClassFlags};
}

UFunction* Z_Construct_UFunction_UHttpMultipartFormData_AddFilePart()
{
    return ConstructFunctionOnce(AddFilePartFunction, PlenvaroReflection::AddFilePartParams);
}

UFunction* Z_Construct_UFunction_UHttpMultipartFormData_BuildPayload()
{
    return ConstructFunctionOnce(BuildPayloadFunction, PlenvaroReflection::BuildPayloadParams);
}

UFunction* Z_Construct_UFunction_UHttpMultipartFormData_GetContentType()
{
    return ConstructFunctionOnce(GetContentTypeFunction, PlenvaroReflection::GetContentTypeParams);
}

void UHttpMultipartFormData::StaticRegisterNatives()
{
    // StaticClass passes this routine on, and it calls StaticClass again: InnerSingleton must be
    // set by then, or the two would recurse.
    FNativeFunctionRegistrar::RegisterFunctions(StaticClass(), PlenvaroReflection::HttpMultipartFormDataNatives, 3);
}

FClassRegistrationInfo Z_Registration_Info_UClass_UHttpMultipartFormData;

UClass* UHttpMultipartFormData::StaticClass()
{
    if (!Z_Registration_Info_UClass_UHttpMultipartFormData.InnerSingleton)
    {
        GetPrivateStaticClassBody(PlenvaroPackageName, TEXT("HttpMultipartFormData"), Z_Registration_Info_UClass_UHttpMultipartFormData.InnerSingleton,
                                  &StaticRegisterNatives, sizeof(UHttpMultipartFormData), alignof(UHttpMultipartFormData), CLASS_Intrinsic,
                                  CASTCLASS_None, TEXT("Engine"), &InternalConstructor, &VTableHelperCtorCaller, &UObject::AddReferencedObjects,
                                  &UObject::StaticClass, &UObject::StaticClass);
    }
    return Z_Registration_Info_UClass_UHttpMultipartFormData.InnerSingleton;
}

UClass* Z_Construct_UClass_UHttpMultipartFormData()
{
    // Kept in OuterSingleton, apart from StaticClass's InnerSingleton, so the class object can
    // exist before its functions are built.
    return PlenvaroReflection::ConstructOnce(Z_Registration_Info_UClass_UHttpMultipartFormData.OuterSingleton, PlenvaroReflection::HttpMultipartFormDataClassParams, &ConstructUClass);
}
