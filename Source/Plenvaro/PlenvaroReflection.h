#pragma once

#include "CompiledInRegistration.h"
#include "Package.h"
#include "ReflectionCodeGen.h"

class UClass;
class UFunction;

// The package of the module's compiled-in classes: "/Script/" and the module name.
inline constexpr const TCHAR* PlenvaroPackageName = TEXT("/Script/Plenvaro");

// The registration records (creation slot, construction slot) of the two classes and of
// the package.
extern FClassRegistrationInfo Z_Registration_Info_UClass_UHttpMultipartFormData;
extern FClassRegistrationInfo Z_Registration_Info_UClass_UHttpUploader;
extern FPackageRegistrationInfo Z_Registration_Info_UPackage__Script_Plenvaro;

// The class constructions: complete each class once from its class description.
UClass* Z_Construct_UClass_UHttpMultipartFormData();
UClass* Z_Construct_UClass_UHttpUploader();

// The package construction: completes "/Script/Plenvaro" once from its description.
UPackage* Z_Construct_UPackage__Script_Plenvaro();

// The function accessors: build each function object once.
UFunction* Z_Construct_UFunction_UHttpMultipartFormData_AddFilePart();
UFunction* Z_Construct_UFunction_UHttpMultipartFormData_BuildPayload();
UFunction* Z_Construct_UFunction_UHttpMultipartFormData_GetContentType();
UFunction* Z_Construct_UFunction_UHttpUploader_ConvertStringToBytes();
UFunction* Z_Construct_UFunction_UHttpUploader_UploadCSV();

namespace PlenvaroReflection
{
// The reflected functions and their parameters are made public, transient and native.
inline constexpr EObjectFlags NativeObjectFlags = RF_Public | RF_Transient | RF_MarkAsNative;

// Parameter flags by way of passing.
inline constexpr EPropertyFlags ValueParm = CPF_Parm | CPF_NativeAccessSpecifierPublic;
inline constexpr EPropertyFlags ConstRefParm = CPF_ConstParm | CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_NativeAccessSpecifierPublic;
inline constexpr EPropertyFlags OutParm = CPF_Parm | CPF_OutParm | CPF_NativeAccessSpecifierPublic;
inline constexpr EPropertyFlags ReturnParm = CPF_Parm | CPF_OutParm | CPF_ReturnParm | CPF_NativeAccessSpecifierPublic;

// Class flags of both classes: native, serializers matched, exported with the module's API.
inline constexpr uint32 ClassFlags = CLASS_Native | CLASS_MatchedSerializers | CLASS_RequiredAPI;

// The description of one parameter at its place in the parameter block.
constexpr UECodeGen_Private::FPropertyParams Param(const char* Name, EPropertyFlags Flags, EPropertyGenFlags Kind, std::size_t Offset)
{
    return {Name, Flags, Kind, NativeObjectFlags, 1, static_cast<int32>(Offset), nullptr, nullptr, EArrayPropertyFlags::None};
}

// The element of a byte-array parameter: a byte property bearing the array's name, no flags.
constexpr UECodeGen_Private::FPropertyParams Element(const char* Name)
{
    return Param(Name, CPF_None, EPropertyGenFlags::Byte, 0);
}

// The body of every construct-once operation (function accessors, class constructions,
// the package construction): has the engine complete the object into its slot on the
// first call, and returns the slot's content.
template <typename TObject, typename TParams>
TObject* ConstructOnce(TObject*& Slot, const TParams& Params, void (*Construct)(TObject*&, const TParams&))
{
    if (!Slot)
    {
        Construct(Slot, Params);
    }
    return Slot;
}

inline UFunction* ConstructFunctionOnce(UFunction*& Slot, const UECodeGen_Private::FFunctionParams& Params)
{
    return ConstructOnce(Slot, Params, &UECodeGen_Private::ConstructUFunction);
}

// The constant descriptions, for code that checks what the module declares.
extern const UECodeGen_Private::FClassParams HttpMultipartFormDataClassParams;
extern const UECodeGen_Private::FClassParams HttpUploaderClassParams;
extern const UECodeGen_Private::FFunctionParams AddFilePartParams;
extern const UECodeGen_Private::FFunctionParams BuildPayloadParams;
extern const UECodeGen_Private::FFunctionParams GetContentTypeParams;
extern const UECodeGen_Private::FFunctionParams ConvertStringToBytesParams;
extern const UECodeGen_Private::FFunctionParams UploadCSVParams;
extern const UECodeGen_Private::FPackageParams PlenvaroPackageParams;
extern const FNameNativePtrPair HttpMultipartFormDataNatives[3];
extern const FNameNativePtrPair HttpUploaderNatives[2];
}
