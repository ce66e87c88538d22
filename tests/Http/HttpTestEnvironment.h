#pragma once

#include "HttpSettings.h"
#include "Receiver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Tests against the real HTTP module and one receiver shared by the test suite. Every test
// starts with default settings and an empty record list, and ends with nothing in flight.
class FHttpTest : public testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the game thread's part until nothing is outstanding, at most a few seconds.
    static void FlushRequests();
    static void ApplySettings(const FHttpSettings& Settings);
    static const FReceiver& Receiver() { return *SharedReceiver; }
    // A URL that needs no masking or escaping as the module's warnings show it.
    static std::string Logged(const std::string& Url) { return "\"" + Url + "\""; }

private:
    static std::unique_ptr<FReceiver> SharedReceiver;
};
