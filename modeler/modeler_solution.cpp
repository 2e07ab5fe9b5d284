// Solver choice, the solve with its back-transforms, and the end of a frequency step.

#include "modeler/modeler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "core/stop_request.h"
#include "solvers/MatrixFileWritting.h"
#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/complex_solver.h"
#include "solvers/qmr_complex_solver.h"

namespace Oxlume
{

namespace
{

// Writes 0 into "IsSolved.dat" when the external solve ends. Reset() does it on the normal way out,
// where a failure to write is reported; on a way out by an error the destructor does it, and a
// failure to write then must not hide that error.
class SolvedFlagReset
{
public:
    SolvedFlagReset() : pending(true) {}
    ~SolvedFlagReset()
    {
        if (!pending)
            return;
        try
        {
            WriteInSolvedFile(0);
        }
        catch (...)
        {
        }
    }
    void Reset()
    {
        pending = false;
        WriteInSolvedFile(0);
    }

    SolvedFlagReset(SolvedFlagReset const&) = delete;
    SolvedFlagReset& operator=(SolvedFlagReset const&) = delete;

private:
    bool pending;
};

// The external solution is judged by its true residual as an iterative solve is: a true relative
// residual ||Ax-b||/||b|| of 1 or more (all zeros gives 1), or one that is not a finite number, is
// no result; above the limit that a converged iterative solve may show at the tightest tolerances,
// 1e-6, the solution has not converged, and the run goes on with a warning.
void JudgeExternalSolution(ResidualNorms const& norms, Vector<std::complex<double> > const& solution,
                           double angularFrequency)
{
    double const limit = 1e-6;
    double const relative = norms.residual / norms.rhs;
    if (!std::isfinite(norms.residual))
    {
        // The values are finite (checked before), so the product A*x overflowed.
        auto size = [&solution](std::size_t i) {
            return std::max(std::fabs(solution[i].real()), std::fabs(solution[i].imag()));
        };
        std::size_t largest = 0;
        for (std::size_t i = 1; i < solution.size(); ++i)
            if (size(i) > size(largest))
                largest = i;
        std::ostringstream message;
        message << "Solve: the true residual ||Ax-b|| of the external solver's solution overflows: \"Vector_x.dat\" "
                   "holds values far out of scale, the largest being value "
                << largest + 1 << ", " << solution[largest];
        throw std::runtime_error(message.str());
    }
    if (!(relative < 1.0))
    {
        std::ostringstream message;
        message << "Solve: the true relative residual ||Ax-b||/||b|| of the external solver's solution is " << relative
                << ", not below 1: the solution is no better than none (all zeros gives 1), although the external "
                   "solver reported success (\"IsSolved.dat\" held 1); check what it writes into \"Vector_x.dat\"";
        throw std::runtime_error(message.str());
    }
    if (relative > limit)
        std::cerr << "Warning! Solve at " << angularFrequency / (2.0 * 3.141592653589793)
                  << " Hz: the true relative residual ||Ax-b||/||b|| of the external solver's solution is "
                  << relative << ", above " << limit << ": the solve has not converged." << std::endl;
}

void RefuseNonFiniteSolution(Vector<std::complex<double> > const& solution, char const* route)
{
    for (std::size_t i = 0; i < solution.size(); ++i)
        if (!std::isfinite(solution[i].real()) || !std::isfinite(solution[i].imag()))
        {
            std::ostringstream message;
            message << "Solve: " << route << " gave a value that is not a finite number at equation " << i << " "
                    << solution[i];
            throw std::runtime_error(message.str());
        }
}

// An unconverged but finite solve carries on after its report. A true residual or a solution that
// is not a finite number means that the system, its right-hand side or the initial guess held such
// values, or that the iteration overflowed: that is no result, and the run must not report it.
void RefuseNonFiniteSolve(ComplexSolver const& solver, Vector<std::complex<double> > const& solution)
{
    std::ostringstream message;
    // With ||b|| = 0 the solve ends before any residual is formed; the solution is checked below.
    if (solver.RhsNorm() != 0.0 && !std::isfinite(solver.ResidualNorm()))
    {
        message << "Solve: the true residual ||Ax-b|| of the iterative solve is " << solver.ResidualNorm()
                << ", not a finite number; the system, its right-hand side or the initial guess holds values "
                   "that are not finite numbers";
        throw std::runtime_error(message.str());
    }
    RefuseNonFiniteSolution(solution, "the iterative solve");
}

// The verdict follows the true residual as well as the solver's estimate. A true relative residual
// of 1 or more is worse than the zero solution: no result at all. Below 1 an unconverged solve goes
// on as any unconverged solve, and says so on standard error with its figures and the frequency
// (hertz) of the step, so that a sweep shows which step it was: between the solver's limit and 1
// although the estimate says converged, or with the estimate above the tolerance, where the solve
// stopped at its iteration limit, at a breakdown of its recurrence or where it made no more
// progress. The messages name the "LinearSolver" statement that chose the solver (`solverPlace`,
// "line 2 of guide-5.dat", or "" when not known).
void CheckTrueResidual(ComplexSolver const& solver, double frequencyHz, std::string const& solverPlace)
{
    std::string const statement = "\"LinearSolver\"" + (solverPlace.empty() ? "" : " at " + solverPlace);
    // A right-hand side of zeros is refused before the solve: a zero norm here is one that
    // underflowed, and the solver has then kept its start vector.
    if (solver.RhsNorm() == 0.0)
        throw std::runtime_error("Solve: the norm ||b|| of the right-hand side underflows to 0, so the solver kept its "
                                 "start vector; the sources or the ports hold values far out of scale");
    double const relative = solver.ResidualNorm() / solver.RhsNorm();
    bool const atLimit = solver.Iterations() >= solver.MaxIterations();
    if (!(relative < 1.0))
    {
        std::ostringstream message;
        message << "Solve: the true relative residual ||Ax-b||/||b|| of the iterative solve is " << relative
                << " (solver estimation " << solver.Estimation()
                << "), not below 1: the solution is worse than none; ";
        if (atLimit)
            message << "the solve stopped at its limit of " << solver.MaxIterations()
                    << " iterations before it got anywhere: raise the limit (the first number of " << statement << ")";
        else if (solver.BrokeDown())
            message << "the iteration broke down after " << solver.Iterations()
                    << " iterations (its next step divides by zero or overflows): another method or preconditioner "
                       "of "
                    << statement << " may get further";
        else if (solver.Stagnated())
            message << "the iteration made no more progress after " << solver.Iterations()
                    << " iterations: another method or preconditioner of " << statement << " may get further";
        else
            message << "the initial guess (\"RFIG\", \"vector_Xo.dat\") or the system holds values far out of scale";
        throw std::runtime_error(message.str());
    }
    if (solver.Converged())
        return;
    if (solver.Estimation() <= solver.Tolerance())
    {
        std::cerr << "Warning! Solve: the solver estimation " << solver.Estimation() << " is within the tolerance "
                  << solver.Tolerance() << ", but the true relative residual ||Ax-b||/||b|| is " << relative
                  << ", above " << solver.TrueResidualLimit() << ": the solve "
                  << (solverPlace.empty() ? "" : "of " + statement + " ") << "has not converged." << std::endl;
        return;
    }
    std::cerr << "Warning! Solve: the iterative solve at " << frequencyHz << " Hz stopped ";
    if (atLimit)
        std::cerr << "at its limit of " << solver.MaxIterations() << " iterations";
    else if (solver.BrokeDown())
        std::cerr << "at a breakdown of its recurrence after " << solver.Iterations() << " iterations";
    else if (solver.Stagnated())
        std::cerr << "where its iteration made no more progress, after " << solver.Iterations() << " iterations";
    else
        std::cerr << "after " << solver.Iterations() << " iterations";
    std::cerr << " with the solver estimation " << solver.Estimation() << " above the tolerance "
              << solver.Tolerance() << " and the true relative residual ||Ax-b||/||b|| " << relative
              << ": the solve " << (solverPlace.empty() ? "" : "of " + statement + " ") << "has not converged";
    if (atLimit)
        std::cerr << (solverPlace.empty() ? " (the limit is the first number of \"LinearSolver\")"
                                          : " (the limit is its first number)");
    std::cerr << "." << std::endl;
}

// A right-hand side of zeros has the zero solution: no port is excited and no current source
// drives the system, and every result would be zero or "-inf dB". When the build has a port
// numbered 0, the message tells why it excites nothing.
void RefuseZeroRightHandSide(Vector<std::complex<double> > const& b, Modeler const& modeler)
{
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] != 0.0)
            return;
    std::string const excitedPort = modeler.ExcitedPortWithoutExcitation();
    if (!excitedPort.empty())
        throw std::runtime_error("Solve: the right-hand side is zero: " + excitedPort);
    throw std::runtime_error("Solve: the right-hand side is zero: nothing excites the system (no port numbered 0, "
                             "no current source)");
}

} // namespace

