#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/oxlume.h"
#include "core/stop_request.h"
#include "driver/input_c_parser.h"
#include "driver/kernel.h"
#include "driver/statements.h"
#include "modeler/modeler.h"

namespace
{

// Runs a script text on the kernel, as a read of one script does.
void RunScript(Oxlume::Kernel& kernel, const std::string& script)
{
    std::istringstream in(script);
    InputCParser parser(&kernel, &in, nullptr);
    parser.yyparse();
}

// Message of the syntax error a script raises ("" when it raises none).
std::string SyntaxError(const std::string& script)
{
    Oxlume::Kernel kernel;
    try {
        RunScript(kernel, script);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

double Global(Oxlume::Kernel& kernel, const Oxlume::Variable<double>& v)
{
    return kernel.ModelPtr->GlobalVariables().GetValue(v);
}

// A scratch directory holding the scripts of one case, removed afterwards.
class CaseFiles
{
public:
    CaseFiles()
    {
        char pattern[] = "/tmp/tirvo-driver-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            throw std::runtime_error("cannot create a scratch directory");
        mDir = dir;
    }
    ~CaseFiles() { std::system(("rm -rf " + mDir).c_str()); }
    std::string Case() const { return mDir + "/case"; }
    void Write(const std::string& suffix, const std::string& text) const
    {
        std::ofstream(Case() + suffix) << text;
    }

private:
    std::string mDir;
};

const std::string kTwoNodes = "No[1] = P(0, 0, 0);\nNo[2] = P(1.5, -2, 3);\n";

TEST(InputParser, EmptyAndCommentOnlyScriptsRunNothing)
{
    Oxlume::Kernel kernel;
    RunScript(kernel, "");
    RunScript(kernel, "// nothing\n/* at all */\n\n");
    EXPECT_EQ(0, kernel.NodeCount());
}

TEST(InputParser, ALineCommentEndsAtTheEndOfTheScript)
{
    // The last line of a script, without a line break after it.
    const char* const scripts[] = {"PHASE = 1;\n// the end", "PHASE = 1; // the end", "PHASE = 1;\n//"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Oxlume::Kernel kernel;
        EXPECT_NO_THROW(RunScript(kernel, script));
        EXPECT_EQ(1.0, Global(kernel, Oxlume::PHASE));
    }
}

TEST(InputParser, SyntaxErrorMessageNamesLineAndToken)
{
    EXPECT_EQ("in  Reading Input file\nwith subject    :  Pars error in line no 1, lass token was : :", SyntaxError(":"));

    struct Case {
        std::string Script;
        int Line;
        std::string Token;
    };
    const Case cases[] = {
        {"\n\nNODES;", 3, "NODES"},
        {"No[1] = Node(0, 0, 0);", 1, "Node"},
        {"VE(-1, 2, 3, 4, 1);", 1, "-"},
        {"PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = [1.0];", 1, "["},
        {"PROPERTIES[1].COMPLEX_IBC = 1.0;", 1, "1.0"},
        {"PROPERTIES[1].COMPLEX_IBC = [];", 1, "]"},
        {"{ }", 1, "}"},
        {";", 1, ";"},
        {"PHASE = 1;\n;", 2, ";"},
        {"{ PHASE = 1; };", 1, ";"},
        {"Print(JOULE_HEATING);", 1, "JOULE_HEATING"},
        {"ProblemType = E3D", 1, ""},
        {"PHASE = 1 /* open\ncomment", 2, ""},
        {"TransientLoop;", 1, "TransientLoop"},
        // A long token is named by its first 64 characters and its length.
        {"ProblemType = " + std::string(256, 'x') + ";", 1, std::string(64, 'x') + "... (256 characters)"},
        {"PHASE = " + std::string(65, 'x') + ";", 1, std::string(64, 'x') + "... (65 characters)"},
        {"PHASE = " + std::string(64, 'x') + ";", 1, std::string(64, 'x')},
        {"\nPHASE = " + std::string(1000000, '9') + ";", 2, std::string(64, '9') + "... (1000000 characters)"},
        // Ids and counts are integers: a whole number above the integer range is refused there.
        {"No[2147483648] = P(0, 0, 0);", 1, "2147483648"},
        {"VE(1, 2, 3, 2147483648, 1);", 1, "2147483648"},
        {"LinearSolver D = Conjugate_Gradient(3000000000, 10, 0.1);", 1, "3000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const std::string expected = "Pars error in line no " + std::to_string(c.Line) + ", lass token was : " + c.Token;
        const std::string message = SyntaxError(c.Script);
        ASSERT_GE(message.size(), expected.size());
        EXPECT_EQ(expected, message.substr(message.size() - expected.size()));
    }
}

TEST(InputParser, ParseStackIsLimited)
{
    // Deep nesting within the stack limit runs; beyond it the parse stops like a syntax error.
    Oxlume::Kernel kernel;
    RunScript(kernel, std::string(4000, '{') + "PHASE = PHASE + 1;" + std::string(4000, '}'));
    EXPECT_EQ(1.0, Global(kernel, Oxlume::PHASE));

    const std::string deepBlocks = SyntaxError(std::string(10001, '{'));
    EXPECT_NE(std::string::npos, deepBlocks.find("Pars error in line no 1, lass token was : {")) << deepBlocks;
    const std::string manySigns = SyntaxError("PHASE = " + std::string(10001, '-') + "5;");
    EXPECT_NE(std::string::npos, manySigns.find("Pars error in line no 1, lass token was : -")) << manySigns;
}

TEST(InputParser, StatementsBeforeASyntaxErrorKeepTheirEffects)
{
    Oxlume::Kernel kernel;
    EXPECT_THROW(RunScript(kernel, kTwoNodes + "No[3] = P(0, 0, 1)\nNo[4] = P(0, 0, 2);"), std::runtime_error);
    EXPECT_EQ(2, kernel.NodeCount());
}

TEST(InputParser, NodesAreNumberedInOrder)
{
    Oxlume::Kernel kernel;
    RunScript(kernel, kTwoNodes);
    ASSERT_EQ(2, kernel.NodeCount());
    const Oxlume::Node& second = *kernel.ModelPtr->GetNode(1);
    EXPECT_EQ(2, second.Id);
    EXPECT_EQ(1.5, second[0]);
    EXPECT_EQ(-2.0, second[1]);
    EXPECT_EQ(3.0, second[2]);
    EXPECT_EQ(6u, kernel.ModelerPtr->dofSet.size());

    try {
        RunScript(kernel, "No[4] = P(0, 0, 0);");
        FAIL() << "a node out of order was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("node 4"));
    }
    EXPECT_EQ(2, kernel.NodeCount());
}

TEST(InputParser, WholeNumbersAboveTheIntegerRangeAreReadAsRealsWhereARealIsExpected)
{
    Oxlume::Kernel kernel;
    RunScript(kernel, "ProblemFrequency = 62831853072;");
    EXPECT_EQ(62831853072.0, kernel.ModelerPtr->frequency);
    RunScript(kernel, "PHASE = 99999999999 + -2147483648 + 1;");
    EXPECT_EQ(99999999999.0 - 2147483648.0 + 1.0, Global(kernel, Oxlume::PHASE));
    RunScript(kernel, "No[1] = P(2147483648, -3000000000, 0);");
    ASSERT_EQ(1, kernel.NodeCount());
    EXPECT_EQ(2147483648.0, (*kernel.ModelPtr->GetNode(0))[0]);
    EXPECT_EQ(-3000000000.0, (*kernel.ModelPtr->GetNode(0))[1]);
    RunScript(kernel, "PROPERTIES[1].COMPLEX_IBC = [5000000000, 2];");
    RunScript(kernel, "SweepFrequency = S(50000000000, 60000000000, 5000000000);");
    EXPECT_EQ(50e9, kernel.SweepStart);
    EXPECT_EQ(60e9, kernel.SweepEnd);
    EXPECT_EQ(5e9, kernel.SweepStep);
}

TEST(InputParser, ExpressionsAssignmentsAndLoops)
{
    Oxlume::Kernel kernel;
    // Unassigned variables read as 0; signs fold into numbers.
    RunScript(kernel, "PHASE = NEUMANN_FLOW + 2 + --3 + -1.5;");
    EXPECT_EQ(3.5, Global(kernel, Oxlume::PHASE));

    // The time variable is the kernel's time.
    RunScript(kernel, "for (TIME = 0; TIME < 3; TIME = TIME + 1) PHASE = PHASE + 2;");
    EXPECT_EQ(9.5, Global(kernel, Oxlume::PHASE));
    EXPECT_EQ(3.0, kernel.CurrentTime);
    EXPECT_EQ(3.0, Global(kernel, Oxlume::TIME));

    // A condition false at once: the body and the step never run.
    RunScript(kernel, "for (Sg = 5; Sg < 0; Sg = Sg + 1) { PHASE = 0; }");
    EXPECT_EQ(5.0, Global(kernel, Oxlume::Sg));
    EXPECT_EQ(9.5, Global(kernel, Oxlume::PHASE));

    // Comparisons and a condition written as a statement of its own.
    RunScript(kernel, "PHASE < 3; for (Sg = 0; Sg != 4; Sg = Sg + 1) { PHASE = PHASE + 1; PHASE = PHASE + 1; }");
    EXPECT_EQ(17.5, Global(kernel, Oxlume::PHASE));
    RunScript(kernel, "for (Sg = 0; Sg <= 2; Sg = Sg + 1) PHASE = PHASE + 1;"
                "for (Sg = 5; Sg >= 4; Sg = Sg + -1) PHASE = PHASE + 1;"
                "for (Sg = 1; Sg == 1; Sg = Sg + 1) PHASE = PHASE + 1;"
                "for (Sg = 1; Sg > 0; Sg = Sg + -1) PHASE = PHASE + 1;");
    EXPECT_EQ(17.5 + 3 + 2 + 1 + 1, Global(kernel, Oxlume::PHASE));
}

TEST(InputParser, LongSumsAreEvaluatedAndReleasedWithoutDeepRecursion)
{
    // A sum of many terms is a long chain of left operands; it must not exhaust the call stack
    // when the statement runs or when it is released.
    const int terms = 300000;
    std::string script = "PHASE = 0";
    script.reserve(script.size() + 4 * terms + 1);
    for (int i = 0; i < terms; ++i)
        script += " + 1";
    script += ";";
    Oxlume::Kernel kernel;
    RunScript(kernel, script);
    EXPECT_EQ(terms, Global(kernel, Oxlume::PHASE));

    // Terms are still added from the left: (1e16 + 1) + 1 rounds to 1e16 twice, 1e16 + (1 + 1)
    // would not.
    RunScript(kernel, "Sg = 10000000000000000.0 + 1 + 1;");
    EXPECT_EQ(1e16, Global(kernel, Oxlume::Sg));
}

TEST(InputParser, NodalAssignments)
{
    Oxlume::Kernel kernel;
    RunScript(kernel, kTwoNodes + "No[2].PHASE = 2.5 + 1; No[1].TIME = 4;");
    EXPECT_EQ(3.5, (*kernel.ModelPtr)(Oxlume::PHASE, *kernel.ModelPtr->GetNode(1)));
    EXPECT_EQ(4.0, kernel.CurrentTime);
    EXPECT_THROW(RunScript(kernel, "No[3].PHASE = 1;"), std::invalid_argument);
}

TEST(InputParser, StatementsInABlockKeepTheirOwnOperands)
{
    Oxlume::Kernel kernel;
    RunScript(kernel, "{ No[1] = P(0, 0, 0); No[2] = P(1, 2, 3); for (PHASE = 0; PHASE < 1; PHASE = PHASE + 1) { No[3] = P(4, 5, 6); } }");
    ASSERT_EQ(3, kernel.NodeCount());
    EXPECT_EQ(1.0, (*kernel.ModelPtr->GetNode(1))[0]);
    EXPECT_EQ(6.0, (*kernel.ModelPtr->GetNode(2))[2]);
}

TEST(InputParser, ElementStatementsOutsideAStageDoNothing)
{
    Oxlume::Kernel kernel;
    // No stage flag is raised: these name nodes that don't exist and still do nothing.
    RunScript(kernel, "VE(1, 2, 3, 4, 1); BE(7, 8, 9, 1); PE(1, 2, 3, 4); PEL(1, 2, 3, 4, 5);"
                "ELEMENTS[1] = Tet([1, 2, 3, 4], 1); SE = Tri([5], 2); Smooth(E); SolvingStrategy A = B(C);"
                "X.Execute(Y);");
    // Statements that act in every stage refuse nodes the model doesn't hold.
    EXPECT_THROW(RunScript(kernel, "PRWP(1, 2, 3, 2);"), std::invalid_argument);
    EXPECT_THROW(RunScript(kernel, "PEC = Wall([1, 2, 3]);"), std::invalid_argument);
    RunScript(kernel, kTwoNodes + "No[3] = P(0, 1, 0);");
    EXPECT_THROW(RunScript(kernel, "PEC = Wall([1, 2]);"), std::invalid_argument);
}

TEST(InputParser, OptionWordsLowerTheStageFlags)
{
    Oxlume::Kernel kernel;
    kernel.BuildStage = true;
    kernel.CreateHONodesStage = true;
    kernel.SweepOn = true;
    RunScript(kernel, "ProblemType = E3D;");
    EXPECT_FALSE(kernel.BuildStage);
    EXPECT_FALSE(kernel.CreateHONodesStage);
    EXPECT_TRUE(kernel.SweepOn);
    RunScript(kernel, "ProblemFrequency = 5;");
    EXPECT_FALSE(kernel.SweepOn);
    EXPECT_EQ(5.0, kernel.ModelerPtr->frequency);
}

TEST(Kernel, SweepRunsTheBuildScriptsOncePerFrequency)
{
    CaseFiles files;
    files.Write("-1.dat", "PHASE = PHASE + 1;\n");
    files.Write("-2.dat", "Sg = Sg + 1;\n");
    files.Write("-5.dat", "");
    struct Case {
        const char* Sweep;
        double Builds;
        double LastFrequency;
    };
    const Case cases[] = {
        {"SweepFrequency = S(1, 3, 1);", 3, 3},
        {"SweepFrequency = S(1, 1.5, 1);", 1, 1},
        {"SweepFrequency = S(4, 3, 1);", 1, 4},
        {"SweepFrequency = S(1, 3, 1); ProblemFrequency = 7;", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sweep);
        Oxlume::Kernel kernel;
        kernel.CaseName = files.Case();
        testing::internal::CaptureStdout();
        RunScript(kernel, std::string(c.Sweep) + "ProblemType = Build;");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.Builds, Global(kernel, Oxlume::PHASE));
        EXPECT_EQ(c.Builds, Global(kernel, Oxlume::Sg));
        EXPECT_EQ(c.LastFrequency, kernel.ModelerPtr->frequency);
        EXPECT_TRUE(kernel.BuildStage);
    }
}

TEST(Kernel, RefusesSweepsThatNeverEnd)
{
    const char* sweeps[] = {
        "SweepFrequency = S(1, 3, 0);",
        "SweepFrequency = S(1, 3, -1);",
        "SweepFrequency = S(1000000000000000000.0, 2000000000000000000.0, 1);",
    };
    for (const char* sweep : sweeps) {
        SCOPED_TRACE(sweep);
        Oxlume::Kernel kernel;
        EXPECT_THROW(RunScript(kernel, sweep), std::invalid_argument);
        EXPECT_FALSE(kernel.SweepOn);
    }
}

TEST(Kernel, CompanionScriptErrors)
{
    CaseFiles files;
    {
        // A stage started from the script it reads would read it forever.
        files.Write("-1.dat", "PHASE = PHASE + 1;\nProblemType = Build;\n");
        Oxlume::Kernel kernel;
        kernel.CaseName = files.Case();
        try {
            RunScript(kernel, "ProblemType = Build;");
            FAIL() << "re-entering a stage from its own script was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(files.Case() + "-1.dat")) << e.what();
        }
        EXPECT_EQ(1.0, Global(kernel, Oxlume::PHASE));
    }
    {
        // A missing companion script names its full file name.
        files.Write("-1.dat", "PHASE = PHASE + 1;\n");
        Oxlume::Kernel kernel;
        kernel.CaseName = files.Case();
        try {
            RunScript(kernel, "ProblemType = Build;");
            FAIL() << "a missing companion script was not reported";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ("error opening data file: " + files.Case() + "-2.dat", e.what());
        }
    }
    {
        // A syntax error in a companion script names the line in that script.
        files.Write("-6.dat", "PHASE = 1;\nPHASE = ;\n");
        Oxlume::Kernel kernel;
        kernel.CaseName = files.Case();
        try {
            RunScript(kernel, "PHASE = 0;\n\n\nProblemType = CreateQHONodes;");
            FAIL() << "a syntax error in a companion script was not reported";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("line no 2, lass token was : ;")) << e.what();
        }
    }
}

} // namespace

namespace
{

// A stop requested by a signal ends a script before its next statement and a block or loop before
// its next inner statement, naming where.
TEST(InputParser, ARequestedStopEndsTheScriptBeforeTheNextStatement)
{
    struct Reset {
        ~Reset() { Oxlume::SetStopSignal(0); }
    } reset;
    Oxlume::Kernel kernel;
    Oxlume::SetStopSignal(SIGINT);
    try {
        RunScript(kernel, "\nPHASE = 1;\nPHASE = 2;\n");
        FAIL() << "the script ran on";
    } catch (const Oxlume::StopRequest& e) {
        EXPECT_EQ(SIGINT, e.Signal());
        EXPECT_EQ(std::string("stopped by SIGINT before the statement in line 2"), e.what());
    }
    EXPECT_EQ(0.0, Global(kernel, Oxlume::PHASE));
    // A block is named by the line of its "{".
    try {
        RunScript(kernel, "\n{\n  PHASE = 1;\n}\n");
        FAIL() << "the block ran";
    } catch (const Oxlume::StopRequest& e) {
        EXPECT_EQ(std::string("stopped by SIGINT before the statement in line 2"), e.what());
    }

    // Inside a loop that would never end.
    Oxlume::SetStopSignal(0);
    RunScript(kernel, "PHASE = 0;");
    CaseFiles files;
    files.Write(".dat", "PHASE = 0;\nfor (TIME = 0; TIME < 1; TIME = TIME + 0) {\n  PHASE = PHASE + 1;\n}\n");
    std::ifstream script(files.Case() + ".dat");
    InputCParser parser(&kernel, &script, nullptr);
    parser.Scanner.ScriptName = "case.dat";
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Oxlume::SetStopSignal(SIGTERM);
    });
    try {
        parser.yyparse();
        ADD_FAILURE() << "the loop ran on";
    } catch (const Oxlume::StopRequest& e) {
        EXPECT_EQ(SIGTERM, e.Signal());
        // The loop is named by the line of its "for", where it starts.
        EXPECT_EQ(std::string("stopped by SIGTERM inside the block or loop of the statement in line 2 of case.dat"),
                  e.what());
    }
    stopper.join();
    EXPECT_GT(Global(kernel, Oxlume::PHASE), 0.0);
}

