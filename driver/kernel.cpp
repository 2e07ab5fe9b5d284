#include "driver/kernel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "core/oxlume.h"
#include "driver/input.h"
#include "modeler/modeler.h"
#include "output/output.h"
#include "output/vyx_output.h"

namespace Oxlume
{

Kernel::Kernel()
    : CurrentTime(0.0),
      BuildStage(false),
      FindSing2LStage(false),
      FindSing3LStage(false),
      FindSing4LStage(false),
      FindSing5LStage(false),
      FindSing6LStage(false),
      CalculateHStage(false),
      CalculateJStage(false),
      CalculateJouleHeatingStage(false),
      CreateHONodesStage(false),
      PrintHOMeshStage(false),
      SweepOn(false),
      SweepStart(0.0),
      SweepEnd(0.0),
      SweepStep(0.0),
      HOElementCounter(0)
{
    // The model starts with one current solution step, shared by the solution-step and time-step
    // histories.
    ModelPtr.reset(new Model());
    ModelerPtr.reset(new Modeler(ModelPtr));
}

Kernel::~Kernel()
{
    CaseName.clear();
    OutputPtr.reset();
    ModelerPtr.reset();
    ModelPtr.reset();
}

void Kernel::Execute(const String& case_name)
{
    CaseName = case_name;
    ModelerPtr->caseName = case_name;

    // The script is opened before the results file is created, so that a mistyped case name leaves
    // an existing results file alone.
    String script_name;
    script_name << case_name << ".dat";
    VyxInput input(script_name);

    OutputPtr.reset(new VyxOutput(ModelPtr, case_name));

    std::cout << "Reading nodes..." << std::endl;
    input.Read(this);
    // Completing the results file here lets a failure to write it fail the run.
    OutputPtr->Close();
}

int Kernel::NodeCount() const
{
    return static_cast<int>(ModelPtr->GetNodesArray().size());
}

void Kernel::LowerStageFlags()
{
    BuildStage = false;
    CreateHONodesStage = false;
    PrintHOMeshStage = false;
    FindSing2LStage = false;
    FindSing3LStage = false;
    FindSing4LStage = false;
    FindSing5LStage = false;
    FindSing6LStage = false;
    CalculateHStage = false;
    CalculateJStage = false;
    CalculateJouleHeatingStage = false;
}

void Kernel::RefuseReentry(const char* suffix, const char* stage) const
{
    String name;
    name << CaseName << suffix;
    // A script that makes the stage reading it read it again would recurse without end.
    for (std::size_t i = 0; i < ScriptsBeingRead.size(); ++i) {
        if (ScriptsBeingRead[i] == name) {
            String message;
            message << "stage " << stage << " would read " << name << " again while " << name
                    << " is being read: a companion script cannot start a stage that reads it";
            throw std::runtime_error(message);
        }
    }
}

void Kernel::ReadCompanionScript(const char* suffix, const char* stage)
{
    RefuseReentry(suffix, stage);
    String name;
    name << CaseName << suffix;
    VyxInput input(name);
    ScriptsBeingRead.push_back(name);
    try {
        input.Read(this);
    } catch (...) {
        ScriptsBeingRead.pop_back();
        throw;
    }
    ScriptsBeingRead.pop_back();
}

void Kernel::ReadBuildScripts()
{
    BuildStage = true;
    ReadCompanionScript("-1.dat", "Build");
    ReadCompanionScript("-2.dat", "Build");
    ReadCompanionScript("-5.dat", "Build");
}

void Kernel::SetProblemType(const String& word)
{
    LowerStageFlags();

    if (word == "Build") {
        if (!SweepOn) {
            ReadBuildScripts();
            return;
        }
        ModelerPtr->SetFrequency(SweepStart);
        ReadBuildScripts();
        ModelerPtr->FinishFirstStep();
        for (double f = SweepStart + SweepStep; SweepEnd >= f; f += SweepStep) {
            ModelerPtr->SetFrequency(f);
            ReadBuildScripts();
            ModelerPtr->FinishStep();
        }
    } else if (word == "CreateHONodes") {
        CreateHONodesStage = true;
        ReadCompanionScript("-1.dat", "CreateHONodes");
    } else if (word == "CreateQHONodes") {
        ReadCompanionScript("-6.dat", "CreateQHONodes");
    } else if (word == "MakeContact") {
        ReadCompanionScript("-3.dat", "MakeContact");
    } else if (word == "ImposePBC") {
        ReadCompanionScript("-7.dat", "ImposePBC");
    } else if (word == "FindSing2L") {
        ModelerPtr->IniEraseExtraNodes();
        FindSing2LStage = true;
        ReadCompanionScript("-1.dat", "FindSing2L");
        ModelerPtr->EndEraseExtraNodes();
    } else if (word == "FindSing3L") {
        FindSing3LStage = true;
        ReadCompanionScript("-1.dat", "FindSing3L");
    } else if (word == "FindSing4L") {
        FindSing4LStage = true;
        ReadCompanionScript("-1.dat", "FindSing4L");
    } else if (word == "FindSing5L") {
        FindSing5LStage = true;
        ReadCompanionScript("-1.dat", "FindSing5L");
    } else if (word == "FindSing6L") {
        FindSing6LStage = true;
        ReadCompanionScript("-1.dat", "FindSing6L");
    } else if (word == "PrintHOMesh") {
        // Refused before the mesh is started: a mesh opened inside the open one could never be
        // written. A stage that fails half-way leaves its mesh open; the output ends it when it
        // closes the results file.
        RefuseReentry("-1.dat", "PrintHOMesh");
        OutputPtr->PrintMeshNodes(1);
        PrintHOMeshStage = true;
        HOElementCounter = 0;
        ReadCompanionScript("-1.dat", "PrintHOMesh");
        OutputPtr->CloseHOMeshFile();
    } else if (word == "CalculateH") {
        CalculateHStage = true;
        ModelerPtr->IniHDerivation();
        ReadCompanionScript("-1.dat", "CalculateH");
        CalculateHStage = false;
    } else if (word == "CalculateJouleHeating") {
        CalculateJouleHeatingStage = true;
        ReadCompanionScript("-1.dat", "CalculateJouleHeating");
        OutputPtr->Print(JOULE_HEATING);
        CalculateJouleHeatingStage = false;
    } else if (word == "CalculateJ") {
        CalculateJStage = true;
        ModelerPtr->IniJCalculation();
        ReadCompanionScript("-1.dat", "CalculateJ");
        ReadCompanionScript("-2.dat", "CalculateJ");
        ModelerPtr->EndJCalculation();
        CalculateJStage = false;
    } else {
        ModelerPtr->SetProblemType(word);
    }
}

void Kernel::SweepFrequency(double start, double end, double step)
{
    // Only a sweep that would never end is refused. The frequencies are start, start + step, ...
    // by repeated addition while they do not exceed the end, and the start always runs; so a step
    // that is zero or negative, or a step that stops moving the frequency before the end, is
    // harmless as long as start + step is already past the end.
    const char* cause = nullptr;
    if (!std::isfinite(start) || !std::isfinite(end)) {
        cause = "the start and the end must be finite";
    } else if (end >= start + step) {
        // The frequency is at most max(|start|, |end|) in size while the sweep goes on, so a step
        // above half the spacing of doubles there moves every frequency of the sweep.
        const double largest = std::max(std::fabs(start), std::fabs(end));
        const double spacing = std::nextafter(largest, HUGE_VAL) - largest;
        if (!(step > 0.0))
            cause = "a step that is not positive never reaches the end";
        else if (!(step > spacing / 2.0))
            cause = "the step is too small to advance the frequency to the end";
    }
    if (cause) {
        String message;
        message << "frequency sweep (" << start << ", " << end << ", " << step << "): " << cause;
        throw std::invalid_argument(message);
    }
    SweepOn = true;
    SweepStart = start;
    SweepEnd = end;
    SweepStep = step;
}

void Kernel::SetFrequency(double w)
{
    SweepOn = false;
    ModelerPtr->SetFrequency(w);
}

void Kernel::GenerateLinearSolver(const String& preconditioner, const String& method, int max_iterations,
                                  int report_interval, double tolerance)
{
    ModelerPtr->GenerateLinearSolver(String(preconditioner), String(method), max_iterations, report_interval,
                                     tolerance);
}

void Kernel::Solve(const String&, const String&)
{
    ModelerPtr->SolveProblem();
}

void Kernel::IniBuilding()
{
    ModelerPtr->IniBuilding();
}

void Kernel::CreateTimeStep()
{
    ModelPtr->TimeIncrement() = CurrentTime - ModelPtr->Time();
    ModelPtr->Time() = CurrentTime;
}

void Kernel::CreateSolutionStep()
{
    ModelPtr->CreateWithCurrentSolutionStepData();
}

void Kernel::Execute(const String&, const String&) {}

void Kernel::GenerateSolvingStrategy(const String&, const String&, const String&) {}

void Kernel::PrintLinearTetrahedra(const std::vector<std::vector<int> >& rows)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int connectivity[5] = {rows[r][0], rows[r][1], rows[r][2], rows[r][3], rows[r][4]};
        ++HOElementCounter;
        OutputPtr->PrintHOElement(HOElementCounter, connectivity);
    }
}

void Kernel::Print_2ndToLinear(int* nodes, unsigned property)
{
    std::vector<std::vector<int> > rows;
    Modeler::CutQuadraticTetrahedron(nodes, static_cast<int>(property), rows);
    PrintLinearTetrahedra(rows);
}

// The modeler cuts an element of its current order; the volume statement calls the operation that
// matches that order.
void Kernel::PrintHOElementInMesh_2ndToLinear(int* corners, unsigned property)
{
    std::vector<std::vector<int> > rows;
    ModelerPtr->CutIntoLinearTetrahedra(corners, static_cast<int>(property), rows);
    PrintLinearTetrahedra(rows);
}

void Kernel::PrintHOElementInMesh_3thToLinear(int* corners, unsigned property)
{
    PrintHOElementInMesh_2ndToLinear(corners, property);
}

void Kernel::PrintHOElementInMesh_4thToLinear(int* corners, unsigned property)
{
    PrintHOElementInMesh_2ndToLinear(corners, property);
}

} // namespace Oxlume
