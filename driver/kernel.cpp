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
    // Projections and integrals that no report printed would otherwise end with the run unseen.
    ModelerPtr->DropUnusedProjections("the end of the run");
    ModelerPtr->DropUnusedIntegrals("the end of the run");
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

SolutionReaderScope::SolutionReaderScope() : mWatch(PropertiesWatch())
{
    PropertiesWatch() = nullptr;
}

SolutionReaderScope::~SolutionReaderScope()
{
    PropertiesWatch() = mWatch;
}

void Kernel::ReadDerivingScript(const char* suffix, const char* stage)
{
    SolutionReaderScope reader;
    try {
        ReadCompanionScript(suffix, stage);
    } catch (const Modeler::SolutionReadRefusal&) {
        // The stage reads the solution, not the element statement it was reading: the stage's
        // statement is the one to fix.
        FailedStatementPlace = StatementPlace();
        throw;
    }
}

String Kernel::StatementPlace() const
{
    String place;
    if (ModelerPtr)
        place << ModelerPtr->PlaceText(ModelerPtr->currentStatement);
    return place;
}

namespace
{

// Marks a build as running for one reading of its scripts, and restores what was before.
class BuildScope
{
public:
    BuildScope(bool& running, bool& solved) : mRunning(running), mSolved(solved), mWasRunning(running), mWasSolved(solved)
    {
        mRunning = true;
        mSolved = false;
    }
    ~BuildScope()
    {
        mRunning = mWasRunning;
        mSolved = mWasSolved;
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    bool& mRunning;
    bool& mSolved;
    bool mWasRunning;
    bool mWasSolved;
};

// Marks a sweep as running for the steps of one "Build" stage.
class SweepScope
{
public:
    explicit SweepScope(bool& running) : mRunning(running), mWasRunning(running) { mRunning = true; }
    ~SweepScope() { mRunning = mWasRunning; }
    SweepScope(const SweepScope&) = delete;
    SweepScope& operator=(const SweepScope&) = delete;

private:
    bool& mRunning;
    bool mWasRunning;
};

bool IsStageWord(const String& word)
{
    static const char* const stages[] = {"Build",      "CreateHONodes", "CreateQHONodes", "MakeContact",
                                         "ImposePBC",  "FindSing2L",    "FindSing3L",     "FindSing4L",
                                         "FindSing5L", "FindSing6L",    "PrintHOMesh",    "CalculateH",
                                         "CalculateJouleHeating",       "CalculateJ"};
    for (const char* stage : stages)
        if (word == stage)
            return true;
    return false;
}

// The options that the work of a stage depends on.
struct BuildOptions {
    unsigned Order;
    bool Curved;
    bool Exy3D, Ez3D, Ea3D;