// A script of more lines than an int counts names its places right: a syntax error, and a statement
// (here the one a stop comes before) and a block placed past line 2^31.
TEST(InputParser, LinesPastTwoToTheThirtyOneAreNamed)
{
    struct Reset {
        ~Reset() { Oxlume::SetStopSignal(0); }
    } reset;
    const long long first = 2147483647LL;
    const auto run = [&](const std::string& script) -> std::string {
        Oxlume::Kernel kernel;
        std::istringstream in(script);
        InputCParser parser(&kernel, &in, nullptr);
        parser.Scanner.ScriptName = "case.dat";
        parser.Scanner.LineNumber = first;
        try {
            parser.yyparse();
        } catch (const std::exception& e) {
            return e.what() + ("; " + std::string(kernel.FailedStatementPlace));
        }
        return "";
    };
    const std::string syntax = run("\n\nPHASE = ;");
    EXPECT_NE(std::string::npos, syntax.find("Pars error in line no 2147483649, lass token was : ;")) << syntax;
    EXPECT_NE(std::string::npos, syntax.find("; line 2147483649 of case.dat")) << syntax;
    Oxlume::SetStopSignal(SIGINT);
    EXPECT_EQ("stopped by SIGINT before the statement in line 2147483650 of case.dat; ", run("\n\n\nPHASE = 1;"));
    EXPECT_EQ("stopped by SIGINT before the statement in line 2147483648 of case.dat; ", run("\n{\n PHASE = 1;\n}"));
}

