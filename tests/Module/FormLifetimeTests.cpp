#include "HttpMultipartFormData.h"

#include "Memory.h"
#include "TestForms.h"

#include <gtest/gtest.h>

namespace
{
uint64 FreesWhileDestroying(FFormPtr Form)
{
    const uint64 Before = FMemory::GetFreeCount();
    Form.reset();
    return FMemory::GetFreeCount() - Before - 1;
}

TEST(UHttpMultipartFormData, DestroyingAnEmptyFormReleasesNoFieldStorage)
{
    EXPECT_EQ(FreesWhileDestroying(MakeForm()), 0u);
}

TEST(UHttpMultipartFormData, DestroyingReleasesEachBlockOnce)
{
    FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), TArray<uint8>{1, 2});
    Form->AddFilePart(TEXT("file"), TEXT("empty.csv"), TEXT("text/csv"), TArray<uint8>());
    Form->AddFilePart(TEXT("file"), TEXT("c.csv"), TEXT("text/csv"), TArray<uint8>{3});
    // Three headers, two contents (the empty one has none), the part array, the closing
    // delimiter and the boundary.
    EXPECT_EQ(FreesWhileDestroying(std::move(Form)), 3u + 2 + 1 + 1 + 1);
}

// Members are destroyed in reverse order of declaration, and declaration order is address
// order; together with the array releasing its elements first to last (Core tests), this
// gives each part's Content then Header, then Parts, ClosingDelimiter, Boundary.
TEST(UHttpMultipartFormData, FieldsAreDeclaredInTheOrderTheyAreReleasedBackwards)
{
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), TArray<uint8>{1});
    const auto Address = [](const void* Field) { return reinterpret_cast<std::uintptr_t>(Field); };
    EXPECT_LT(Address(&Form->GetBoundary()), Address(&Form->GetClosingDelimiter()));
    EXPECT_LT(Address(&Form->GetClosingDelimiter()), Address(&Form->GetParts()));
    EXPECT_GE(Address(&Form->GetBoundary()), Address(Form.get()) + sizeof(UObject));
    const FMultipartPart& Part = Form->GetParts()[0];
    EXPECT_LT(Address(&Part.Header), Address(&Part.Content));
}
}
