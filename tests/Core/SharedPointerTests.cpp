/*
 * Checks the ownership rules of the shared pointer, shared reference and weak pointer types
 * through a counter of live objects. Each table row performs one operation on a source that starts
 * as the sole holder, and the loop then compares validity, reference counts and the number of live
 * objects. The holders are released in steps, so an object freed too early and one never freed
 * both show. Nullable pointers and references have separate tables because a move empties the
 * first but not the second.
 */
#include "SharedPointer.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
// Counts the live objects, so that a case shows both dangling and leaked objects.
struct FTracked
{
    // One counter serves every case in both tests, so a case that leaks would also upset the ones
    // after it. It is a plain integer, which is enough as these tests start no threads.
    static inline int32 Live = 0;
    explicit FTracked(int32 InValue) : Value(InValue) { ++Live; }
    ~FTracked() { --Live; }
    int32 Value;
};

// Differs from the 1 given to objects that an assignment replaces, so reading 7 shows that the
// right object survived.
constexpr int32 TrackedValue = 7;

using FTrackedPtr = TSharedPtr<FTracked, ESPMode::ThreadSafe>;
using FTrackedRef = TSharedRef<FTracked, ESPMode::ThreadSafe>;
using FTrackedWeak = TWeakPtr<FTracked, ESPMode::ThreadSafe>;

struct FPointerCase
{
    const char* Label;
    // Does something with Source, which holds the only reference at first, and returns the other pointer.
    std::function<FTrackedPtr(FTrackedPtr& Source)> Operation;
    bool bSourceValid;
    // An empty pointer is expected to report a count of 0.
    int32 SourceCount;
    bool bResultValid;
    int32 ResultCount;
};

TEST(FSharedPointer, CopyMoveResetAndWeakLockLeaveEveryPointerTellingTheTruth)
{
    // After a copy both pointers hold the object and each reports 2; after a move the source is
    // empty at 0 and the result reports 1. The self assignments go through Alias: a version that
    // released its target before taking the source would destroy the object, so Source must stay
    // valid at 1. In the last row the reference keeps the object alive across Reset and then hands
    // it to the result, which ends as the sole holder.
    const FPointerCase Cases[] = {
        {"copy construction", [](FTrackedPtr& Source) { FTrackedPtr Result(Source); return Result; }, true, 2, true, 2},
        {"copy assignment", [](FTrackedPtr& Source) { FTrackedPtr Result; Result = Source; return Result; }, true, 2, true, 2},
        {"move construction", [](FTrackedPtr& Source) { FTrackedPtr Result(std::move(Source)); return Result; }, false, 0, true, 1},
        {"move assignment", [](FTrackedPtr& Source) { FTrackedPtr Result; Result = std::move(Source); return Result; }, false, 0, true, 1},
        {"move assignment over another object", [](FTrackedPtr& Source) { FTrackedPtr Result = MakeShared<FTracked>(1); Result = std::move(Source); return Result; }, false, 0, true, 1},
        {"self move assignment", [](FTrackedPtr& Source) { FTrackedPtr& Alias = Source; Source = std::move(Alias); return FTrackedPtr(); }, true, 1, false, 0},
        {"self copy assignment", [](FTrackedPtr& Source) { const FTrackedPtr& Alias = Source; Source = Alias; return FTrackedPtr(); }, true, 1, false, 0},
        {"reset", [](FTrackedPtr& Source) { Source.Reset(); return FTrackedPtr(); }, false, 0, false, 0},
        {"assignment of nullptr", [](FTrackedPtr& Source) { Source = nullptr; return FTrackedPtr(); }, false, 0, false, 0},
        {"weak lock", [](FTrackedPtr& Source) { const FTrackedWeak Weak(Source); return Weak.Pin(); }, true, 2, true, 2},
        {"weak lock after reset", [](FTrackedPtr& Source) { const FTrackedWeak Weak(Source); Source.Reset(); return Weak.Pin(); }, false, 0, false, 0},
        {"weak lock of a moved weak pointer", [](FTrackedPtr& Source) { FTrackedWeak Weak(Source); FTrackedWeak Moved(std::move(Weak)); EXPECT_FALSE(Weak.Pin().IsValid()); return Moved.Pin(); }, true, 2, true, 2},
        {"move into a shared reference and back", [](FTrackedPtr& Source) { FTrackedRef Ref = Source.ToSharedRef(); Source.Reset(); return FTrackedPtr(std::move(Ref)); }, false, 0, true, 1},
    };
    for (const FPointerCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        {
            // The inner scope ends both pointers before the final check that nothing is left
            // alive.
            FTrackedPtr Source = MakeShared<FTracked>(TrackedValue);
            FTrackedPtr Result = Case.Operation(Source);
            EXPECT_EQ(Source.IsValid(), Case.bSourceValid);
            EXPECT_EQ(Source.GetSharedReferenceCount(), Case.SourceCount);
            EXPECT_EQ(Result.IsValid(), Case.bResultValid);
            EXPECT_EQ(Result.GetSharedReferenceCount(), Case.ResultCount);
            // Source and Result share one object when both are valid, so the total is 1 and not 2.
            // Where an assignment replaced another object, that one must already be gone.
            EXPECT_EQ(FTracked::Live, Case.bSourceValid || Case.bResultValid ? 1 : 0);

            // Letting go of one pointer leaves the other whole.
            Result.Reset();
            // Only Source can hold the object now. After a copy it lives on with a count of 1;
            // after a move this reset must have destroyed it.
            EXPECT_EQ(FTracked::Live, Case.bSourceValid ? 1 : 0);
            if (Source.IsValid())
            {
                EXPECT_EQ(Source->Value, TrackedValue);
                EXPECT_EQ(Source.GetSharedReferenceCount(), 1);
            }
        }
        EXPECT_EQ(FTracked::Live, 0);
    }
}

