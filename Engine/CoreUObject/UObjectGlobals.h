#pragma once

#include "GarbageCollection.h"
#include "NameTypes.h"
#include "ObjectMacros.h"

class UClass;
class UFunction;
class UObject;
class UPackage;

// Makes an object of Class (a class derived from RequiredClass, not abstract) in Outer:
// allocates it with FMemory and runs the class's constructor callback. A name of None
// gives a unique name. Returns nullptr after an engine error when it cannot.
UObject* StaticConstructObject_Internal(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, UClass* RequiredClass);

template <typename T>
T* NewObject(UObject* Outer, UClass* Class = T::StaticClass(), FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags)
{
    return static_cast<T*>(StaticConstructObject_Internal(Class, Outer, Name, Flags, T::StaticClass()));
}

// The package for objects that are never saved; it is part of the root set.
UPackage* GetTransientPackage();

// Packages are objects without outer, found by their full name ("/Script/Plenvaro").
UPackage* FindPackage(const TCHAR* PackageName);
UPackage* CreatePackage(const TCHAR* PackageName);

// Finds an object of Class (or a class derived from it) by name directly inside Outer;
// Outer null means among the objects without outer. Class null means any class.
UObject* StaticFindObject(UClass* Class, UObject* Outer, const TCHAR* Name);
// Finds by path: "Package.Object" ("/Script/Plenvaro.HttpUploader"), or a bare package name.
UObject* StaticFindObject(UClass* Class, const TCHAR* PathName);

template <typename T>
T* FindObject(UObject* Outer, const TCHAR* Name)
{
    return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name));
}

template <typename T>
T* FindObject(const TCHAR* PathName)
{
    return static_cast<T*>(StaticFindObject(T::StaticClass(), PathName));
}

// Binding by name, for callers that know only names: each logs an engine error naming
// what is missing and returns nullptr when it is not there.
// A class by its package and registered name, e.g. ("/Script/Plenvaro", "HttpUploader").
UClass* FindClass(const TCHAR* PackageName, const TCHAR* ClassName);
// A function of the class (or of a super class) by name.
UFunction* FindFunction(const UClass* Class, const TCHAR* FunctionName);

// CollectGarbage, the other end of an object's life, is declared in GarbageCollection.h.

// The object system's start: makes every queued compiled-in class through its class
// accessor, then constructs each through its class construction. Safe to call again;
// each call processes what was queued since the last.
void ProcessNewlyLoadedUObjects();
