#include "ClosedPort.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "HttpTestEnvironment.h"
#include "LargeBodyServer.h"
#include "LogCapture.h"
#include "LoopbackListener.h"
#include "ModuleManager.h"
#include "ReceivedRequest.h"
#include "RequestOutcome.h"
#include "TlsServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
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

// Percent-encodes everything but letters and digits, for a URL inside a query.
std::string PercentEncode(const std::string& Text)
{
    static const char* const HexDigits = "0123456789ABCDEF";
    std::string Encoded;
    for (const unsigned char Char : Text)
    {
        if (std::isalnum(Char))
        {
            Encoded.push_back(static_cast<char>(Char));
        }
        else
        {
            Encoded += {'%', HexDigits[Char >> 4], HexDigits[Char & 0xF]};
        }
    }
    return Encoded;
}

bool Contains(const std::string& Text, const std::string& Fragment)
{
    return Text.find(Fragment) != std::string::npos;
}

class FHttpModuleTest : public FHttpTest
{
protected:
    // Runs one request to its completion; returns the LogHttp warnings it caused.
    static std::vector<std::string> RunAndCollectWarnings(IHttpRequest& Request, bool bExpectStarted = true)
    {
        FLogCapture Log;
        EXPECT_EQ(Request.ProcessRequest(), bExpectStarted);
        FlushRequests();
        return Log.GetWarnings("LogHttp");
    }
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
        {"a value beyond ASCII goes out as UTF-8", "GET", {{"X-Plenvaro", "Z\xC3\xBCrich \xF0\x9F\x8C\x8D \xE6\x9D\xB1"}}, 0, {"Host", "X-Plenvaro"}},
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
    // The URL as the warning shows it.
    std::string Shown;
};

