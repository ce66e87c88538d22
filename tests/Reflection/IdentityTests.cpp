/*
 * Compares the reflected classes, functions and package with tables of expected values, by exact
 * pointer, flag and order. The suite setup turns pending registrations into live objects once; the
 * tests then look those up by name or through their accessors. ClassCases and FunctionCases supply
 * the rows, and each row is held against both the live object and the static description belonging
 * to it. Functions, native entries and parameters are compared by position, so a change of order
 * fails even when the same members are present. Accessors and construction functions are called
 * repeatedly along the way and have to keep returning the objects already made.
 */
#include "ArrayProperty.h"
#include "BlueprintFunctionLibrary.h"
#include "ByteProperty.h"
#include "Class.h"
#include "Function.h"
#include "HttpMultipartFormData.h"
#include "HttpUploader.h"
#include "Package.h"
#include "PlenvaroReflection.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class FReflectionIdentityTest : public testing::Test
{
protected:
    // Runs once, before the suite's first test. The lookups by name in the tests depend on it,
    // because they search for objects and do not create them.
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
};

// What one class should look like. Accessor and Construction are two routes that must end at the
// same UClass, and Record is the registration info whose singletons must hold it too.
struct FClassCase
{
    const TCHAR* Name;
    UClass* (*Accessor)();
    UClass* (*Construction)();
    FClassRegistrationInfo* Record;
    const UECodeGen_Private::FClassParams* Description;
    // The base class is given by name and resolved with FindClass when the row is checked, so the
    // expected pointer does not come from the class under test.
    const TCHAR* SuperPackage;
    const TCHAR* SuperName;
    std::size_t Size;
    std::size_t Alignment;
    // Compared by position with GetFunctions, the Children chain and FunctionLinkArray, so order
    // and count both matter. Two names for HttpUploader mean that its description must report
    // NumFunctions as 2.
    std::vector<std::string> Functions;
};

// The rows store addresses of accessors and construction functions, not their results. Building
// the table therefore constructs no class, and each test decides when a route is called.
std::vector<FClassCase> ClassCases()
{
    using namespace PlenvaroReflection;
    return {
        {TEXT("HttpMultipartFormData"), &UHttpMultipartFormData::StaticClass, &Z_Construct_UClass_UHttpMultipartFormData,
         &Z_Registration_Info_UClass_UHttpMultipartFormData, &HttpMultipartFormDataClassParams, TEXT("/Script/CoreUObject"), TEXT("Object"),
         sizeof(UHttpMultipartFormData), alignof(UHttpMultipartFormData), {"AddFilePart", "BuildPayload", "GetContentType"}},
        {TEXT("HttpUploader"), &UHttpUploader::StaticClass, &Z_Construct_UClass_UHttpUploader, &Z_Registration_Info_UClass_UHttpUploader,
         &HttpUploaderClassParams, TEXT("/Script/Engine"), TEXT("BlueprintFunctionLibrary"), sizeof(UHttpUploader), alignof(UHttpUploader),
         {"ConvertStringToBytes", "UploadCSV"}},
    };
}

