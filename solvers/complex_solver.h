#ifndef OXLUME_COMPLEX_SOLVER_H
#define OXLUME_COMPLEX_SOLVER_H

// Base of the iterative solvers of the complex symmetric system A*x = b (upper triangle of A
// stored). It holds the settings, times and counts a solve, keeps the residual norms and prints
// the solver report on standard output. The subclasses implement the iteration, plain or with the
// symmetric diagonal scaling selected by the preconditioner name "Diagonal".

#include <cmath>
#include <complex>
#include <ctime>
#include <cstdint>
#include <vector>

#include "core/csr_matrix.h"
#include "core/oxlume_string.h"
#include "core/vector.h"
#include "solvers/complex_matrix_operations.h"
#include "solvers/thread_team.h"

namespace Oxlume {

class ComplexSolver {
public:
    typedef std::complex<double> ValueType;
    typedef CSRMatrix<ValueType> SparseMatrixType;
    typedef Vector<ValueType> VectorType;

    ComplexSolver(unsigned int threads, unsigned int maxIterations, unsigned int printInterval, double tolerance,
                  String const& preconditioner);
    virtual ~ComplexSolver() {}

    // Solves A*x = b; x is the start vector on entry and the solution on return. b and x must be
    // as long as A has rows (std::invalid_argument otherwise). b holds its entry values again on
    // return, up to rounding after a scaled solve.
    virtual void Solve(SparseMatrixType& A, VectorType& b, VectorType& x);

    // Writes the solver report on standard output.
    virtual void PrintInfo();

    // Save the current solution to "vector_Xo.dat" at every progress line.
    void SetWriteStepResult(bool write) { writeStepResult = write; }

    // Let Solve pack the matrix in its own place: each row of A is freed as it is copied, so
    // that the solve never holds the matrix twice, and A ends without rows (a zero right-hand
    // side leaves it as it is). For a caller that has no use for A after the solve.
    void SetReleaseMatrix(bool release) { releaseMatrix = release; }

    unsigned int Iterations() const { return iterations; }
    unsigned int MaxIterations() const { return maxIterations; }
    double ResidualNorm() const { return residualNorm; }
    double RhsNorm() const { return rhsNorm; }
    double Estimation() const { return estimation; }
    double Tolerance() const { return tolerance; }
    // True when the last solve ended because its recurrence broke down: a step would have divided
    // by zero or given values that are not finite numbers. x is then the last finite iterate, or at
    // a tolerance of 0 the iterate of least residual (KeptEarlierIterate).
    bool BrokeDown() const { return brokeDown; }
    // True when the last solve, at a tolerance of 0, ended because its iteration made no more
    // progress (see NoMoreProgress). x is then the iterate of least residual.
    bool Stagnated() const { return stagnated; }
    // True when the last solve returned an earlier iterate than its last (tolerance 0 only: an
    // earlier iterate had a smaller true residual); KeptIteration is then the iteration of it.
    bool KeptEarlierIterate() const { return keptEarlier; }
    unsigned int KeptIteration() const { return keptIteration; }

    // The verdict of the last solve (||b|| not zero): the iteration's estimate is within the
    // tolerance, and so is the true relative residual ||b - A*x||/||b||, up to TrueResidualLimit().
    // The estimate alone can be far off: the recursive residual of an iteration started from huge
    // values, or run on a system whose entries underflow, drifts from the true one.
    // Tolerance 0 asks for every step that still lowers the residual: its end at a breakdown or where
    // the iteration makes no more progress is the end it asked for, and the true residual alone
    // judges it.
    bool Converged() const
    {
        return (estimation <= tolerance || (tolerance == 0.0 && (brokeDown || stagnated))) &&
               residualNorm / rhsNorm <= TrueResidualLimit();
    }
    // The largest true relative residual a converged solve may show: max(1000 * tolerance, 1e-6).
    double TrueResidualLimit() const { return 1000.0 * tolerance > 1e-6 ? 1000.0 * tolerance : 1e-6; }

