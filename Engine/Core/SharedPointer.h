/*
 * Counts references so that the last shared holder destroys the object and the last reference of
 * either kind frees the counts. Each pointer class pairs a typed object pointer with a referencer,
 * whose constructors, assignment and destructor do the counting on an FReferenceController.
 * MakeShared and the raw-pointer constructor of TSharedRef create the controller with both counts
 * at one, then pass it to the object if that has InitWeakThis. TSharedPtr may be empty and
 * TSharedRef may not, while TWeakPtr reaches its object only through Pin. Conversions change the
 * pointer type but keep the controller.
 */
#pragma once

#include "CoreTypes.h"
#include "Memory.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

// Reference counting mode. Counts are atomic in both modes: the engine hands shared
// objects between the game thread and its worker threads, and one implementation is
// less to get wrong than two.
enum class ESPMode : uint8
{
    NotThreadSafe,
    ThreadSafe,
};

// The default mode stands here because C++ allows a default template argument only once; the class
// definitions below must omit it.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TWeakPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedFromThis;

namespace SharedPointerInternals
{
// Counts the shared and weak references of one object. The shared references together
// hold one weak reference, so the controller outlives the object until the last weak goes.
class FReferenceController
{
public:
    UE_NONCOPYABLE(FReferenceController)
    FReferenceController() = default;

    // The caller must already hold a shared reference, so the count cannot be zero here, and
    // relaxed order suffices since nothing is read on its strength.
    void AddSharedReference() { SharedCount.fetch_add(1, std::memory_order_relaxed); }

