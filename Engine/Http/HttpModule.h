#pragma once

#include "HttpSettings.h"
#include "IHttpRequest.h"
#include "ModuleInterface.h"
#include "SharedPointer.h"

class FHttpManager;

// The engine module "HTTP": makes requests and carries them out over libcurl.
class FHttpModule : public IModuleInterface
{
public:
    FHttpModule();
    ~FHttpModule() override;

    // Loads the module "HTTP" first when it is not loaded yet.
    static FHttpModule& Get();
    static bool IsAvailable();

    void StartupModule() override;
    // Refuses new requests, lets those in flight finish up to the shut-down grace time, then
    // cancels them.
    void ShutdownModule() override;
    bool SupportsDynamicReloading() override { return false; }

    // A new request, not yet started.
    FHttpRequestRef CreateRequest();

    // Only while the module is loaded.
    FHttpManager& GetHttpManager() { return *HttpManager; }
    const FHttpSettings& GetSettings() const;
    void SetSettings(const FHttpSettings& InSettings);

private:
    // The only strong reference: requests observe the manager, so that it ends with the module.
    TSharedPtr<FHttpManager, ESPMode::ThreadSafe> HttpManager;
};