TEST_F(FHttpModuleTest, FailuresCompleteAsFailedWithAWarning)
{
    FHttpSettings Settings;
    Settings.ActivityTimeoutSeconds = 1.0;
    ApplySettings(Settings);
    const std::string ClosedUrl = "http://127.0.0.1:" + std::to_string(FindClosedPort()) + "/closed";
    const std::vector<FFailureCase> Cases = {
        {"nobody listens", ClosedUrl, 10, true, Logged(ClosedUrl)},
        {"scheme the transport refuses", "ftp://127.0.0.1/file.csv", 10, false, Logged("ftp://127.0.0.1/file.csv")},
        {"not a URL", "not a url", 10, false, "<unparsable URL>"},
        {"empty URL", "", 10, false, "<unparsable URL>"},
        {"reset in the middle of the body", Receiver().Url("/__reset"), 4 * 1024 * 1024, true, Logged(Receiver().Url("/__reset"))},
        {"server that never answers", Receiver().Url("/__silent"), 10, true, Logged(Receiver().Url("/__silent"))},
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
        EXPECT_EQ(Warnings[0].rfind("LogHttp: Warning: Request to " + Case.Shown + " failed: ", 0), 0u) << Warnings[0];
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

struct FHeadCase
{
    const char* Label;
    std::string Verb;
    FHeaderList Headers;
    // Empty when the request goes out as given; else the reason of its refusal.
    std::string Refusal;
};

TEST_F(FHttpModuleTest, MethodsAndHeadersThatWouldBreakTheRequestHeadAreRefused)
{
    const std::vector<FHeadCase> Cases = {
        {"every tchar in a name, tab and obs-text in values", "PATCH", {{"X-!#$%&'*+-.^_`|~09azAZ", "a\tb"}, {"X-Text", "caf\xC3\xA9"}, {"X-Empty", ""}}, ""},
        {"CR LF in a value", "POST", {{"X-A", "1\r\nX-Injected: yes"}}, "the value of header \"X-A\" holds CR, which a field value must not (RFC 9110, 5.5)"},
        {"LF alone in a value", "POST", {{"X-A", "1\nX-Injected: yes"}}, "the value of header \"X-A\" holds LF, which a field value must not (RFC 9110, 5.5)"},
        {"NUL in a value", "POST", {{"X-A", std::string("1\0X-Injected", 12)}}, "the value of header \"X-A\" holds NUL, which a field value must not (RFC 9110, 5.5)"},
        {"a whole header line as a name", "POST", {{"X-A: 1\r\nX-Injected", "yes"}}, "the header name \"X-A: 1<U+000D><U+000A>X-Injected\" is not a token (RFC 9110, 5.1)"},
        {"space in a name", "GET", {{"X A", "1"}}, "the header name \"X A\" is not a token (RFC 9110, 5.1)"},
        {"empty name", "GET", {{"", "1"}}, "the header name \"\" is not a token (RFC 9110, 5.1)"},
        {"name outside ASCII", "GET", {{"X-\xC3\xA9", "1"}}, "the header name \"X-<U+00E9>\" is not a token (RFC 9110, 5.1)"},
        {"a second request line in the method", "GET /x HTTP/1.1\r\nX-Injected: yes\r\nX", {}, "the method \"GET /x HTTP/1.1<U+000D><U+000A>X-Injected: yes<U+000D><U+000A>X\" is not a token (RFC 9110, 9.1)"},
        {"empty method", "", {}, "the method \"\" is not a token (RFC 9110, 9.1)"},
    };
    for (const FHeadCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        Receiver().Clear();
        const std::string Url = Receiver().Url("/head");
        FHttpRequestRef Request = MakeRequest(Url, Case.Verb, Case.Headers, "body");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const std::vector<std::string> Warnings = RunAndCollectWarnings(*Request, Case.Refusal.empty());
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_EQ(Outcome->bSucceeded, Case.Refusal.empty());
        const auto Received = Receiver().FetchRequests();
        if (Case.Refusal.empty())
        {
            EXPECT_TRUE(Warnings.empty());
            ASSERT_EQ(Received.size(), 1u);
            EXPECT_EQ(Received[0].Method, Case.Verb);
            for (const auto& Header : Case.Headers)
            {
                EXPECT_EQ(Received[0].GetHeader(Header.first), Header.second) << Header.first;
            }
            continue;
        }
        EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
        EXPECT_EQ(Warnings, std::vector<std::string>{"LogHttp: Warning: Request to " + Logged(Url) + " failed: " + Case.Refusal});
        EXPECT_TRUE(Received.empty()) << Received.size() << " requests arrived";
    }
}

struct FLoggedUrlCase
{
    std::string Url;
    // The URL as the warning shows it: libcurl's reading, masked and quoted.
    std::string Shown;
};

TEST_F(FHttpModuleTest, WarningsShowTheUrlAsLibcurlReadsItWithoutUserInfoQueryOrFragment)
{
    const std::string Host = "127.0.0.1:" + std::to_string(FindClosedPort());
    const std::string Unparsable = "<unparsable URL>";
    const std::vector<FLoggedUrlCase> Cases = {
        {"http://uploader:s3cret@" + Host + "/x?token=s3cret#s3cret", Logged("http://***@" + Host + "/x?***#***")},
        {"http:/uploader:s3cret@" + Host + "/x", Logged("http://***@" + Host + "/x")},
        {"http://uploader@" + Host + "/x", Logged("http://***@" + Host + "/x")},
        {"http://:s3cret@" + Host + "/x", Logged("http://***@" + Host + "/x")},
        {"http://uploader;s3cret@" + Host + "/x", Logged("http://***@" + Host + "/x")},
        {"http://uploader:s3%2Fcret@" + Host + "/x", Logged("http://***@" + Host + "/x")},
        // libcurl ends the authority at "/", "?" or "#" too: it reads "uploader" as the host
        // and what follows the colon as a port, which it refuses.
        {"http://uploader:s3/cret@" + Host + "/x", Unparsable},
        {"http://uploader:s3#cret@" + Host + "/x", Unparsable},
        {"http://uploader:s3?cret@" + Host + "/x", Unparsable},
        {"http://uploader@s3cret@" + Host + "/x", Unparsable},
        {"uploader:s3cret@" + Host + "/x", Unparsable},
        {"//uploader:s3cret@" + Host + "/x", Unparsable},
        {"https://" + Host + "/x?password=s3cret", Logged("https://" + Host + "/x?***")},
        {"http://" + Host + "?s3cret", Logged("http://" + Host + "/?***")},
        {"http://" + Host + "/x#s3cret", Logged("http://" + Host + "/x#***")},
        {"HTTP://" + Host + "/mail/a@b", Logged("http://" + Host + "/mail/a@b")},
        {"http://[::1]:1/x", Logged("http://[::1]:1/x")},
        {"http://" + Host + "/caf\xC3\xA9/\"q\"/<b>", Logged("http://" + Host + "/caf<U+00E9>/<U+0022>q<U+0022>/<U+003C>b>")},
        {"http://" + Host + "/up\r\nLogInit: Display: forged line", Unparsable},
        {"http://" + Host + "/up\x7F", Unparsable},
        {"http://" + Host + "/up\xC2\x85", Unparsable},
        {std::string("http://127.0.0.1:1/up\0uploader:s3cret", 33), Unparsable},
    };
    for (const FLoggedUrlCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Url);
        FHttpRequestRef Request = MakeRequest(Case.Url, "GET", {}, "");
        FLogCapture Log;
        Request->ProcessRequest();
        FlushRequests();
        const auto Warnings = Log.GetWarnings("LogHttp");
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0].rfind("LogHttp: Warning: Request to " + Case.Shown + " failed: ", 0), 0u) << Warnings[0];
        EXPECT_FALSE(Contains(Warnings[0], "s3cret")) << Warnings[0];
        EXPECT_FALSE(Contains(Warnings[0], "uploader")) << Warnings[0];
        EXPECT_FALSE(Contains(Warnings[0], "\n")) << Warnings[0];
    }
}