    // For a weak pointer becoming shared: fails once the object is gone.
    bool ConditionallyAddSharedReference()
    {
        int32 Count = SharedCount.load(std::memory_order_relaxed);
        // A plain increment could raise zero to one after destruction has begun. The exchange adds
        // one only if the count is still the value tested; on failure it reloads Count, so a drop
        // from 1 to 0 ends the loop.
        while (Count > 0)
        {
            if (SharedCount.compare_exchange_weak(Count, Count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            {
                return true;
            }
        }
        return false;
    }

    void ReleaseSharedReference()
    {
        // fetch_sub returns the count before the decrement, so 1 marks the last holder.
        // Acquire-release order makes the other holders' writes to the object visible before it is
        // destroyed.
        if (SharedCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // The object goes first, while the joint weak reference still holds the controller. An
            // object whose WeakThis is the only other weak reference lowers WeakCount from 2 to 1
            // as it is destroyed; without the joint reference that would free the controller in
            // the middle of this call.
            DestroyObject();
            ReleaseWeakReference();
        }
    }

    void AddWeakReference() { WeakCount.fetch_add(1, std::memory_order_relaxed); }

    void ReleaseWeakReference()
    {
        if (WeakCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            DestroySelf();
        }
    }

    int32 GetSharedReferenceCount() const { return SharedCount.load(std::memory_order_relaxed); }

protected:
    virtual ~FReferenceController() = default;
    virtual void DestroyObject() = 0;
    virtual void DestroySelf() = 0;

private:
    std::atomic<int32> SharedCount{1};
    std::atomic<int32> WeakCount{1};
};

// Object and counts in one block from the engine allocator (MakeShared).
template <typename ObjectType>
class TInlineReferenceController final : public FReferenceController
{
public:
    template <typename... ArgTypes>
    static TInlineReferenceController* Create(ArgTypes&&... Args)
    {
        void* Memory = FMemory::Malloc(sizeof(TInlineReferenceController));
        // The controller must be constructed before the object, since the object lives in its
        // Storage member. Both counts are one from here on.
        auto* Controller = new (Memory) TInlineReferenceController();
        new (Controller->GetObjectPtr()) ObjectType(std::forward<ArgTypes>(Args)...);
        return Controller;
    }

    // Storage is declared as bytes, so launder is needed to reach the object that placement new
    // made there.
    ObjectType* GetObjectPtr() { return std::launder(reinterpret_cast<ObjectType*>(&Storage)); }

private:
    void DestroyObject() override { GetObjectPtr()->~ObjectType(); }
    void DestroySelf() override
    {
        // Placement new calls for an explicit destructor call, which must come before the memory
        // is freed. Storage is plain bytes, so this does not destroy the object; DestroyObject
        // must have done that already.
        this->~TInlineReferenceController();
        FMemory::Free(this);
    }

    alignas(ObjectType) unsigned char Storage[sizeof(ObjectType)];
};

// Counts for an object made elsewhere with new (MakeShareable).
template <typename ObjectType>
class TDeleteReferenceController final : public FReferenceController
{
public:
    static TDeleteReferenceController* Create(ObjectType* InObject)
    {
        void* Memory = FMemory::Malloc(sizeof(TDeleteReferenceController));
        return new (Memory) TDeleteReferenceController(InObject);
    }

private:
    explicit TDeleteReferenceController(ObjectType* InObject) : Object(InObject) {}
    // Deletes through the pointer type given to Create, whatever type the last shared pointer has,
    // so converting to a base class needs no virtual destructor.
    void DestroyObject() override { delete Object; }
    void DestroySelf() override
    {
        this->~TDeleteReferenceController();
        FMemory::Free(this);
    }

    ObjectType* Object;
};

// One shared reference to a controller (or none); copying adds one, destruction releases one.
class FSharedReferencer
{
public:
    FSharedReferencer() = default;
    // Takes over a reference that is already counted and adds none; without one to take over, the
    // destructor would release once too often.
    explicit FSharedReferencer(FReferenceController* InController) : Controller(InController) {}
    FSharedReferencer(const FSharedReferencer& Other) : Controller(Other.Controller)
    {
        if (Controller)
        {
            Controller->AddSharedReference();
        }
    }
    FSharedReferencer(FSharedReferencer&& Other) noexcept : Controller(std::exchange(Other.Controller, nullptr)) {}
    ~FSharedReferencer()
    {
        if (Controller)
        {
            Controller->ReleaseSharedReference();
        }
    }
    // Serves copy and move assignment alike. The old reference leaves in Other and is released
    // after the swap, so self-assignment cannot drop the last reference early.
    FSharedReferencer& operator=(FSharedReferencer Other) noexcept
    {
        std::swap(Controller, Other.Controller);
        return *this;
    }

    // Takes a shared reference from a weak one when the object still lives.
    static FSharedReferencer FromWeak(FReferenceController* InController)
    {
        // The caller's weak reference must keep InController allocated during this call. On
        // success the count is already raised, so the constructor only takes it over.
        return FSharedReferencer(InController && InController->ConditionallyAddSharedReference() ? InController : nullptr);
    }

    FReferenceController* Get() const { return Controller; }
    int32 GetSharedReferenceCount() const { return Controller ? Controller->GetSharedReferenceCount() : 0; }

private:
    FReferenceController* Controller = nullptr;
};

// One weak reference to a controller (or none).
class FWeakReferencer
{
public:
    FWeakReferencer() = default;
    // Unlike the FSharedReferencer constructor, this one adds a reference, so the controller must
    // still be allocated on entry.
    explicit FWeakReferencer(FReferenceController* InController) : Controller(InController)
    {
        if (Controller)
        {
            Controller->AddWeakReference();
        }
    }
    FWeakReferencer(const FWeakReferencer& Other) : FWeakReferencer(Other.Controller) {}
    FWeakReferencer(FWeakReferencer&& Other) noexcept : Controller(std::exchange(Other.Controller, nullptr)) {}
    ~FWeakReferencer()
    {
        if (Controller)
        {
            Controller->ReleaseWeakReference();
        }
    }
    FWeakReferencer& operator=(FWeakReferencer Other) noexcept
    {
        std::swap(Controller, Other.Controller);
        return *this;
    }

    FReferenceController* Get() const { return Controller; }

private:
    FReferenceController* Controller = nullptr;
};

template <typename ObjectType, ESPMode Mode>
void EnableSharedFromThis(FReferenceController* Controller, ObjectType* Object)
{
    // Decided at compile time: a type without a callable InitWeakThis gets no code here. The test
    // covers inherited members, so a class whose base derives from TSharedFromThis is matched too.
    if constexpr (requires { Object->InitWeakThis(Controller, Object); })
    {
        Object->InitWeakThis(Controller, Object);
    }
}
}

// A shared pointer that may be empty.
template <typename ObjectType, ESPMode Mode>
class TSharedPtr
{
public:
    TSharedPtr() = default;
    TSharedPtr(std::nullptr_t) {}
    TSharedPtr(const TSharedPtr& Other) = default;
    // Leaves Other empty: object and reference move together.
    TSharedPtr(TSharedPtr&& Other) noexcept : Object(std::exchange(Other.Object, nullptr)), Referencer(std::move(Other.Referencer)) {}
    // Takes a copy or the moved value first, so that assigning a pointer to itself keeps it.
    TSharedPtr& operator=(TSharedPtr Other) noexcept
    {
        // The former object and reference go out with Other, so if that destroys the object, its
        // destructor already finds the new value here.
        std::swap(Object, Other.Object);
        std::swap(Referencer, Other.Referencer);
        return *this;
    }

