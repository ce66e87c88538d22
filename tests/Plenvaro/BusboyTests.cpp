#include "HttpMultipartFormData.h"

#include "ChildProcess.h"
#include "ProcessResult.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::string_literals;

struct FSeenFile
{
    std::string Name;
    std::string FileName;
    std::string MimeType;
    std::string Data;
};

std::string Hex(const std::string& Bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Result;
    for (const unsigned char Byte : Bytes)
    {
        Result += Digits[Byte >> 4];
        Result += Digits[Byte & 0xF];
    }
    return Result;
}

// The line that parse-body.js prints when busboy sees exactly these file parts.
std::string SeenJson(const std::vector<FSeenFile>& Files)
{
    std::string Json = "{\"files\":[";
    for (std::size_t Index = 0; Index < Files.size(); ++Index)
    {
        const FSeenFile& File = Files[Index];
        Json += (Index ? "," : "") + "{\"name\":\""s + Hex(File.Name) + "\",\"filename\":\"" + Hex(File.FileName) + "\",\"mimeType\":\""
            + Hex(File.MimeType) + "\",\"data\":\"" + Hex(File.Data) + "\"}";
    }
    return Json + "],\"fields\":[]}\n";
}

// Hands the form's body and content type to busboy (tools/receiver) and returns its report.
class FBusboyTest : public testing::Test
{
protected:
    FFormPtr Form = MakeForm();

    void SetUp() override
    {
        if (std::string(PLENVARO_NODE).empty())
        {
            GTEST_SKIP() << "node was not found at configure time";
        }
    }

    void Add(const FString& Name, const FString& FileName, const FString& Type, const std::string& Content)
    {
        Form->AddFilePart(Name, FileName, Type, ToArray(Content));
    }

    std::string Parse() const
    {
        TArray<uint8> Body;
        Form->BuildPayload(Body);
        char Path[] = "/tmp/plenvaro-body-XXXXXX";
        const int File = mkstemp(Path);
        EXPECT_GE(File, 0);
        EXPECT_EQ(write(File, Body.GetData(), static_cast<std::size_t>(Body.Num())), Body.Num());
        close(File);
        const FProcessResult Run = FChildProcess::Run(PLENVARO_NODE, {PLENVARO_PARSE_BODY, Path, AsciiOf(Form->GetContentType())}, {});
        EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
        unlink(Path);
        return Run.Output;
    }
};

TEST_F(FBusboyTest, ReadsTheUploadForm)
{
    const std::string Csv = "name,score\r\nada,3\r\n\"b,c\",4\n";
    Add(TEXT("file"), TEXT("scores.csv"), TEXT("text/csv"), Csv);
    EXPECT_EQ(Parse(), SeenJson({{"file", "scores.csv", "text/csv", Csv}}));
}

TEST_F(FBusboyTest, ReadsSeveralPartsWithAnyBytes)
{
    std::string Binary;
    for (int Byte = 0; Byte < 256; ++Byte)
    {
        Binary += static_cast<char>(Byte);
    }
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "1,2\r\n");
    Add(TEXT("empty"), TEXT("e.txt"), TEXT("text/plain"), "");
    Add(TEXT("blob"), TEXT("b.bin"), TEXT("application/octet-stream"), Binary + "\r\n--\r\n--x" + Binary);
    EXPECT_EQ(Parse(), SeenJson({
        {"file", "a.csv", "text/csv", "1,2\r\n"},
        {"empty", "e.txt", "text/plain", ""},
        {"blob", "b.bin", "application/octet-stream", Binary + "\r\n--\r\n--x" + Binary},
    }));
}

TEST_F(FBusboyTest, ReadsNamesOutsideAscii)
{
    const TCHAR FileName[] = {0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, TEXT('.'), TEXT('c'), TEXT('s'), TEXT('v'), 0};
    Add(TEXT("f\u00FCr"), FileName, TEXT("text/csv"), "x");
    EXPECT_EQ(Parse(), SeenJson({{"f\xC3\xBCr", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80?.csv", "text/csv", "x"}}));
}

// Names that would close the quoted parameter, start a header line, or open a part of
// their own reach the server as one file name: nothing is added. (No slash in them:
// busboy keeps only what follows the last one.)
TEST_F(FBusboyTest, HostileNamesAddNoHeaderAndNoPart)
{
    Add(TEXT("file"), TEXT("first.csv"), TEXT("text/csv"), "1");
    const FString Delimiter = TEXT("\r\n--") + Form->GetBoundary() + TEXT("\r\n");
    const FString EvilFileName = TEXT("a.csv\"; name=\"other\"\r\nContent-Type: text-html") + Delimiter
        + TEXT("Content-Disposition: form-data; name=\"injected\"; filename=\"x\"\r\n\r\nboo");
    Add(TEXT("file\"\r\nX-Evil: 1"), EvilFileName, TEXT("text/csv"), "2");
    const std::string SeenDelimiter = "%0D%0A--" + AsciiOf(Form->GetBoundary()) + "%0D%0A";
    EXPECT_EQ(Parse(), SeenJson({
        {"file", "first.csv", "text/csv", "1"},
        {"file%22%0D%0AX-Evil: 1",
            "a.csv%22; name=%22other%22%0D%0AContent-Type: text-html" + SeenDelimiter
                + "Content-Disposition: form-data; name=%22injected%22; filename=%22x%22%0D%0A%0D%0Aboo",
            "text/csv", "2"},
    }));
}

// The escaped type is no media type busboy can read, so it reports its default for the
// one part there is; the would-be header and content do not appear.
TEST_F(FBusboyTest, HostileContentTypeAddsNoHeader)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv\r\nContent-Disposition: form-data; name=\"evil\"\r\n\r\nx"), "1");
    EXPECT_EQ(Parse(), SeenJson({{"file", "a.csv", "text/plain", "1"}}));
}
}
