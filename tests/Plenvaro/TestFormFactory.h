#pragma once

#include "HttpMultipartFormData.h"
#include "Package.h"
#include "UObjectGlobals.h"

#include <memory>

// Forms for tests and benchmarks, made by the object factory in the transient package.
// Each stays rooted while its pointer lives; when the pointer goes, the form is unrooted
// and a collection destroys it, and only it, since every other test form is rooted.
struct FFormDeleter
{
    void operator()(UHttpMultipartFormData* Form) const
    {
        Form->RemoveFromRoot();
        CollectGarbage();
    }
};
using FFormPtr = std::unique_ptr<UHttpMultipartFormData, FFormDeleter>;

inline FFormPtr MakeForm()
{
    UHttpMultipartFormData* Form = NewObject<UHttpMultipartFormData>(GetTransientPackage());
    Form->AddToRoot();
    return FFormPtr(Form);
}
