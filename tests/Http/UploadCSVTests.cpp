/*
 * Drives UHttpUploader::UploadCSV against the loopback receiver and checks what arrives on the
 * wire, byte for byte. A test usually starts one or more uploads, looks at the number of
 * outstanding requests before anything is ticked, flushes, and then fetches what the receiver
 * recorded. ExpectUpload holds the shared checks of the form's layout. Other tests cover failing
 * transfers, garbage collection during a transfer, a body too large to build and many uploads at
 * once.
 */
#include "ClosedPort.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "HttpTestEnvironment.h"
#include "HttpUploader.h"
#include "LogCapture.h"
#include "ReceivedRequest.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The body around one file part: delimiter line, two header lines, blank line, closing line.
constexpr std::size_t BodyOverhead = 190;

TArray<uint8> ToArray(const std::string& Bytes)
{
    // The length is passed along with the pointer, so zero bytes inside the content do not cut it
    // short.
    return TArray<uint8>(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
}

// All 256 byte values, zero included, followed by text that resembles the start of a delimiter
// line. A sender or parser that treats content as text, or looks for less than the full boundary,
// would damage it.
std::string EveryByte()
{
    std::string Bytes;
    for (int Value = 0; Value < 256; ++Value)
    {
        Bytes.push_back(static_cast<char>(Value));
    }
    return Bytes + "\r\n--\r\n------UE4Boundary\r\n";
}

void Upload(const std::string& Url, const FString& FileName, const std::string& Content)
{
    UHttpUploader::UploadCSV(FString::FromUtf8(Url), FileName, ToArray(Content));
}

// Checks one received upload against what the call was given; returns its boundary.
std::string ExpectUpload(const FReceivedRequest& Request, const std::string& Path, const std::string& WireFileName, const std::string& Content)
{
    EXPECT_EQ(Request.Method, "POST");
    EXPECT_EQ(Request.Path, Path);
    // Compares the whole list, so an additional header or another order fails as well.
    EXPECT_EQ(Request.GetHeaderNames(), (std::vector<std::string>{"Host", "Content-Type", "Content-Length"}));
    EXPECT_EQ(Request.CountHeader("Content-Length"), 1);
    // The size follows from the parts. For "scores.csv" with 27 bytes of content it is 190 + 10 +
    // 27 = 227.
    const std::size_t ExpectedSize = BodyOverhead + WireFileName.size() + Content.size();
    EXPECT_EQ(Request.GetHeader("Content-Length"), std::to_string(ExpectedSize));
    EXPECT_EQ(Request.BodySize, ExpectedSize);

    std::smatch Match;
    const std::string ContentType = Request.GetHeader("Content-Type");
    EXPECT_TRUE(std::regex_match(ContentType, Match, std::regex("multipart/form-data; boundary=(----UE4Boundary[0-9A-F]{32})"))) << ContentType;
    // EXPECT_TRUE does not stop the function, so a failed match has to be handled here: the
    // boundary is then empty and the checks below fail too.
    const std::string Boundary = Match.size() > 1 ? Match[1].str() : std::string();
    // rfind with position 0 can match at the very start only, so this is a test for a prefix.
    EXPECT_EQ(Request.Body.rfind("--" + Boundary + "\r\n", 0), 0u);
    const std::string Closing = "\r\n--" + Boundary + "--\r\n";
    EXPECT_TRUE(Request.Body.size() >= Closing.size() && Request.Body.compare(Request.Body.size() - Closing.size(), Closing.size(), Closing) == 0);

    EXPECT_EQ(Request.FormError, "");
    EXPECT_EQ(Request.Files.size(), 1u);
    // Guards the index, as the expectation above lets the function go on with an empty list.
    if (Request.Files.size() == 1)
    {
        EXPECT_EQ(Request.Files[0].Name, "file");
        EXPECT_EQ(Request.Files[0].FileName, WireFileName);
        EXPECT_EQ(Request.Files[0].MimeType, "text/csv");
        // Compared inside EXPECT_TRUE so that a mismatch reports the size and does not print the
        // whole content.
        EXPECT_TRUE(Request.Files[0].Data == Content) << "content of " << Request.Files[0].Data.size() << " bytes differs";
    }
    return Boundary;
}

class FUploadCSVTest : public FHttpTest
{
public:
    // This hides the base fixture's function of the same name, so the base has to be called
    // explicitly. The UObject classes are registered before that.
    static void SetUpTestSuite()
    {
        ProcessNewlyLoadedUObjects();
        FHttpTest::SetUpTestSuite();
    }

protected:
    static int32 Outstanding() { return FHttpModule::Get().GetHttpManager().GetNumOutstandingRequests(); }
};

struct FUploadCase
{
    const char* Label;
    FString FileName;
    // The file name as it stands in the part header and as busboy reports it.
    std::string WireFileName;
    std::string Content;
};

TEST_F(FUploadCSVTest, OneCallSendsOneFormOfOneFilePart)
{
    // In the file name a quote, CR and LF must arrive as %22, %0D and %0A; raw, the quote would
    // end the name and the line break would begin a header of its own. The expected UTF-8 literal
    // is split before "es" because the hex escape would otherwise take in the e.
    const std::vector<FUploadCase> Cases = {
        {"plain", TEXT("scores.csv"), "scores.csv", "name,score\r\nAda,10\r\nLin,7\r\n"},
        {"empty", TEXT("empty.csv"), "empty.csv", ""},
        {"outside ASCII", TEXT("Donn\u00e9es \u20ac \U0001F600.csv"), "Donn\xC3\xA9" "es \xE2\x82\xAC \xF0\x9F\x98\x80.csv", "\xC3\xA9t\xC3\xA9,1\n"},
        {"hostile", TEXT("a\"b\r\nContent-Type: x.csv"), "a%22b%0D%0AContent-Type: x.csv", "1,2\n"},
        {"every byte", TEXT("bytes.csv"), "bytes.csv", EveryByte()},
    };
    for (const FUploadCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        Receiver().Clear();
        const TArray<uint8> Content = ToArray(Case.Content);
        const auto Start = std::chrono::steady_clock::now();
        UHttpUploader::UploadCSV(FString::FromUtf8(Receiver().Url("/upload/one")), Case.FileName, Content);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
        EXPECT_EQ(Outstanding(), 1) << "the call returns before the transfer ends";
        EXPECT_TRUE(Content == ToArray(Case.Content)) << "the caller's bytes stay as they were";
        FlushRequests();

        const auto Received = Receiver().FetchRequests();
        // An assertion, not an expectation, because the next line indexes the list.
        ASSERT_EQ(Received.size(), 1u);
        ExpectUpload(Received[0], "/upload/one", Case.WireFileName, Case.Content);
    }
}

TEST_F(FUploadCSVTest, ChangingTheCallersBytesAfterwardsChangesNothingSent)
{
    TArray<uint8> Content = ToArray("before,1\n");
    UHttpUploader::UploadCSV(FString::FromUtf8(Receiver().Url("/upload/copy")), TEXT("copy.csv"), Content);
    // Both changes come before the flush, so the expected "before,1" can arrive only if the upload
    // works from its own copy.
    Content[0] = 'X';
    Content.Empty();
    FlushRequests();
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);
    ExpectUpload(Received[0], "/upload/copy", "copy.csv", "before,1\n");
}