TEST_F(FReflectionIdentityTest, ClassesAreRegisteredAsDeclared)
{
    // The package is looked up first because it is the expected outer of both classes and the
    // expected result of their second dependency function.
    UPackage* Package = FindPackage(TEXT("/Script/Plenvaro"));
    ASSERT_NE(Package, nullptr);
    for (const FClassCase& Case : ClassCases())
    {
        SCOPED_TRACE(FString(Case.Name).ToUtf8());
        UClass* Class = FindClass(TEXT("/Script/Plenvaro"), Case.Name);
        // ASSERT leaves the whole test, not only this row, since everything below dereferences
        // Class.
        ASSERT_NE(Class, nullptr);
        EXPECT_EQ(Class, Case.Accessor());
        EXPECT_EQ(Class->GetOuter(), Package);
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        EXPECT_EQ(Class->GetFlags(), RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative | RF_MarkAsRootSet);
        EXPECT_EQ(Class->GetSuperClass(), FindClass(Case.SuperPackage, Case.SuperName));
        EXPECT_EQ(Class->ClassWithin, UObject::StaticClass());
        // An exact comparison, so a flag too many fails as well. CLASS_Intrinsic and
        // CLASS_Constructed are expected on the live class but not in the description's
        // ClassFlags, which are checked further down and hold only the other three.
        EXPECT_EQ(Class->ClassFlags, CLASS_Intrinsic | CLASS_Native | CLASS_MatchedSerializers | CLASS_RequiredAPI | CLASS_Constructed)
            << "not abstract although the base is";
        EXPECT_EQ(Class->ClassCastFlags, CASTCLASS_None);
        // The description's ClassConfigNameUTF8 must be null, so this name has to reach the class
        // by some way other than its own description.
        EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
        // sizeof and alignof are evaluated in this test's own compilation, which ties the
        // reflected layout to the C++ type as callers see it.
        EXPECT_EQ(Class->GetPropertiesSize(), static_cast<int32>(Case.Size));
        EXPECT_EQ(Class->GetMinAlignment(), static_cast<int32>(Case.Alignment));
        EXPECT_EQ(Class->ClassAddReferencedObjects, &UObject::AddReferencedObjects);
        EXPECT_NE(Class->ClassConstructor, nullptr);
        EXPECT_NE(Class->ClassVTableHelperCtorCaller, nullptr);
        EXPECT_EQ(Class->ChildProperties, nullptr);
        ASSERT_NE(Class->CppTypeInfoStatic, nullptr);
        EXPECT_FALSE(Class->CppTypeInfoStatic->bIsAbstract);

        std::vector<std::string> Functions;
        for (UFunction* Function : Class->GetFunctions())
        {
            Functions.push_back(Function->GetName().ToUtf8());
            EXPECT_EQ(Function->GetOuter(), Class);
            // Closes the circle: looking a function up by its own name must lead back to the same
            // object, not to another one of equal name.
            EXPECT_EQ(Class->FindFunctionByName(Function->GetFName()), Function);
        }
        EXPECT_EQ(Functions, Case.Functions);
        // The same functions are also reachable as a linked list through Next. Both views must
        // agree in order, so a function missing from one of them, or linked twice, shows up here.
        std::vector<std::string> Children;
        for (UField* Child = Class->Children; Child; Child = Child->Next)
        {
            Children.push_back(Child->GetName().ToUtf8());
        }
        EXPECT_EQ(Children, Case.Functions);

        const UECodeGen_Private::FClassParams& Description = *Case.Description;
        // Compares two function addresses; nothing is called.
        EXPECT_EQ(Description.ClassNoRegisterFunc, Case.Accessor);
        EXPECT_EQ(Description.ClassConfigNameUTF8, nullptr);
        EXPECT_EQ(Description.NumDependencySingletons, 2);
        EXPECT_EQ(Description.NumFunctions, static_cast<int32>(Case.Functions.size()));
        EXPECT_EQ(Description.NumProperties, 0);
        EXPECT_EQ(Description.NumImplementedInterfaces, 0);
        EXPECT_EQ(Description.PropertyArray, nullptr);
        EXPECT_EQ(Description.ImplementedInterfaceArray, nullptr);
        EXPECT_EQ(Description.ClassFlags, static_cast<uint32>(CLASS_Native | CLASS_MatchedSerializers | CLASS_RequiredAPI));
        // The dependency functions are called here, and each slot has to return an existing
        // object: slot 0 the live class's base, slot 1 the package found at the top.
        EXPECT_EQ(Description.DependencySingletonFuncArray[0](), Class->GetSuperClass()) << "the base class first";
        EXPECT_EQ(Description.DependencySingletonFuncArray[1](), Package) << "then the package";
        for (int32 Index = 0; Index < Description.NumFunctions; ++Index)
        {
            // The expected side is a std::string, so this compares the text and not the address of
            // the name.
            EXPECT_EQ(Description.FunctionLinkArray[Index].FuncNameUTF8, Case.Functions[static_cast<std::size_t>(Index)]);
            // Entry and live function share an index. For HttpUploader, entry 1 must be named
            // UploadCSV, and its CreateFuncPtr must return the object at GetFunctions()[1].
            EXPECT_EQ(Description.FunctionLinkArray[Index].CreateFuncPtr(), Class->GetFunctions()[Index]);
        }
    }
}