    explicit BuildOptions(const Modeler& m)
        : Order(m.elementOrder), Curved(m.curvedElements), Exy3D(m.modeExy3D), Ez3D(m.modeEz3D), Ea3D(m.modeEa3D)
    {
    }
    void Restore(Modeler& m) const
    {
        m.elementOrder = Order;
        m.curvedElements = Curved;
        m.modeExy3D = Exy3D;
        m.modeEz3D = Ez3D;
        m.modeEa3D = Ea3D;
    }
    const char* Mode() const { return Exy3D ? "Exy3D" : Ez3D ? "Ez3D" : Ea3D ? "Ea3D" : "E3D"; }
};

// What the element statements of a stage depend on among the options: the build assembles at one
// order, with or without curved elements, in one field mode; the high-order nodes and the result
// mesh follow the order; the second singularity layer records the nodes of curved volumes; the
// derived fields read the solution with the elements of its order. The further singularity layers
// only look at corners.
struct StageDependencies {
    bool Order, Curved, Mode;
};

StageDependencies DependenciesOf(const std::string& stage)
{
    if (stage == "Build")
        return {true, true, true};
    if (stage == "CreateHONodes" || stage == "PrintHOMesh")
        return {true, false, false};
    if (stage == "FindSing2L" || stage == "CalculateH" || stage == "CalculateJ" || stage == "CalculateJouleHeating")
        return {true, true, false};
    return {false, false, false};
}

// "the element order from 2 to 3 and ...", the changes from `before` to `after` that matter to a
// stage with the given dependencies; empty when there are none.
String ChangeText(const BuildOptions& before, const BuildOptions& after, const StageDependencies& on)
{
    String change;
    if (on.Order && after.Order != before.Order)
        change << "the element order from " << before.Order << " to " << after.Order;
    if (on.Curved && after.Curved != before.Curved)
        change << (change.empty() ? "" : " and ") << "curved elements (\"QE\") from "
               << (before.Curved ? "on" : "off") << " to " << (after.Curved ? "on" : "off");
    if (on.Mode && std::string(after.Mode()) != before.Mode())
        change << (change.empty() ? "" : " and ") << "the field mode from " << before.Mode() << " to " << after.Mode();
    return change;
}

} // namespace

// Keeps a stage on the list of running stages while it reads its scripts.
class Kernel::StageScope
{
public:
    StageScope(Kernel& kernel, const char* stage) : mStages(kernel.RunningStages) { mStages.push_back(stage); }
    ~StageScope() { mStages.pop_back(); }
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;

private:
    std::vector<const char*>& mStages;
};

bool Kernel::StageHoldsOptions(const char* stage) const
{
    // A build holds its options until its system is solved; what follows the solve reads the
    // solution, and its stages hold their own. A sweep holds them to its end: each of its next
    // frequencies is built again with them.
    return std::string(stage) != "Build" || BuildAssembling() || SweepRunning;
}

bool Kernel::OptionsHeld() const
{
    for (const char* stage : RunningStages)
        if (StageHoldsOptions(stage))
            return true;
    return false;
}

void Kernel::SetOptionInRunningStages(const String& word)
{
    const BuildOptions before(*ModelerPtr);
    ModelerPtr->SetProblemType(word);
    const BuildOptions after(*ModelerPtr);
    for (std::size_t i = RunningStages.size(); i-- > 0;) {
        const char* stage = RunningStages[i];
        if (!StageHoldsOptions(stage))
            continue;
        const String change = ChangeText(before, after, DependenciesOf(stage));
        if (change.empty())
            continue;
        before.Restore(*ModelerPtr);
        String message;
        message << "\"ProblemType = " << word << "\" in " << StatementPlace();
        if (std::string(stage) == "Build" && BuildAssembling())
            message << ": the \"Build\" stage is assembling its system, and this option would change " << change
                    << "; one system is built at one element order and one field mode: give the options before "
                       "the build";
        else if (std::string(stage) == "Build")
            message << ": the sweep of " << SweepSource << " is running, and this option would change " << change
                    << " for its next frequencies; every frequency of a sweep is built with the same options: give "
                       "the options before the build";
        else
            message << ": the \"" << stage << "\" stage is running, and this option would change " << change
                    << " in the middle of it; give the options before the stage";
        throw std::invalid_argument(message);
    }
    // Nothing a running stage depends on changed: the stage goes on with the statements after it.
}

void Kernel::ReadBuildScripts()
{
    StageScope stage(*this, "Build");
    BuildScope scope(BuildRunning, BuildSolved);
    BuildStage = true;
    ReadCompanionScript("-1.dat", "Build");
    ReadCompanionScript("-2.dat", "Build");
    ReadCompanionScript("-5.dat", "Build");
}

void Kernel::PrintResultMesh()
{
    // Refused before the mesh is started: a mesh opened inside the open one could never be
    // written. A stage that fails half-way leaves its mesh open; the output ends it when it
    // closes the results file.
    RefuseReentry("-1.dat", "PrintHOMesh");
    StageScope stage(*this, "PrintHOMesh");
    OutputPtr->PrintMeshNodes(1);
    PrintHOMeshStage = true;
    HOElementCounter = 0;
    ReadCompanionScript("-1.dat", "PrintHOMesh");
    OutputPtr->CloseHOMeshFile();
}

void Kernel::SetStageWhileAssembling(const String& word)
{
    String statement;
    statement << "\"ProblemType = " << word << "\" in " << StatementPlace();
    if (word == "PrintHOMesh") {
        // Writing the result mesh changes nothing of the system being built: it runs as anywhere
        // else, and the build then goes on with every statement after it.
        LowerStageFlags();
        PrintResultMesh();
        BuildStage = true;
        return;
    }
    String message;
    message << statement << ": a stage cannot start while the \"Build\" stage is assembling its system (it "
            << "would end the build, and the build's statements after it would be skipped); start stages "
            << "from the main script, or after the solve";
    throw std::runtime_error(message);
}

void Kernel::RefuseFrequencyChange(const char* statement, const String& change) const
{
    String message;
    message << "\"" << statement << "\" in " << StatementPlace() << ": the frequency cannot change" << change;
    if (SweepRunning)
        message << " while the sweep of " << SweepSource << " runs; each step of a sweep is built, solved and "
                << "reported at its own frequency: set the frequency or the next sweep after the sweep";
    else
        message << " while the \"Build\" stage assembles its system; one system is built and solved at one "
                << "frequency: set the frequency or the sweep before \"Build\", or after the solve for the next "
                << "build";
    throw std::invalid_argument(message);
}

void Kernel::SetProblemType(const String& word)
{
    if (IsStageWord(word)) {
        if (BuildAssembling()) {
            SetStageWhileAssembling(word);
            return;
        }
    } else if (OptionsHeld()) {
        // An option read by a running stage leaves the stage running.
        SetOptionInRunningStages(word);
        return;
    }
    LowerStageFlags();

    if (word == "Build") {
        if (!SweepOn) {
            ReadBuildScripts();
            return;
        }
        SweepScope scope(SweepRunning);
        int step = 1;
        ModelerPtr->SetFrequency(SweepStart, SweepStepSource(step));
        ReadBuildScripts();
        ModelerPtr->FinishFirstStep();
        for (double f = SweepStart + SweepStep; SweepEnd >= f; f += SweepStep) {
            ModelerPtr->SetFrequency(f, SweepStepSource(++step));
            // The step's elements take their property values anew; after the last step nothing
            // builds until the next build start.
            ModelerPtr->OpenBuildTakings();
            ReadBuildScripts();
            ModelerPtr->FinishStep();
        }
    } else if (word == "CreateHONodes") {
        // The high-order nodes of another order make way for those of this one.
        ModelerPtr->ReplaceHighOrderNodesOfAnotherOrder();
        StageScope stage(*this, "CreateHONodes");
        CreateHONodesStage = true;
        const std::size_t nodes = ModelPtr->GetNodesArray().size();
        ReadCompanionScript("-1.dat", "CreateHONodes");
        // Nodes made since a solve hold no solved values.
        if (ModelPtr->GetNodesArray().size() > nodes)
            ModelerPtr->RecordNodesMade("\"ProblemType = CreateHONodes\"");
    } else if (word == "CreateQHONodes") {
        // The straight high-order nodes make way for the mesher's middle nodes.
        ModelerPtr->ReplaceHighOrderNodesOfAnotherOrder(true);
        const std::size_t nodes = ModelPtr->GetNodesArray().size();
        ReadCompanionScript("-6.dat", "CreateQHONodes");
        if (ModelPtr->GetNodesArray().size() > nodes)
            ModelerPtr->RecordNodesMade("\"ProblemType = CreateQHONodes\"");
    } else if (word == "MakeContact") {
        ReadCompanionScript("-3.dat", "MakeContact");
    } else if (word == "ImposePBC") {
        ReadCompanionScript("-7.dat", "ImposePBC");
    } else if (word == "FindSing2L") {
        StageScope stage(*this, "FindSing2L");
        ModelerPtr->IniEraseExtraNodes();
        FindSing2LStage = true;
        ReadCompanionScript("-1.dat", "FindSing2L");
        ModelerPtr->EndEraseExtraNodes();
    } else if (word == "FindSing3L") {
        StageScope stage(*this, "FindSing3L");
        FindSing3LStage = true;
        ReadCompanionScript("-1.dat", "FindSing3L");
    } else if (word == "FindSing4L") {
        StageScope stage(*this, "FindSing4L");
        FindSing4LStage = true;
        ReadCompanionScript("-1.dat", "FindSing4L");
    } else if (word == "FindSing5L") {
        StageScope stage(*this, "FindSing5L");
        FindSing5LStage = true;
        ReadCompanionScript("-1.dat", "FindSing5L");
    } else if (word == "FindSing6L") {
        StageScope stage(*this, "FindSing6L");
        FindSing6LStage = true;
        ReadCompanionScript("-1.dat", "FindSing6L");
    } else if (word == "PrintHOMesh") {
        ModelerPtr->CheckResultMesh(ModelerPtr->StatementName("\"ProblemType = PrintHOMesh\""));
        PrintResultMesh();
    } else if (word == "CalculateH") {
        ModelerPtr->StartDerivingStage("\"ProblemType = CalculateH\"", {},
                                       {{REAL_H.Key(), REAL_H.Name()}, {IMAG_H.Key(), IMAG_H.Name()}});
        StageScope stage(*this, "CalculateH");
        CalculateHStage = true;
        ModelerPtr->IniHDerivation();
        ReadDerivingScript("-1.dat", "CalculateH");
        ModelerPtr->EndHDerivation();
        CalculateHStage = false;
    } else if (word == "CalculateJouleHeating") {
        ModelerPtr->StartDerivingStage("\"ProblemType = CalculateJouleHeating\"", {REAL_E.Key(), IMAG_E.Key()},
                                       {{JOULE_HEATING.Key(), JOULE_HEATING.Name()}});
        StageScope stage(*this, "CalculateJouleHeating");
        CalculateJouleHeatingStage = true;
        ModelerPtr->IniJouleHeating();
        ReadDerivingScript("-1.dat", "CalculateJouleHeating");
        ModelerPtr->EndJouleHeating();
        OutputPtr->Print(JOULE_HEATING);
        CalculateJouleHeatingStage = false;
    } else if (word == "CalculateJ") {
        ModelerPtr->StartDerivingStage(
            "\"ProblemType = CalculateJ\"", {},
            {{REAL_J.Key(), REAL_J.Name()}, {IMAG_J.Key(), IMAG_J.Name()}, {MOD_J.Key(), MOD_J.Name()}});
        StageScope stage(*this, "CalculateJ");
        CalculateJStage = true;
        ModelerPtr->IniJCalculation();
        ReadDerivingScript("-1.dat", "CalculateJ");
        ReadDerivingScript("-2.dat", "CalculateJ");
        ModelerPtr->EndJCalculation();
        CalculateJStage = false;
    } else {
        ModelerPtr->SetProblemType(word);
    }
}

void Kernel::SweepFrequency(double start, double end, double step)
{
    if (SweepRunning) {
        // The running sweep given again changes nothing.
        if (Modeler::SameFrequency(start, SweepStart) && Modeler::SameFrequency(end, SweepEnd) &&
            Modeler::SameFrequency(step, SweepStep))
            return;
        RefuseFrequencyChange("SweepFrequency", String());
    }
    if (BuildAssembling())
        RefuseFrequencyChange("SweepFrequency", String());
    // Only a sweep that would never end is refused. The frequencies are start, start + step, ...
    // by repeated addition while they do not exceed the end, and the start always runs; so a step
    // that is zero or negative, or a step that stops moving the frequency before the end, is
    // harmless as long as start + step is already past the end.
    const char* cause = nullptr;
    if (!std::isfinite(start) || !std::isfinite(end)) {
        cause = "the start and the end must be finite";
    } else if (!(start > 0.0)) {
        // Every frequency of the sweep must be above zero, as a single frequency must.
        cause = "the start must be above zero, as every frequency of a time-harmonic field";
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
    SweepSource = ModelerPtr->StatementName("\"SweepFrequency\"");
}

String Kernel::SweepStepSource(int step) const
{
    String source;
    source << "frequency " << step << " of the sweep of " << SweepSource;
    return source;
}

void Kernel::SetFrequency(double w)
{
    // A time-harmonic field needs a frequency above zero: at zero the wave part of the system
    // vanishes and the conductivity terms divide by zero, and below zero they change sign.
    if (!(w > 0.0) || !std::isfinite(w)) {
        String message;
        message << ModelerPtr->StatementName("\"ProblemFrequency\"") << ": the angular frequency " << w
                << " rad/s is not a finite number above zero; give omega = 2 pi f in rad/s, above zero";
        throw std::invalid_argument(message);
    }
    if (SweepRunning)
        RefuseFrequencyChange("ProblemFrequency", String());
    if (BuildAssembling()) {
        // The build's own frequency given again changes nothing, and the system keeps it.
        if (Modeler::SameFrequency(w, ModelerPtr->frequency))
            return;
        std::string from, to;
        Modeler::FrequenciesInHz(ModelerPtr->frequency, w, from, to);
        String change;
        change << " from " << from << " Hz";
        if (!ModelerPtr->frequencySource.empty())
            change << " (set by " << ModelerPtr->frequencySource << ")";
        change << " to " << to << " Hz";
        RefuseFrequencyChange("ProblemFrequency", change);
    }
    SweepOn = false;
    ModelerPtr->SetFrequency(w, ModelerPtr->StatementName("\"ProblemFrequency\""));
}

void Kernel::RefuseFreeingNumberedComponent(unsigned id, int slot) const
{
    const Modeler& modeler = *ModelerPtr;
    // The build start numbers the equations; every frequency of a sweep solves with that numbering.
    if (!SweepRunning && !(modeler.buildStarted && !modeler.buildSolved))
        return;
    if (!ModelPtr->GetNode(static_cast<int>(id) - 1)->GetDof(static_cast<unsigned>(slot))->IsFixed())
        return;
    String message;
    message << "\"No[" << id << "].E" << "xyz"[slot] << ".FreeC\" in " << StatementPlace()
            << ": the component is fixed in the equations numbered at the build start ("
            << modeler.StatementText("ElementsGroup", modeler.buildStartPlace) << ")";
    if (SweepRunning)
        message << ", which every frequency of the sweep of " << SweepSource << " solves";
    else
        message << ", which the build solves";
    message << ", so freeing it now would reach no system; give \"FreeC\" before \"ElementsGroup\"";
    throw std::invalid_argument(message);
}

void Kernel::GenerateLinearSolver(const String& preconditioner, const String& method, int max_iterations,
                                  int report_interval, double tolerance)
{
    ModelerPtr->GenerateLinearSolver(String(preconditioner), String(method), max_iterations, report_interval,
                                     tolerance);
}

void Kernel::Solve(const String&, const String&)
{
    // A build without volume elements is refused before anything is checked against its tetrahedra.
    ModelerPtr->CheckBuildHasTetrahedra();
    ModelerPtr->SolveProblem();
    // The build's system is solved: what follows reads its solution.
    if (BuildRunning)
        BuildSolved = true;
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
