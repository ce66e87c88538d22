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

private:
    EPackageFlags PackageFlags = PKG_None;
};

UClass* Z_Construct_UClass_UPackage();
