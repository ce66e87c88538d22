#pragma once

#include "CoreTypes.h"

#include <vector>

class UObject;

// Destroys every object that the root set does not reach and returns how many. The root
// set: rooted objects (UObject::AddToRoot), compiled-in class, function and package
// objects, the transient package. A reached object reaches its class, its outer and what
// its class's reference-reporting function reports; an outer keeps none of its inner
// objects alive. Call it between script calls, never from inside one.
int32 CollectGarbage();

// Receives the references that an object's reference-reporting function reports.
class FReferenceCollector
{
public:
    template <typename T>
    void AddReferencedObject(T* Object)
    {
        AddReferencedObjectInternal(Object);
    }

private:
    friend int32 CollectGarbage();
    explicit FReferenceCollector(std::vector<bool>& InReachable) : Reachable(InReachable) {}

    void AddReferencedObjectInternal(UObject* Object);

    std::vector<bool>& Reachable;
    std::vector<UObject*> Pending;
};
