// Bad input ends a run with a clear message on standard error and status 1, after the fixed error
// block on standard output, and never looks like a finished run.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "driver/input_c_scanner.h"
#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"

namespace
{

using e2e::ExpectRefused;
using e2e::kErrorBlock;

TEST(Refusals, NoCaseName)
{
    e2e::Scratch dir;
    const e2e::RunResult r = e2e::RunTirvo(dir, "");
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ(std::string("TIRVO analysis started...\n\n") + kErrorBlock, r.Out);
    EXPECT_EQ("data file needed\n", r.Err);
}

TEST(Refusals, MissingScriptLeavesAnExistingResultsFileAlone)
{
    e2e::Scratch dir;
    dir.Write("nocase.kempet.res", "results of an earlier run");
    const e2e::RunResult r = e2e::RunTirvo(dir, "nocase");
    ExpectRefused(r, "error opening data file: nocase.dat");
    EXPECT_EQ(std::string::npos, r.Out.find("Reading nodes..."));
    EXPECT_EQ("results of an earlier run", e2e::ReadFile(dir.Path("nocase.kempet.res")));
}

TEST(Refusals, BadInput)
{
    const std::string nodes = "No[1] = P(0, 0, 0);\nNo[2] = P(1, 0, 0);\nNo[3] = P(0, 1, 0);\nNo[4] = P(0, 0, 1);\n";
    struct Case {
        const char* Name;
        std::string Main;
        std::string Build1; // case-1.dat; case-2.dat and case-5.dat are empty
        std::string Cause;
    };
    const Case cases[] = {
        {"syntax error", nodes + "\nNo[5] = Node(1, 1, 1);\n", "", "Pars error in line no 6, lass token was : Node"},
        {"keyword as a name", "ProblemType = VE;\n", "", "Pars error in line no 1, lass token was : VE"},
        {"unfinished statement", nodes + "ProblemType = E3D", "", "Pars error in line no 5, lass token was : \n"},
        {"identifier too long", "ProblemType = " + std::string(300, 'q') + ";\n", "", "lass token was : qqq"},
        {"integer out of range", "No[4294967297] = P(0, 0, 0);\n", "", "lass token was : 4294967297"},
        {"node out of order", "No[1] = P(0, 0, 0);\nNo[3] = P(1, 0, 0);\n", "", "node 3"},
        {"element on a missing node", nodes + "ProblemType = 1st;\nElementsGroup = G;\nProblemType = Build;\n",
         "VE(1, 2, 3, 9, 1);\n", "node 9"},
        {"zero sweep step", "SweepFrequency = S(1, 2, 0);\nProblemType = Build;\n", "", "step"},
        {"negative sweep step", "SweepFrequency = S(1, 2, -1);\nProblemType = Build;\n", "", "step"},
        {"stage re-entered from its own script", "ProblemType = Build;\n", "ProblemType = Build;\n", "case-1.dat"},
        {"missing companion script", "ProblemType = ImposePBC;\n", "", "error opening data file: case-7.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        dir.Write("case.dat", c.Main);
        dir.Write("case-1.dat", c.Build1);
        for (const char* name : {"case-2.dat", "case-5.dat"})
            dir.Write(name, "");
        dir.Write("case-5.dat", "");
        ExpectRefused(e2e::RunTirvo(dir, "case"), c.Cause);
    }
}

TEST(Refusals, UnreadableScriptIsAnOpeningError)
{
    // A directory opens as a file but can't be read. As the case's script it is refused before the
    // results file is created; as a companion script, with the results file closed and readable.
    e2e::Scratch dir;
    ASSERT_EQ(0, std::system(("mkdir '" + dir.Path("case.dat") + "'").c_str()));
    e2e::RunResult r = e2e::RunTirvo(dir, "case");
    ExpectRefused(r, "error opening data file: case.dat\n");
    EXPECT_EQ(std::string::npos, r.Out.find("Reading nodes..."));
    EXPECT_FALSE(e2e::Exists(dir.Path("case.kempet.res")));

    ASSERT_EQ(0, std::system(("rmdir '" + dir.Path("case.dat") + "'").c_str()));
    dir.Write("case.dat", "No[1] = P(0, 0, 0);\nProblemType = Build;\n");
    ASSERT_EQ(0, std::system(("mkdir '" + dir.Path("case-1.dat") + "'").c_str()));
    r = e2e::RunTirvo(dir, "case");
    ExpectRefused(r, "error opening data file: case-1.dat\n");
    EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")).results.empty());
}

// A script that is no text was read as one: a link to /dev/zero without end, each of its NUL bytes
// echoed to standard output as a stray character, and a stop never reached, as no statement came.
// A device in the place of a script is refused before it is read; a NUL byte in a script (a binary
// file, text saved as UTF-16), also in a comment, is refused naming its line. Either is refused at
// once, and standard output holds the run's own lines and nothing of the script. A socket or any
// other device is named for what it is. A main script refused before it is read leaves an earlier
// results file alone; otherwise the results file is closed and readable.
TEST(Refusals, AScriptThatIsNoTextIsRefused)
{
    using namespace std::string_literals;
    const std::string notAScript = ", not a regular file or a named pipe: it can't be read as a script\n";
    const std::string device = "\" is a character device" + notAScript;
    const std::string zeroDevice = "", aSocket = "socket";
    struct Case {
        const char* Name;
        const char* Script; // "case.dat" or "case-1.dat", which "Build" reads
        std::string Text;   // what it holds; zeroDevice: a link to /dev/zero; aSocket: a socket
        std::string Cause;
    } const cases[] = {
        {"main script a link to /dev/zero", "case.dat", zeroDevice, "error opening data file: \"case.dat" + device},
        {"companion script a link to /dev/zero", "case-1.dat", zeroDevice,
         "error opening data file: \"case-1.dat" + device},
        {"companion script a socket", "case-1.dat", aSocket,
         "error opening data file: \"case-1.dat\" is a socket" + notAScript},
        {"NUL bytes", "case-1.dat", "// elements\n\n  \0\0\0\n"s, "line 3 of case-1.dat holds a NUL byte"},
        {"NUL byte in a block comment", "case-1.dat", "/* elements\n\n\0 */\n"s, "line 3 of case-1.dat holds a NUL byte"},
        {"NUL bytes after a block comment's stars", "case-1.dat", "/* elements\n ** \0\0 */\n"s,
         "line 2 of case-1.dat holds a NUL byte"},
        {"NUL byte in a line comment", "case-1.dat", "// elements \0\n"s, "line 1 of case-1.dat holds a NUL byte"},
        {"text saved as UTF-16", "case.dat", "N\0o\0[\0\x31\0]\0"s, "line 1 of case.dat holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        dir.Write("case.kempet.res", "results of an earlier run");
        dir.Write("case.dat", "No[1] = P(0, 0, 0);\nProblemType = Build;\n");
        std::remove(dir.Path(c.Script).c_str());
        int bound = -1;
        if (c.Text == zeroDevice) {
            ASSERT_EQ(0, symlink("/dev/zero", dir.Path(c.Script).c_str()));
        } else if (c.Text == aSocket) {
            bound = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const std::string path = dir.Path(c.Script);
            ASSERT_LT(path.size(), sizeof address.sun_path);
            path.copy(address.sun_path, path.size());
            ASSERT_EQ(0, bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address));
            ASSERT_EQ(0, listen(bound, 1));
        } else {
            dir.Write(c.Script, c.Text);
        }
        // A script read without end runs for good: the limit ends it.
        const e2e::RunResult r = e2e::RunTirvo(dir, "case", std::chrono::seconds(20));
        ExpectRefused(r, c.Cause);
        EXPECT_EQ(std::string::npos, r.Out.find('\0')) << "NUL bytes on standard output";
        EXPECT_LT(r.Out.size(), 1000u) << "standard output holds more than the run's own lines";
        EXPECT_EQ(kErrorBlock, r.Out.substr(r.Out.size() - std::string(kErrorBlock).size()));
        const bool readBefore = std::string(c.Script) == "case.dat" && c.Text == zeroDevice;
        if (readBefore)
            EXPECT_EQ("results of an earlier run", e2e::ReadFile(dir.Path("case.kempet.res")));
        else
            EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")));
        if (bound >= 0)
            close(bound);
    }
}

// A line may be of any length: a comment, blanks or statements are read in pieces, and only a number
// or a name is held whole, up to the longest word the reader takes. A word one character longer
// fails the read of its script, which is refused naming the script, the line and the limit: status
// 1, the error block, and the results file closed and readable.
TEST(Refusals, AWordLongerThanTheReaderTakesRefusesItsScript)
{
    const std::size_t longest = Oxlume::InputCScanner::LongestWord;
    const std::string number = std::string(longest - 1, '0') + "2"; // 2, written with leading zeros
    const std::string refusal = "error reading the script \"case-1.dat\": line 2 of case-1.dat is longer than the "
                                "reader takes: a number or a name on it runs past " +
                                std::to_string(longest) + " characters, the most one word may hold";
    struct Case {
        const char* Name;
        std::string Line; // the second line of case-1.dat
        bool Refused;
    } const cases[] = {
        {"a comment of 64 MB", "// " + std::string(std::size_t(64) << 20, 'c'), false},
        {"statements and blanks", std::string(std::size_t(8) << 20, ' ') + "PHASE = 2; Sg = 3;", false},
        {"the longest number", "PHASE = " + number + ";", false},
        {"a number one character longer", "PHASE = 0" + number + ";", true},
        {"a name one character longer", "ProblemType = " + std::string(longest + 1, 'q') + ";", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        dir.Write("case.dat", "No[1] = P(0, 0, 0);\nProblemType = Build;\n");
        dir.Write("case-1.dat", "PHASE = 1;\n" + c.Line + "\n");
        for (const char* name : {"case-2.dat", "case-5.dat"})
            dir.Write(name, "");
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        if (c.Refused) {
            ExpectRefused(r, refusal);
            EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")));
        } else {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_NE(std::string::npos, r.Out.find("TIRVO analysis finished."));
        }
        EXPECT_LT(r.Out.size() + r.Err.size(), 2000u) << "the script's text shown";
    }
}

// The null device is the one device that reads as a script: an empty one, as it always has. A
// companion script linked to it runs as an empty file in its place does, word for word.
TEST(Refusals, AScriptLinkedToTheNullDeviceIsAnEmptyScript)
{
    const auto run = [](bool nullDevice) {
        e2e::Scratch dir;
        dir.Write("case.dat", "No[1] = P(0, 0, 0);\nProblemType = Build;\n");
        for (const char* name : {"case-2.dat", "case-5.dat"})
            dir.Write(name, "");
        if (nullDevice)
            EXPECT_EQ(0, symlink("/dev/null", dir.Path("case-1.dat").c_str()));
        else
            dir.Write("case-1.dat", "");
        return e2e::RunTirvo(dir, "case", std::chrono::seconds(20));
    };
    const e2e::RunResult linked = run(true), empty = run(false);
    EXPECT_EQ(0, empty.Status) << empty.Err;
    EXPECT_EQ(empty.Status, linked.Status);
    EXPECT_EQ(empty.Err, linked.Err);
    EXPECT_EQ(std::string::npos, linked.Err.find("device")) << linked.Err;
    const auto untimed = [](const std::string& out) { return out.substr(0, out.find("Time")); };
    EXPECT_EQ(untimed(empty.Out), untimed(linked.Out));
}

TEST(Refusals, ExtraArgumentsChangeNothing)
{
    e2e::Scratch dir;
    dir.Write("case.dat", "No[1] = P(0, 0, 0);\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "case more arguments");
    EXPECT_EQ(0, r.Status);
    EXPECT_EQ("TIRVO analysis started...\n\nReading nodes...\n\nTIRVO analysis finished.\n", r.Out);
    EXPECT_EQ("", r.Err);
    // The results file is complete, and empty: the script prints nothing.
    EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")).results.empty());
}

} // namespace

// A syntax error in a companion script is named by its line and that script, not by the statement
// of the main script that read it.
TEST(Refusals, SyntaxErrorInACompanionScriptNamesThatScript)
{
    e2e::Scratch dir;
    dir.Write("case.dat", "No[1] = P(0.0, 0.0, 0.0);\nProblemType = CreateHONodes;\n");
    dir.Write("case-1.dat", "// elements\nNo[2] = P(1.0, 0.0, 0.0)\nNo[3] = P(0.0, 1.0, 0.0);\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(1, r.Status);
    EXPECT_NE(std::string::npos, r.Err.find("Pars error in line no 3")) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("The statement that failed is in line 3 of case-1.dat.")) << r.Err;
    EXPECT_EQ(std::string::npos, r.Err.find("of case.dat")) << r.Err;
}
