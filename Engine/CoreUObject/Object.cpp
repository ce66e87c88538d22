#include "Object.h"

#include "ObjectInitializer.h"

UObject::UObject(const FObjectInitializer& ObjectInitializer)
    : ObjectFlags(ObjectInitializer.GetFlags()),
      ClassPrivate(ObjectInitializer.GetClass()),
      NamePrivate(ObjectInitializer.GetName()),
      OuterPrivate(ObjectInitializer.GetOuter())
{
}

UObject::~UObject() = default;

void UObject::AddReferencedObjects(UObject*, FReferenceCollector&)
{
}
