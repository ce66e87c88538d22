#include "ClosedPort.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "HttpTestEnvironment.h"
#include "LogCapture.h"
#include "ModuleManager.h"
#include "ReceivedRequest.h"
#include "RequestOutcome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using FHeaderList = std::vector<std::pair<std::string, std::string>>;

TArray<uint8> ToBytes(const std::string& Text)
{
    return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
}

// Every byte value, repeated up to Size bytes.
std::string PatternBytes(std::size_t Size)
{
    std::string Bytes(Size, '\0');
    for (std::size_t Index = 0; Index < Size; ++Index)
    {
        Bytes[Index] = static_cast<char>((Index * 7 + Index / 256) & 0xFF);
    }
    return Bytes;
}

FHttpRequestRef MakeRequest(const std::string& Url, const std::string& Verb, const FHeaderList& Headers, const std::string& Content)
{
    FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(FString::FromUtf8(Url));
    Request->SetVerb(FString::FromUtf8(Verb));
    for (const auto& Header : Headers)
    {
        Request->SetHeader(FString::FromUtf8(Header.first), FString::FromUtf8(Header.second));
    }
    if (!Content.empty())
    {
        Request->SetContent(ToBytes(Content));
    }
    return Request;
}

class FHttpModuleTest : public FHttpTest
{
};

struct FWireCase
{
    const char* Label;
    const char* Verb;
    FHeaderList Headers;
    std::size_t ContentSize;
    // Names of what must arrive, in order; Host comes from libcurl.
    std::vector<std::string> ExpectedHeaderNames;
};

TEST_F(FHttpModuleTest, WhatGoesOnTheWireIsWhatTheRequestHolds)
{
    const std::vector<FWireCase> Cases = {
        {"post with both headers", "POST", {{"Content-Type", "application/octet-stream"}, {"Content-Length", "1000"}}, 1000, {"Host", "Content-Type", "Content-Length"}},
        {"large post past the 100-continue threshold", "POST", {{"Content-Type", "text/csv"}, {"Content-Length", "2097152"}}, 2097152, {"Host", "Content-Type", "Content-Length"}},
        {"put without a length of its own", "PUT", {{"X-Plenvaro", "put"}}, 10, {"Host", "X-Plenvaro", "Content-Length"}},
        {"get with a header", "GET", {{"X-Plenvaro", "get"}}, 0, {"Host", "X-Plenvaro"}},
        {"delete without anything", "DELETE", {}, 0, {"Host"}},
    };
    for (const FWireCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        Receiver().Clear();
        const std::string Content = PatternBytes(Case.ContentSize);
        FHttpRequestRef Request = MakeRequest(Receiver().Url("/wire?case=1"), Case.Verb, Case.Headers, Content);
        const auto Outcome = FRequestOutcome::Watch(*Request);
        EXPECT_TRUE(Request->ProcessRequest());
        FlushRequests();
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);

        const auto Received = Receiver().FetchRequests();
        ASSERT_EQ(Received.size(), 1u);
        EXPECT_EQ(Received[0].Method, Case.Verb);
        EXPECT_EQ(Received[0].Path, "/wire?case=1");
        EXPECT_EQ(Received[0].GetHeaderNames(), Case.ExpectedHeaderNames);
        EXPECT_EQ(Received[0].GetHeader("Host"), "127.0.0.1:" + std::to_string(Receiver().GetPort()));
        for (const auto& Header : Case.Headers)
        {
            EXPECT_EQ(Received[0].GetHeader(Header.first), Header.second);
        }
        EXPECT_EQ(Received[0].BodySize, Content.size());
        EXPECT_TRUE(Received[0].Body == Content);
    }
}

