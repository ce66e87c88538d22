#pragma once

#include "Array.h"
#include "Field.h"

class FProperty;

// A reflected struct: a super struct, a chain of member objects (Children), a chain of
// properties laid out in one block of PropertiesSize bytes, and, for script functions,
// code with the objects it refers to.
class UStruct : public UField
{
    DECLARE_CLASS_BODY(UStruct, UField)

public:
    explicit UStruct(const FObjectInitializer& ObjectInitializer, UStruct* InSuperStruct = nullptr, int32 InPropertiesSize = 0, int32 InMinAlignment = 1);
    ~UStruct() override;

    UStruct* GetSuperStruct() const { return SuperStruct; }
    void SetSuperStruct(UStruct* InSuperStruct) { SuperStruct = InSuperStruct; }
    bool IsChildOf(const UStruct* SomeBase) const;

    // Puts a property at the front of the chain and takes ownership of it; descriptions
    // are read back to front, so the chain ends up in declaration order.
    void AddCppProperty(FProperty* Property);
    FProperty* FindPropertyByName(FName Name) const;
    // The property at Index of the chain as of the last Link (script code names variables
    // by index), or nullptr.
    FProperty* GetPropertyAt(int32 Index) const { return PropertiesByIndex.IsValidIndex(Index) ? PropertiesByIndex[Index] : nullptr; }
    int32 GetPropertiesSize() const { return PropertiesSize; }
    int32 GetMinAlignment() const { return MinAlignment; }

    // Lays the properties out in declaration order, each at the next offset that suits
    // its alignment; the block is rounded up to the largest alignment. Indexes them.
    void Link();

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    UField* Children = nullptr;
    FProperty* ChildProperties = nullptr;
    TArray<uint8> Script;
    TArray<UObject*> ScriptObjectReferences;

protected:
    UStruct* SuperStruct;
    int32 PropertiesSize;
    int32 MinAlignment;

private:
    TArray<FProperty*> PropertiesByIndex;
};
UClass* Z_Construct_UClass_UStruct();
