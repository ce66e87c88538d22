#include "ClosedPort.h"
#include "ContentGraph.h"
#include "FuzzSupport.h"
#include "GarbageCollection.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "Logging.h"
#include "ModuleManager.h"
#include "Plenvaro.h"
#include "UObjectGlobals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Arbitrary bytes as a content file: lexed, parsed, compiled, verified and run as the
// start-up does it, with the engine started once for the process. Uploads reach only a
// closed loopback port, whatever URL the content names.
namespace
{
constexpr const char* FileName = "Fuzz.graph";
constexpr const TCHAR* PackageName = TEXT("/Game/Fuzz");
constexpr double FlushSeconds = 5.0;

FGraphCommandLineValues Values;

// Reads the number at Message[At...] followed by Separator; false when there is none.
bool ReadNumber(const std::string& Message, std::size_t& At, char Separator, long& OutNumber)
{
    const std::size_t Start = At;
    while (At < Message.size() && Message[At] >= '0' && Message[At] <= '9' && At - Start < 9)
    {
        ++At;
    }
    if (At == Start || At >= Message.size() || Message[At] != Separator)
    {
        return false;
    }
    OutNumber = std::stol(Message.substr(Start, At - Start));
    ++At;
    return true;
}

// Every refusal reads "File:Line:Column: what is wrong", at a line of the file.
bool NamesWhereAndWhat(const std::string& Message, std::string_view Source)
{
    const std::string Prefix = std::string(FileName) + ":";
    std::size_t At = Prefix.size();
    long Line = 0;
    long Column = 0;
    const long Lines = static_cast<long>(std::count(Source.begin(), Source.end(), '\n')) + 1;
    return Message.rfind(Prefix, 0) == 0 && ReadNumber(Message, At, ':', Line) && ReadNumber(Message, At, ':', Column) && Line >= 1
        && Line <= Lines && Column >= 1 && Message.compare(At, 1, " ") == 0 && Message.size() > At + 1;
}

// libcurl takes the proxy for http and https from the environment (the engine sets none), so
// every transfer goes to the proxy's address and is refused there.
void SendEveryTransferTo(const std::string& ProxyUrl)
{
    for (const char* Name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    {
        setenv(Name, ProxyUrl.c_str(), 1);
    }
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string ClosedUrl = "http://127.0.0.1:" + std::to_string(FindClosedPort());
    SendEveryTransferTo(ClosedUrl);
    Values = {{TEXT("UploadURL"), FString::FromUtf8(ClosedUrl + "/upload")}, {TEXT("Content"), TEXT("")}};
    // Prints, upload warnings and the like would drown the fuzzer's own lines.
    FLog::SetMinimumVerbosity(ELogVerbosity::Error);

    ProcessNewlyLoadedUObjects();
    FHttpSettings Settings;
    Settings.ConnectTimeoutSeconds = 1.0;
    Settings.TotalTimeoutSeconds = 2.0;
    Settings.ShutdownGraceSeconds = 1.0;
    FHttpModule::Get().SetSettings(Settings);
    FuzzCheck(FModuleManager::Get().LoadModule(FName(PlenvaroModuleName)) != nullptr, "the game module loads");
    // The transport thread ends before the process does.
    std::atexit([] { FModuleManager::Get().UnloadModulesAtShutdown(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    {
        const std::string_view Source(reinterpret_cast<const char*>(Data), Size);
        FContentGraph Graph;
        FString Message;
        if (Graph.LoadFromText(FString::FromUtf8(FileName), Source, Values, Message))
        {
            FuzzCheck(Graph.Run(), "a graph that compiled runs without a script error");
        }
        else
        {
            FuzzCheck(NamesWhereAndWhat(Message.ToUtf8(), Source), "a refused content file is named with the line and column of the fault");
        }
    }
    FHttpModule::Get().GetHttpManager().Flush(FlushSeconds);
    CollectGarbage();
    FuzzCheck(!FindPackage(PackageName), "the graph's package is collected once the graph is released");
    return 0;
}
