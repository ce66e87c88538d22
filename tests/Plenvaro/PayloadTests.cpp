#include "HttpMultipartFormData.h"

#include "LogCapture.h"
#include "MemoryRecorder.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

// The body as RFC 2046 lays it out, written from the form's boundary.
class FPayloadTest : public testing::Test
{
protected:
    FFormPtr Form = MakeForm();

    void Add(const FString& Name, const FString& FileName, const FString& Type, const std::string& Content)
    {
        Form->AddFilePart(Name, FileName, Type, ToArray(Content));
    }

    std::string Boundary() const { return AsciiOf(Form->GetBoundary()); }

    std::string PartHeader(const std::string& Name, const std::string& FileName, const std::string& Type) const
    {
        return "--" + Boundary() + "\r\nContent-Disposition: form-data; name=\"" + Name + "\"; filename=\"" + FileName + "\"\r\nContent-Type: " + Type + "\r\n\r\n";
    }

    std::string Closing() const { return "\r\n--" + Boundary() + "--\r\n"; }

    std::string Build() const
    {
        TArray<uint8> Body;
        Form->BuildPayload(Body);
        return ToBytes(Body);
    }
};

TEST_F(FPayloadTest, EmptyFormGivesNoBytes)
{
    TArray<uint8> Body = {1, 2, 3};
    Form->BuildPayload(Body);
    EXPECT_EQ(Body, (TArray<uint8>{1, 2, 3}));
    EXPECT_EQ(Build(), "");
}

TEST_F(FPayloadTest, OnePart)
{
    Add(TEXT("file"), TEXT("scores.csv"), TEXT("text/csv"), "name,score\r\nada,3\r\n");
    const std::string Body = Build();
    EXPECT_EQ(Body, PartHeader("file", "scores.csv", "text/csv") + "name,score\r\nada,3\r\n" + Closing());
    EXPECT_EQ(Body.size(), 190u + 10 + 19);
    EXPECT_EQ(Body.compare(0, 6, "------"), 0);
}

TEST_F(FPayloadTest, SeveralPartsAreSeparatedByOneLineBreak)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "1,2");
    Add(TEXT("notes"), TEXT("b.txt"), TEXT("text/plain"), ""s);
    Add(TEXT("blob"), TEXT("c.bin"), TEXT("application/octet-stream"), "\0\xFF\r\n"s);
    const std::string Expected = PartHeader("file", "a.csv", "text/csv") + "1,2" + "\r\n"
        + PartHeader("notes", "b.txt", "text/plain") + "\r\n"
        + PartHeader("blob", "c.bin", "application/octet-stream") + "\0\xFF\r\n"s + Closing();
    EXPECT_EQ(Build(), Expected);
}

TEST_F(FPayloadTest, EmptyContentIsFollowedDirectlyByTheClosingLine)
{
    Add(TEXT("file"), TEXT("empty.csv"), TEXT("text/csv"), "");
    EXPECT_EQ(Build(), PartHeader("file", "empty.csv", "text/csv") + Closing());
    EXPECT_EQ(Build().size(), 190u + 9);
}

TEST_F(FPayloadTest, ContentIsCopiedWithoutLookingAtIt)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "");
    const std::string Tricky = "\r\n\r\n--" + Boundary() + "\r\n\0\0--" + Boundary() + "--\r\n"s;
    Add(TEXT("file"), TEXT("b.csv"), TEXT("text/csv"), Tricky);
    EXPECT_EQ(Build(), PartHeader("file", "a.csv", "text/csv") + "\r\n" + PartHeader("file", "b.csv", "text/csv") + Tricky + Closing());
}

TEST_F(FPayloadTest, NamesOutsideAsciiAreUtf8AndUnpairedSurrogatesAreQuestionMarks)
{
    const TCHAR FileName[] = {0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, TEXT('x'), 0xDC00, TEXT('.'), TEXT('c'), 0};
    Add(TEXT("f\u00FCr"), FileName, TEXT("text/csv"), "x");
    EXPECT_EQ(Build(), PartHeader("f\xC3\xBCr", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80?x?.c", "text/csv") + "x" + Closing());
}

TEST_F(FPayloadTest, AppendsBehindWhatIsThereAndNeverClears)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "1");
    const std::string Once = Build();
    TArray<uint8> Body = ToArray("prefix");
    Form->BuildPayload(Body);
    Form->BuildPayload(Body);
    EXPECT_EQ(ToBytes(Body), "prefix" + Once + Once);
    EXPECT_EQ(Build(), Once) << "building does not change the form";
}

