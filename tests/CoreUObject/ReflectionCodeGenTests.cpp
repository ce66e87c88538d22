/*
 * Feeds lists of property descriptions to ConstructFProperties and checks which properties end up
 * on a function and which error is logged. Each case builds on a fresh UFunction, walks its
 * property chain, turns it into readable text and compares that with the expected list.
 * Descriptions that cannot be made must be skipped without disturbing their neighbours, which is
 * why most cases put valid text properties around the faulty one. The functions share one name, so
 * each has to be collected before the next case makes its own.
 */
#include "ArrayProperty.h"
#include "ByteProperty.h"
#include "Function.h"
#include "LogCapture.h"
#include "Package.h"
#include "ReflectionCodeGen.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using UECodeGen_Private::FPropertyParams;

// A kind that no property of the engine has.
constexpr EPropertyGenFlags UnknownKind = static_cast<EPropertyGenFlags>(0x7F);

// Fills a description with the values these cases have in common, so that a case states just the
// name, the kind and, where it matters, the number of values. The default of 1 is the single value
// that the engine accepts here.
constexpr FPropertyParams Described(const char* Name, EPropertyGenFlags Kind, int32 ArrayDim = 1)
{
    return {Name, CPF_Parm, Kind, RF_Public | RF_Transient, ArrayDim, 0, nullptr, nullptr, EArrayPropertyFlags::None};
}

// "Kind Name", an array followed by its element in brackets.
std::string Describe(const FProperty* Property)
{
    std::string Text = FString(Property->GetKindName()).ToUtf8() + " " + Property->GetName().ToUtf8();
    // CastField gives null for a property of another kind, which then gets no brackets.
    if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
    {
        // The element is described by the same function, so a byte array reads "ArrayProperty
        // Bytes [ByteProperty Bytes]". An array without an element is written out as such, so that
        // a half-built one shows up in the comparison.
        Text += Array->GetInner() ? " [" + Describe(Array->GetInner()) + "]" : " [no element]";
    }
    return Text;
}

// TearDown also collects when an ASSERT ends a test early, before the CollectGarbage in its loop
// is reached.
class FPropertyConstructionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FPropertyConstructionTest, DescriptionsTheEngineCannotMakeAreSkippedWithAnError)
{
    struct FCase
    {
        const char* Label;
        // The order matters: an array's element comes right before the array and has the same
        // name. Swapping the two gives a different case.
        std::vector<FPropertyParams> Descriptions;
        std::vector<std::string> Built;
        // Empty: no error at all.
        std::string Error;
    };
    // When an array is refused, its element must go too: in the case with dimension 2 the byte
    // property is described first and is valid alone, yet the result holds just A and C. The
    // unknown kind 0x7F appears in its error in decimal, as 127.
    const std::vector<FCase> Cases = {
        {"well formed, the element inside its array",
         {Described("A", EPropertyGenFlags::Str), Described("Bytes", EPropertyGenFlags::Byte), Described("Bytes", EPropertyGenFlags::Array),
          Described("C", EPropertyGenFlags::Str)},
         {"StrProperty A", "ArrayProperty Bytes [ByteProperty Bytes]", "StrProperty C"},
         ""},
        {"unknown kind",
         {Described("A", EPropertyGenFlags::Str), Described("B", UnknownKind), Described("C", EPropertyGenFlags::Str)},
         {"StrProperty A", "StrProperty C"},
         "Property B of /Engine/Transient.Described: its kind 127 is not one the engine knows"},
        {"array of several values, skipped with its element",
         {Described("A", EPropertyGenFlags::Str), Described("Bytes", EPropertyGenFlags::Byte), Described("Bytes", EPropertyGenFlags::Array, 2),
          Described("C", EPropertyGenFlags::Str)},
         {"StrProperty A", "StrProperty C"},
         "Property Bytes of /Engine/Transient.Described: only single values are supported"},
        {"text of several values",
         {Described("A", EPropertyGenFlags::Str, 3), Described("C", EPropertyGenFlags::Str)},
         {"StrProperty C"},
         "Property A of /Engine/Transient.Described: only single values are supported"},
        {"array without its element",
         {Described("A", EPropertyGenFlags::Str), Described("Bytes", EPropertyGenFlags::Array)},
         {"StrProperty A"},
         "Array property Bytes of /Engine/Transient.Described: its element must be a byte property described right before it"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        UFunction* Outer = NewObject<UFunction>(GetTransientPackage(), UFunction::StaticClass(), FName(TEXT("Described")));
        ASSERT_NE(Outer, nullptr);
        // ConstructFProperties takes an array of pointers. They point into the descriptions of the
        // case, which is constant and outlives the call.
        std::vector<const FPropertyParams*> Pointers;
        for (const FPropertyParams& Description : Case.Descriptions)
        {
            Pointers.push_back(&Description);
        }
        FLogCapture Log;
        UECodeGen_Private::ConstructFProperties(Outer, Pointers.data(), static_cast<int32>(Pointers.size()));
        std::vector<std::string> Built;
        // Follows the chain of the function itself. The element of an array hangs on the array and
        // not on this chain, so a byte property appearing here alone would be a stray one.
        for (const FProperty* Property = Outer->ChildProperties; Property; Property = Property->Next)
        {
            Built.push_back(Describe(Property));
        }
        EXPECT_EQ(Built, Case.Built);
        // An empty error text stands for an empty list, so the well-formed case also fails if
        // anything is logged.
        const std::vector<std::string> Expected = Case.Error.empty() ? std::vector<std::string>{} : std::vector<std::string>{"LogUObject: Error: " + Case.Error};
        EXPECT_EQ(Log.GetErrors(), Expected) << "exactly one error, and no stray property after it";
        // Frees the name Described in the transient package; with the old function still there,
        // the NewObject of the next round would be refused.
        CollectGarbage();
    }
}
}
