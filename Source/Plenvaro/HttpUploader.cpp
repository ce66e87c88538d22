#include "HttpUploader.h"

#include "HttpModule.h"
#include "HttpMultipartFormData.h"
#include "IHttpRequest.h"
#include "Package.h"
#include "StringConv.h"
#include "UObjectGlobals.h"

UHttpUploader::UHttpUploader(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UHttpUploader::~UHttpUploader() = default;

TArray<uint8> UHttpUploader::ConvertStringToBytes(const FString& InString)
{
    const FTCHARToUTF8 Converted(InString);
    if (!Converted.IsValid())
    {
        return TArray<uint8>();
    }
    return TArray<uint8>(Converted.Get(), static_cast<int32>(Converted.Length()));
}

void UHttpUploader::UploadCSV(const FString& URL, const FString& FileName, const TArray<uint8>& FileContent)
{
    UHttpMultipartFormData* Form = NewObject<UHttpMultipartFormData>(GetTransientPackage());
    Form->AddFilePart(TEXT("file"), FileName, TEXT("text/csv"), FileContent);

    // The body is complete before the request exists, so both headers describe what is sent.
    TArray<uint8> Body;
    Form->BuildPayload(Body);

    const FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(URL);
    Request->SetVerb(TEXT("POST"));
    Request->SetHeader(TEXT("Content-Type"), Form->GetContentType());
    FString ContentLength;
    ContentLength.AppendInt(Body.Num());
    Request->SetHeader(TEXT("Content-Length"), ContentLength);
    Request->SetContent(Body);
    // The outcome is ignored; the handler captures nothing, so the form is left to the collector.
    Request->OnProcessRequestComplete().BindLambda([](FHttpRequestPtr, FHttpResponsePtr, bool) {});
    Request->ProcessRequest();
}
