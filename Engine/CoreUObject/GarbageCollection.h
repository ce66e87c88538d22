#pragma once

#include "CoreTypes.h"

#include <vector>

class UObject;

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