    // The address in Object may shift on conversion to a base class, while the controller stays
    // the same, so both pointers count together.
    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(const TSharedPtr<OtherType, Mode>& Other) : Object(Other.Object), Referencer(Other.Referencer) {}

    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(TSharedPtr<OtherType, Mode>&& Other) noexcept : Object(std::exchange(Other.Object, nullptr)), Referencer(std::move(Other.Referencer)) {}

    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(const TSharedRef<OtherType, Mode>& Other) : Object(Other.Object), Referencer(Other.Referencer) {}

    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(TSharedRef<OtherType, Mode>&& Other) : Object(Other.Object), Referencer(Other.Referencer) {}

    bool IsValid() const { return Object != nullptr; }
    explicit operator bool() const { return IsValid(); }
    ObjectType* Get() const { return Object; }
    // Neither this nor operator* checks for an empty pointer; the caller must.
    ObjectType* operator->() const { return Object; }
    ObjectType& operator*() const { return *Object; }
    int32 GetSharedReferenceCount() const { return Referencer.GetSharedReferenceCount(); }

    void Reset() { *this = TSharedPtr(); }

    // Must not be called on an empty pointer.
    TSharedRef<ObjectType, Mode> ToSharedRef() const { return TSharedRef<ObjectType, Mode>(Object, Referencer); }

    bool operator==(const TSharedPtr& Other) const { return Object == Other.Object; }
    bool operator==(std::nullptr_t) const { return Object == nullptr; }

private:
    template <typename, ESPMode> friend class TSharedPtr;
    template <typename, ESPMode> friend class TSharedRef;
    template <typename, ESPMode> friend class TWeakPtr;

    TSharedPtr(ObjectType* InObject, SharedPointerInternals::FSharedReferencer InReferencer)
        : Object(InObject), Referencer(std::move(InReferencer)) {}

    ObjectType* Object = nullptr;
    SharedPointerInternals::FSharedReferencer Referencer;
};

// A shared pointer that always points at an object.
template <typename ObjectType, ESPMode Mode>
class TSharedRef
{
public:
    // No move operations of its own: a reference is never empty, so moving one copies it.
    TSharedRef(const TSharedRef& Other) = default;
    TSharedRef& operator=(const TSharedRef& Other) = default;

    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedRef(const TSharedRef<OtherType, Mode>& Other) : Object(Other.Object), Referencer(Other.Referencer) {}

    // Takes an object made with new; it is deleted with the last shared reference.
    explicit TSharedRef(ObjectType* InObject)
        : Object(InObject), Referencer(SharedPointerInternals::TDeleteReferenceController<ObjectType>::Create(InObject))
    {
        SharedPointerInternals::EnableSharedFromThis<ObjectType, Mode>(Referencer.Get(), Object);
    }

    ObjectType* Get() const { return Object; }
    ObjectType* operator->() const { return Object; }
    ObjectType& operator*() const { return *Object; }
    int32 GetSharedReferenceCount() const { return Referencer.GetSharedReferenceCount(); }

    TSharedPtr<ObjectType, Mode> ToSharedPtr() const { return TSharedPtr<ObjectType, Mode>(*this); }

    bool operator==(const TSharedRef& Other) const { return Object == Other.Object; }

private:
    template <typename, ESPMode> friend class TSharedPtr;
    template <typename, ESPMode> friend class TSharedRef;
    template <typename, ESPMode> friend class TWeakPtr;
    template <typename OtherType, ESPMode OtherMode, typename... ArgTypes>
    friend TSharedRef<OtherType, OtherMode> MakeShared(ArgTypes&&... Args);
    template <typename ToType, typename FromType, ESPMode OtherMode>
    friend TSharedRef<ToType, OtherMode> StaticCastSharedRef(const TSharedRef<FromType, OtherMode>& InRef);

    TSharedRef(ObjectType* InObject, SharedPointerInternals::FSharedReferencer InReferencer)
        : Object(InObject), Referencer(std::move(InReferencer)) {}

