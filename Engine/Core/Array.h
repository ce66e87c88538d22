#pragma once

#include "CoreTypes.h"
#include "Memory.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace ArrayPrivate
{
[[noreturn]] void OnInvalidNum(int64 NewNum);

// Capacity after growing to NewNum elements: an array without storage starts at four
// elements, later growth adds three eighths plus sixteen; the allocator's block
// rounding is then given back to the array as extra elements.
int32 CalculateSlackGrow(int32 NewNum, int32 OldMax, std::size_t ElementSize);
int32 CalculateSlackReserve(int32 NewMax, std::size_t ElementSize);
}

// Growable array with a signed 32-bit count. Elements must be bitwise relocatable:
// on growth the storage is moved as a block, never element by element.
template <typename T>
class TArray
{
public:
    using ElementType = T;

    TArray() = default;

    TArray(std::initializer_list<T> Init)
    {
        Append(Init.begin(), static_cast<int32>(Init.size()));
    }

    TArray(const T* Ptr, int32 Count)
    {
        Append(Ptr, Count);
    }

    TArray(const TArray& Other)
    {
        Append(Other.Data, Other.ArrayNum);
    }

    TArray(TArray&& Other) noexcept
        : Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
    {
        Other.Data = nullptr;
        Other.ArrayNum = 0;
        Other.ArrayMax = 0;
    }

    ~TArray()
    {
        DestructItems(0, ArrayNum);
        FMemory::Free(Data);
    }

    TArray& operator=(const TArray& Other)
    {
        if (this != &Other)
        {
            TArray Copy(Other);
            Swap(Copy);
        }
        return *this;
    }

    // Takes over the other array's storage; what this array held is released first.
    TArray& operator=(TArray&& Other) noexcept
    {
        if (this != &Other)
        {
            DestructItems(0, ArrayNum);
            FMemory::Free(Data);
            Data = Other.Data;
            ArrayNum = Other.ArrayNum;
            ArrayMax = Other.ArrayMax;
            Other.Data = nullptr;
            Other.ArrayNum = 0;
            Other.ArrayMax = 0;
        }
        return *this;
    }

    void Swap(TArray& Other) noexcept
    {
        std::swap(Data, Other.Data);
        std::swap(ArrayNum, Other.ArrayNum);
        std::swap(ArrayMax, Other.ArrayMax);
    }

    int32 Num() const { return ArrayNum; }
    int32 Max() const { return ArrayMax; }
    bool IsEmpty() const { return ArrayNum == 0; }
    bool HasStorage() const { return Data != nullptr; }
    T* GetData() { return Data; }
    const T* GetData() const { return Data; }
    bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }

    T& operator[](int32 Index) { return Data[Index]; }
    const T& operator[](int32 Index) const { return Data[Index]; }
    T& Last() { return Data[ArrayNum - 1]; }
    const T& Last() const { return Data[ArrayNum - 1]; }

    T* begin() { return Data; }
    T* end() { return Data + ArrayNum; }
    const T* begin() const { return Data; }
    const T* end() const { return Data + ArrayNum; }

    // Adds Count elements without constructing them; returns the index of the first.
    int32 AddUninitialized(int32 Count = 1)
    {
        const int32 OldNum = ArrayNum;
        const int64 NewNum = static_cast<int64>(OldNum) + Count;
        if (Count < 0 || NewNum > MAX_int32)
        {
            ArrayPrivate::OnInvalidNum(NewNum);
        }
        if (NewNum > ArrayMax)
        {
            ResizeTo(ArrayPrivate::CalculateSlackGrow(static_cast<int32>(NewNum), ArrayMax, sizeof(T)));
        }
        ArrayNum = static_cast<int32>(NewNum);
        return OldNum;
    }

    int32 AddZeroed(int32 Count = 1)
    {
        const int32 Index = AddUninitialized(Count);
        // Zero elements may leave Data null, and memset must not be given a null pointer.
        if (Count == 0)
        {
            return Index;
        }
        std::memset(static_cast<void*>(Data + Index), 0, sizeof(T) * static_cast<std::size_t>(Count));
        return Index;
    }

    template <typename... ArgTypes>
    int32 Emplace(ArgTypes&&... Args)
    {
        // Construct first: an argument may refer into this array's own storage.
        T Temp(std::forward<ArgTypes>(Args)...);
        const int32 Index = AddUninitialized(1);
        new (Data + Index) T(std::move(Temp));
        return Index;
    }

    int32 Add(const T& Item) { return Emplace(Item); }
    int32 Add(T&& Item) { return Emplace(std::move(Item)); }

    void Append(const T* Ptr, int32 Count)
    {
        if (Count <= 0)
        {
            return;
        }
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // Ptr may point into this array: copy from it only after growth through an index.
            const bool bAliased = Ptr >= Data && Ptr < Data + ArrayMax;
            const std::ptrdiff_t Offset = bAliased ? Ptr - Data : 0;
            const int32 Index = AddUninitialized(Count);
            std::memcpy(static_cast<void*>(Data + Index), bAliased ? Data + Offset : Ptr, sizeof(T) * static_cast<std::size_t>(Count));
        }
        else
        {
            TArray Copy;
            Copy.Reserve(Count);
            for (int32 Index = 0; Index < Count; ++Index)
            {
                new (Copy.Data + Index) T(Ptr[Index]);
                Copy.ArrayNum = Index + 1;
            }
            const int32 First = AddUninitialized(Count);
            std::memcpy(static_cast<void*>(Data + First), static_cast<const void*>(Copy.Data), sizeof(T) * static_cast<std::size_t>(Count));
            Copy.ArrayNum = 0;
        }
    }

    void Append(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }

    // Makes room for at least NewMax elements in one allocation.
    void Reserve(int32 NewMax)
    {
        if (NewMax > ArrayMax)
        {
            ResizeTo(ArrayPrivate::CalculateSlackReserve(NewMax, sizeof(T)));
        }
    }

    // Destroys the elements and releases the storage.
    void Empty()
    {
        DestructItems(0, ArrayNum);
        FMemory::Free(Data);
        Data = nullptr;
        ArrayNum = 0;
        ArrayMax = 0;
    }

    // Destroys the elements and keeps the storage.
    void Reset()
    {
        DestructItems(0, ArrayNum);
        ArrayNum = 0;
    }

    bool operator==(const TArray& Other) const
    {
        return ArrayNum == Other.ArrayNum && std::equal(begin(), end(), Other.begin());
    }
    bool operator!=(const TArray& Other) const { return !(*this == Other); }

private:
    void ResizeTo(int32 NewMax)
    {
        Data = static_cast<T*>(FMemory::Realloc(Data, sizeof(T) * static_cast<std::size_t>(NewMax)));
        ArrayMax = NewMax;
    }

    void DestructItems(int32 First, int32 Count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (int32 Index = First; Index < First + Count; ++Index)
            {
                Data[Index].~T();
            }
        }
    }

    T* Data = nullptr;
    int32 ArrayNum = 0;
    int32 ArrayMax = 0;
};
