#include "HttpMultipartFormData.h"

#include "Memory.h"
#include "MemoryRecorder.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// Watched block by block: each part's Content then Header, first part to last (a part with
// empty content has no block to release), then the Parts storage, ClosingDelimiter and
// Boundary, and after them the form's own memory, once UObject's destructor has run.
TEST(UHttpMultipartFormData, ReleasesItsBlocksInTheReverseOfDeclarationOrder)
{
    FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), TArray<uint8>{1, 2});
    Form->AddFilePart(TEXT("file"), TEXT("empty.csv"), TEXT("text/csv"), TArray<uint8>());
    Form->AddFilePart(TEXT("file"), TEXT("c.csv"), TEXT("text/csv"), TArray<uint8>{3});
    std::vector<const void*> Expected;
    for (const FMultipartPart& Part : Form->GetParts())
    {
        if (Part.Content.HasStorage())
        {
            Expected.push_back(Part.Content.GetData());
        }
        Expected.push_back(Part.Header.GetCharArray().GetData());
    }
    Expected.push_back(Form->GetParts().GetData());
    Expected.push_back(Form->GetClosingDelimiter().GetCharArray().GetData());
    Expected.push_back(Form->GetBoundary().GetCharArray().GetData());
    Expected.push_back(static_cast<const UObject*>(Form.get()));

    std::vector<const void*> Frees;
    {
        const FMemoryRecorder Recorder;
        Form.reset();
        Frees = Recorder.GetFrees();
    }
    // The same collection may release other unreachable objects, but not in between.
    const auto First = std::find(Frees.begin(), Frees.end(), Expected[0]);
    ASSERT_GE(Frees.end() - First, static_cast<std::ptrdiff_t>(Expected.size()));
    EXPECT_EQ(std::vector<const void*>(First, First + static_cast<std::ptrdiff_t>(Expected.size())), Expected);
    for (const void* Block : Expected)
    {
        EXPECT_EQ(std::count(Frees.begin(), Frees.end(), Block), 1) << "block " << Block;
    }
}
}
