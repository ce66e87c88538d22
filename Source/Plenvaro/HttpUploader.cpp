#include "HttpUploader.h"

#include "HttpModule.h"
#include "HttpMultipartFormData.h"
#include "IHttpRequest.h"
#include "Package.h"
#include "PlenvaroLog.h"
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
        UE_LOG(LogPlenvaro, Warning, TEXT("ConvertStringToBytes refused a text whose UTF-8 form has %s bytes, more than the largest converted length of %s bytes; the result is empty"),
               FString::FromInt64(Converted.Length()), FString::FromInt64(StringConv::MaxUtf8Length));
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
    // A form with a part has a body of at least 190 bytes: an empty one was refused, with a warning.
    if (Body.IsEmpty())
    {
        return;
    }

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
