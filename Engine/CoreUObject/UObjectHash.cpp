#include "UObjectHash.h"

#include "Object.h"

#include <functional>

FUObjectHash& FUObjectHash::Get()
{
    // Never destroyed, like the object array: objects the engine keeps until exit stay findable.
    static FUObjectHash* const Instance = new FUObjectHash();
    return *Instance;
}

std::size_t FUObjectHash::FKeyHash::operator()(const FKey& Key) const
{
    // Objects of one class in one outer differ only in their name's number: both halves count.
    const std::size_t OuterHash = std::hash<const void*>()(Key.Outer);
    return (OuterHash * 0x9E3779B97F4A7C15ull) ^ Key.Name.GetHash();
}

FUObjectHash::FKey FUObjectHash::KeyOf(const UObject* Object)
{
    return FKey{Object->GetOuter(), Object->GetFName()};
}

void FUObjectHash::Add(UObject* Object)
{
    Objects.emplace(KeyOf(Object), Object);
}

void FUObjectHash::Remove(UObject* Object)
{
    const auto [First, Last] = Objects.equal_range(KeyOf(Object));
    for (auto Entry = First; Entry != Last; ++Entry)
    {
        if (Entry->second == Object)
        {
            Objects.erase(Entry);
            return;
        }
    }
}

UObject* FUObjectHash::Find(const UClass* Class, const UObject* Outer, FName Name) const
{
    const auto [First, Last] = Objects.equal_range(FKey{Outer, Name});
    for (auto Entry = First; Entry != Last; ++Entry)
    {
        if (!Class || Entry->second->IsA(Class))
        {
            return Entry->second;
        }
    }
    return nullptr;
}