    // Diagonal scaling of this solver's system (see InitializeScaling).
    void InitializePrecond(SparseMatrixType& A) { InitializeScaling(A, diagonalScaling, workVector); }
    void ApplyPrecond(std::vector<ValueType>& v) { ApplyScaling(diagonalScaling, v); }
    void ApplyInversePrecond(std::vector<ValueType>& v) { ApplyInverseScaling(diagonalScaling, v); }
    void PrecondMultSym(SparseMatrixType const& A, std::vector<ValueType> const& x, std::vector<ValueType>& y)
    {
        ScaledProduct(false, A, diagonalScaling, workVector, x, y);
    }
    void PrecondConjgMultSym(SparseMatrixType const& A, std::vector<ValueType> const& x,
                             std::vector<ValueType>& y)
    {
        ScaledProduct(true, A, diagonalScaling, workVector, x, y);
    }

protected:
    // The whole solve shared by the subclasses: StartSolve under `name`, then the plain or the
    // scaled solve as the preconditioner selects. Runs on a team of threads when the system is
    // large enough for the kernels to use them.
    void SolveIteratively(char const* name, SparseMatrixType& A, VectorType& b, VectorType& x);

    // The watch of a solve at a tolerance of 0 over its progress (NoMoreProgress).
    struct ProgressWatch {
        std::vector<ValueType> leastIterate; // the iterate of least true residual at a checkpoint
        std::vector<ValueType> product;      // work vector of the true residual
        double leastResidual = 0.0;          // its true residual
        double leastEstimate = 0.0;          // the iteration's estimate when it was taken
        unsigned int leastIteration = 0;     // and its iteration
        double checkResidual = 0.0;          // the true residual at the last checkpoint
        unsigned int checkIteration = 0;     // and its iteration
        unsigned int nextCheck = 0;          // the iteration of the next checkpoint
        double markEstimate = 0.0;           // the mark: the estimate at its last halving
        unsigned int markIteration = 0;      // and its iteration
    };
    // The smallest number of iterations in which the estimate must halve, and the smallest
    // spacing of checkpoints (NoMoreProgress).
    static constexpr unsigned int kStallWindow = 50;
    static constexpr unsigned int kCheckSpacing = 10;
    static constexpr double kStallLevel = 1e-8;

    // Tolerance 0: starts the watch with the start vector x as the iterate of least residual.
    void StartProgressWatch(VectorType const& b, VectorType const& x, bool scaled);
    // Tolerance 0: returns in x the iterate of least true residual, the last one unless an earlier
    // checkpoint's was smaller, with its estimate in residualNorm; frees the watch's vectors.
    void KeepLeastResidualIterate(VectorType const& b, VectorType& x, bool scaled);
    // ||b - A*x|| of the system iterated on (D*A*D when `scaled`), into the watch's work vector.
    double IteratedResidualNorm(VectorType const& b, std::vector<ValueType> const& x, bool scaled);
    // Takes x as the iterate of least residual.
    void TakeLeastIterate(std::vector<ValueType> const& x, double trueResidual, double estimate);

    // Iterates on A*x = b, then replaces the residual by the true one and prints the report.
    void SolveUnscaled(SparseMatrixType& A, VectorType& b, VectorType& x);

    // Iterates on (D*A*D)*y = D*b with y = x/d, then returns to x and b, replaces the residual and
    // ||b|| by the unscaled ones and prints the report.
    void SolveScaled(SparseMatrixType& A, VectorType& b, VectorType& x);

    // The iteration proper, on the scaled system when `scaled`: updates x and residualNorm until
    // StopIteration holds. rhsNorm is ||b|| of the system iterated on. The products use the
    // solve's packed copy of the matrix.
    virtual void Iterate(VectorType& b, VectorType& x, bool scaled);

    // out := A*in, or (D*A*D)*in when `scaled`; with `conjugate` conj(A)*in, or (D*A*D)^H*in.
    void Multiply(bool scaled, std::vector<ValueType> const& in, std::vector<ValueType>& out,
                  bool conjugate = false);
    // The solution as the user sees it (D*x when `scaled`), for the step-result file.
    std::vector<ValueType> const& UnscaledSolution(bool scaled, std::vector<ValueType> const& x);

    // Prints the solver header, resets the counters and records the start time and ||b||.
    // Returns false when ||b|| is exactly zero (the solve is then over).
    bool IniSolver(char const* name, SparseMatrixType& A, VectorType& b);

    // Records the end time, ends the current line and prints the report.
    void FinishSolver();

    // Common start of every Solve: checks the sizes, calls IniSolver, sets up the diagonal scaling
    // when selected (it may give rows an explicit zero diagonal entry), makes the solve's packed
    // copy of A and measures the start residual with it. Returns true when the iteration must run;
    // otherwise the report is already out and x is unchanged.
    bool StartSolve(char const* name, SparseMatrixType& A, VectorType& b, VectorType& x);