// A script that gives `head` and then `fill` without end, as a named pipe fed by a writer that
// waits: once `stopAfter` characters have been read, a stop is requested and the next read fails,
// as the read of a script does when a signal comes.
class StoppedFeed : public std::streambuf
{
public:
    StoppedFeed(std::string head, char fill, std::size_t stopAfter)
        : mHead(std::move(head)), mBlock(4096, fill), mStopAfter(stopAfter)
    {
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (mRead >= mStopAfter) {
            Oxlume::SetStopSignal(SIGTERM);
            throw std::ios_base::failure("error reading the file");
        }
        std::string& block = mRead == 0 ? mHead : mBlock;
        mRead += block.size();
        setg(&block[0], &block[0], &block[0] + block.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string mHead, mBlock;
    std::size_t mStopAfter, mRead = 0;
};

// A stop that comes while a long word, comment or run of blanks is read ends the read as any stop
// does, naming the script: the parse ends without naming a token, whose text may have stood in a
// buffer that grew and was released as the word was read.
TEST(InputParser, AStopInsideALongTokenEndsTheRead)
{
    struct Reset {
        ~Reset() { Oxlume::SetStopSignal(0); }
    } reset;
    const struct {
        const char* Name;
        const char* Head;
        char Fill;
    } cases[] = {
        {"number", "PHASE = 1;\nPHASE = ", '7'},
        {"name", "PHASE = 1;\nProblemType = ", 'x'},
        {"line comment", "PHASE = 1;\n// ", 'c'},
        {"block comment", "PHASE = 1;\n/* ", '*'},
        {"blanks", "PHASE = 1;\n", ' '},
    };
    for (const auto& c : cases)
        for (const std::size_t stopAfter : {std::size_t(100000), std::size_t(1000000)}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(stopAfter));
            Oxlume::SetStopSignal(0);
            Oxlume::Kernel kernel;
            StoppedFeed feed(c.Head, c.Fill, stopAfter);
            std::istream in(&feed);
            InputCParser parser(&kernel, &in, nullptr);
            parser.Scanner.ScriptName = "case.dat";
            try {
                parser.yyparse();
                ADD_FAILURE() << "the read went on";
            } catch (const Oxlume::StopRequest& e) {
                EXPECT_EQ(SIGTERM, e.Signal());
                EXPECT_EQ(std::string("stopped by SIGTERM while reading the script \"case.dat\""), e.what());
            }
            EXPECT_EQ(1.0, Global(kernel, Oxlume::PHASE));
        }
}

} // namespace
