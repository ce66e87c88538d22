#include "UnrealString.h"

#include <gtest/gtest.h>

TEST(FString, StorageStates)
{
    const FString NoStorage;
    EXPECT_FALSE(NoStorage.HasStorage());
    EXPECT_EQ(NoStorage.Len(), 0);
    EXPECT_EQ((*NoStorage)[0], 0);
}