TEST_F(FUploadCSVTest, TwoCallsInARowMakeTwoRequestsThatDoNotWaitForEachOther)
{
    FHttpSettings Settings;
    // Ends the request to the silent path after about a second, so that the final flush does not
    // wait long for it.
    Settings.ActivityTimeoutSeconds = 1.0;
    ApplySettings(Settings);
    Upload(Receiver().Url("/__silent/first"), TEXT("first.csv"), "1\n");
    Upload(Receiver().Url("/upload/second"), TEXT("second.csv"), "2\n");
    EXPECT_EQ(Outstanding(), 2);

    // The second is answered while the first still waits for a reply that never comes.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Leaves as soon as one request is finished. The five seconds only bound a hang; the check
    // after the loop tells the two ways out apart.
    while (Outstanding() > 1 && std::chrono::steady_clock::now() < Deadline)
    {
        FHttpModule::Get().GetHttpManager().Tick(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Outstanding(), 1);
    FlushRequests();

    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 2u);
    std::set<std::string> Boundaries;
    for (const auto& Request : Received)
    {
        // Told apart by path, since the order of arrival is not fixed.
        const bool bFirst = Request.Path == "/__silent/first";
        Boundaries.insert(ExpectUpload(Request, Request.Path, bFirst ? "first.csv" : "second.csv", bFirst ? "1\n" : "2\n"));
    }
    // A set drops duplicates, so two entries mean that the two uploads used different boundaries.
    EXPECT_EQ(Boundaries.size(), 2u);
}

