#include "HttpHeader.h"

namespace HttpHeaders
{
int32 Find(const TArray<FHttpHeader>& Headers, const FString& Name)
{
    for (int32 Index = 0; Index < Headers.Num(); ++Index)
    {
        if (Headers[Index].Name.EqualsIgnoreCase(Name))
        {
            return Index;
        }
    }
    return -1;
}

FString GetValue(const TArray<FHttpHeader>& Headers, const FString& Name)
{
    const int32 Index = Find(Headers, Name);
    return Index >= 0 ? Headers[Index].Value : FString();
}

TArray<FString> ToLines(const TArray<FHttpHeader>& Headers)
{
    TArray<FString> Lines;
    Lines.Reserve(Headers.Num());
    for (const FHttpHeader& Header : Headers)
    {
        Lines.Add(Header.Name + TEXT(": ") + Header.Value);
    }
    return Lines;
}
}
