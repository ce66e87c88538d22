/*
 * Gives each HTTP test the same start and end around the process-wide HTTP module. One receiver
 * serves the whole suite, while SetUp resets settings and records before a test and TearDown
 * drains the requests after it. A global environment, registered during static initialization,
 * unloads the modules at the end.
 */
#include "HttpTestEnvironment.h"

#include "HttpManager.h"
#include "HttpModule.h"
#include "ModuleManager.h"

namespace
{
constexpr double FlushTimeLimitSeconds = 20.0;

// Unloads the engine's modules once all tests have run, so that the transport thread ends
// before the program does.
class FModuleShutdownEnvironment : public testing::Environment
{
public:
    void TearDown() override { FModuleManager::Get().UnloadModulesAtShutdown(); }
};

// GoogleTest takes ownership of the registered environment and deletes it, so this new has no
// matching delete.
testing::Environment* const ModuleShutdown = testing::AddGlobalTestEnvironment(new FModuleShutdownEnvironment);
}

std::unique_ptr<FReceiver> FHttpTest::SharedReceiver;

void FHttpTest::SetUpTestSuite()
{
    SharedReceiver = std::make_unique<FReceiver>();
}

void FHttpTest::TearDownTestSuite()
{
    SharedReceiver.reset();
}

void FHttpTest::SetUp()
{
    ASSERT_TRUE(SharedReceiver->IsRunning()) << "the receiver did not start; run npm ci in tools/receiver";
    ApplySettings(FHttpSettings());
    SharedReceiver->Clear();
}

void FHttpTest::TearDown()
{
    // Flushing comes first; otherwise a request still in flight would fail the count below.
    FlushRequests();
    EXPECT_EQ(FHttpModule::Get().GetHttpManager().GetNumOutstandingRequests(), 0);
}

void FHttpTest::FlushRequests()
{
    FHttpModule::Get().GetHttpManager().Flush(FlushTimeLimitSeconds);
}

void FHttpTest::ApplySettings(const FHttpSettings& Settings)
{
    FHttpModule::Get().SetSettings(Settings);
}
