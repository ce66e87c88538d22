#pragma once

#include "NameTypes.h"

#include <cstddef>
#include <unordered_map>

class UClass;
class UObject;

// Every live object under the outer and name it has, so that finding one costs the same
// however many objects live. An object's constructor adds it, its destructor (run by the
// garbage collector) removes it, and a change of outer goes through UObject, which
// re-keys it. Used from the thread that makes objects, like the rest of the object system.
class FUObjectHash
{
public:
    static FUObjectHash& Get();

    void Add(UObject* Object);
    void Remove(UObject* Object);

    // An object directly in Outer (null: among the objects without outer) named Name, of
    // Class or a class derived from it (Class null: any class); nullptr when there is none.
    UObject* Find(const UClass* Class, const UObject* Outer, FName Name) const;

private:
    FUObjectHash() = default;

    struct FKey
    {
        const UObject* Outer;
        FName Name;

        bool operator==(const FKey& Other) const { return Outer == Other.Outer && Name == Other.Name; }
    };

    struct FKeyHash
    {
        std::size_t operator()(const FKey& Key) const;
    };

    static FKey KeyOf(const UObject* Object);

    // A multimap: only the object system's own refusal keeps names unique in an outer, and
    // class objects are made without it.
    std::unordered_multimap<FKey, UObject*, FKeyHash> Objects;
};