TEST_F(FHttpModuleTest, CompletionArrivesOnTheTickingThreadWithTheResponse)
{
    FHttpRequestRef Request = MakeRequest(Receiver().Url("/__status/201"), "POST", {{"Content-Type", "text/plain"}}, "hello");
    const auto Outcome = FRequestOutcome::Watch(*Request);
    ASSERT_TRUE(Request->ProcessRequest());
    EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Processing);

    // The server answers on its own; the delegate waits for the game thread's tick.
    for (int Attempt = 0; Attempt < 200 && Receiver().FetchRequests().empty(); ++Attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Outcome->Calls, 0);
    FlushRequests();
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);

    EXPECT_EQ(Outcome->Calls, 1);
    EXPECT_EQ(Outcome->Thread, std::this_thread::get_id());
    EXPECT_TRUE(Outcome->bSucceeded);
    ASSERT_TRUE(Outcome->bHasResponse);
    EXPECT_EQ(Outcome->ResponseCode, 201);
    EXPECT_EQ(Outcome->ContentType, "application/json");
    EXPECT_EQ(Outcome->Body, "{\"id\":" + std::to_string(Received[0].Id) + "}");
    EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
}

TEST_F(FHttpModuleTest, RequestKeepsItsOwnCopyOfTheContent)
{
    TArray<uint8> Source = ToBytes("original");
    FHttpRequestRef Request = MakeRequest(Receiver().Url("/copy"), "POST", {}, "");
    Request->SetContent(Source);
    Source[0] = 'X';
    Source.Empty();
    Request->ProcessRequest();
    FlushRequests();
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].Body, "original");
}

struct FFailureCase
{
    const char* Label;
    std::string Url;
    std::size_t ContentSize;
    bool bExpectStarted;
};

TEST_F(FHttpModuleTest, FailuresCompleteAsFailedWithAWarning)
{
    FHttpSettings Settings;
    Settings.ActivityTimeoutSeconds = 1.0;
    ApplySettings(Settings);
    const std::string ClosedUrl = "http://127.0.0.1:" + std::to_string(FindClosedPort()) + "/closed";
    const std::vector<FFailureCase> Cases = {
        {"nobody listens", ClosedUrl, 10, true},
        {"scheme the transport refuses", "ftp://127.0.0.1/file.csv", 10, false},
        {"not a URL", "not a url", 10, false},
        {"empty URL", "", 10, false},
        {"reset in the middle of the body", Receiver().Url("/__reset"), 4 * 1024 * 1024, true},
        {"server that never answers", Receiver().Url("/__silent"), 10, true},
    };
    for (const FFailureCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FLogCapture Log;
        FHttpRequestRef Request = MakeRequest(Case.Url, "POST", {{"Content-Type", "text/csv"}}, PatternBytes(Case.ContentSize));
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_EQ(Request->ProcessRequest(), Case.bExpectStarted);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
        FlushRequests();

        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_FALSE(Outcome->bSucceeded);
        EXPECT_FALSE(Outcome->bHasResponse);
        EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
        const auto Warnings = Log.GetWarnings("LogHttp");
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0].rfind("LogHttp: Warning: Request to " + Case.Url + " failed: ", 0), 0u) << Warnings[0];
    }
}

TEST_F(FHttpModuleTest, CredentialsInTheUrlStayOutOfTheLog)
{
    FLogCapture Log;
    const std::string Port = std::to_string(FindClosedPort());
    FHttpRequestRef Request = MakeRequest("http://uploader:s3cret@127.0.0.1:" + Port + "/x", "POST", {}, "a");
    Request->ProcessRequest();
    FlushRequests();
    const auto Warnings = Log.GetWarnings("LogHttp");
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find("http://***@127.0.0.1:" + Port + "/x"), std::string::npos) << Warnings[0];
    EXPECT_EQ(Warnings[0].find("s3cret"), std::string::npos) << Warnings[0];
    EXPECT_EQ(Warnings[0].find("uploader"), std::string::npos) << Warnings[0];
}

