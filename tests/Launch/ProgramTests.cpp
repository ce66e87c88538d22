/*
 * Starts the staged program as a child process and judges it from outside, by its exit code, its
 * log output and the requests that arrive at a local receiver. Most tests start a receiver, make a
 * temporary working folder, sometimes write graphs into it, run the program to its end and then
 * compare. Uploads are compared byte for byte with a body rebuilt from the boundary found in the
 * request. Cases that must stop at start-up also check that the receiver got nothing.
 */
#include "ChildProcess.h"
#include "LaunchTestSupport.h"
#include "ProcessResult.h"
#include "ReceivedRequest.h"
#include "Receiver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

// The staged program as a process, with the shipped content or content of the test's own,
// against the real receiver.
namespace
{
// The path comes from the build as a macro.
const std::filesystem::path Program = PLENVARO_TEST_PROGRAM;

// The CSV text of UploadCities.graph, as UTF-8.
const std::string CitiesCsv =
    "city,country,population\r\n"
    "Z\xC3\xBCrich,CH,421878\r\n"
    "K\xC3\xB8" "benhavn,DK,660842\r\n"
    "\xE6\x9D\xB1\xE4\xBA\xAC,JP,13960000\r\n"
    "\"Earth \xF0\x9F\x8C\x8D\",,8100000000\r\n";

std::string PartHeader(const std::string& Boundary, const std::string& Field, const std::string& File, const std::string& Type)
{
    // Starts with the delimiter but not with the line break before it, so a caller that puts a
    // part after other content adds "\r\n" itself. With a 47-character boundary, field "file" and
    // type "text/csv" the result is 135 bytes plus the file name.
    return "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + Field + "\"; filename=\"" + File + "\"\r\nContent-Type: " + Type + "\r\n\r\n";
}

std::string BoundaryOf(const FReceivedRequest& Request)
{
    static const std::regex Pattern("multipart/form-data; boundary=(----UE4Boundary[0-9A-F]{32})");
    std::smatch Match;
    const std::string ContentType = Request.GetHeader("Content-Type");
    // The whole header value has to match, so extra parameters or lowercase digits give an empty
    // text, which callers treat as a failure. ContentType is a named variable because Match refers
    // to its characters.
    return std::regex_match(ContentType, Match, Pattern) ? Match[1].str() : std::string();
}

void WriteFile(const std::filesystem::path& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

bool HasLine(const std::string& Output, const std::string& Line)
{
    // The added line break lets the first line match like the others. Only complete lines count: a
    // longer line that merely contains the text does not match, nor does a last line without its
    // line break.
    return ("\n" + Output).find("\n" + Line + "\n") != std::string::npos;
}

// Checks one CSV upload as UploadCSV sends it, byte for byte.
void ExpectCsvUpload(const FReceivedRequest& Request, const std::string& Path, const std::string& FileName, const std::string& Csv)
{
    EXPECT_EQ(Request.Method, "POST");
    EXPECT_EQ(Request.Path, Path);
    const std::string Boundary = BoundaryOf(Request);
    // Without a boundary the expected body cannot be built. ASSERT leaves only this helper, so the
    // test that called it goes on.
    ASSERT_FALSE(Boundary.empty()) << Request.GetHeader("Content-Type");
    EXPECT_EQ(Request.CountHeader("Content-Type"), 1);
    EXPECT_EQ(Request.CountHeader("Content-Length"), 1);
    const std::string Expected = PartHeader(Boundary, "file", FileName, "text/csv") + Csv + "\r\n--" + Boundary + "--\r\n";
    EXPECT_EQ(Request.Body, Expected);
    // A check on the sizes that does not rest on PartHeader: 135 fixed bytes before the content
    // and 55 for the closing delimiter make 190. For a 7-byte name and no content the body is 197
    // bytes.
    EXPECT_EQ(Request.Body.size(), 190 + FileName.size() + Csv.size());
    EXPECT_EQ(Request.GetHeader("Content-Length"), std::to_string(Expected.size()));
    EXPECT_EQ(Request.FormError, "");
    ASSERT_EQ(Request.Files.size(), 1u);
    // These fields are the receiver's own parsing of the form, so they show that another reader of
    // the format gets the same file out of the bytes.
    EXPECT_EQ(Request.Files[0].Name, "file");
    EXPECT_EQ(Request.Files[0].FileName, FileName);
    EXPECT_EQ(Request.Files[0].MimeType, "text/csv");
    EXPECT_EQ(Request.Files[0].Data, Csv);
}
}

TEST(Program, ShippedContentUploadsTheSampleCsvAndPrintsTheTwoPartForm)
{
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    // No -Content is given, so the shipped graphs run, and the empty working folder shows that
    // they are not looked up relative to it.
    const FProcessResult Run = FChildProcess::Run(Program, {"-UploadURL=" + Receiver.Url("/upload")}, WorkingDir.Path());
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output;

    const std::vector<FReceivedRequest> Requests = Receiver.FetchRequests();
    // One request in total, so the two-part form is built and printed but not sent.
    ASSERT_EQ(Requests.size(), 1u) << Run.Output;
    ExpectCsvUpload(Requests[0], "/upload", "cities.csv", CitiesCsv);

    for (const char* Line : {"LogInit: Display: Project: Plenvaro", "LogInit: Display: Engine directory: ../../../Engine/",
                             "LogInit: Display: Project directory: ../../../Plenvaro/",
                             "LogInit: Display: Class registered: /Script/Plenvaro.HttpMultipartFormData",
                             "LogInit: Display: Class registered: /Script/Plenvaro.HttpUploader", "LogInit: Display: Game module loaded: Plenvaro"})
    {
        EXPECT_TRUE(HasLine(Run.Output, Line)) << Line << "\n" << Run.Output;
    }
    const std::string CitiesPart = "city,country\r\nOslo,NO\r\n";
    const std::string NotesPart = "rows: 1\nsource: \"census\"\n";
    // The real boundary changes with each run, but only its length of 47 matters for the size.
    const std::string Boundary(47, 'B');
    // The parts are 145 bytes of header and 23 of content, 2 for the line break between parts, 162
    // of header and 25 of content, then 55 to close, 412 in all.
    const std::size_t BodySize = PartHeader(Boundary, "file", "cities.csv", "text/csv").size() + CitiesPart.size() + 2 +
                                 PartHeader(Boundary, "notes", "notes.txt", "text/plain; charset=utf-8").size() + NotesPart.size() + 55;
    EXPECT_TRUE(HasLine(Run.Output, "LogContent: Display: ../../../Plenvaro/Content/TwoPartForm.graph:16: Body = " + std::to_string(BodySize) + " bytes"))
        << Run.Output;
    // A pattern is needed here because the boundary's 32 digits are not known in advance.
    EXPECT_TRUE(std::regex_search(Run.Output, std::regex("\nLogContent: Display: \\.\\./\\.\\./\\.\\./Plenvaro/Content/TwoPartForm\\.graph:15: "
                                                          "ContentType = multipart/form-data; boundary=----UE4Boundary[0-9A-F]{32}\n")))
        << Run.Output;
}

TEST(Program, CommandLineNamesTheUrlAndAContentFileRelativeToTheLaunchFolder)
{
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    WorkingDir.MakeDir("mine");
    // The arguments are in a different order from the upload in the other graphs, the command-line
    // value is written in lowercase, and the bytes variable has no value, which must give an
    // upload with an empty file.
    WriteFile(WorkingDir.Path() / "mine/Empty.graph",
              "import /Script/Plenvaro\n"
              "bytes Nothing\n"
              "HttpUploader.UploadCSV(FileContent: Nothing, FileName: \"\\u00E9\\uD800.csv\", URL: $uploadurl)\n");
    const FProcessResult Run = FChildProcess::Run(Program, {"-Content=mine/Empty.graph", "-UploadURL=" + Receiver.Url("/in/csv?run=2")}, WorkingDir.Path());
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
    const std::vector<FReceivedRequest> Requests = Receiver.FetchRequests();
    ASSERT_EQ(Requests.size(), 1u) << Run.Output;
    // A lone surrogate reaches the wire as "?".
    ExpectCsvUpload(Requests[0], "/in/csv?run=2", "\xC3\xA9?.csv", "");
}

TEST(Program, ContentErrorStopsStartupBeforeAnythingIsSent)
{
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    WorkingDir.MakeDir("content");
    // A.graph is correct and would upload if it were run. Since B.graph has the error, an empty
    // receiver at the end shows that all the content is compiled before any of it runs.
    WriteFile(WorkingDir.Path() / "content/A.graph",
              "import /Script/Plenvaro\n"
              "HttpUploader.UploadCSV(URL: $UploadURL, FileName: \"a.csv\", FileContent: HttpUploader.ConvertStringToBytes(InString: \"a\"))\n");
    WriteFile(WorkingDir.Path() / "content/B.graph",
              "import /Script/Plenvaro\n"
              "# a comment\n"
              "HttpUploader.UploadCSV(URL: $UploadURL, Files: \"b.csv\")\n");
    const FProcessResult Run = FChildProcess::Run(Program, {"-Content=content", "-UploadURL=" + Receiver.Url("/upload")}, WorkingDir.Path());
    EXPECT_EQ(Run.ExitCode, 1) << Run.Output;
    const std::string File = (WorkingDir.Path() / "content/B.graph").string();
    // Column 41 is where the name Files starts, after the 40 characters that end with the comma
    // and space behind $UploadURL.
    EXPECT_TRUE(HasLine(Run.Output, "LogInit: Error: " + File + ":3:41: \"UploadCSV\" has no parameter \"Files\"")) << Run.Output;
    EXPECT_TRUE(HasLine(Run.Output, "LogInit: Error: Start-up stopped: the content has errors; nothing was run")) << Run.Output;
    EXPECT_TRUE(Receiver.FetchRequests().empty());
}

TEST(Program, StartupErrorsEndTheProcessWithTheirMessage)
{
    struct FCase
    {
        std::vector<std::string> Args;
        std::string Line;
    };
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    WorkingDir.MakeDir("empty");
    // Each case holds one mistake: another project's name, an unknown option, a missing content
    // path and a folder without graphs.
    const FCase Cases[] = {
        {{"Other.uproject"}, "LogInit: Fatal error: Non-agnostic games cannot load projects on cooked platforms - expected [Plenvaro], found [Other]"},
        {{"-Bogus=1"}, "LogInit: Error: Command line: argument 1 \"-Bogus=1\": unknown option; the options are -UploadURL=, -Content="},
        {{"Plenvaro.uproject", "-Content=/nonexistent/x.graph"}, "LogInit: Error: /nonexistent/x.graph: no content file or folder of that name"},
        {{"-Content=empty"}, "LogInit: Error: " + (WorkingDir.Path() / "empty").string() + ": the content folder holds no .graph file"},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<std::string> Args = Case.Args;
        // A usable URL is added so that its absence cannot be the error reported. It goes last,
        // which keeps -Bogus=1 as argument 1 in the expected message.
        Args.push_back("-UploadURL=" + Receiver.Url("/upload"));
        const FProcessResult Run = FChildProcess::Run(Program, Args, WorkingDir.Path());
        EXPECT_EQ(Run.ExitCode, 1) << Case.Line;
        EXPECT_TRUE(HasLine(Run.Output, Case.Line)) << Run.Output;
    }
    EXPECT_TRUE(Receiver.FetchRequests().empty());
}

TEST(Program, EngineDirectoryOfACopiedProgramFollowsTheBinariesRule)
{
    // T/Staged/Plenvaro/Binaries/Linux/Plenvaro: "../../../Engine/" is T/Staged/Engine/ and
    // the build's hint leads to T/Engine/ when it has as many steps as the staged layout.
    const std::string Hint = PLENVARO_TEST_FOREIGN_ENGINE_DIR;
    // Four steps up from the Linux folder lead to T, three only to T/Staged. The cases below
    // depend on this difference, so another hint stops the test here.
    ASSERT_EQ(Hint, "../../../../Engine/");
    struct FCase
    {
        std::vector<std::string> BinariesDirs;
        std::string Expected;
    };
    // With both folders present the staged one wins, with only T/Engine/Binaries the hint is used,
    // and with neither the program falls back to the staged path.
    const FCase Cases[] = {
        {{"Staged/Engine/Binaries", "Engine/Binaries"}, "../../../Engine/"},
        {{"Engine/Binaries"}, Hint},
        {{}, "../../../Engine/"},
    };
    for (const FCase& Case : Cases)
    {
        FScopedTempDir Layout;
        Layout.MakeDir("Staged/Plenvaro/Binaries/Linux");
        Layout.MakeDir("Staged/Plenvaro/Content");
        for (const std::string& Dir : Case.BinariesDirs)
        {
            Layout.MakeDir(Dir);
        }
        const std::filesystem::path Copy = Layout.Path() / "Staged/Plenvaro/Binaries/Linux/Plenvaro";
        // The program has to be a real copy at this place, because the directories are worked out
        // from where it lies.
        std::filesystem::copy_file(Program, Copy);
        // The graph needs no command-line value, so the copy can be run without arguments. Its
        // printed line shows that the content beside the copy was used.
        WriteFile(Layout.Path() / "Staged/Plenvaro/Content/Quiet.graph", "text Note = \"staged copy\"\nprint Note\n");
        const FProcessResult Run = FChildProcess::Run(Copy, {}, Layout.Path());
        EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
        EXPECT_TRUE(HasLine(Run.Output, "LogInit: Display: Engine directory: " + Case.Expected)) << Run.Output;
        EXPECT_TRUE(HasLine(Run.Output, "LogContent: Display: ../../../Plenvaro/Content/Quiet.graph:2: Note = staged copy")) << Run.Output;
    }
}

TEST(Program, FailedUploadIsLoggedByTheEngineAndTheProgramStillEnds)
{
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    // The receiver's /__reset path makes the upload fail. Exit code 0 is expected all the same,
    // since a failed request is logged and does not stop the program.
    const FProcessResult Run = FChildProcess::Run(Program, {"-UploadURL=" + Receiver.Url("/__reset")}, WorkingDir.Path());
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
    // Only the start of the line is compared, which leaves the reason for the failure open.
    EXPECT_NE(Run.Output.find("LogHttp: Warning: Request to \"" + Receiver.Url("/__reset") + "\" failed: "), std::string::npos) << Run.Output;
    EXPECT_TRUE(HasLine(Run.Output, "LogInit: Display: Shut down")) << Run.Output;
}

TEST(Program, AnUploadUrlThatNoRequestCouldUseStopsStartup)
{
    struct FCase
    {
        std::string Value;
        // How the message shows the value, and what is wrong with it.
        std::string Shown;
        std::string Problem;
    };
    FReceiver Receiver;
    FScopedTempDir WorkingDir;
    // The host and port are those of the running receiver, so an http URL accepted by mistake
    // could arrive there and be noticed.
    const std::string Host = "127.0.0.1:" + std::to_string(Receiver.GetPort());
    const std::string Unreadable = "<unparsable URL>";
    // A URL that can be read but has the wrong scheme is shown in quotes; the others are shown
    // only as a placeholder. That keeps control characters, and the password in the last case, out
    // of the log. In that case the host part ends at the first slash, leaving "pa" where a port
    // number belongs.
    const FCase Cases[] = {
        {"ftp://" + Host + "/upload", "\"ftp://" + Host + "/upload\"", "the scheme \"ftp\" is not http or https"},
        {"file:///etc/hostname", "\"file:///etc/hostname\"", "the scheme \"file\" is not http or https"},
        {"gopher://" + Host + "/upload", "\"gopher://" + Host + "/upload\"", "the scheme \"gopher\" is not http or https"},
        {Host + "/upload", Unreadable, "libcurl does not read it as a URL (Unsupported URL scheme)"},
        {"/upload", Unreadable, "libcurl does not read it as a URL (Bad scheme)"},
        {"http://", Unreadable, "libcurl does not read it as a URL (No host part in the URL)"},
        {"http://" + Host + "/up load", Unreadable, "libcurl does not read it as a URL (Bad path)"},
        {" http://" + Host + "/upload", Unreadable, "libcurl does not read it as a URL (Bad scheme)"},
        {"http://" + Host + "/up\r\nLogInit: Display: forged line", Unreadable, "the URL holds a control character, U+000D"},
        {"http://" + Host + "/up\tload", Unreadable, "the URL holds a control character, U+0009"},
        {"http://user:pa/ss@" + Host + "/upload", Unreadable, "libcurl does not read it as a URL (Port number was not a decimal number between 0 and 65535)"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Value);
        // The project file comes first, so the URL is argument 2 in the expected message.
        const FProcessResult Run = FChildProcess::Run(Program, {"Plenvaro.uproject", "-UploadURL=" + Case.Value}, WorkingDir.Path());
        EXPECT_EQ(Run.ExitCode, 1) << Run.Output;
        EXPECT_TRUE(HasLine(Run.Output, "LogInit: Error: Command line: argument 2 -UploadURL=" + Case.Shown +
                                            ": an absolute http or https URL with a host is needed; " + Case.Problem))
            << Run.Output;
        EXPECT_EQ(Run.Output.find("LogContent:"), std::string::npos) << "no content ran\n" << Run.Output;
    }
    // Also the starting point for the check below, where exactly one request must be recorded.
    EXPECT_TRUE(Receiver.FetchRequests().empty());

    // What libcurl reads as an http URL still goes out, the scheme in any case.
    const FProcessResult Good = FChildProcess::Run(Program, {"-UploadURL=HTTP://" + Host + "/upload?run=3"}, WorkingDir.Path());
    EXPECT_EQ(Good.ExitCode, 0) << Good.Output;
    const std::vector<FReceivedRequest> Requests = Receiver.FetchRequests();
    ASSERT_EQ(Requests.size(), 1u) << Good.Output;
    ExpectCsvUpload(Requests[0], "/upload?run=3", "cities.csv", CitiesCsv);
}

TEST(Program, NoTextFromOutsideStartsALogLineOfItsOwn)
{
    struct FCase
    {
        const char* Label;
        std::vector<std::string> Args;
        // Content files below the working folder, by relative path.
        std::vector<std::pair<std::string, std::string>> Files;
        int ExitCode;
    };
    // If this were written out raw, the part after the line break would look like a genuine log
    // line.
    const std::string Forged = "\r\nLogInit: Display: forged line";
    FReceiver Receiver;
    const std::string Url = Receiver.Url("/upload");
    // A valid upload of an empty file, used by the case in which the server answers with an error.
    const std::string Upload = "import /Script/Plenvaro\nbytes B\nHttpUploader.UploadCSV(URL: $UploadURL, FileName: \"a.csv\", FileContent: B)\n";
    // The text enters through arguments, file names and graph contents. Inside a graph it is
    // written with the escapes \r and \n, because a raw line break would end the text and give a
    // compile error instead. The exit code is 1 where start-up must stop and 0 where the content
    // runs, even if its upload fails.
    const FCase Cases[] = {
        {"upload URL", {"-UploadURL=" + Url + Forged}, {}, 1},
        {"unknown option", {"-Bogus=1" + Forged}, {}, 1},
        {"content path", {"-Content=missing" + Forged}, {}, 1},
        {"project file", {"Other" + Forged + ".uproject"}, {}, 1},
        {"URL given by the content", {"-Content=c"}, {{"c/A.graph", "import /Script/Plenvaro\nbytes B\nHttpUploader.UploadCSV(URL: \"" + Url + "\\r\\nLogInit: Display: forged line\", FileName: \"a.csv\", FileContent: B)\n"}}, 0},
        {"printed text", {"-Content=c"}, {{"c/A.graph", "text T = \"x\\r\\nLogInit: Display: forged line\"\nprint T\n"}}, 0},
        {"content file name", {"-Content=c"}, {{"c/A" + Forged + ".graph", "text T = \"x\"\nprint T\n"}}, 0},
        {"content file name of a content error", {"-Content=c"}, {{"c/A" + Forged + ".graph", "bogus\n"}}, 1},
        {"server's answer to an upload", {"-Content=c", "-UploadURL=" + Receiver.Url("/__status/500")}, {{"c/A.graph", Upload}}, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScopedTempDir WorkingDir;
        // Made for every case, though only those with -Content=c read from it.
        WorkingDir.MakeDir("c");
        for (const auto& File : Case.Files)
        {
            WriteFile(WorkingDir.Path() / File.first, File.second);
        }
        const FProcessResult Run = FChildProcess::Run(Program, Case.Args, WorkingDir.Path());
        EXPECT_EQ(Run.ExitCode, Case.ExitCode) << Run.Output;
        // The inserted text begins with a carriage return, so one anywhere in the output means
        // that it was passed through raw.
        EXPECT_EQ(Run.Output.find('\r'), std::string::npos) << Run.Output;
        // Looks only at the start of a line; the same words may appear within a longer one. The
        // added line break covers the first line of the output.
        EXPECT_EQ(("\n" + Run.Output).find("\nLogInit: Display: forged line"), std::string::npos) << Run.Output;
    }
}