struct FHandlerRetryCase
{
    const char* Label;
    // Ends the waiting for the first request: a flush with a short time limit, or unloading the module.
    std::function<void()> Finish;
    bool bExpectRetryStarted;
};

TEST_F(FHttpModuleTest, RequestsStartedByCompletionHandlersCannotHoldUpFlushOrShutdown)
{
    constexpr double TimeLimitSeconds = 0.3;
    FHttpSettings Settings;
    Settings.ShutdownGraceSeconds = TimeLimitSeconds;
    Settings.ActivityTimeoutSeconds = 0.0;
    const std::vector<FHandlerRetryCase> Cases = {
        {"flush past its time limit", [] { FHttpModule::Get().GetHttpManager().Flush(TimeLimitSeconds); }, true},
        {"module shut-down", [] { EXPECT_TRUE(FModuleManager::Get().UnloadModule(TEXT("HTTP"))); }, false},
    };
    for (const FHandlerRetryCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        ApplySettings(Settings);
        const std::string Url = Receiver().Url("/__silent/retried");
        FHttpRequestRef First = MakeRequest(Url, "POST", {}, "first");
        FHttpRequestPtr Retry;
        std::shared_ptr<FRequestOutcome> RetryOutcome;
        bool bRetryStarted = false;
        int FirstCalls = 0;
        First->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr, bool) {
            ++FirstCalls;
            Retry = MakeRequest(Url, "POST", {}, "retry");
            RetryOutcome = FRequestOutcome::Watch(*Retry);
            bRetryStarted = Retry->ProcessRequest();
        });
        FLogCapture Log;
        ASSERT_TRUE(First->ProcessRequest());
        Case.Finish();

        EXPECT_EQ(FirstCalls, 1);
        ASSERT_TRUE(Retry.IsValid());
        EXPECT_EQ(bRetryStarted, Case.bExpectRetryStarted);
        EXPECT_EQ(Retry->GetStatus(), EHttpRequestStatus::Failed);
        // A refused request has no tick to complete at; one that started completes once.
        EXPECT_EQ(RetryOutcome->Calls, Case.bExpectRetryStarted ? 1 : 0);
        const auto Warnings = Log.GetWarnings("LogHttp");
        ASSERT_EQ(Warnings.size(), 2u);
        EXPECT_EQ(Warnings[1], "LogHttp: Warning: Request to " + Logged(Url) + " failed: " +
                                   (Case.bExpectRetryStarted ? "cancelled" : "the HTTP module is shutting down"));
    }
}