// Builds into an array that already holds MAX_int32 - Body.size() + Over bytes: the body
// is appended when Over is at most 0, else nothing is and one warning names the sizes. An
// array can hold MAX_int32 bytes; the storage is reserved in one block and only the last
// byte in front of the body and the body's own bytes are touched, so this costs little
// real memory.
void ExpectAppendsOnlyWhatFits(const UHttpMultipartFormData& Form, const std::string& Body, int32 Over)
{
    SCOPED_TRACE(testing::Message() << "bytes over the limit " << Over);
    TArray<uint8> Bytes;
    Bytes.Reserve(MAX_int32);
    const int32 Before = MAX_int32 - static_cast<int32>(Body.size()) + Over;
    Bytes.AddUninitialized(Before);
    constexpr uint8 Marker = 0x5A;
    Bytes[Before - 1] = Marker;
    const uint8* Storage = Bytes.GetData();
    const FLogCapture Log;
    Form.BuildPayload(Bytes);
    EXPECT_EQ(Bytes.GetData(), Storage);
    EXPECT_EQ(Bytes[Before - 1], Marker);
    if (Over <= 0)
    {
        ASSERT_EQ(Bytes.Num(), Before + static_cast<int32>(Body.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.GetData()) + Before, Body.size()), Body);
        EXPECT_EQ(Log.GetLines(), std::vector<std::string>());
    }
    else
    {
        EXPECT_EQ(Bytes.Num(), Before);
        EXPECT_EQ(Log.GetLines(), std::vector<std::string>{"LogPlenvaro: Warning: BuildPayload refused a body of " + std::to_string(Body.size()) +
                                                           " bytes: behind the " + std::to_string(Before) +
                                                           " bytes already in the array it would pass 2147483647 bytes; nothing was appended"});
    }
}

TEST_F(FPayloadTest, RefusesABodyThatWouldTakeTheArrayPastItsLimit)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "0123456789");
    const std::string Body = Build();
    ASSERT_EQ(Body.size(), 205u);
    for (const int32 Over : {0, 1, 205})
    {
        ExpectAppendsOnlyWhatFits(*Form, Body, Over);
    }
}

// Refused whole, whether the limit falls in the last byte of the closing line, in a later
// part or already in the first part's header, and the warning names the whole body's size;
// an array already full up to the limit gets nothing either.
TEST_F(FPayloadTest, RefusesEveryPartOfABodyThatWouldNotFit)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "0123456789");
    Add(TEXT("notes"), TEXT("b.txt"), TEXT("text/plain"), "");
    Add(TEXT("file"), TEXT("c.csv"), TEXT("text/csv"), "xyz");
    const std::string Body = Build();
    const int32 Size = static_cast<int32>(Body.size());
    const int32 FirstPart = static_cast<int32>(PartHeader("file", "a.csv", "text/csv").size()) + 10;
    for (const int32 Over : {0, 1, 55, Size - FirstPart + 1, Size - 1, Size})
    {
        ExpectAppendsOnlyWhatFits(*Form, Body, Over);
    }
}

// An empty body fits even an array already at the limit, and leaves what it holds alone.
TEST_F(FPayloadTest, EmptyFormAppendsNothingToAFullArray)
{
    for (const int32 Over : {0, -1})
    {
        ExpectAppendsOnlyWhatFits(*Form, std::string(), Over);
    }
}

// Each header of more than 127 bytes of UTF-8 takes one heap block of its length and a
// zero byte, released before the next part is converted; shorter ones, and the closing
// line, use the stack. Units and bytes differ here: the edge lies in bytes.
TEST_F(FPayloadTest, LongHeadersTakeOneBlockEachReleasedBeforeTheNextPart)
{
    const std::string EAcute = "\xC3\xA9";
    std::string ManyEAcutes;
    for (int32 Index = 0; Index < 38; ++Index)
    {
        ManyEAcutes += EAcute;
    }
    // Header bytes 128, 123, 200 and 127: 123 besides the three texts.
    Add(TEXT("\u00E9"), TEXT("abc"), TEXT(""), "1");
    Add(TEXT(""), TEXT(""), TEXT(""), "2");
    Add(TEXT(""), FString(38, std::u16string(38, u'\u00E9').c_str()), TEXT("x"), "3");
    Add(TEXT("\u00E9"), TEXT("ab"), TEXT(""), "4");
    const std::vector<std::string> Headers = {
        PartHeader(EAcute, "abc", ""), PartHeader("", "", ""), PartHeader("", ManyEAcutes, "x"), PartHeader(EAcute, "ab", "")};
    ASSERT_EQ(Headers[0].size(), 128u);
    ASSERT_EQ(Headers[1].size(), 123u);
    ASSERT_EQ(Headers[2].size(), 200u);
    ASSERT_EQ(Headers[3].size(), 127u);
    const std::string Expected = Headers[0] + "1\r\n" + Headers[1] + "2\r\n" + Headers[2] + "3\r\n" + Headers[3] + "4" + Closing();

    TArray<uint8> Body;
    Body.Reserve(static_cast<int32>(Expected.size()));
    std::vector<FMemoryRecorder::FEvent> Events;
    {
        const FMemoryRecorder Recorder;
        Form->BuildPayload(Body);
        Events = Recorder.GetEvents();
    }
    EXPECT_EQ(ToBytes(Body), Expected);
    ASSERT_EQ(Events.size(), 4u) << "the body's storage was reserved, so only work blocks are taken";
    EXPECT_EQ(Events[0], FMemoryRecorder::Malloc(Events[0].Block, 129));
    EXPECT_EQ(Events[1], FMemoryRecorder::Free(Events[0].Block));
    EXPECT_EQ(Events[2], FMemoryRecorder::Malloc(Events[2].Block, 201));
    EXPECT_EQ(Events[3], FMemoryRecorder::Free(Events[2].Block));
}

TEST_F(FPayloadTest, ContentTypeCarriesTheBoundaryOfTheBody)
{
    Add(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), "1");
    EXPECT_EQ(AsciiOf(Form->GetContentType()), "multipart/form-data; boundary=" + Boundary());
    EXPECT_EQ(Build().substr(2, 47), Boundary());
}
}
