/*
 * Generates the static class, construction function and start-up record of engine classes, and the
 * construction function of engine packages. A class is made in two stages: StaticClass passes
 * InnerSingleton to GetPrivateStaticClassBody, and the Z_Construct function passes OuterSingleton
 * to ConstructUClass; once set, the pointer is returned without repeating the work. The
 * construction names two dependencies, the super class's construction and the package's, which is
 * the 2 in its parameters. &TEXT(#TClass)[1] skips the first letter, so UField is passed on as
 * Field, while the start-up record keeps the full name. The namespace-scope
 * FRegisterCompiledInInfo object queues the class during static initialisation.
 */
#pragma once

#include "CompiledInRegistration.h"
#include "Package.h"
#include "ReflectionCodeGen.h"

// The reflection data of an engine class without functions, made the compiled-in way:
// its registration record, class accessor, class description and construction, and the
// static start-up routine that queues its compiled-in record. SuperConstruct is the
// construction of the super class (nullptr for UObject, which has none).
#define IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(TClass, SuperConstruct, StaticClassFlags, PackageName, PackageConstruct)                       \
    namespace                                                                                                                        \
    {                                                                                                                                \
    FClassRegistrationInfo Z_Registration_Info_UClass_##TClass;                                                                      \
    }                                                                                                                                \
    void TClass::StaticRegisterNatives()                                                                                             \
    {                                                                                                                                \
    }                                                                                                                                \
    UClass* TClass::StaticClass()                                                                                                    \
    {                                                                                                                                \
        if (!Z_Registration_Info_UClass_##TClass.InnerSingleton)                                                                     \
        {                                                                                                                            \
            GetPrivateStaticClassBody(PackageName, &TEXT(#TClass)[1], Z_Registration_Info_UClass_##TClass.InnerSingleton,            \
                                      &TClass::StaticRegisterNatives, sizeof(TClass), alignof(TClass), CLASS_Intrinsic, CASTCLASS_None, \
                                      TEXT("Engine"), &TClass::InternalConstructor, &TClass::VTableHelperCtorCaller,                 \
                                      &TClass::AddReferencedObjects, &TClass::Super::StaticClass, &UObject::StaticClass);            \
        }                                                                                                                            \
        return Z_Registration_Info_UClass_##TClass.InnerSingleton;                                                                   \
    }                                                                                                                                \
    UClass* Z_Construct_UClass_##TClass()                                                                                            \
    {                                                                                                                                \
        if (!Z_Registration_Info_UClass_##TClass.OuterSingleton)                                                                     \
        {                                                                                                                            \
            static constexpr UECodeGen_Private::FCppClassTypeInfoStatic TypeInfo{((StaticClassFlags) & CLASS_Abstract) != 0};        \
            static UObject* (*const Dependencies[])() = {SuperConstruct, &UECodeGen_Private::Dependency<&PackageConstruct>};         \
            static constexpr UECodeGen_Private::FClassParams Params{&TClass::StaticClass, nullptr, &TypeInfo, Dependencies, nullptr, \
                                                                    nullptr, nullptr, 2, 0, 0, 0,                                    \
                                                                    static_cast<uint32>((StaticClassFlags) | CLASS_Native)};           \
            UECodeGen_Private::ConstructUClass(Z_Registration_Info_UClass_##TClass.OuterSingleton, Params);                         \
        }                                                                                                                            \
        return Z_Registration_Info_UClass_##TClass.OuterSingleton;                                                                   \
    }                                                                                                                                \
    namespace                                                                                                                        \
    {                                                                                                                                \
    constexpr FClassRegisterCompiledInInfo Z_CompiledInDeferFile_##TClass[] = {                                                      \
        {&Z_Construct_UClass_##TClass, &TClass::StaticClass, TEXT(#TClass), &Z_Registration_Info_UClass_##TClass, {}}};              \
    const FRegisterCompiledInInfo Z_CompiledInDeferFile_Register_##TClass(PackageName, Z_CompiledInDeferFile_##TClass, 1,            \
                                                                          nullptr, 0, nullptr, 0);                                  \
    }

// The dependency of an engine class on its super class's construction.
#define INTRINSIC_SUPER(SuperConstruct) &UECodeGen_Private::Dependency<&SuperConstruct>

// An engine class of "/Script/CoreUObject".
#define IMPLEMENT_INTRINSIC_CLASS(TClass, SuperConstruct, StaticClassFlags) \
    IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(TClass, INTRINSIC_SUPER(SuperConstruct), StaticClassFlags, TEXT("/Script/CoreUObject"), Z_Construct_UPackage__Script_CoreUObject)

// The class macro uses this function's address as a template argument, so the declaration must be
// visible wherever IMPLEMENT_INTRINSIC_CLASS is expanded. The Dependency wrapper lets one array of
// functions returning UObject* hold both this function, which returns UPackage*, and class
// constructions, which return UClass*. The package macro below defines a function of this kind:
// its static pointer starts null, is handed to ConstructUPackage while null, and is simply
// returned once set. Since the macros define functions with external linkage, expand them at
// namespace scope, in one source file for a given class or package.
UPackage* Z_Construct_UPackage__Script_CoreUObject();

// The construction of an engine package: completes it once from its description.
#define IMPLEMENT_INTRINSIC_PACKAGE(ConstructName, PackageNameUTF8)                                              \
    UPackage* ConstructName()                                                                                    \
    {                                                                                                            \
        static UPackage* Package = nullptr;                                                                      \
        if (!Package)                                                                                            \
        {                                                                                                        \
            static constexpr UECodeGen_Private::FPackageParams Params{PackageNameUTF8, nullptr, 0, PKG_CompiledIn, 0, 0}; \
            UECodeGen_Private::ConstructUPackage(Package, Params);                                              \
        }                                                                                                        \
        return Package;                                                                                          \
    }