    ObjectType* Object;
    SharedPointerInternals::FSharedReferencer Referencer;
};

// Observes an object without keeping it alive.
template <typename ObjectType, ESPMode Mode>
class TWeakPtr
{
public:
    TWeakPtr() = default;
    TWeakPtr(const TWeakPtr& Other) = default;
    // Leaves Other observing nothing.
    TWeakPtr(TWeakPtr&& Other) noexcept : Object(std::exchange(Other.Object, nullptr)), Referencer(std::move(Other.Referencer)) {}
    TWeakPtr& operator=(TWeakPtr Other) noexcept
    {
        std::swap(Object, Other.Object);
        std::swap(Referencer, Other.Referencer);
        return *this;
    }

    // The shared reference passed in keeps the controller alive while the weak one is added.
    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TWeakPtr(const TSharedRef<OtherType, Mode>& Shared) : Object(Shared.Object), Referencer(Shared.Referencer.Get()) {}

    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TWeakPtr(const TSharedPtr<OtherType, Mode>& Shared) : Object(Shared.Object), Referencer(Shared.Referencer.Get()) {}

    TSharedPtr<ObjectType, Mode> Pin() const
    {
        // The reference is taken before Object is handed out, so an object that is still alive
        // stays alive for as long as the result is held.
        SharedPointerInternals::FSharedReferencer Shared = SharedPointerInternals::FSharedReferencer::FromWeak(Referencer.Get());
        // Once the object is gone, Object still has the old address, so null takes its place and
        // the result is empty.
        ObjectType* Pinned = Shared.Get() ? Object : nullptr;
        return TSharedPtr<ObjectType, Mode>(Pinned, std::move(Shared));
    }

    // The answer may be out of date by the time it is used; to reach the object, call Pin and test
    // its result.
    bool IsValid() const { return Referencer.Get() && Referencer.Get()->GetSharedReferenceCount() > 0; }
    void Reset() { *this = TWeakPtr(); }

private:
    template <typename, ESPMode> friend class TSharedFromThis;

    TWeakPtr(ObjectType* InObject, SharedPointerInternals::FReferenceController* Controller) : Object(InObject), Referencer(Controller) {}

    ObjectType* Object = nullptr;
    SharedPointerInternals::FWeakReferencer Referencer;
};

// Lets an object held by shared reference hand out further shared references to itself.
template <typename ObjectType, ESPMode Mode>
class TSharedFromThis
{
public:
    // Must only be called while a shared reference to the object exists.
    TSharedRef<ObjectType, Mode> AsShared() const { return WeakThis.Pin().ToSharedRef(); }

    // Runs when a controller is attached, after the object's constructor has finished, so AsShared
    // cannot be used inside that constructor. A WeakThis that already tracks a live object is left
    // as it is.
    template <typename OtherType>
    void InitWeakThis(SharedPointerInternals::FReferenceController* Controller, OtherType* Object)
    {
        if (!WeakThis.IsValid())
        {
            WeakThis = TWeakPtr<ObjectType, Mode>(static_cast<ObjectType*>(Object), Controller);
        }
    }

protected:
    TSharedFromThis() = default;
    // WeakThis is left out on purpose: the copy is a separate object, and with the source's
    // WeakThis its AsShared would return the source.
    TSharedFromThis(const TSharedFromThis&) {}
    // Keeps the target's own WeakThis, which must go on tracking the target's controller.
    TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
    ~TSharedFromThis() = default;

private:
    TWeakPtr<ObjectType, Mode> WeakThis;
};

// Makes the object and its counts in one allocation from the engine allocator.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe, typename... ArgTypes>
TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
    auto* Controller = SharedPointerInternals::TInlineReferenceController<ObjectType>::Create(std::forward<ArgTypes>(Args)...);
    ObjectType* Object = Controller->GetObjectPtr();
    SharedPointerInternals::EnableSharedFromThis<ObjectType, Mode>(Controller, Object);
    // Takes over the count of one that the controller starts with, so no reference is added here.
    return TSharedRef<ObjectType, Mode>(Object, SharedPointerInternals::FSharedReferencer(Controller));
}

// Shares the controller and adds one reference. The cast is not checked at run time, so the object
// must really be a ToType.
template <typename ToType, typename FromType, ESPMode Mode>
TSharedRef<ToType, Mode> StaticCastSharedRef(const TSharedRef<FromType, Mode>& InRef)
{
    return TSharedRef<ToType, Mode>(static_cast<ToType*>(InRef.Object), InRef.Referencer);
}
