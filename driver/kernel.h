#ifndef TIRVO_DRIVER_KERNEL_H
#define TIRVO_DRIVER_KERNEL_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/oxlume_string.h"

namespace Oxlume
{

class Model;
class Modeler;
class Output;

// The driver of one run. It owns the model, the modeler and the results output, carries the
// stage flags and the frequency sweep, and runs the case's scripts; every statement of the input
// language acts on it.
class Kernel
{
public:
    Kernel();
    virtual ~Kernel();

    // Runs the case: opens CASE.dat, creates CASE.kempet.res and executes the script.
    void Execute(const String& case_name);

    // Stage dispatcher of "ProblemType" statements: a stage keyword re-reads companion scripts,
    // any other word is an analysis option for the modeler.
    void SetProblemType(const String& word);
    // Sets a sweep of angular frequencies start, start + step, ... up to end (rad/s) for the next
    // "Build" stages; the start always runs. A sweep that would never end (an infinite bound, or a
    // step that doesn't carry the frequency past the end) raises std::invalid_argument.
    void SweepFrequency(double start, double end, double step);
    // Sets a single angular frequency (rad/s) and cancels a sweep.
    void SetFrequency(double w);
    // "FreeC" on component `slot` (0, 1, 2 for Ex, Ey, Ez) of node `id`: refused while the equations
    // numbered at the build start hold (the build assembling, or its sweep running) and the
    // component is fixed, since freeing it then would reach no system of that build.
    void RefuseFreeingNumberedComponent(unsigned id, int slot) const;
    void GenerateLinearSolver(const String& preconditioner, const String& method, int max_iterations,
                              int report_interval, double tolerance);
    void Solve(const String& model_name, const String& strategy_name);
    void IniBuilding();
    void CreateTimeStep();
    void CreateSolutionStep();
    void Execute(const String& process_name, const String& argument);
    void GenerateSolvingStrategy(const String&, const String&, const String&);

    // Linearisation of high-order tetrahedra into the result mesh of the "PrintHOMesh" stage: each
    // element is written as 8, 27 or 64 linear tetrahedra that use all of its nodes, numbered on
    // from HOElementCounter, with the property id as material.
    void Print_2ndToLinear(int* nodes, unsigned property);
    void PrintHOElementInMesh_2ndToLinear(int* corners, unsigned property);
    void PrintHOElementInMesh_3thToLinear(int* corners, unsigned property);
    void PrintHOElementInMesh_4thToLinear(int* corners, unsigned property);

    // Number of nodes the model holds.
    int NodeCount() const;

    // "line N of SCRIPT" of the statement being run (the place each statement carries, made known
    // to the modeler while it runs); empty outside a statement with a place.
    String StatementPlace() const;
    // StatementPlace() of the first statement that failed (empty while none has).
    String FailedStatementPlace;
    // Places (script index, line) of the statements whose dropped ids were warned of in this run.
    std::set<std::pair<int, long long> > DroppedIdsWarned;

    boost::shared_ptr<Model> ModelPtr;
    boost::shared_ptr<Modeler> ModelerPtr;
    boost::shared_ptr<Output> OutputPtr;
    double CurrentTime;
    String CaseName;
    bool BuildStage;
    bool FindSing2LStage;
    bool FindSing3LStage;
    bool FindSing4LStage;
    bool FindSing5LStage;
    bool FindSing6LStage;
    bool CalculateHStage;
    bool CalculateJStage;
    bool CalculateJouleHeatingStage;
    bool CreateHONodesStage;
    bool PrintHOMeshStage;
    bool SweepOn;
    double SweepStart;
    double SweepEnd;
    double SweepStep;
    int HOElementCounter;

private:
    void LowerStageFlags();
    // Reads the companion script CaseName + suffix on this kernel. A script that is already being
    // read further up (a stage re-entered from its own script) is refused.
    void ReadCompanionScript(const char* suffix, const char* stage);
    // Reads the companion script of a stage that derives fields from the solution: a refusal to read
    // the solution names the stage's statement as the one that failed.
    void ReadDerivingScript(const char* suffix, const char* stage);
    // Raises std::runtime_error when CaseName + suffix is being read further up.
    void RefuseReentry(const char* suffix, const char* stage) const;
    void ReadBuildScripts();
    // Writes linear tetrahedra (four node ids and the material each) into the result mesh.
    void PrintLinearTetrahedra(const std::vector<std::vector<int> >& rows);

    // Companion scripts being read, outermost first.
    std::vector<String> ScriptsBeingRead;

    // A "Build" stage is reading its scripts for one frequency, and whether that frequency's system
    // has been solved yet. Until the solve the build assembles one system, which is built at one
    // frequency, one element order and one field mode, and none of its statements may be skipped.
    bool BuildRunning = false;
    bool BuildSolved = false;
    bool BuildAssembling() const { return BuildRunning && !BuildSolved; }
    // A stage word inside a build that is assembling: "PrintHOMesh" runs and leaves the build
    // running; any other stage is refused.
    void SetStageWhileAssembling(const String& word);

    // The stages that read "-1.dat" (and the scripts after it) and act on its element statements,
    // while they read them, outermost first.
    class StageScope;
    std::vector<const char*> RunningStages;
    // Whether a running stage holds the options it depends on: every such stage while it runs,
    // a build until its system is solved, and a sweep until its last frequency is done.
    bool StageHoldsOptions(const char* stage) const;
    bool OptionsHeld() const;
    // An option word read while stages hold their options: applied, and the stages go on; an option
    // that would change what a running stage depends on (the order, the curved elements, the field
    // mode) in the middle of it is refused, and the options are left as they were.
    void SetOptionInRunningStages(const String& word);
    // The "PrintHOMesh" stage: the linear result mesh of the elements of "-1.dat".
    void PrintResultMesh();
    // A "Build" stage is running its sweep, and the statement that set the sweep ("\"SweepFrequency\"
    // at line 9 of case.dat"). Each step of a sweep builds, solves and reports at its own frequency.
    bool SweepRunning = false;
    std::string SweepSource;
    // "frequency N of the sweep of ..." for the N-th frequency (from 1) of the running sweep.
    String SweepStepSource(int step) const;
    // Refuses a frequency statement that would change the frequency of the system being assembled, or
    // of a running sweep (its steps, or the frequency its step reports at). After a build's solve,
    // outside a sweep, a new frequency is sound: it is the next build's, and what reads the solution
    // refuses it.
    void RefuseFrequencyChange(const char* statement, const String& change) const;
};

class PropertiesLookupWatch;

// While a reader of the solution runs (a stage that derives fields from it, a projection, an
// integral), the property values it looks up are its own, not values taken by a build started
// since the solve: no one watches its lookups.
class SolutionReaderScope
{
public:
    SolutionReaderScope();
    ~SolutionReaderScope();
    SolutionReaderScope(const SolutionReaderScope&) = delete;
    SolutionReaderScope& operator=(const SolutionReaderScope&) = delete;

private:
    PropertiesLookupWatch* mWatch;
};

} // namespace Oxlume

#endif
