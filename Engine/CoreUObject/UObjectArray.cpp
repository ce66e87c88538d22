/*
 * Gives each object a slot number and reuses freed slots, latest first, so the array grows only
 * when no free slot is left.
 */
#include "UObjectArray.h"

#include "Object.h"

FUObjectArray& FUObjectArray::Get()
{
    static FUObjectArray* const Instance = new FUObjectArray();
    return *Instance;
}

void FUObjectArray::AllocateObjectIndex(UObject* Object)
{
    if (!FreeIndices.empty())
    {
        Object->InternalIndex = FreeIndices.back();
        FreeIndices.pop_back();
        Objects[static_cast<std::size_t>(Object->InternalIndex)] = Object;
        return;
    }
    Object->InternalIndex = static_cast<int32>(Objects.size());
    Objects.push_back(Object);
}

void FUObjectArray::FreeObjectIndex(UObject* Object)
{
    if (Object->InternalIndex >= 0)
    {
        Objects[static_cast<std::size_t>(Object->InternalIndex)] = nullptr;
        FreeIndices.push_back(Object->InternalIndex);
        // -1 marks the object as without a slot, so a second call does nothing and cannot queue
        // the index twice.
        Object->InternalIndex = -1;
    }
}