TEST_F(FHttpModuleTest, CancelEndsARequestInFlight)
{
    FHttpRequestRef Request = MakeRequest(Receiver().Url("/__silent"), "POST", {}, "wait");
    const auto Outcome = FRequestOutcome::Watch(*Request);
    ASSERT_TRUE(Request->ProcessRequest());
    Request->SetURL(TEXT("http://127.0.0.1/changed"));
    EXPECT_EQ(Request->GetURL(), FString::FromUtf8(Receiver().Url("/__silent")));
    EXPECT_FALSE(Request->ProcessRequest());
    Request->CancelRequest();
    const auto Start = std::chrono::steady_clock::now();
    FlushRequests();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
    EXPECT_EQ(Outcome->Calls, 1);
    EXPECT_FALSE(Outcome->bSucceeded);
}

TEST_F(FHttpModuleTest, ManyRequestsRunAtOnceAndAllArriveIntact)
{
    constexpr int Count = 300;
    std::vector<std::shared_ptr<FRequestOutcome>> Outcomes;
    for (int Index = 0; Index < Count; ++Index)
    {
        const std::string Content = std::to_string(Index) + ":" + PatternBytes(512 + Index * 13);
        FHttpRequestRef Request = MakeRequest(Receiver().Url("/many/" + std::to_string(Index)), "POST", {{"Content-Type", "application/octet-stream"}}, Content);
        Outcomes.push_back(FRequestOutcome::Watch(*Request));
        EXPECT_TRUE(Request->ProcessRequest());
    }
    EXPECT_EQ(FHttpModule::Get().GetHttpManager().GetNumOutstandingRequests(), Count);
    FlushRequests();
    for (const auto& Outcome : Outcomes)
    {
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);
    }
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), static_cast<std::size_t>(Count));
    std::set<int> Seen;
    for (const auto& Request : Received)
    {
        const int Index = std::stoi(Request.Path.substr(std::string("/many/").size()));
        EXPECT_EQ(Request.Body, std::to_string(Index) + ":" + PatternBytes(512 + Index * 13)) << Request.Path;
        Seen.insert(Index);
    }
    EXPECT_EQ(Seen.size(), static_cast<std::size_t>(Count));
}

TEST_F(FHttpModuleTest, RequestsOneAfterAnotherReuseTheConnection)
{
    std::set<int> PeerPorts;
    for (int Index = 0; Index < 20; ++Index)
    {
        FHttpRequestRef Request = MakeRequest(Receiver().Url("/again"), "POST", {}, "x");
        Request->ProcessRequest();
        FlushRequests();
    }
    for (const auto& Request : Receiver().FetchRequests())
    {
        PeerPorts.insert(Request.PeerPort);
    }
    EXPECT_EQ(PeerPorts.size(), 1u);
}

TEST_F(FHttpModuleTest, ShutdownLetsRequestsFinishThenCancelsTheRest)
{
    FHttpSettings Settings;
    Settings.ShutdownGraceSeconds = 1.0;
    ApplySettings(Settings);
    FHttpRequestRef Quick = MakeRequest(Receiver().Url("/quick"), "POST", {}, "quick");
    FHttpRequestRef Stuck = MakeRequest(Receiver().Url("/__silent"), "POST", {}, "stuck");
    const auto QuickOutcome = FRequestOutcome::Watch(*Quick);
    const auto StuckOutcome = FRequestOutcome::Watch(*Stuck);
    Quick->ProcessRequest();
    Stuck->ProcessRequest();

    const auto Start = std::chrono::steady_clock::now();
    EXPECT_TRUE(FModuleManager::Get().UnloadModule(TEXT("HTTP")));
    const auto Took = std::chrono::steady_clock::now() - Start;

    EXPECT_GE(Took, std::chrono::milliseconds(900));
    EXPECT_LT(Took, std::chrono::seconds(5));
    EXPECT_EQ(QuickOutcome->Calls, 1);
    EXPECT_TRUE(QuickOutcome->bSucceeded);
    EXPECT_EQ(StuckOutcome->Calls, 1);
    EXPECT_FALSE(StuckOutcome->bSucceeded);
    EXPECT_FALSE(FHttpModule::IsAvailable());
    // The next use loads the module again.
    EXPECT_EQ(FHttpModule::Get().GetHttpManager().GetNumOutstandingRequests(), 0);
}
}
