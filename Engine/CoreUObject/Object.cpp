#include "Object.h"

#include "Class.h"
#include "IntrinsicClass.h"
#include "ObjectInitializer.h"
#include "UObjectArray.h"

UObject::UObject(const FObjectInitializer& ObjectInitializer)
    : ObjectFlags(ObjectInitializer.GetFlags()),
      bRooted((ObjectInitializer.GetFlags() & RF_MarkAsRootSet) != 0),
      ClassPrivate(ObjectInitializer.GetClass()),
      NamePrivate(ObjectInitializer.GetName()),
      OuterPrivate(ObjectInitializer.GetOuter())
{
    FUObjectArray::Get().AllocateObjectIndex(this);
}

UObject::~UObject()
{
    FUObjectArray::Get().FreeObjectIndex(this);
}

FString UObject::GetPathName() const
{
    if (!OuterPrivate)
    {
        return GetName();
    }
    return OuterPrivate->GetPathName() + (OuterPrivate->GetOuter() ? TEXT(":") : TEXT(".")) + GetName();
}

UObject* UObject::GetOutermost() const
{
    const UObject* Object = this;
    while (Object->OuterPrivate)
    {
        Object = Object->OuterPrivate;
    }
    return const_cast<UObject*>(Object);
}

bool UObject::IsA(const UClass* SomeBase) const
{
    return ClassPrivate && ClassPrivate->IsChildOf(SomeBase);
}

void UObject::AddToRoot()
{
    bRooted = true;
}

void UObject::RemoveFromRoot()
{
    bRooted = false;
}

void UObject::AddReferencedObjects(UObject*, FReferenceCollector&)
{
}

IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(UObject, nullptr, CLASS_Abstract | CLASS_NoExport | CLASS_MatchedSerializers, TEXT("/Script/CoreUObject"),
                                     Z_Construct_UPackage__Script_CoreUObject)
