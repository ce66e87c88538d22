#pragma once

#include "CoreTypes.h"

#include <vector>

class UObject;

// Every live object, by its index. Lives for the whole run (never destroyed, so objects
// the engine keeps until exit stay reachable).
class FUObjectArray
{
public:
    static FUObjectArray& Get();

    void AllocateObjectIndex(UObject* Object);
    void FreeObjectIndex(UObject* Object);

    // Slots of destroyed objects are null.
    const std::vector<UObject*>& GetObjects() const { return Objects; }
    int32 GetObjectCount() const { return static_cast<int32>(Objects.size() - FreeIndices.size()); }

private:
    FUObjectArray() = default;

    std::vector<UObject*> Objects;
    std::vector<int32> FreeIndices;
};
