/*
 * Marks and sweeps the global object array. Rooted objects seed a pending stack, the loop pops
 * objects and reports their class, outer and class-specific references until the stack is empty,
 * and what was never marked is destroyed. Marks are indexed by unique ID, which must therefore
 * equal the object's slot in the array.
 */
#include "GarbageCollection.h"

#include "Class.h"
#include "Memory.h"
#include "UObjectArray.h"
#include "UObjectGlobals.h"

void FReferenceCollector::AddReferencedObjectInternal(UObject* Object)
{
    if (Object && !Reachable[static_cast<std::size_t>(Object->GetUniqueID())])
    {
        // Marking before queuing puts an object on the stack at most once, so reference cycles
        // come to an end.
        Reachable[static_cast<std::size_t>(Object->GetUniqueID())] = true;
        Pending.push_back(Object);
    }
}

int32 CollectGarbage()
{
    const std::vector<UObject*>& Objects = FUObjectArray::Get().GetObjects();
    std::vector<bool> Reachable(Objects.size(), false);
    FReferenceCollector Collector(Reachable);
    for (UObject* Object : Objects)
    {
        if (Object && Object->IsRooted())
        {
            Collector.AddReferencedObject(Object);
        }
    }
    while (!Collector.Pending.empty())
    {
        UObject* Object = Collector.Pending.back();
        Collector.Pending.pop_back();
        UClass* Class = Object->GetClass();
        Collector.AddReferencedObject(Class);
        Collector.AddReferencedObject(Object->GetOuter());
        if (Class && Class->ClassAddReferencedObjects)
        {
            Class->ClassAddReferencedObjects(Object, Collector);
        }
    }

    // The destructor gives the object's index back to the array, so the walk over the array
    // finishes before the first object is destroyed.
    std::vector<UObject*> Unreachable;
    for (std::size_t Index = 0; Index < Objects.size(); ++Index)
    {
        if (Objects[Index] && !Reachable[Index])
        {
            Unreachable.push_back(Objects[Index]);
        }
    }
    for (UObject* Object : Unreachable)
    {
        Object->~UObject();
        FMemory::Free(Object);
    }
    return static_cast<int32>(Unreachable.size());
}