// Repeats every way of obtaining a class, a function and the package after setup has already made
// them, and expects the same pointers and unchanged counts.
TEST_F(FReflectionIdentityTest, RecordsAreFilledOnceAndEveryOperationReturnsTheSameObject)
{
    for (const FClassCase& Case : ClassCases())
    {
        SCOPED_TRACE(FString(Case.Name).ToUtf8());
        UClass* Class = Case.Accessor();
        // For a class both singletons end up holding one pointer. The package record differs: its
        // InnerSingleton stays null, as checked below.
        EXPECT_EQ(Case.Record->InnerSingleton, Class);
        EXPECT_EQ(Case.Record->OuterSingleton, Class);
        EXPECT_EQ(Case.Accessor(), Class);
        // Called twice on purpose, so that the result is seen to be stable and the function count
        // below has had two chances to grow.
        EXPECT_EQ(Case.Construction(), Class);
        EXPECT_EQ(Case.Construction(), Class);
        // Read only after both constructions. If one of them linked the functions again,
        // HttpUploader would report 4 here and not 2.
        const TArray<UFunction*> Functions = Class->GetFunctions();
        EXPECT_EQ(Functions.Num(), static_cast<int32>(Case.Functions.size())) << "constructing again adds no functions";
        for (int32 Index = 0; Index < Case.Description->NumFunctions; ++Index)
        {
            EXPECT_EQ(Case.Description->FunctionLinkArray[Index].CreateFuncPtr(), Functions[Index]) << "function accessors too";
        }
    }

    UPackage* Package = Z_Construct_UPackage__Script_Plenvaro();
    EXPECT_EQ(Package, FindPackage(TEXT("/Script/Plenvaro")));
    EXPECT_EQ(Z_Construct_UPackage__Script_Plenvaro(), Package);
    EXPECT_EQ(Z_Registration_Info_UPackage__Script_Plenvaro.OuterSingleton, Package);
    EXPECT_EQ(Z_Registration_Info_UPackage__Script_Plenvaro.InnerSingleton, nullptr) << "the package registration does nothing";
    EXPECT_EQ(Package->GetOuter(), nullptr);
    EXPECT_EQ(Package->GetPackageFlags(), PKG_CompiledIn);
    // Z_Construct_UPackage__Script_Plenvaro has run at least twice by now, in the lines above, so
    // a count of 1 shows that repeated calls return early with the stored package.
    EXPECT_EQ(Package->GetNumCompletions(), 1) << "the engine was asked to complete the package once";
    EXPECT_TRUE(Package->IsRooted());

    const UECodeGen_Private::FPackageParams& Description = PlenvaroReflection::PlenvaroPackageParams;
    // The name is a C string, so EXPECT_STREQ is needed to compare characters; EXPECT_EQ would
    // compare addresses.
    EXPECT_STREQ(Description.NameUTF8, "/Script/Plenvaro");
    EXPECT_EQ(Description.SingletonFuncArray, nullptr);
    EXPECT_EQ(Description.NumSingletons, 0);
    EXPECT_EQ(Description.PackageFlags, 0x10u);
}

TEST_F(FReflectionIdentityTest, ThePackageLoaderIsToldOfBothClassesAndTheirDefaultObjects)
{
    std::vector<std::string> Names;
    // Notices for other packages are skipped. What remains is compared as a sequence: each class
    // directly before its default object, and HttpMultipartFormData's pair before HttpUploader's.
    for (const FCompiledInObjectNotice& Notice : GetCompiledInObjectNotices())
    {
        if (Notice.PackageName == TEXT("/Script/Plenvaro"))
        {
            Names.push_back(Notice.ObjectName.ToUtf8());
        }
    }
    const std::vector<std::string> Expected = {"HttpMultipartFormData", "Default__HttpMultipartFormData", "HttpUploader", "Default__HttpUploader"};
    EXPECT_EQ(Names, Expected);
}

// Follows each native pointer from its static table into the class's lookup table and on to the
// UFunction bound to it.
TEST_F(FReflectionIdentityTest, NativeRegistrationPutsEveryEntryInPlaceBeforeFunctionsAreBound)
{
    struct FNativesCase
    {
        UClass* Class;
        const FNameNativePtrPair* Table;
        // Table is a bare pointer without a length, so the number of entries has to travel beside
        // it.
        int32 Count;
    };
    const FNativesCase Cases[] = {
        {UHttpMultipartFormData::StaticClass(), PlenvaroReflection::HttpMultipartFormDataNatives, 3},
        {UHttpUploader::StaticClass(), PlenvaroReflection::HttpUploaderNatives, 2},
    };
    for (const FNativesCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Class->GetName().ToUtf8());
        const TArray<FNativeFunctionLookup>& Lookup = Case.Class->GetNativeFunctionLookupTable();
        // Has to hold before the loop, which indexes Lookup up to Count. A second registration
        // that appended its entries would give 6 for the first class in place of 3.
        ASSERT_EQ(Lookup.Num(), Case.Count) << "registered once, when the class object was made";
        for (int32 Index = 0; Index < Case.Count; ++Index)
        {
            EXPECT_EQ(Lookup[Index].Name, FName::FromUtf8(Case.Table[Index].NameUTF8));
            EXPECT_EQ(Lookup[Index].Pointer, Case.Table[Index].Pointer);
            // One index serves all three lists, so this relies on the native table, the lookup
            // table and the class's functions having the same order.
            UFunction* Function = Case.Class->GetFunctions()[Index];
            EXPECT_EQ(Function->GetName().ToUtf8(), Case.Table[Index].NameUTF8) << "same names in the same order as the class description";
            EXPECT_EQ(Function->GetNativeFunc(), Case.Table[Index].Pointer) << "bound to the entry registered under its name";
        }
    }
}

