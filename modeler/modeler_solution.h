#ifndef TIRVO_MODELER_MODELER_SOLUTION_H
#define TIRVO_MODELER_MODELER_SOLUTION_H

// The solve (modeler_solution.cpp): the solver and its route, the options of the solve, and what
// the solves so far have done with the system.

#include <boost/shared_ptr.hpp>

#include "core/oxlume.h"
#include "modeler/modeler_records.h"

namespace Oxlume
{

class ComplexSolver;

namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct SolverState
{
    boost::shared_ptr<ComplexSolver> solver;
    // Where the "LinearSolver" statement that made `solver` was written, for the messages of its solves.
    StatementPlace solverPlace;
    String externalSolverCommand;
    bool useExternalSolver = false;
    bool readInitialGuess = false;
    // Whether an initial guess with another number of values than unknowns was warned of in this run.
    bool initialGuessCountWarned = false;
    bool writeStepResult = false;
    bool writeFinalResult = false;
    int threadCount = 1;
    // True after "LinearSolver" chose a route; a solve before that is refused.
    bool solverSelected = false;
    // True while the solve has released the matrix rows and the right-hand side and no build start
    // or sweep step has re-created them.
    bool systemReleased = false;
    // True once a solve has run.
    bool solvedBefore = false;
    // True when a current source ("JE") entered the system since the last solve, and whether one
    // had entered the system of the last solve: without impressed currents the energy of the
    // scattering parameters can't exceed 1.
    bool currentSourceAssembled = false;
    bool solvedWithCurrentSource = false;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