TEST_F(FUploadCSVTest, FailedTransfersReturnNormallyAndOnlyTheEngineLogs)
{
    FHttpSettings Settings;
    Settings.ActivityTimeoutSeconds = 1.0;
    ApplySettings(Settings);
    const std::string BigContent(4 * 1024 * 1024, 'x');
    const std::string ClosedUrl = "http://127.0.0.1:" + std::to_string(FindClosedPort()) + "/upload";
    const struct
    {
        const char* Label;
        std::string Url;
        // A reference, so the five cases share one string of 4 MiB; BigContent is declared before
        // the table and outlives it.
        const std::string& Content;
        // The engine's one warning: its start.
        std::string Warning;
    } Cases[] = {
        {"nobody listens", ClosedUrl, BigContent, "LogHttp: Warning: Request to " + Logged(ClosedUrl) + " failed: "},
        {"unusable URL", "ftp:/\\nowhere", BigContent, "LogHttp: Warning: Request to <unparsable URL> failed: "},
        {"reset mid-body", Receiver().Url("/__reset"), BigContent, "LogHttp: Warning: Request to " + Logged(Receiver().Url("/__reset")) + " failed: "},
        {"never answers", Receiver().Url("/__silent"), BigContent, "LogHttp: Warning: Request to " + Logged(Receiver().Url("/__silent")) + " failed: "},
        {"refused by the server", Receiver().Url("/__status/500"), BigContent,
         "LogHttp: Warning: Request to " + Logged(Receiver().Url("/__status/500")) + " was answered with status 500"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // Created anew for each case, so the count of one line below covers that case alone.
        FLogCapture Log;
        const auto Start = std::chrono::steady_clock::now();
        Upload(Case.Url, TEXT("lost.csv"), Case.Content);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
        FlushRequests();
        const auto Lines = Log.GetLines();
        ASSERT_EQ(Lines.size(), 1u);
        // Only the start is compared; the reason that follows "failed: " is left open.
        EXPECT_EQ(Lines[0].rfind(Case.Warning, 0), 0u) << Lines[0];
    }
}

TEST_F(FUploadCSVTest, GarbageCollectionRightAfterTheCallLeavesTheRequestWhole)
{
    const std::string Content = EveryByte() + std::string(256 * 1024, ';');
    Upload(Receiver().Url("/upload/collected"), TEXT("collected.csv"), Content);
    // Collected before the flush, while the request is still outstanding. The content arrives
    // whole only if the request does not depend on the form object.
    EXPECT_GE(CollectGarbage(), 1) << "the form is referenced by nothing after the call";
    FlushRequests();
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);
    ExpectUpload(Received[0], "/upload/collected", "collected.csv", Content);
}

// Content that takes the body one byte past MAX_int32. The caller's array is reserved and
// never touched; only the form's copy of it costs real memory, and the collector takes it.
TEST_F(FUploadCSVTest, ABodyTooLargeToBuildIsNotSentAndWarnedOfOnce)
{
    const FString FileName(TEXT("huge.csv"));
    // The name "huge.csv" has 8 characters, so Size is 2147483647 - 198 + 1 = 2147483450. With the
    // 198 bytes around it the body comes to 2147483648, the number in the expected warning.
    const int32 Size = MAX_int32 - static_cast<int32>(BodyOverhead + 8) + 1;
    TArray<uint8> Content;
    Content.Reserve(Size);
    Content.AddUninitialized(Size);

    const FLogCapture Log;
    UHttpUploader::UploadCSV(FString::FromUtf8(Receiver().Url("/upload/huge")), FileName, Content);
    EXPECT_EQ(Outstanding(), 0) << "no request was started";
    EXPECT_EQ(CollectGarbage(), 1) << "the form";
    FlushRequests();
    EXPECT_EQ(Receiver().FetchRequests().size(), 0u);
    EXPECT_EQ(Log.GetLines(), std::vector<std::string>{"LogPlenvaro: Warning: BuildPayload refused a body of 2147483648 bytes: "
                                                       "behind the 0 bytes already in the array it would pass 2147483647 bytes; nothing was appended"});
}

TEST_F(FUploadCSVTest, HundredsInFlightAllArriveIntact)
{
    constexpr int Count = 300;
    // Builds the content from the index alone, so the check can rebuild it without storing it.
    // Index 185 gives "row,185", a line feed and 2035 % 2000 = 35 times the letter d; index 0 has
    // no filler.
    auto ContentOf = [](int Index) { return "row," + std::to_string(Index) + "\n" + std::string(static_cast<std::size_t>(Index * 11 % 2000), static_cast<char>('a' + Index % 26)); };
    for (int Index = 0; Index < Count; ++Index)
    {
        Upload(Receiver().Url("/upload/" + std::to_string(Index)), FString::FromUtf8("file" + std::to_string(Index) + ".csv"), ContentOf(Index));
    }
    EXPECT_EQ(Outstanding(), Count);
    FlushRequests();

    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), static_cast<std::size_t>(Count));
    std::set<std::string> Boundaries;
    std::set<int> Seen;
    for (const auto& Request : Received)
    {
        // Requests may arrive in any order, so the index is read back from the path: "/upload/185"
        // gives 185.
        const int Index = std::stoi(Request.Path.substr(std::string("/upload/").size()));
        Seen.insert(Index);
        Boundaries.insert(ExpectUpload(Request, Request.Path, "file" + std::to_string(Index) + ".csv", ContentOf(Index)));
    }
    // Together with the 300 received requests, 300 different indices rule out both a lost and a
    // repeated upload.
    EXPECT_EQ(Seen.size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(Boundaries.size(), static_cast<std::size_t>(Count));
}
}