TEST_F(FHttpModuleTest, RequestsUsedAfterTheModuleIsUnloadedFailWithAWarning)
{
    FHttpRequestRef NeverStarted = MakeRequest(Receiver().Url("/never"), "POST", {}, "x");
    FHttpRequestRef Completed = MakeRequest(Receiver().Url("/completed"), "POST", {}, "x");
    ASSERT_TRUE(Completed->ProcessRequest());
    FlushRequests();
    ASSERT_EQ(Completed->GetStatus(), EHttpRequestStatus::Succeeded);
    ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("HTTP")));

    for (const FHttpRequestRef& Request : {NeverStarted, Completed})
    {
        SCOPED_TRACE(Request->GetURL().ToUtf8());
        const std::string Url = Receiver().Url("/after-unload");
        FLogCapture Log;
        Request->SetURL(FString::FromUtf8(Url));
        Request->SetVerb(TEXT("PUT"));
        Request->SetHeader(TEXT("X-After"), TEXT("1"));
        Request->SetContentAsString(TEXT("after"));
        EXPECT_EQ(Request->GetURL().ToUtf8(), Url);
        EXPECT_EQ(Request->GetVerb().ToUtf8(), "PUT");
        EXPECT_EQ(Request->GetHeader(TEXT("X-After")).ToUtf8(), "1");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        EXPECT_FALSE(Request->ProcessRequest());
        Request->CancelRequest();
        EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
        EXPECT_FALSE(Request->GetResponse().IsValid());
        EXPECT_EQ(Outcome->Calls, 0);
        EXPECT_EQ(Log.GetWarnings("LogHttp"), std::vector<std::string>{"LogHttp: Warning: Request to " + Logged(Url) + " failed: the HTTP module that made it is no longer loaded"});
    }
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].Path, "/completed");
}

struct FConnectCase
{
    const char* Label;
    const char* Scheme;
    bool bFillBacklog;
    // libcurl's words for a connect phase that ran out of time.
    const char* Reason;
};

TEST_F(FHttpModuleTest, TheConnectTimeOutRulesUntilTheConnectionIsUp)
{
    FHttpSettings Settings;
    Settings.ConnectTimeoutSeconds = 1.0;
    Settings.ActivityTimeoutSeconds = 0.1;
    ApplySettings(Settings);
    const FConnectCase Cases[] = {
        {"TCP handshake that gets no answer", "http", true, "Timeout was reached"},
        {"TLS handshake that gets no answer", "https", false, "SSL connection timeout"},
    };
    for (const FConnectCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FLoopbackListener Listener;
        if (Case.bFillBacklog)
        {
            Listener.FillBacklog();
        }
        FHttpRequestRef Request = MakeRequest(std::string(Case.Scheme) + "://127.0.0.1:" + std::to_string(Listener.GetPort()) + "/x", "GET", {}, "");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const auto Warnings = RunAndCollectWarnings(*Request);
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_FALSE(Outcome->bSucceeded);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_FALSE(Contains(Warnings[0], "activity")) << Warnings[0];
        EXPECT_TRUE(Contains(Warnings[0], Case.Reason)) << Warnings[0];
    }
}

TEST_F(FHttpModuleTest, TheActivityTimeOutEndsAStillTransferOnAReusedConnection)
{
    FHttpSettings Settings;
    Settings.ActivityTimeoutSeconds = 0.2;
    ApplySettings(Settings);
    FHttpRequestRef First = MakeRequest(Receiver().Url("/first"), "GET", {}, "");
    EXPECT_TRUE(RunAndCollectWarnings(*First).empty());
    FHttpRequestRef Still = MakeRequest(Receiver().Url("/__silent/still"), "GET", {}, "");
    const auto Warnings = RunAndCollectWarnings(*Still);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0], "LogHttp: Warning: Request to " + Logged(Receiver().Url("/__silent/still")) + " failed: no data moved within the activity time-out");
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].PeerPort, Received[1].PeerPort) << "the second request went over the first one's connection";
}