template <class T>
void Modeler::SaveSystemSolution(Variable<T> const& variable)
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::set<boost::shared_ptr<Dof>, ComparePDof>::const_iterator it = dofSet.begin();
         it != dofSet.end(); ++it)
    {
        Dof& dof = **it;
        // A component freed after the numbering kept the id of a fixed one, beyond the system: it
        // was not solved and keeps its zero.
        if (dof.GetVariableKey() != variable.Key() || dof.IsFixed() || dof.EquationId() >= solution.size())
            continue;
        Node& node = *nodes[dof.NodeIndex()];
        (*model)(variable, node) = solution[dof.EquationId()];
    }
}

void Modeler::GenerateLinearSolver(String preconditioner, String method, int maxIterations, int printInterval,
                                   double tolerance)
{
    buildEndTime = time(0);
    // No build has started when the solver comes before any "ElementsGroup": nothing was built.
    const double buildSeconds = buildStartTime == 0 ? 0.0 : difftime(buildEndTime, buildStartTime);
    std::cout << "Building finished in " << buildSeconds << " seconds." << std::endl << std::endl;

    useExternalSolver = false;
    externalSolverCommand = String();
    std::string const& name = method;
    unsigned threads = static_cast<unsigned>(threadCount);
    unsigned iterations = static_cast<unsigned>(maxIterations);
    unsigned interval = static_cast<unsigned>(printInterval);
    if (name == "External_solver")
    {
        useExternalSolver = true;
        solverSelected = true;
        ReadExternalPathFromFile(caseName, externalSolverCommand);
        if (externalSolverCommand.empty())
        {
            std::ostringstream message;
            message << "LinearSolver: the external solver needs its command line in \"" << std::string(caseName)
                    << "-4.dat\", which is missing or empty";
            throw std::runtime_error(message.str());
        }
        return;
    }
    // The iteration stops when the relative residual is at most the tolerance: at 1 or more the
    // zero start vector already passes, and a negative or not-a-number tolerance is never met.
    if (!(tolerance >= 0.0 && tolerance < 1.0))
    {
        std::ostringstream message;
        message << "LinearSolver: the tolerance " << tolerance
                << " must be at least 0 and below 1: it is the relative residual ||Ax-b||/||b|| at which the "
                   "iteration stops";
        throw std::invalid_argument(message.str());
    }
    solverPlace = currentStatement;
    if (name == "Bi_Conjugate_Gradient")
        solver = boost::shared_ptr<ComplexSolver>(
            new BiCGComplexSolver(threads, iterations, interval, tolerance, preconditioner));
    else if (name == "Conjugate_Gradient")
        solver = boost::shared_ptr<ComplexSolver>(
            new CGComplexSolver(threads, iterations, interval, tolerance, preconditioner));
    else
        solver = boost::shared_ptr<ComplexSolver>(
            new QMRComplexSolver(threads, iterations, interval, tolerance, preconditioner));
    solverSelected = true;
}

