#pragma once

#include "HttpSettings.h"
#include "IHttpRequest.h"
#include "ModuleInterface.h"

#include <memory>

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
    // Lets requests in flight finish up to the shut-down grace time, then cancels them.
    void ShutdownModule() override;
    bool SupportsDynamicReloading() override { return false; }

    // A new request, not yet started.
    FHttpRequestRef CreateRequest();

    FHttpManager& GetHttpManager() { return *HttpManager; }
    const FHttpSettings& GetSettings() const;
    void SetSettings(const FHttpSettings& InSettings);

private:
    std::unique_ptr<FHttpManager> HttpManager;
};
