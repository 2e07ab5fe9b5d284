#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/oxlume.h"
#include "driver/input_c_parser.h"
#include "driver/kernel.h"
#include "modeler/modeler.h"
#include "output/output.h"

namespace
{

// Results output that records the calls of the stages.
class RecordingOutput : public Oxlume::Output
{
public:
    void Print(const Oxlume::Variable<double>& v) override { Calls.push_back("Print " + v.Name()); }
    void PrintMeshNodes(int order) override { Calls.push_back("PrintMeshNodes " + std::to_string(order)); }
    void CloseHOMeshFile() override { Calls.push_back("CloseHOMeshFile"); }
    void PrintHOElement(int id, int* c) override
    {
        Calls.push_back("PrintHOElement " + std::to_string(id) + ": " + std::to_string(c[0]) + " " + std::to_string(c[1]) +
                        " " + std::to_string(c[2]) + " " + std::to_string(c[3]) + " / " + std::to_string(c[4]));
    }
    std::vector<std::string> Calls;
};

class Scratch
{
public:
    Scratch()
    {
        char pattern[] = "/tmp/tirvo-stages-XXXXXX";
        mDir = mkdtemp(pattern);
    }
    ~Scratch() { std::system(("rm -rf " + mDir).c_str()); }
    std::string Case() const { return mDir + "/case"; }

private:
    std::string mDir;
};

// Each companion script counts its reads in a variable of its own.
const char* const kSuffixes[] = {"-1.dat", "-2.dat", "-3.dat", "-5.dat", "-6.dat", "-7.dat"};
const Oxlume::Variable<double>* const kCounters[] = {&Oxlume::PHASE, &Oxlume::Sg, &Oxlume::NEUMANN_FLOW,
                                                      &Oxlume::CONVECTION_COEFFICIENT, &Oxlume::REAL_Ex,
                                                      &Oxlume::IMAG_Ex};
const char* const kCounterNames[] = {"PHASE", "Sg", "NEUMANN_FLOW", "CONVECTION_COEFFICIENT", "REAL_Ex", "IMAG_Ex"};

TEST(KernelStages, EachStageReadsItsScriptsAndRaisesItsFlag)
{
    Scratch dir;
    for (int s = 0; s < 6; ++s) {
        std::ofstream(dir.Case() + kSuffixes[s]) << kCounterNames[s] << " = " << kCounterNames[s] << " + 1;\n";
    }
    struct Case {
        const char* Word;
        std::string Reads; // one digit per companion script read, as its suffix number
        bool Oxlume::Kernel::*Flag; // raised afterwards, or null
        std::vector<std::string> Calls;
    };
    using K = Oxlume::Kernel;
    const Case cases[] = {
        {"Build", "125", &K::BuildStage, {}},
        {"CreateHONodes", "1", &K::CreateHONodesStage, {}},
        {"CreateQHONodes", "6", nullptr, {}},
        {"MakeContact", "3", nullptr, {}},
        {"ImposePBC", "7", nullptr, {}},
        {"FindSing2L", "1", &K::FindSing2LStage, {}},
        {"FindSing3L", "1", &K::FindSing3LStage, {}},
        {"FindSing4L", "1", &K::FindSing4LStage, {}},
        {"FindSing5L", "1", &K::FindSing5LStage, {}},
        {"FindSing6L", "1", &K::FindSing6LStage, {}},
        {"PrintHOMesh", "1", &K::PrintHOMeshStage, {"PrintMeshNodes 1", "CloseHOMeshFile"}},
        {"CalculateH", "1", nullptr, {}},
        {"CalculateJouleHeating", "1", nullptr, {"Print Joule_heating"}},
        {"CalculateJ", "12", nullptr, {}},
        {"E3D", "", nullptr, {}},
        {"build", "", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        Oxlume::Kernel kernel;
        kernel.CaseName = dir.Case();
        RecordingOutput* output = new RecordingOutput;
        kernel.OutputPtr.reset(output);
        // Every stage starts by lowering the flags of an earlier one.
        kernel.CalculateJStage = true;
        kernel.BuildStage = true;
        // The stages that derive fields from the solution read it after a solve.
        kernel.ModelerPtr->RecordSolve();
        std::istringstream in(std::string("ProblemType = ") + c.Word + ";");
        InputCParser parser(&kernel, &in, nullptr);
        testing::internal::CaptureStdout();
        parser.yyparse();
        testing::internal::GetCapturedStdout();

        const char digits[] = {'1', '2', '3', '5', '6', '7'};
        for (int s = 0; s < 6; ++s) {
            const double expected = c.Reads.find(digits[s]) == std::string::npos ? 0.0 : 1.0;
            EXPECT_EQ(expected, kernel.ModelPtr->GlobalVariables().GetValue(*kCounters[s])) << kSuffixes[s];
        }
        bool K::*const flags[] = {&K::BuildStage, &K::CreateHONodesStage, &K::PrintHOMeshStage, &K::FindSing2LStage,
                                  &K::FindSing3LStage, &K::FindSing4LStage, &K::FindSing5LStage, &K::FindSing6LStage,
                                  &K::CalculateHStage, &K::CalculateJStage, &K::CalculateJouleHeatingStage};
        for (bool K::*flag : flags)
            EXPECT_EQ(flag == c.Flag, kernel.*flag);
        EXPECT_EQ(c.Calls, output->Calls);
    }
}

// Parses a script on the kernel; returns the error a statement raised, or "" when none did.
std::string RunScript(Oxlume::Kernel& kernel, const std::string& script)
{
    std::istringstream in(script);
    InputCParser parser(&kernel, &in, nullptr);
    try {
        parser.yyparse();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(KernelStages, PrintHOMeshFromItsOwnScriptIsRefusedBeforeASecondMeshStarts)
{
    // Directly, and through a stage whose script starts it.
    const char* const scripts[] = {"ProblemType = PrintHOMesh;\n", "ProblemType = MakeContact;\n"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Scratch dir;
        std::ofstream(dir.Case() + "-1.dat") << script;
        std::ofstream(dir.Case() + "-3.dat") << "ProblemType = PrintHOMesh;\n";
        Oxlume::Kernel kernel;
        kernel.CaseName = dir.Case();
        RecordingOutput* output = new RecordingOutput;
        kernel.OutputPtr.reset(output);
        testing::internal::CaptureStdout();
        const std::string error = RunScript(kernel, "ProblemType = PrintHOMesh;");
        testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, error.find("stage PrintHOMesh would read " + dir.Case() + "-1.dat again")) << error;
        // Only the outer mesh was started, and a failed stage does not close it as if printed.
        EXPECT_EQ((std::vector<std::string>{"PrintMeshNodes 1"}), output->Calls);
    }
}

TEST(KernelStages, SweepRunsUnlessItWouldNeverEnd)
{
    Scratch dir;
    for (int s = 0; s < 6; ++s)
        std::ofstream(dir.Case() + kSuffixes[s]) << kCounterNames[s] << " = " << kCounterNames[s] << " + 1;\n";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double Start, End, Step;
        int Builds;       // reads of the build scripts; 0: the sweep is refused
        double LastFrequency;
    };
    const Case cases[] = {
        {1, 3, 1, 3, 3},
        {1, 3.5, 1, 3, 3},
        // The start always runs; a step that goes nowhere is harmless once start + step is past the end.
        {5, 3, -1, 1, 5},
        {5, 3, 0, 1, 5},
        {5, 3, 1, 1, 5},
        {1, 2, inf, 1, 1},
        // Never past the end.
        {1, 2, 0, 0, 0},
        {1, 2, -1, 0, 0},
        {3, 3, -1, 0, 0},
        {1, 1, 0, 0, 0},
        {1, 2, -inf, 0, 0},
        // The step no longer moves the frequency: at once, or on the way to the end.
        {1e20, 2e20, 1, 0, 0},
        {0, 1e300, 1, 0, 0},
        // Infinite or undefined bounds.
        {1, inf, 1, 0, 0},
        {-inf, 1, 1, 0, 0},
        {inf, 1, 1, 0, 0},
        {nan, 1, 1, 0, 0},
        {1, nan, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S(" << c.Start << ", " << c.End << ", " << c.Step << ")");
        Oxlume::Kernel kernel;
        kernel.CaseName = dir.Case();
        kernel.OutputPtr.reset(new RecordingOutput);
        if (c.Builds == 0) {
            EXPECT_THROW(kernel.SweepFrequency(c.Start, c.End, c.Step), std::invalid_argument);
            EXPECT_FALSE(kernel.SweepOn);
            continue;
        }
        EXPECT_NO_THROW(kernel.SweepFrequency(c.Start, c.End, c.Step));
        testing::internal::CaptureStdout();
        const std::string error = RunScript(kernel, "ProblemType = Build;");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ("", error);
        EXPECT_EQ(c.Builds, kernel.ModelPtr->GlobalVariables().GetValue(Oxlume::PHASE));
        EXPECT_EQ(c.LastFrequency, kernel.ModelerPtr->frequency);
    }
}

TEST(KernelStages, VolumeStatementFollowsTheFirstRaisedFlag)
{
    Oxlume::Kernel kernel;
    RecordingOutput* output = new RecordingOutput;
    kernel.OutputPtr.reset(output);
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        InputCParser parser(&kernel, &in, nullptr);
        parser.yyparse();
    };
    run("No[1] = P(0, 0, 0); No[2] = P(1, 0, 0); No[3] = P(0, 1, 0); No[4] = P(0, 0, 1); No[5] = P(1, 1, 1);"
        "ProblemType = 1st;");

    // Order 1 in the result-mesh stage: the element itself, numbered on by the kernel.
    kernel.PrintHOMeshStage = true;
    kernel.HOElementCounter = 0;
    run("VE(1, 2, 3, 4, 7); VE(2, 3, 4, 5, 9);");
    EXPECT_EQ((std::vector<std::string>{"PrintHOElement 1: 1 2 3 4 / 7", "PrintHOElement 2: 2 3 4 5 / 9"}),
              output->Calls);

    // High-order node creation wins over the result mesh.
    output->Calls.clear();
    run("ProblemType = 2nd;");
    kernel.CreateHONodesStage = true;
    kernel.PrintHOMeshStage = true;
    run("VE(1, 2, 3, 4, 7);");
    EXPECT_TRUE(output->Calls.empty());
    EXPECT_EQ(11, kernel.NodeCount());
}

} // namespace