void Modeler::SolveLinearSystem()
{
    if (!solverSelected || (!useExternalSolver && !solver))
        throw std::runtime_error("Solve: no linear solver has been chosen; a \"LinearSolver\" statement must come "
                                 "before \"Solve\"");
    // A solve releases the system; solving again needs a build (or a sweep step and new elements) in
    // between, or the previous frequency's solution would be reported once more.
    bool released = systemReleased || systemMatrix.Rows().size() != static_cast<std::size_t>(freeEquationCount) ||
                    rightHandSide.size() != static_cast<std::size_t>(freeEquationCount);
    if (released || (solvedBefore && assembledContributions == 0 && freeEquationCount > 0))
        throw std::runtime_error("Solve: nothing has been assembled since the last solve; a build must come "
                                 "between two solves");
    CheckNoWallFacesWaiting();

    RefuseZeroRightHandSide(rightHandSide, *this);
    solvedWithCurrentSource = currentSourceAssembled;
    currentSourceAssembled = false;
    if (useExternalSolver)
    {
        if (externalSolverCommand.empty())
            throw std::runtime_error("Solve: the external solver command is empty");
        // "IsSolved.dat" holds 0 on every way out of this solve, failures included, so that a 1 is
        // only ever seen from the external program of the solve that is reading it.
        SolvedFlagReset resetSolvedFlag;
        MatrixFilesRecord const matrixFiles = WriteMatrixInFile(systemMatrix);
        WriteVectorInFile(rightHandSide);
        WriteInSolvedFile(0);
        systemMatrix.FreeData();
        // The right-hand side is kept aside to judge the solution (the member is released); the
        // matrix is read back from its exchange files then, so that it is never held in memory
        // while the external solver runs.
        Vector<std::complex<double> > rhs;
        rhs.swap(rightHandSide);
        systemReleased = true;
        solvedBefore = true;
        assembledContributions = 0;
        std::cout << "TIRVO finish, solving with an external solver..." << std::endl << std::endl;
        // A second stop signal, or a hangup, ends the external solver's whole process group with the
        // program; a stop asked before it started keeps it from starting.
        int exitStatus = RunUnlessStopped(externalSolverCommand);
        if (exitStatus < 0 && errno == EINTR && StopSignal())
            throw StopRequest(StopSignal(), "before the external solver started");
        (void)exitStatus; // success is reported through the status file only
        ReadInfoSolverFromFile();
        std::string statusText;
        int status = ReadInSolvedFile(&statusText);
        if (status == 1)
            ReadVectorFromFile(solution);
        resetSolvedFlag.Reset();
        if (status != 1)
        {
            // A stale solution must never pass for this frequency's result.
            std::ostringstream message;
            message << "Solve: the external solver did not report a solution (\"IsSolved.dat\" ";
            if (statusText.empty())
                message << "is missing or empty)";
            else if (statusText == std::to_string(status))
                message << "held " << status << " instead of 1)";
            else
                message << "held \"" << statusText << "\" instead of 1)";
            throw std::runtime_error(message.str());
        }
        RefuseNonFiniteSolution(solution, "the external solver");
        JudgeExternalSolution(ResidualOfMatrixFiles(matrixFiles, rhs, solution), solution, frequency);
        return;
    }

    std::cout << "Solving linear system..." << std::endl << std::endl;
    // Another number of values than unknowns is warned of once in a run: a sweep reads the same file
    // at every frequency.
    if (readInitialGuess && ReadInitialGuess(solution, !initialGuessCountWarned))
        initialGuessCountWarned = true;
    solver->SetWriteStepResult(writeStepResult);
    // Nothing reads the matrix after the solve: the solver packs it in its own place, so that the
    // matrix is never held twice.
    solver->SetReleaseMatrix(true);
    solver->Solve(systemMatrix, rightHandSide, solution);
    // Checked before the restart file can be overwritten.
    RefuseNonFiniteSolve(*solver, solution);
    CheckTrueResidual(*solver, frequency / (2.0 * 3.141592653589793), PlaceText(solverPlace));
    if (writeFinalResult)
        WriteResultsInFile(solution);
    std::cout << "Solver finished." << std::endl << std::endl;
    systemMatrix.FreeData();
    Vector<std::complex<double> >().swap(rightHandSide);
    systemReleased = true;
    solvedBefore = true;
    assembledContributions = 0;
}

