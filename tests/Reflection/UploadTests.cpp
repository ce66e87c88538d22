/*
 * Calls UploadCSV from bytecode and through a parameter block, checks the request a test receiver
 * gets, and compares allocations to show that neither route copies the file array. The fixture
 * processes registrations first, because UploadCSVFunction finds its target by name. Requests are
 * flushed before the receiver is asked what arrived. The tests end with a garbage collection,
 * since uploads leave objects behind.
 */
#include "AllocatorCounts.h"
#include "Class.h"
#include "Function.h"
#include "HttpTestEnvironment.h"
#include "HttpUploader.h"
#include "Package.h"
#include "ParameterBlock.h"
#include "ReceivedRequest.h"
#include "Script.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
UFunction* UploadCSVFunction()
{
    return FindFunction(FindClass(TEXT("/Script/Plenvaro"), TEXT("HttpUploader")), TEXT("UploadCSV"));
}

class FUploadThroughReflectionTest : public FHttpTest
{
public:
    // Hides the base fixture's static function of the same name, so the base version has to be
    // called explicitly.
    static void SetUpTestSuite()
    {
        ProcessNewlyLoadedUObjects();
        FHttpTest::SetUpTestSuite();
    }

protected:
    static FString UploadUrl() { return FString::FromUtf8(Receiver().Url("/upload")); }

    static void ExpectOneCsvFile(const std::string& FileName, const std::string& Content)
    {
        // Without the flush the receiver could be asked before the request has reached it, and the
        // list would be too short.
        FlushRequests();
        const std::vector<FReceivedRequest> Requests = Receiver().FetchRequests();
        // The count is checked before Requests[0] is read. A failed ASSERT returns from this
        // helper only; the calling test goes on.
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Method, "POST");
        ASSERT_EQ(Requests[0].Files.size(), 1u);
        EXPECT_EQ(Requests[0].Files[0].Name, "file");
        EXPECT_EQ(Requests[0].Files[0].FileName, FileName);
        EXPECT_EQ(Requests[0].Files[0].MimeType, "text/csv");
        EXPECT_EQ(Requests[0].Files[0].Data, Content);
    }
};

const std::string CsvContent = "id,name\r\n1,Ada\r\n";

TArray<uint8> CsvBytes()
{
    // Built from pointer and length, so the string's terminating zero does not become part of the
    // file.
    return TArray<uint8>(reinterpret_cast<const uint8*>(CsvContent.data()), static_cast<int32>(CsvContent.size()));
}

TEST_F(FUploadThroughReflectionTest, BytecodeSendsTheCallersVariableUnchanged)
{
    FScriptBuilder Builder;
    // The returned index is how LocalVariable refers to this parameter in the call below.
    const int32 Content = Builder.AddParameter(TEXT("Content"), EPropertyGenFlags::Array, CPF_OutParm);
    Builder.Call(UploadCSVFunction()).StringConst(UploadUrl()).StringConst(FString(TEXT("script.csv"))).LocalVariable(Content).EndFunctionParms();
    Builder.Return().Nothing().EndOfScript();
    UFunction* Script = Builder.Build(GetTransientPackage(), FName(TEXT("UploadScript")));
    ASSERT_NE(Script, nullptr);

    TArray<uint8> Variable = CsvBytes();
    const uint8* Storage = Variable.GetData();
    // The script has a single parameter, so the address of the array serves as the address of the
    // whole parameter block.
    ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Script, &Variable));
    EXPECT_EQ(Variable, CsvBytes());
    // Equal contents would also result from copying the array out and back; an unchanged data
    // pointer rules out that its storage was replaced.
    EXPECT_EQ(Variable.GetData(), Storage);
    ExpectOneCsvFile("script.csv", CsvContent);
    EXPECT_GE(CollectGarbage(), 1) << "the upload's form is left to the collector";
}

TEST_F(FUploadThroughReflectionTest, AParameterBlockSendsItsOwnArray)
{
    FParameterBlock Block(UploadCSVFunction());
    *Block.Find<FString>(TEXT("URL")) = UploadUrl();
    *Block.Find<FString>(TEXT("FileName")) = TEXT("block.csv");
    *Block.Find<TArray<uint8>>(TEXT("FileContent")) = CsvBytes();
    // No object is passed, as UploadCSV is static.
    ASSERT_TRUE(Block.Call(nullptr));
    EXPECT_EQ(*Block.Find<TArray<uint8>>(TEXT("FileContent")), CsvBytes());
    ExpectOneCsvFile("block.csv", CsvContent);
    CollectGarbage();
}

// Refused before any transfer starts, so that only the calling thread allocates.
const TCHAR* const UnstartableUrl = TEXT("ftp://127.0.0.1/never.csv");

// The allocations of one upload of Content, by each route; everything the call needs is
// made before counting.
int64 UploadNatively(const TArray<uint8>& Content)
{
    const FString URL(UnstartableUrl);
    const FString FileName(TEXT("count.csv"));
    return FAllocatorCounts::During([&] { UHttpUploader::UploadCSV(URL, FileName, Content); }).Allocations;
}

int64 UploadThroughABlock(const TArray<uint8>& Content)
{
    FParameterBlock Block(UploadCSVFunction());
    *Block.Find<FString>(TEXT("URL")) = UnstartableUrl;
    *Block.Find<FString>(TEXT("FileName")) = TEXT("count.csv");
    *Block.Find<TArray<uint8>>(TEXT("FileContent")) = Content;
    // The result is stored and checked after counting, so that the test framework's own work
    // cannot add to the allocations.
    bool bCalled = false;
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = Block.Call(nullptr); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

int64 UploadFromBytecode(const TArray<uint8>& Content)
{
    FScriptBuilder Builder;
    const int32 Variable = Builder.AddParameter(TEXT("Content"), EPropertyGenFlags::Array, CPF_OutParm);
    Builder.Call(UploadCSVFunction()).StringConst(FString(UnstartableUrl)).StringConst(FString(TEXT("count.csv"))).LocalVariable(Variable).EndFunctionParms();
    Builder.Return().Nothing().EndOfScript();
    UFunction* Script = Builder.Build(GetTransientPackage(), NAME_None);
    // Copied before counting starts; it also serves as the script's parameter block.
    TArray<uint8> Parms = Content;
    bool bCalled = false;
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = GetTransientPackage()->ProcessEvent(Script, &Parms); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

TEST_F(FUploadThroughReflectionTest, FileContentIsTheCallersOwnArrayNotACopy)
{
    // The direct C++ call is the yardstick, not zero, because an upload may allocate for its
    // content on any route. The reflected routes must match it exactly.
    const int64 Native = FAllocatorCounts::ExtraForALargeArray(&UploadNatively);
    EXPECT_EQ(FAllocatorCounts::ExtraForALargeArray(&UploadThroughABlock), Native) << "through a parameter block";
    EXPECT_EQ(FAllocatorCounts::ExtraForALargeArray(&UploadFromBytecode), Native) << "from bytecode";
    FlushRequests();
    CollectGarbage();
}
}
