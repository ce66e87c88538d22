/*
 * Checks the text form of a GUID against fixed digits, and that newly made GUIDs differ.
 */
#include "Guid.h"

#include "UnrealString.h"

#include <gtest/gtest.h>

TEST(FGuid, WritesFourComponentsAsUppercaseDigitsMostSignificantFirst)
{
    struct FCase
    {
        FGuid Guid;
        const TCHAR* Digits;
    };
    // Components such as 0x0000000A must keep their leading zeros: eight digits each, 32 in all.
    const FCase Cases[] = {
        {{0, 0, 0, 0}, TEXT("00000000000000000000000000000000")},
        {{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}, TEXT("0123456789ABCDEFFEDCBA9876543210")},
        {{0xFFFFFFFF, 0x0000000A, 0xA0000000, 0x00100000}, TEXT("FFFFFFFF0000000AA000000000100000")},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Case.Guid.ToString(), Case.Digits);
        // The leading x shows that AppendDigits adds to the text and does not replace it.
        FString Appended(TEXT("x"));
        Case.Guid.AppendDigits(Appended);
        EXPECT_EQ(Appended, FString(TEXT("x")) + Case.Digits);
    }
}

TEST(FGuid, NewGuidsAreRandomAndDistinct)
{
    const FGuid First = FGuid::NewGuid();
    const FGuid Second = FGuid::NewGuid();
    EXPECT_NE(First, FGuid());
    EXPECT_NE(First, Second);
}