void Modeler::SolveProblem()
{
    // Tetrahedra that no stage read before the build start (no "CreateHONodes" stage) are known now.
    WarnUntiedCoincidentCorners();
    CheckFacesOfMesh();
    LookForReentrantWallEdges(meshTetrahedra);
    WarnReentrantWallEdges();
    CheckPortFaces();
    CheckNoContactPairsWaiting();
    CheckNoPeriodicFacesWaiting();
    WarnUnmarkedCoaxialConductors();
    CheckAxisOfBuildStart();
    // Projections and integrals given since the build start measured an earlier solve.
    std::string const solve = "the solve (" + StatementName("Solve") + ")";
    DropUnusedProjections(solve);
    DropUnusedIntegrals(solve);
    SolveLinearSystem();
    RecordSolve();
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        (*model)(cEx, node) = complexZero;
        (*model)(cEy, node) = complexZero;
        (*model)(cEz, node) = complexZero;
    }
    SaveSystemSolution(cEx);
    SaveSystemSolution(cEy);
    SaveSystemSolution(cEz);
    UpdateAxisToCartesian();
    UpdateCoordEPEC();
    UpdateContactCoord();
    UpdateCoordEPBC();
    RecordSolvedTies();
}

// End of one frequency of a sweep: reports of ports and integrals, then an empty system for the next.
static void FinishFrequencyStep(Modeler& m, bool first)
{
    // Everything is checked before anything is printed or written.
    bool const projected = !m.portProjections.empty();
    if (projected)
        m.CalculateSijParameters();
    m.RefuseNonFiniteIntegrals();
    if (projected)
    {
        PrintSijParameters(m.scatteringParameters, m.frequency);
        if (first)
            WriteSijHeaderFiles(m.scatteringParameters);
        WriteSijInFiles(m.scatteringParameters, m.frequency);
        m.scatteringParameters.clear();
    }
    if (!m.volumeIntegralsE.empty())
    {
        PrintViParameters(m.volumeIntegralsE, m.volumeIntegralsH, m.volumeIntegralsJ, m.regionVolumes, m.frequency);
        if (first)
            WriteViHeaderFiles(m.volumeIntegralsE);
        WriteViInFiles(m.volumeIntegralsE, m.volumeIntegralsH, m.volumeIntegralsJ, m.frequency);
    }
    if (!m.surfaceIntegralsE.empty())
    {
        PrintSurfiParameters(m.surfaceIntegralsE, m.surfaceIntegralsH, m.surfaceIntegralsJ, m.regionAreas,
                             m.frequency);
        if (first)
            WriteSurfiHeaderFiles(m.surfaceIntegralsE);
        WriteSurfiInFiles(m.surfaceIntegralsE, m.surfaceIntegralsH, m.surfaceIntegralsJ, m.frequency);
    }
    m.ForgetIntegrals();
    std::size_t count = static_cast<std::size_t>(m.freeEquationCount);
    m.rightHandSide.resize(count, m.complexZero);
    m.systemMatrix.Resize(count);
    if (m.systemReleased)
        m.assembledContributions = 0;
    m.systemReleased = false;
    // The next frequency is a new build, in which every element is given anew.
    m.ForgetBuildElements();
    std::cout << "Building linear system..." << std::endl;
    m.buildStartTime = time(0);
}

void Modeler::FinishFirstStep()
{
    FinishFrequencyStep(*this, true);
}

void Modeler::FinishStep()
{
    FinishFrequencyStep(*this, false);
}

} // namespace Oxlume
