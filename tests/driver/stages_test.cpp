#include <fstream>
#include <sstream>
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
