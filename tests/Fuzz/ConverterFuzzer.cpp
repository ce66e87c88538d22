#include "FuzzSupport.h"
#include "HttpUploader.h"
#include "StringConv.h"
#include "UnrealString.h"
#include "Utf8Reference.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Every way into the UTF-16 to UTF-8 converter, each kernel set the processor runs
// included, against the plain reference. Sources and outputs sit in heap blocks of exactly
// their size, so that the sanitizer sees any access past either.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    using FBytes = std::vector<uint8_t>;
    const std::u16string Units = UnitsFromFuzzBytes({reinterpret_cast<const char*>(Data), Size});
    const FBytes ToNul = ReferenceUtf8(Units);
    const FBytes Every = ReferenceUtf8(Units, false);
    const std::vector<TCHAR> Source(Units.begin(), Units.end());
    const int32 Len = static_cast<int32>(Source.size());
    const std::size_t Nul = Units.find(u'\0');
    const int32 LenToNul = static_cast<int32>(Nul == std::u16string::npos ? Units.size() : Nul);

    for (const FConverterKernelSet& Kernels : SupportedConverterKernelSets())
    {
        const StringConvKernels::FCount Counted = Kernels.Count(Source.data(), Len, true);
        FuzzCheck(Counted.SourceLen == LenToNul, "kernel count: units before the first NUL");
        FuzzCheck(Counted.Utf8Len == static_cast<int64>(ToNul.size()), "kernel count: bytes up to the first NUL");
        FuzzCheck(Kernels.Count(Source.data(), Len, false).Utf8Len == static_cast<int64>(Every.size()), "kernel count: bytes of every unit");
        FBytes Encoded(Every.size());
        FuzzCheck(Kernels.Encode(Source.data(), Len, Encoded.data()) == static_cast<int64>(Every.size()), "kernel encode: length of every unit");
        FuzzCheck(Encoded == Every, "kernel encode: bytes of every unit");
    }

    FuzzCheck(StringConv::Utf8Length(Source.data(), Len) == static_cast<int64>(Every.size()), "Utf8Length");
    const StringConv::FUtf8Count Counted = StringConv::CountUtf8ToNul(Source.data(), Len);
    FuzzCheck(Counted.SourceLen == LenToNul && Counted.Utf8Len == static_cast<int64>(ToNul.size()), "CountUtf8ToNul");
    FBytes Encoded(ToNul.size());
    FuzzCheck(StringConv::EncodeUtf8(Source.data(), LenToNul, Encoded.data()) == static_cast<int64>(ToNul.size()) && Encoded == ToNul, "EncodeUtf8");

    const FTCHARToUTF8 Converted(Source.data(), Len);
    FuzzCheck(Converted.IsValid() && FBytes(Converted.Get(), Converted.Get() + Converted.Length()) == ToNul, "FTCHARToUTF8 of a counted source");
    FuzzCheck(Converted.Get()[Converted.Length()] == 0, "FTCHARToUTF8 terminator");
    std::vector<TCHAR> Terminated(Source);
    Terminated.push_back(0);
    const FTCHARToUTF8 FromTerminated(Terminated.data());
    FuzzCheck(FromTerminated.IsValid() && FBytes(FromTerminated.Get(), FromTerminated.Get() + FromTerminated.Length()) == ToNul,
              "FTCHARToUTF8 of a zero-terminated source");

    const FString Text(Len, Source.data());
    const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(Text);
    FuzzCheck(FBytes(Bytes.begin(), Bytes.end()) == ToNul, "ConvertStringToBytes");
    return 0;
}
