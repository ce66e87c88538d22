/*
 * Records how a request's completion delegate was called, so that a test can check it later. Watch
 * binds the delegate and is called before the request starts; until the delegate fires, the fields
 * keep their defaults.
 */
#pragma once

#include "IHttpRequest.h"
#include "IHttpResponse.h"

#include <memory>
#include <string>
#include <thread>

// What the completion delegate of one request was given.
struct FRequestOutcome
{
    int Calls = 0;
    bool bSucceeded = false;
    bool bHasResponse = false;
    int32 ResponseCode = 0;
    std::string ContentType;
    std::string Body;
    int32 ContentSize = 0;
    std::thread::id Thread;

    // Binds the request's delegate to a new outcome and returns it.
    static std::shared_ptr<FRequestOutcome> Watch(IHttpRequest& Request)
    {
        // Shared between the delegate and the test, so neither has to outlive the other.
        auto Outcome = std::make_shared<FRequestOutcome>();
        Request.OnProcessRequestComplete().BindLambda([Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bSucceeded) {
            // Counted, not flagged, so that a second call shows.
            ++Outcome->Calls;
            Outcome->bSucceeded = bSucceeded;
            Outcome->bHasResponse = Response.IsValid();
            Outcome->Thread = std::this_thread::get_id();
            if (Response)
            {
                Outcome->ResponseCode = Response->GetResponseCode();
                Outcome->ContentType = Response->GetContentType().ToUtf8();
                Outcome->Body = Response->GetContentAsString().ToUtf8();
                // Taken from the raw bytes, not from the converted text in Body.
                Outcome->ContentSize = Response->GetContent().Num();
            }
        });
        return Outcome;
    }
};
