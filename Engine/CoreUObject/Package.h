#pragma once

#include "Object.h"

// A package: an object without outer that holds other objects; "/Script/<Module>" for
// the compiled-in classes of a module.
class UPackage : public UObject
{
    DECLARE_CLASS_BODY(UPackage, UObject)

public:
    explicit UPackage(const FObjectInitializer& ObjectInitializer);

    EPackageFlags GetPackageFlags() const { return PackageFlags; }
    bool HasAnyPackageFlags(EPackageFlags Flags) const { return (PackageFlags & Flags) != 0; }
    void SetPackageFlags(EPackageFlags Flags) { PackageFlags |= Flags; }

    // How often the engine's package construction has completed the package from a
    // description: once for a compiled-in package, however often it is asked for.
    int32 GetNumCompletions() const { return NumCompletions; }
    // Called by the package construction only, each time it completes the package.
    void NoteCompleted() { ++NumCompletions; }

private:
    EPackageFlags PackageFlags = PKG_None;
    int32 NumCompletions = 0;
};

UClass* Z_Construct_UClass_UPackage();
