/*
 * Ties the lifetime of libcurl and of the HTTP manager to the module's. Start-up initialises
 * libcurl before it makes the manager, and shut-down takes them down in the reverse order.
 * Requests receive a weak pointer to the manager, so one that a caller keeps does not prolong the
 * manager's life.
 */
#include "HttpModule.h"

#include "CurlHttpRequest.h"
#include "HttpLog.h"
#include "HttpManager.h"
#include "StaticallyLinkedModuleRegistrant.h"

#include <curl/curl.h>

namespace
{
const TCHAR* const HttpModuleName = TEXT("HTTP");

FStaticallyLinkedModuleRegistrant<FHttpModule> HttpModuleRegistrant(FLazyName::FromLiteral(HttpModuleName));
}

FHttpModule::FHttpModule() = default;
FHttpModule::~FHttpModule() = default;

FHttpModule& FHttpModule::Get()
{
    return FModuleManager::LoadModuleChecked<FHttpModule>(HttpModuleName);
}

bool FHttpModule::IsAvailable()
{
    return FModuleManager::Get().IsModuleLoaded(HttpModuleName);
}

void FHttpModule::StartupModule()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    HttpManager = MakeShared<FHttpManager, ESPMode::ThreadSafe>(FHttpSettings());
    UE_LOG(LogHttp, Log, TEXT("Using libcurl %s"), FString::FromUtf8(curl_version()));
}

void FHttpModule::ShutdownModule()
{
    HttpManager->Shutdown(HttpManager->GetSettings().ShutdownGraceSeconds);
    // Must come before curl_global_cleanup: the manager's destructor stops the transport, which
    // needs libcurl until then.
    HttpManager.Reset();
    curl_global_cleanup();
}

// Works with a null HttpManager too: the weak pointer is then empty.
FHttpRequestRef FHttpModule::CreateRequest()
{
    // While the manager is destroyed, completion handlers that create requests get ones that
    // fail at ProcessRequest.
    return MakeShared<FCurlHttpRequest, ESPMode::ThreadSafe>(TWeakPtr<FHttpManager, ESPMode::ThreadSafe>(HttpManager));
}

const FHttpSettings& FHttpModule::GetSettings() const
{
    return HttpManager->GetSettings();
}

void FHttpModule::SetSettings(const FHttpSettings& InSettings)
{
    HttpManager->SetSettings(InSettings);
}
