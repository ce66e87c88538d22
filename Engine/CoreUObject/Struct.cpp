/*
 * Keeps a struct's properties as an owned, singly linked chain and turns that chain into a memory
 * layout. AddCppProperty builds the chain, Link then assigns offsets, total size, alignment and
 * the index table, and the destructor deletes the properties. The super struct, child fields and
 * script references are not deleted here but reported to the garbage collector.
 */
#include "Struct.h"

#include "GarbageCollection.h"
#include "IntrinsicClass.h"
#include "Property.h"

UStruct::UStruct(const FObjectInitializer& ObjectInitializer, UStruct* InSuperStruct, int32 InPropertiesSize, int32 InMinAlignment)
    : UField(ObjectInitializer), SuperStruct(InSuperStruct), PropertiesSize(InPropertiesSize), MinAlignment(InMinAlignment)
{
}

UStruct::~UStruct()
{
    while (FProperty* Property = ChildProperties)
    {
        // The head moves on before the delete, because Next lives in the property being freed.
        ChildProperties = Property->Next;
        delete Property;
    }
}

bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
    // The walk starts at this struct, so a struct counts as its own child; a null SomeBase gives
    // false.
    for (const UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
    {
        if (Struct == SomeBase)
        {
            return true;
        }
    }
    return false;
}

void UStruct::AddCppProperty(FProperty* Property)
{
    Property->Next = ChildProperties;
    ChildProperties = Property;
    // Every index has moved; the next Link indexes the chain again.
    PropertiesByIndex.Empty();
}

FProperty* UStruct::FindPropertyByName(FName Name) const
{
    for (FProperty* Property = ChildProperties; Property; Property = Property->Next)
    {
        if (Property->GetFName() == Name)
        {
            return Property;
        }
    }
    return nullptr;
}

void UStruct::Link()
{
    int32 Offset = 0;
    int32 Alignment = 1;
    PropertiesByIndex.Empty();
    for (FProperty* Property = ChildProperties; Property; Property = Property->Next)
    {
        PropertiesByIndex.Add(Property);
        const int32 PropertyAlignment = Property->GetMinAlignment();
        // Rounds up to a multiple of the alignment: offset 5 with alignment 4 gives (5 + 3) / 4 *
        // 4 = 8.
        Offset = (Offset + PropertyAlignment - 1) / PropertyAlignment * PropertyAlignment;
        Property->SetOffset(Offset);
        Offset += Property->GetSize();
        Alignment = Alignment > PropertyAlignment ? Alignment : PropertyAlignment;
    }
    MinAlignment = Alignment;
    PropertiesSize = (Offset + Alignment - 1) / Alignment * Alignment;
}

void UStruct::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UStruct* This = static_cast<UStruct*>(InThis);
    Collector.AddReferencedObject(This->SuperStruct);
    for (UField* Child = This->Children; Child; Child = Child->Next)
    {
        Collector.AddReferencedObject(Child);
    }
    for (UObject* Referenced : This->ScriptObjectReferences)
    {
        Collector.AddReferencedObject(Referenced);
    }
}

IMPLEMENT_INTRINSIC_CLASS(UStruct, Z_Construct_UClass_UField, CLASS_None)
