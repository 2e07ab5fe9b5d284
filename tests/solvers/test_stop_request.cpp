// A stop requested by a signal ends an iterative solve between two iterations, with StopRequest.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <csignal>
#include <string>

#include "core/stop_request.h"
#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/qmr_complex_solver.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::CoutCapture;
using solvers_test::Matrix;

namespace {

// Clears the stop request when the test ends, whatever happens.
struct StopRequestReset {
    // Runs on every exit from the test, including a failed assertion or an exception, so a pending
    // SIGTERM request cannot stop the solves of later tests.
    ~StopRequestReset() { SetStopSignal(0); }
};

TEST(StopRequest, EverySolverStopsAtItsFirstIterationOnceAStopIsRequested)
{
    StopRequestReset reset;
    unsigned int const n = 30;
    Matrix A;
    A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        // The guard leaves the last row with only its diagonal; every other row also gets -1 in
        // the next column.
        if (i + 1 < n)
            A.Rows()[i].push_back(std::make_pair(i + 1, cd(-1.0, 0.0)));
        A.Rows()[i].push_back(std::make_pair(i, cd(2.2, 0.2)));
    }
    for (char const* preconditioner : {"None", "Diagonal"}) {
        boost::shared_ptr<ComplexSolver> solvers[] = {
            boost::shared_ptr<ComplexSolver>(new BiCGComplexSolver(1, 1000, 10, 1e-12, preconditioner)),
            boost::shared_ptr<ComplexSolver>(new QMRComplexSolver(1, 1000, 10, 1e-12, preconditioner)),
            boost::shared_ptr<ComplexSolver>(new CGComplexSolver(1, 1000, 10, 1e-12, preconditioner)),
        };
        for (boost::shared_ptr<ComplexSolver> const& solver : solvers) {
            Vector<cd> b(n, cd(1.0, 0.5));
            Vector<cd> x(n, cd(0.0, 0.0));
            // Set before each Solve, so the request is already pending when the first iteration is
            // checked, which the message's "iteration 1" confirms.
            SetStopSignal(SIGTERM);
            CoutCapture capture;
            try {
                solver->Solve(A, b, x);
                // Reached only if Solve returned without throwing StopRequest.
                ADD_FAILURE() << "the solve ran to its end";
            } catch (StopRequest const& e) {
                EXPECT_EQ(SIGTERM, e.Signal());
                EXPECT_EQ(std::string("stopped by SIGTERM at iteration 1 of the iterative solve"), e.what());
            }
            // Without a request the same solve converges.
            SetStopSignal(0);
            Vector<cd> x2(n, cd(0.0, 0.0));
            solver->Solve(A, b, x2);
            // A count between 2 and 999 shows that the same solver object, reused after the stop,
            // runs a full solve without throwing.
            EXPECT_LT(solver->Iterations(), 1000u);
            EXPECT_GT(solver->Iterations(), 1u);
        }
    }
}

} // namespace