// One property reduced to the three values that are compared. The expected rows and those read
// back from the live function share this type.
struct FParameterRow
{
    std::string Name;
    EPropertyGenFlags Kind;
    EPropertyFlags Flags;
};

struct FFunctionCase
{
    UClass* (*Class)();
    const char* Name;
    const UECodeGen_Private::FFunctionParams* Description;
    // Expected both in the description and on the live function, so building a function must add
    // no flags. Classes differ in this, as they gain some.
    EFunctionFlags Flags;
    // The description's properties, an array's element right before the array.
    std::vector<FParameterRow> Described;
};

// Part of the expected flags of each parameter, but not of an array's element, which carries
// CPF_None.
constexpr EPropertyFlags Public = CPF_NativeAccessSpecifierPublic;

std::vector<FFunctionCase> FunctionCases()
{
    using namespace PlenvaroReflection;
    // The flags common to all five functions; each row adds only what sets it apart.
    constexpr EFunctionFlags Callable = FUNC_BlueprintCallable | FUNC_Native | FUNC_Final | FUNC_Public;
    // Turns one array parameter into two rows of the same name, the element first.
    // Bytes("OutBytes", CPF_Parm | CPF_OutParm) gives a Byte row with CPF_None, then an Array row
    // with those two flags and Public.
    auto Bytes = [](const char* Name, EPropertyFlags Flags) {
        return std::vector<FParameterRow>{{Name, EPropertyGenFlags::Byte, CPF_None}, {Name, EPropertyGenFlags::Array, Flags | Public}};
    };
    // First is taken by value, so the second list is appended to a private copy. AddFilePart's
    // three strings and the two rows from Bytes make five.
    auto Join = [](std::vector<FParameterRow> First, const std::vector<FParameterRow>& Second) {
        First.insert(First.end(), Second.begin(), Second.end());
        return First;
    };
    // A pattern for string inputs. Named receives a copy and sets its name, so Text can be reused
    // for each of them.
    const FParameterRow Text = {"", EPropertyGenFlags::Str, CPF_Parm | Public};
    auto Named = [](FParameterRow Row, const char* Name) {
        Row.Name = Name;
        return Row;
    };
    // CPF_OutParm on a ReturnValue does not bring FUNC_HasOutParms: GetContentType and
    // ConvertStringToBytes lack it. A const reference such as FileContent does bring it, which is
    // why AddFilePart and UploadCSV have the flag.
    return {
        {&UHttpMultipartFormData::StaticClass, "AddFilePart", &AddFilePartParams, Callable | FUNC_HasOutParms,
         Join({Named(Text, "FieldName"), Named(Text, "FileName"), Named(Text, "ContentType")},
              Bytes("FileContent", CPF_Parm | CPF_OutParm | CPF_ConstParm | CPF_ReferenceParm))},
        {&UHttpMultipartFormData::StaticClass, "BuildPayload", &BuildPayloadParams, Callable | FUNC_BlueprintPure | FUNC_Const | FUNC_HasOutParms,
         Bytes("OutBytes", CPF_Parm | CPF_OutParm)},
        {&UHttpMultipartFormData::StaticClass, "GetContentType", &GetContentTypeParams, Callable | FUNC_BlueprintPure | FUNC_Const,
         {{"ReturnValue", EPropertyGenFlags::Str, CPF_Parm | CPF_OutParm | CPF_ReturnParm | Public}}},
        {&UHttpUploader::StaticClass, "ConvertStringToBytes", &ConvertStringToBytesParams, Callable | FUNC_Static,
         Join({Named(Text, "InString")}, Bytes("ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm))},
        {&UHttpUploader::StaticClass, "UploadCSV", &UploadCSVParams, Callable | FUNC_Static | FUNC_HasOutParms,
         Join({Named(Text, "URL"), Named(Text, "FileName")}, Bytes("FileContent", CPF_Parm | CPF_OutParm | CPF_ConstParm | CPF_ReferenceParm))},
    };
}

TEST_F(FReflectionIdentityTest, FunctionsCarryTheirFlagsAndParametersInDeclarationOrder)
{
    for (const FFunctionCase& Case : FunctionCases())
    {
        SCOPED_TRACE(Case.Name);
        UFunction* Function = FindFunction(Case.Class(), *FString::FromUtf8(Case.Name));
        ASSERT_NE(Function, nullptr);
        EXPECT_EQ(Function->FunctionFlags, Case.Flags);
        EXPECT_EQ(Function->GetFlags(), RF_Public | RF_Transient | RF_MarkAsNative);
        EXPECT_EQ(Function->GetOwnerClass(), Case.Class());
        EXPECT_EQ(Function->GetSuperStruct(), nullptr);
        // All of HttpUploader's functions are static and none of the other class's are, so the
        // class alone decides the expected value.
        EXPECT_EQ(Function->IsStatic(), Case.Class() == UHttpUploader::StaticClass());

        // What the description holds, in order.
        const UECodeGen_Private::FFunctionParams& Description = *Case.Description;
        EXPECT_STREQ(Description.NameUTF8, Case.Name);
        EXPECT_EQ(Description.OuterFunc(), Case.Class());
        EXPECT_EQ(Description.SuperFunc, nullptr);
        EXPECT_EQ(Description.FunctionFlags, Case.Flags);
        EXPECT_EQ(Description.ObjectFlags, RF_Public | RF_Transient | RF_MarkAsNative);
        EXPECT_EQ(Description.RPCId, 0);
        EXPECT_EQ(Description.RPCResponseId, 0);
        // Elements count as entries of their own: UploadCSV takes three parameters but describes
        // four properties. The loop indexes both lists, so a different count must end the test
        // first.
        ASSERT_EQ(Description.NumProperties, Case.Described.size());
        for (std::size_t Index = 0; Index < Case.Described.size(); ++Index)
        {
            const UECodeGen_Private::FPropertyParams& Property = *Description.PropertyArray[Index];
            EXPECT_EQ(Property.NameUTF8, Case.Described[Index].Name) << Index;
            EXPECT_EQ(Property.Flags, Case.Described[Index].Kind) << Index;
            EXPECT_EQ(Property.PropertyFlags, Case.Described[Index].Flags) << Index;
            EXPECT_EQ(Property.ObjectFlags, RF_Public | RF_Transient | RF_MarkAsNative) << Index;
            EXPECT_EQ(Property.ArrayDim, 1) << Index;
            EXPECT_EQ(Property.EnumFunc, nullptr) << Index;
        }

        // What the engine built from it: each array owns its element.
        std::vector<FParameterRow> Built;
        // The first byte after the previous parameter. If one of 16 bytes starts at 0, End becomes
        // 16 and the next must start at 16 or later; a gap for alignment is accepted.
        int32 End = 0;
        for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
        {
            // The function's own chain holds the array but not its element. Adding the element
            // just before the array restores the order of the description, so both can be compared
            // with the same rows.
            if (FArrayProperty* Array = CastField<FArrayProperty>(Property))
            {
                ASSERT_NE(Array->GetInner(), nullptr);
                Built.push_back({Array->GetInner()->GetName().ToUtf8(), Array->GetInner()->GetKind(), Array->GetInner()->GetPropertyFlags()});
                EXPECT_EQ(Array->GetInner()->GetEnum(), nullptr);
                EXPECT_EQ(Array->GetArrayFlags(), EArrayPropertyFlags::None);
            }
            Built.push_back({Property->GetName().ToUtf8(), Property->GetKind(), Property->GetPropertyFlags()});
            EXPECT_EQ(Property->GetArrayDim(), 1);
            EXPECT_EQ(Property->GetOffset_ForUFunction() % Property->GetMinAlignment(), 0);
            EXPECT_GE(Property->GetOffset_ForUFunction(), End) << "in declaration order, without overlap";
            End = Property->GetOffset_ForUFunction() + Property->GetSize();
        }
        // Guards the indexing of Described by Built's size below.
        ASSERT_EQ(Built.size(), Case.Described.size());
        for (std::size_t Index = 0; Index < Built.size(); ++Index)
        {
            EXPECT_EQ(Built[Index].Name, Case.Described[Index].Name) << Index;
            EXPECT_EQ(Built[Index].Kind, Case.Described[Index].Kind) << Index;
            EXPECT_EQ(Built[Index].Flags, Case.Described[Index].Flags) << Index;
        }
        EXPECT_EQ(Function->GetParmsSize(), Description.StructureSize);
        // At least End, not exactly, because the block may have padding after its last parameter.
        EXPECT_GE(Function->GetParmsSize(), End);
    }
}
}