TEST_F(FHttpModuleTest, HttpsToASelfSignedCertificateFails)
{
    FTlsServer Server;
    if (!Server.IsRunning())
    {
        GTEST_SKIP() << "no TLS server: " << Server.GetProblem();
    }
    FHttpRequestRef Request = MakeRequest(Server.Url("/"), "GET", {}, "");
    const auto Outcome = FRequestOutcome::Watch(*Request);
    const auto Warnings = RunAndCollectWarnings(*Request);
    EXPECT_EQ(Outcome->Calls, 1);
    EXPECT_FALSE(Outcome->bSucceeded);
    EXPECT_FALSE(Outcome->bHasResponse);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_TRUE(Contains(Warnings[0], "SSL certificate problem: self-signed certificate")) << Warnings[0];
}

struct FRedirectCase
{
    const char* Label;
    int32 MaxRedirects;
    std::string Location;
    // The response code when the request succeeds; 0 when it fails with ReasonFragment.
    int32 ResponseCode;
    std::string ReasonFragment;
    std::vector<std::string> ExpectedPaths;
};

TEST_F(FHttpModuleTest, RedirectsAreFollowedOnlyWhenEnabledAndOnlyToHttpOrHttps)
{
    const auto RedirectPath = [](const std::string& Location) { return "/__redirect?to=" + PercentEncode(Location); };
    const std::string Twice = RedirectPath("/target");
    const std::vector<FRedirectCase> Cases = {
        {"not followed by default", 0, "/target", 302, "", {RedirectPath("/target")}},
        {"followed when enabled", 2, "/target", 200, "", {RedirectPath("/target"), "/target"}},
        {"to an absolute http URL", 2, Receiver().Url("/absolute"), 200, "", {RedirectPath(Receiver().Url("/absolute")), "/absolute"}},
        {"more redirects than allowed", 1, Twice, 0, "Maximum (1) redirects followed", {RedirectPath(Twice), Twice}},
        {"to a file", 2, "file:///etc/hostname", 0, "file", {RedirectPath("file:///etc/hostname")}},
        {"to ftp", 2, "ftp://127.0.0.1/x", 0, "ftp", {RedirectPath("ftp://127.0.0.1/x")}},
    };
    for (const FRedirectCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FHttpSettings Settings;
        Settings.MaxRedirects = Case.MaxRedirects;
        ApplySettings(Settings);
        Receiver().Clear();
        FHttpRequestRef Request = MakeRequest(Receiver().Url(RedirectPath(Case.Location)), "GET", {}, "");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const auto Warnings = RunAndCollectWarnings(*Request);
        EXPECT_EQ(Outcome->bSucceeded, Case.ResponseCode != 0);
        EXPECT_EQ(Outcome->ResponseCode, Case.ResponseCode);
        if (Case.ResponseCode == 0)
        {
            ASSERT_EQ(Warnings.size(), 1u);
            EXPECT_TRUE(Contains(Warnings[0], Case.ReasonFragment)) << Warnings[0];
        }
        std::vector<std::string> Paths;
        for (const auto& Received : Receiver().FetchRequests())
        {
            Paths.push_back(Received.Path);
        }
        EXPECT_EQ(Paths, Case.ExpectedPaths);
    }
}

struct FLargeBodyCase
{
    const char* Label;
    // The setting; negative for its default.
    int32 MaxResponseBodySize;
    std::uint64_t BodySize;
    int32 ExpectedContentSize;
    // The one warning, after the URL; empty for none.
    std::string Warning;
};