    // ||b - A*x|| with the unscaled matrix (the solve's packed copy).
    double TrueResidualNorm(VectorType const& b, VectorType const& x) const;

    // The thread count of every kernel of the solve: the requested count, at most the processors
    // the process may use.
    int ThreadCount() const { return UsableThreadCount(static_cast<int>(threads)); }

    // Counts one iteration; true when a progress line is due.
    bool CountIteration();

    // Writes the progress line for the residual value `residual` (divided by rhsNorm here) and,
    // when step results are saved, writes `solution` to "vector_Xo.dat".
    void PrintProgressLine(double residual, std::vector<ValueType> const& solution);

    // True when the iteration must stop: the limit is reached or the residual is at or below the
    // target (a not-a-number residual stops too).
    bool StopIteration(double target) const
    {
        return iterations >= maxIterations || !(residualNorm > target);
    }

    // Tolerance 0 only (otherwise false at once, with no other effect): true when the iteration
    // makes no more progress, which sets `stagnated`. Called once per iteration, after the
    // iteration's estimate residualNorm and its iterate x are updated. At checkpoints spaced by a
    // sixteenth of the iterations so far it measures the true residual ||b - A*x|| of the system
    // iterated on and keeps the iterate of least true residual. No more progress is either
    //  - the estimate fallen a thousand times below the true residual, which has not halved since
    //    the previous checkpoint: rounding now dominates the true residual, and further steps only
    //    lower the estimate (they would go on until the estimate's squares underflow);
    //  - the estimate has not fallen below half its mark (its value at the last such fall) over half
    //    the iterations it took to reach the mark (at least kStallWindow iterations), once the mark
    //    is within kStallLevel of ||b||: the estimate has stalled or grows near the rounding level.
    //    Above that level a stall is the slow progress a usual tolerance waits out too, and the
    //    solve goes on to its iteration limit.
    bool NoMoreProgress(VectorType const& b, std::vector<ValueType> const& x, bool scaled);

    // What a step of a recurrence may use: a divisor or a step factor must be a finite number other
    // than 0, a coefficient a finite number. A value that fails ends the iteration at a breakdown
    // (brokeDown) before it reaches the iterate.
    static bool IsFinite(ValueType const& v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }
    static bool IsNonZeroFinite(ValueType const& v) { return v != 0.0 && IsFinite(v); }
    static bool IsNonZeroFinite(double v) { return v != 0.0 && std::isfinite(v); }

    bool UseDiagonalScaling() const { return preconditioner == "Diagonal"; }

    // Diagonal scaling shared by the subclasses: d_i = 1/sqrt(a_ii), or 1 where a_ii is zero or
    // the row has no diagonal entry (such a row gains an explicit zero diagonal entry at its end).
    void InitializeScaling(SparseMatrixType& A, std::vector<ValueType>& scaling, VectorType& work) const;
    void ApplyScaling(std::vector<ValueType> const& scaling, std::vector<ValueType>& v) const;
    void ApplyInverseScaling(std::vector<ValueType> const& scaling, std::vector<ValueType>& v) const;
    // y := D*A*D*x, or (D*A*D)^H * x with `conjugate`.
    void ScaledProduct(bool conjugate, SparseMatrixType const& A, std::vector<ValueType> const& scaling,
                       VectorType& work, std::vector<ValueType> const& x, std::vector<ValueType>& y) const;

    double tolerance;
    double residualNorm;
    double rhsNorm;
    double estimation;
    unsigned int threads;
    unsigned int maxIterations;
    unsigned int printInterval;
    unsigned int iterations;
    unsigned int problemSize;
    std::uint16_t printCounter;
    bool writeStepResult;
    // The last solve ended at a breakdown of its recurrence (IniSolver: false).
    bool brokeDown = false;
    // The last solve ended where its iteration made no more progress (IniSolver: false).
    bool stagnated = false;
    // The last solve returned the earlier iterate of iteration keptIteration (IniSolver: false).
    bool keptEarlier = false;
    unsigned int keptIteration = 0;
    std::time_t startTime;
    std::time_t endTime;
    String preconditioner;
    VectorType workVector;
    std::vector<ValueType> diagonalScaling;
    // Packed copy of the matrix while a solve runs (empty otherwise); the solve's products use it.
    PackedSymmetricMatrix systemCopy;
    bool copyHeld = false;
    bool releaseMatrix = false;
    ProgressWatch watch;
};

} // namespace Oxlume

#endif
