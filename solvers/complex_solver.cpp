/*
 * Drives the shared flow of the complex iterative solvers around a derived class's Iterate.
 * SolveIteratively checks sizes and picks a thread team. StartSolve resets the counters and builds
 * a packed symmetric copy of A for the products; it stops early when b is zero or x already meets
 * the tolerance. SolveScaled or SolveUnscaled then run Iterate between StartProgressWatch and
 * KeepLeastResidualIterate, and FinishSolver prints the summary. When the tolerance is 0, the
 * progress watch checks the true residual at growing spacings, flags stagnation and can restore
 * the iterate of least true residual. The flag copyHeld is shared state: a scope builds a copy
 * only when none is held, and ScaledProduct falls back to a temporary copy of a different A.
 */
#include "solvers/complex_solver.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/stop_request.h"
#include "solvers/MatrixFileWritting.h"
#include "solvers/complex_matrix_operations.h"
#include "solvers/kernel_parts.h"
#include "solvers/thread_team.h"

namespace Oxlume {

namespace {

// Makes the packed copy of A for an iteration called on its own and releases it when the
// iteration ends, also through an exception, so that no copy outlives the solve that made it. A
// copy that the solve already holds (made by StartSolve) is used as it is.
class SystemCopyScope {
public:
    // mOwner records whether this scope made the copy. Only the owner clears it, so a copy made by
    // StartSolve outlives an inner scope and is left to SolveIteratively's release.
    SystemCopyScope(PackedSymmetricMatrix& copy, bool& held, ComplexSparseMatrixType const& A, int threads)
        : mCopy(copy), mHeld(held), mOwner(!held)
    {
        if (mOwner) {
            mCopy.Assign(A, threads);
            mHeld = true;
        }
    }
    ~SystemCopyScope()
    {
        if (mOwner) {
            mCopy.Clear();
            mHeld = false;
        }
    }
    SystemCopyScope(SystemCopyScope const&) = delete;
    SystemCopyScope& operator=(SystemCopyScope const&) = delete;

private:
    PackedSymmetricMatrix& mCopy;
    bool& mHeld;
    bool mOwner;
};

} // namespace

// Norms, counters and times start at zero; the per-solve flags are reset by IniSolver at each
// solve.
ComplexSolver::ComplexSolver(unsigned int threads_, unsigned int maxIterations_, unsigned int printInterval_,
                             double tolerance_, String const& preconditioner_)
    : tolerance(tolerance_),
      residualNorm(0.0),
      rhsNorm(0.0),
      estimation(0.0),
      threads(threads_),
      maxIterations(maxIterations_),
      printInterval(printInterval_),
      iterations(0),
      problemSize(0),
      printCounter(0),
      writeStepResult(false),
      startTime(0),
      endTime(0),
      preconditioner(preconditioner_)
{
}

void ComplexSolver::Solve(SparseMatrixType&, VectorType&, VectorType&)
{
}

// Resets the per-solve state and sets problemSize from b. It returns false for a zero right-hand
// side, so no iteration runs and no relative residual divides by zero; endTime is set so the
// summary still shows a time.
bool ComplexSolver::IniSolver(char const* name, SparseMatrixType&, VectorType& b)
{
    std::cout << "Iterative solver: " << name << std::endl;
    std::cout << "Preconditioner  : " << preconditioner << std::endl;
    // The thread count sets the last bits of the results; say so when it is not the one asked for.
    if (ThreadCount() < static_cast<int>(threads))
        std::cout << "Threads         : " << ThreadCount() << " (" << threads << " requested, "
                  << AvailableProcessors() << " processors available)" << std::endl;
    std::cout << std::endl;
    iterations = 0;
    printCounter = 0;
    brokeDown = false;
    stagnated = false;
    keptEarlier = false;
    keptIteration = 0;
    problemSize = static_cast<unsigned int>(b.size());
    startTime = std::time(nullptr);
    rhsNorm = std::sqrt(cTwoNorm(b, ThreadCount()));
    // The comparison is exact, so any nonzero b, however small, goes on to the solve.
    if (rhsNorm == 0.0) {
        endTime = std::time(nullptr);
        return false;
    }
    return true;
}

void ComplexSolver::FinishSolver()
{
    endTime = std::time(nullptr);
    std::cout << std::endl;
    PrintInfo();
}

void ComplexSolver::PrintInfo()
{
    std::ostream& out = std::cout;
    // With ||b|| = 0 the relative lines are skipped, since each divides by rhsNorm.
    if (rhsNorm == 0.0) {
        out << "!!!!!!!!!!!!!!! ||b|| = 0 !!!!!!!!!!!!!!!" << std::endl;
    } else {
        if (Converged())
            out << "--------> CONVERGENCE ACHIEVED <-------- " << std::endl;
        else
            out << "!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!" << std::endl;
        out << std::endl;
        out << "||b||             = " << rhsNorm << std::endl;
        out << "||Ax-b||          = " << residualNorm << std::endl;
        out << "||Ax-b||/||b||    = " << residualNorm / rhsNorm << std::endl;
        out << "Solver estimation = " << estimation << std::endl;
    }
    out << std::endl;
    out << "Max. iterations: " << maxIterations << std::endl;
    out << "Tolerance      : " << tolerance << std::endl;
    out << "Problem size   : " << problemSize << std::endl;
    out << std::endl;
    out << "Iterations     : " << iterations << std::endl;
    if (brokeDown) {
        out << "Breakdown      : the next step divides by zero or overflows";
        // When an earlier iterate replaced the last one, the note about keeping the last finite
        // iterate would be false, so it is left out.
        if (!keptEarlier)
            out << "; the last finite iterate is kept";
        out << std::endl;
    }
    if (stagnated)
        out << "Stagnation     : the iteration makes no more progress" << std::endl;
    if (keptEarlier)
        out << "Kept iterate   : that of iteration " << keptIteration << ", of least true residual" << std::endl;
    out << "Time spent     : " << std::difftime(endTime, startTime) << " seconds" << std::endl;
    out << std::endl;
}

// The steps run in order. IniSolver comes first, then scaling may append diagonal entries to A
// through FindOrAppend, so the copy is taken after it. Then comes the starting true residual of x.
// For example, with tolerance 1e-6, ||b|| = 10 and ||b - A*x|| = 5e-6, the estimate is 5e-7, so
// the solve finishes without iterating. With a tolerance of 0, only an exact zero residual skips
// the iteration.
bool ComplexSolver::StartSolve(char const* name, SparseMatrixType& A, VectorType& b, VectorType& x)
{
    if (!IniSolver(name, A, b)) {
        FinishSolver();
        return false;
    }
    // The scaling may append diagonal entries, so it comes before the copy.
    if (UseDiagonalScaling())
        InitializePrecond(A);
    if (releaseMatrix)
        systemCopy.Take(A, ThreadCount());
    else
        systemCopy.Assign(A, ThreadCount());
    copyHeld = true;
    residualNorm = TrueResidualNorm(b, x);
    estimation = residualNorm / rhsNorm;
    if (estimation > tolerance)
        return true;
    FinishSolver();
    return false;
}

void ComplexSolver::SolveIteratively(char const* name, SparseMatrixType& A, VectorType& b, VectorType& x)
{
    // Sizes are checked before any state changes, so a mismatch throws with the solver untouched.
    if (A.Rows().size() != b.size() || x.size() != b.size()) {
        std::ostringstream text;
        text << name << " solver: the matrix has " << A.Rows().size() << " rows, the right-hand side "
             << b.size() << " and the solution " << x.size() << " entries";
        throw std::invalid_argument(text.str());
    }
    // A team only where some kernel of the solve can use it.
    std::size_t entries = 0;
    for (auto const& row : A.Rows())
        entries += row.size();
    kernel_parts::Thresholds const& thresholds = kernel_parts::CurrentThresholds();
    // A team is used only when b reaches the length threshold or the stored entries reach the
    // entry threshold; otherwise Run gets one thread.
    bool const team = b.size() >= thresholds.length || entries >= thresholds.entries;
    SolveTeam::Run(team ? ThreadCount() : 1, [&] {
        // The copy made by StartSolve lives until the solve ends, also through an exception.
        struct ReleaseCopy {
            ComplexSolver& solver;
            ~ReleaseCopy()
            {
                solver.systemCopy.Clear();
                solver.copyHeld = false;
            }
        } releaseCopy{*this};
        if (!StartSolve(name, A, b, x))
            return;
        if (UseDiagonalScaling())
            SolveScaled(A, b, x);
        else
            SolveUnscaled(A, b, x);
    });
}

void ComplexSolver::SolveUnscaled(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SystemCopyScope copy(systemCopy, copyHeld, A, ThreadCount());
    StartProgressWatch(b, x, false);
    Iterate(b, x, false);
    KeepLeastResidualIterate(b, x, false);
    // The estimate is taken from the iterated residual before residualNorm is overwritten with the
    // true residual of the original system.
    estimation = residualNorm / rhsNorm;
    residualNorm = TrueResidualNorm(b, x);
    FinishSolver();
}

void ComplexSolver::SolveScaled(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    // When the solve is called directly, no copy is held yet, so the scaling is set up here before
    // the scope takes the copy, in the same order as in StartSolve.
    if (!copyHeld)
        InitializePrecond(A);
    SystemCopyScope copy(systemCopy, copyHeld, A, ThreadCount());
    ApplyInversePrecond(x);
    ApplyPrecond(b);
    // rhsNorm is recomputed for the transformed b, so the iteration's target and estimate are
    // relative to the system it works on. After Iterate, the transforms are undone and rhsNorm is
    // recomputed, so the summary reports the original system.
    rhsNorm = std::sqrt(cTwoNorm(b, ThreadCount()));
    StartProgressWatch(b, x, true);
    Iterate(b, x, true);
    KeepLeastResidualIterate(b, x, true);
    estimation = residualNorm / rhsNorm;
    ApplyPrecond(x);
    ApplyInversePrecond(b);
    residualNorm = TrueResidualNorm(b, x);
    rhsNorm = std::sqrt(cTwoNorm(b, ThreadCount()));
    FinishSolver();
}

void ComplexSolver::Iterate(VectorType&, VectorType&, bool)
{
}

// The scaled products use workVector as scratch, so a vector returned by UnscaledSolution stays
// valid only until the next scaled product.
void ComplexSolver::Multiply(bool scaled, std::vector<ValueType> const& in, std::vector<ValueType>& out,
                             bool conjugate)
{
    if (scaled) {
        if (conjugate)
            cScaledConjgMultSym(systemCopy, diagonalScaling, in, workVector, out);
        else
            cScaledMultSym(systemCopy, diagonalScaling, in, workVector, out);
    } else if (conjugate) {
        cConjgMultSym(systemCopy, in, out);
    } else {
        cMultSym(systemCopy, in, out);
    }
}

// Unscaled, it returns x itself without copying; scaled, it writes x_i*d_i into workVector and
// returns that.
std::vector<ComplexSolver::ValueType> const& ComplexSolver::UnscaledSolution(bool scaled,
                                                                            std::vector<ValueType> const& x)
{
    if (!scaled)
        return x;
    cMultiplyEach(x, diagonalScaling, workVector, ThreadCount());
    return workVector;
}

// Always uses the unscaled symmetric product on the copy, so SolveScaled calls it only after
// undoing the scaling.
double ComplexSolver::TrueResidualNorm(VectorType const& b, VectorType const& x) const
{
    std::vector<ValueType> r(b.size(), ValueType(0.0, 0.0));
    cMultSym(systemCopy, x, r);
    cDeduct(b, r, ThreadCount());
    return std::sqrt(cTwoNorm(r, ThreadCount()));
}

// Measures the residual of the system being iterated, scaled or not, in the reused buffer
// watch.product.
double ComplexSolver::IteratedResidualNorm(VectorType const& b, std::vector<ValueType> const& x, bool scaled)
{
    watch.product.resize(b.size());
    Multiply(scaled, x, watch.product);
    cDeduct(b, watch.product, ThreadCount());
    return std::sqrt(cTwoNorm(watch.product, ThreadCount()));
}

void ComplexSolver::TakeLeastIterate(std::vector<ValueType> const& x, double trueResidual, double estimate)
{
    watch.leastIterate.assign(x.begin(), x.end());
    watch.leastResidual = trueResidual;
    watch.leastEstimate = estimate;
    watch.leastIteration = iterations;
}

// The watch is active only with a tolerance of 0. It records the start as the least iterate so far
// and plans the first checkpoint kCheckSpacing iterations ahead.
void ComplexSolver::StartProgressWatch(VectorType const& b, VectorType const& x, bool scaled)
{
    if (tolerance != 0.0)
        return;
    double const start = IteratedResidualNorm(b, x, scaled);
    TakeLeastIterate(x, start, start);
    watch.checkResidual = start;
    watch.checkIteration = 0;
    watch.nextCheck = kCheckSpacing;
    // The start vector's residual is no mark: an iteration often rises above it at first.
    watch.markEstimate = std::numeric_limits<double>::infinity();
    watch.markIteration = 0;
}

bool ComplexSolver::NoMoreProgress(VectorType const& b, std::vector<ValueType> const& x, bool scaled)
{
    if (tolerance != 0.0)
        return false;
    // A new mark is set only when the residual falls below half the last one: with a mark of 1e-8,
    // 6e-9 does not move it but 4e-9 does.
    if (residualNorm < 0.5 * watch.markEstimate) {
        watch.markEstimate = residualNorm;
        watch.markIteration = iterations;
    }
    // The stall window grows with the mark's iteration: a mark set at iteration 400 waits
    // max(kStallWindow, 200) iterations.
    unsigned int const window = std::max(kStallWindow, watch.markIteration / 2);
    bool const stalled =
        watch.markEstimate <= kStallLevel * rhsNorm && iterations - watch.markIteration >= window;
    if (iterations < watch.nextCheck && !stalled)
        return false;
    double const trueResidual = IteratedResidualNorm(b, x, scaled);
    if (trueResidual < watch.leastResidual)
        TakeLeastIterate(x, trueResidual, residualNorm);
    // The recursive and true residuals have drifted apart when the true one is over 1000 times
    // larger and has not halved since the last check. For example, an estimate of 1e-12 against a
    // true 1e-8 after 1.5e-8 is detached.
    bool const detached = 1000.0 * residualNorm < trueResidual && !(trueResidual < 0.5 * watch.checkResidual);
    watch.checkResidual = trueResidual;
    watch.checkIteration = iterations;
    // Checkpoints spread out as the solve goes on: at iteration 3200 the next one is
    // max(kCheckSpacing, 200) iterations later.
    watch.nextCheck = iterations + std::max(kCheckSpacing, iterations / 16);
    stagnated = detached || stalled;
    return stagnated;
}

void ComplexSolver::KeepLeastResidualIterate(VectorType const& b, VectorType& x, bool scaled)
{
    if (tolerance != 0.0)
        return;
    // The last checkpoint (or the start) measured the last iterate when the iteration ended there.
    double const last =
        watch.checkIteration == iterations ? watch.checkResidual : IteratedResidualNorm(b, x, scaled);
    // Only a strictly smaller earlier residual replaces x. residualNorm then takes that iterate's
    // estimate, so the estimation printed matches the kept x.
    if (watch.leastResidual < last) {
        x.assign(watch.leastIterate.begin(), watch.leastIterate.end());
        residualNorm = watch.leastEstimate;
        keptEarlier = true;
        keptIteration = watch.leastIteration;
    }
    // Swapping with empty vectors releases the buffers' memory, not only their contents.
    std::vector<ValueType>().swap(watch.leastIterate);
    std::vector<ValueType>().swap(watch.product);
}

bool ComplexSolver::CountIteration()
{
    // The stop signal is checked before counting, so the message names the iteration about to
    // start and iterations keeps the count completed.
    if (StopSignal()) // a stop requested by a signal ends the solve between two iterations
        throw StopRequest(StopSignal(), "at iteration " + std::to_string(iterations + 1) + " of the iterative solve");
    ++iterations;
    ++printCounter;
    // Returns true when printCounter reaches printInterval; PrintProgressLine resets the counter
    // for the next interval.
    return static_cast<unsigned int>(printCounter) == printInterval;
}

void ComplexSolver::PrintProgressLine(double residual, std::vector<ValueType> const& solution)
{
    std::cout << "it = " << iterations << "   res = " << residual / rhsNorm;
    printCounter = 0;
    if (writeStepResult) {
        WriteStepResultsInFile(solution);
        std::cout << "     <Write result in file done>";
    }
    std::cout << std::endl;
}

// Scaling is 1/sqrt(a_ii) with a complex root: a_ii = 4 gives 0.5. A diagonal of zero modulus
// gives 1, so that row is left unscaled. The diagonal entry is found or appended in A, so A may
// grow.
void ComplexSolver::InitializeScaling(SparseMatrixType& A, std::vector<ValueType>& scaling, VectorType& work) const
{
    scaling.resize(problemSize);
    work.resize(problemSize);
    for (unsigned int i = 0; i < problemSize; ++i) {
        ValueType const s = std::sqrt(A.FindOrAppend(i, i));
        if (std::abs(s) != 0.0)
            scaling[i] = ValueType(1.0, 0.0) / s;
        else
            scaling[i] = ValueType(1.0, 0.0);
    }
}

void ComplexSolver::ApplyScaling(std::vector<ValueType> const& scaling, std::vector<ValueType>& v) const
{
    cMultiplyEach(scaling, v, ThreadCount());
}

void ComplexSolver::ApplyInverseScaling(std::vector<ValueType> const& scaling, std::vector<ValueType>& v) const
{
    cDivideEach(scaling, v, ThreadCount());
}

void ComplexSolver::ScaledProduct(bool conjugate, SparseMatrixType const& A, std::vector<ValueType> const& scaling,
                                  VectorType& work, std::vector<ValueType> const& x, std::vector<ValueType>& y) const
{
    PackedSymmetricMatrix temporary;
    PackedSymmetricMatrix const* copy = &systemCopy;
    // The held copy is used only if it is a copy of this A; otherwise a temporary is built for
    // this one call and discarded.
    if (!copyHeld || !systemCopy.IsCopyOf(A)) {
        temporary.Assign(A, ThreadCount());
        copy = &temporary;
    }
    if (conjugate)
        cScaledConjgMultSym(*copy, scaling, x, work, y);
    else
        cScaledMultSym(*copy, scaling, x, work, y);
}

} // namespace Oxlume