struct FReferenceCase
{
    const char* Label;
    // Makes a second reference from Source.
    std::function<FTrackedRef(FTrackedRef& Source)> Operation;
};

// A shared reference has no empty state, so a move has to leave its source holding the object. All
// four rows therefore expect what a copy gives: two holders of one object.
TEST(FSharedPointer, AMovedSharedReferenceStillHoldsItsObject)
{
    const FReferenceCase Cases[] = {
        {"copy construction", [](FTrackedRef& Source) { FTrackedRef Result(Source); return Result; }},
        {"copy assignment", [](FTrackedRef& Source) { FTrackedRef Result = MakeShared<FTracked>(1); Result = Source; return Result; }},
        {"move construction", [](FTrackedRef& Source) { FTrackedRef Result(std::move(Source)); return Result; }},
        {"move assignment", [](FTrackedRef& Source) { FTrackedRef Result = MakeShared<FTracked>(1); Result = std::move(Source); return Result; }},
    };
    for (const FReferenceCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        {
            FTrackedRef Source = MakeShared<FTracked>(TrackedValue);
            {
                const FTrackedRef Result = Case.Operation(Source);
                EXPECT_EQ(Result.Get(), Source.Get());
                EXPECT_EQ(Source.GetSharedReferenceCount(), 2);
                // The assignment rows first make an object with the value 1; a total of 1 shows
                // that it was destroyed when the assignment replaced it.
                EXPECT_EQ(FTracked::Live, 1);
            }
            // Result has ended with its scope, so Source must be the sole holder again, even in
            // the rows that moved from it.
            EXPECT_EQ(Source->Value, TrackedValue);
            EXPECT_EQ(Source.GetSharedReferenceCount(), 1);
            // A weak pointer made from the moved-from reference must still lock, which shows that
            // the reference kept its count as well as its object.
            const FTrackedWeak Weak(Source);
            EXPECT_TRUE(Weak.Pin().IsValid());
        }
        EXPECT_EQ(FTracked::Live, 0);
    }
}
}