TEST_F(FHttpModuleTest, ResponseBodiesAreKeptUpToTheLimitAndTheRestIsReadAndDropped)
{
    constexpr int32 DefaultLimit = 1024 * 1024;
    ASSERT_EQ(FHttpSettings().MaxResponseBodySize, DefaultLimit);
    const FLargeBodyCase Cases[] = {
        {"exactly the default limit", -1, DefaultLimit, DefaultLimit, ""},
        {"one byte past the default limit", -1, DefaultLimit + 1, DefaultLimit,
         ": the response body was cut at 1048576 bytes (MaxResponseBodySize); 1 bytes past it were discarded"},
        {"far past a small limit", 64 * 1024, 256ull * 1024 * 1024, 64 * 1024,
         ": the response body was cut at 65536 bytes (MaxResponseBodySize); 268369920 bytes past it were discarded"},
        {"no body kept", 0, 10, 0, ": the response body was cut at 0 bytes (MaxResponseBodySize); 10 bytes past it were discarded"},
    };
    for (const FLargeBodyCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FHttpSettings Settings;
        Settings.MaxResponseBodySize = Case.MaxResponseBodySize < 0 ? Settings.MaxResponseBodySize : Case.MaxResponseBodySize;
        ApplySettings(Settings);
        FLargeBodyServer Server(Case.BodySize);
        FHttpRequestRef Request = MakeRequest(Server.Url("/large"), "GET", {}, "");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const auto Warnings = RunAndCollectWarnings(*Request);

        // The whole body was read, so the transfer ended as the server meant it to.
        EXPECT_EQ(Server.GetBodyBytesSent(), Case.BodySize);
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);
        EXPECT_EQ(Outcome->ResponseCode, 200);
        EXPECT_EQ(Outcome->ContentSize, Case.ExpectedContentSize);
        EXPECT_EQ(Outcome->Body, std::string(static_cast<std::size_t>(Case.ExpectedContentSize), 'x'));
        const std::vector<std::string> Expected = Case.Warning.empty() ? std::vector<std::string>{}
            : std::vector<std::string>{"LogHttp: Warning: Request to " + Logged(Server.Url("/large")) + Case.Warning};
        EXPECT_EQ(Warnings, Expected);
    }
}

struct FStatusCase
{
    int32 Status;
    int32 MaxRedirects;
    bool bExpectWarning;
};

TEST_F(FHttpModuleTest, AnswersOutsideTwoHundredsAreLoggedWithTheStatusAndTheMaskedUrl)
{
    const FStatusCase Cases[] = {
        {500, 0, true}, {404, 0, true}, {301, 0, true}, {503, 2, true}, {400, 0, true},
        {200, 0, false}, {201, 0, false}, {204, 0, false}, {299, 0, false},
    };
    for (const FStatusCase& Case : Cases)
    {
        const std::string Status = std::to_string(Case.Status);
        SCOPED_TRACE(Status);
        FHttpSettings Settings;
        Settings.MaxRedirects = Case.MaxRedirects;
        ApplySettings(Settings);
        const std::string Path = "/__status/" + Status;
        const std::string Url = "http://uploader:s3cret@127.0.0.1:" + std::to_string(Receiver().GetPort()) + Path;
        FHttpRequestRef Request = MakeRequest(Url, "POST", {{"Content-Type", "text/csv"}}, "a,b\r\n");
        const auto Outcome = FRequestOutcome::Watch(*Request);
        const auto Warnings = RunAndCollectWarnings(*Request);

        // The completion is as before: the server answered.
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);
        EXPECT_EQ(Outcome->ResponseCode, Case.Status);
        const std::vector<std::string> Expected = !Case.bExpectWarning ? std::vector<std::string>{}
            : std::vector<std::string>{"LogHttp: Warning: Request to " + Logged("http://***@127.0.0.1:" + std::to_string(Receiver().GetPort()) + Path) +
                                       " was answered with status " + Status};
        EXPECT_EQ(Warnings, Expected);
    }
}

TEST_F(FHttpModuleTest, AHeaderSetTwiceGoesOutOnceWithTheLastValue)
{
    FHttpRequestRef Request = MakeRequest(Receiver().Url("/twice"), "POST", {{"Content-Type", "text/plain"}, {"X-Plenvaro", "kept"}}, "a,b\r\n");
    Request->SetHeader(TEXT("content-type"), TEXT("text/csv"));
    EXPECT_EQ(Request->GetAllHeaders().Num(), 2);
    EXPECT_TRUE(RunAndCollectWarnings(*Request).empty());
    const auto Received = Receiver().FetchRequests();
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].CountHeader("Content-Type"), 1);
    EXPECT_EQ(Received[0].GetHeader("Content-Type"), "text/csv");
    EXPECT_EQ(Received[0].GetHeaderNames(), (std::vector<std::string>{"Host", "Content-Type", "X-Plenvaro", "Content-Length"}));
}
}
