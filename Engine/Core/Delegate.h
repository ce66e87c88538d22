#pragma once

#include "CoreTypes.h"

#include <functional>
#include <mutex>
#include <utility>

// Lock of a delegate that is only used from one thread.
struct FNoDelegateLock
{
    void lock() {}
    void unlock() {}
};

// Delegates for one thread.
struct FDefaultDelegateUserPolicy
{
    using FLock = FNoDelegateLock;
};

// Delegates that one thread binds while another executes: binding, copying and
// execution take the delegate's own lock.
struct FDefaultTSDelegateUserPolicy
{
    using FLock = std::mutex;
};

template <typename FuncType, typename UserPolicy = FDefaultDelegateUserPolicy>
class TDelegate;

// A callable bound to a signature, or nothing.
template <typename RetType, typename... ArgTypes, typename UserPolicy>
class TDelegate<RetType(ArgTypes...), UserPolicy>
{
    using FCallable = std::function<RetType(ArgTypes...)>;
    using FLock = typename UserPolicy::FLock;

public:
    TDelegate() = default;
    TDelegate(const TDelegate& Other) : Callable(Other.CopyCallable()) {}
    TDelegate& operator=(const TDelegate& Other)
    {
        if (this != &Other)
        {
            Bind(Other.CopyCallable());
        }
        return *this;
    }

    template <typename FunctorType>
    static TDelegate CreateLambda(FunctorType&& Functor)
    {
        TDelegate Result;
        Result.Callable = FCallable(std::forward<FunctorType>(Functor));
        return Result;
    }

    static TDelegate CreateStatic(RetType (*Function)(ArgTypes...))
    {
        return CreateLambda(Function);
    }

    // The object must outlive the binding.
    template <typename UserClass>
    static TDelegate CreateRaw(UserClass* Object, RetType (UserClass::*Method)(ArgTypes...))
    {
        return CreateLambda([Object, Method](ArgTypes... Args) -> RetType { return (Object->*Method)(std::forward<ArgTypes>(Args)...); });
    }

    template <typename FunctorType>
    void BindLambda(FunctorType&& Functor)
    {
        Bind(FCallable(std::forward<FunctorType>(Functor)));
    }

    void BindStatic(RetType (*Function)(ArgTypes...)) { Bind(FCallable(Function)); }

    template <typename UserClass>
    void BindRaw(UserClass* Object, RetType (UserClass::*Method)(ArgTypes...))
    {
        *this = CreateRaw(Object, Method);
    }

    void Unbind() { Bind(FCallable()); }

    bool IsBound() const
    {
        std::lock_guard<FLock> Guard(Lock);
        return static_cast<bool>(Callable);
    }

    // Runs outside the lock, so that the callable may rebind or unbind this delegate.
    // Must only be called on a bound delegate.
    RetType Execute(ArgTypes... Args) const
    {
        return CopyCallable()(std::forward<ArgTypes>(Args)...);
    }

    // Returns whether a callable was bound and ran.
    bool ExecuteIfBound(ArgTypes... Args) const
    {
        FCallable Copy = CopyCallable();
        if (!Copy)
        {
            return false;
        }
        Copy(std::forward<ArgTypes>(Args)...);
        return true;
    }

private:
    // The previous callable is destroyed after the lock is released: its destructor may
    // release objects that bind, execute or copy this delegate.
    void Bind(FCallable&& NewCallable)
    {
        FCallable Previous;
        {
            std::lock_guard<FLock> Guard(Lock);
            Previous = std::exchange(Callable, std::move(NewCallable));
        }
    }

    FCallable CopyCallable() const
    {
        std::lock_guard<FLock> Guard(Lock);
        return Callable;
    }

    mutable FLock Lock;
    FCallable Callable;
};

// A delegate whose binding takes its lock; for delegates executed on another thread.
template <typename FuncType>
using TTSDelegate = TDelegate<FuncType, FDefaultTSDelegateUserPolicy>;
