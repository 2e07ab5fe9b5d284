// Solver choice and the two solve routes, with the solution stored into the nodes.

#include "modeler_test_support.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <unistd.h>

#include "solvers/MatrixFileWritting.h"
#include "solvers/complex_solver.h"

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

// Reads a solver's thread count, which only the parallel products use.
struct SolverThreads : public Oxlume::ComplexSolver
{
    static unsigned Of(Oxlume::ComplexSolver const& solver) { return solver.*(&SolverThreads::threads); }
};

// A fresh working directory for the exchange files.
struct SolveRoutes : public ModelerFixture
{
    std::string previous, path;

    void SetUp() override
    {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        char pattern[] = "/tmp/tirvo_solve_XXXXXX";
        path = mkdtemp(pattern);
        ASSERT_EQ(0, chdir(path.c_str()));
        modeler->caseName = Oxlume::String("case");
    }

    void TearDown() override
    {
        if (chdir(previous.c_str()) == 0)
        {
            std::string command = "rm -rf '" + path + "'";
            int status = std::system(command.c_str());
            (void)status;
        }
    }

    static void Write(char const* name, std::string const& text)
    {
        std::ofstream out(name);
        out << text;
    }

    static std::string Read(char const* name)
    {
        std::ifstream in(name);
        std::string text, word;
        while (in >> word)
            text += word + " ";
        return text;
    }

    // One node, all three components free (ids: cEz 0, cEx 1, cEy 2); a diagonal system
    // diag(1, 2, 4) x = (1, 4, 12) with solution (1, 2, 3).
    void AssembleDiagonal()
    {
        if (model->GetNodesArray().empty())
            AddNode(0.5, 0.5, 0.5);
        StartBuild();
        Vector<int> e(3);
        Matrix<cd> k(3, 3);
        Vector<cd> f(3);
        double const d[3] = {1, 2, 4}, b[3] = {1, 4, 12};
        for (int i = 0; i < 3; ++i)
        {
            e[i] = i;
            k(i, i) = cd(d[i], 0);
            f[i] = cd(b[i], 0);
        }
        modeler->AssembleMatrix(e, k);
        modeler->AssembleRightHandSide(e, f);
    }
};

} // namespace

TEST_F(SolveRoutes, IterativeSolveStoresCartesianValuesAndReleasesTheSystem)
{
    AssembleDiagonal();
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("bi_conjugate_gradient"), 100, 10, 1e-12);
    modeler->SolveProblem();
    EXPECT_NE(std::string::npos, out.str().find("Building finished in 0 seconds.\n\n"));
    EXPECT_NE(std::string::npos, out.str().find("Quasi-Minimal Residual")); // unknown spelling
    EXPECT_NE(std::string::npos, out.str().find("Solver finished.\n\n"));
    EXPECT_NEAR(1.0, Value(Oxlume::cEz, 1).real(), 1e-10);
    EXPECT_NEAR(2.0, Value(Oxlume::cEx, 1).real(), 1e-10);
    EXPECT_NEAR(3.0, Value(Oxlume::cEy, 1).real(), 1e-10);
    EXPECT_TRUE(modeler->systemMatrix.Rows().empty());
    EXPECT_TRUE(modeler->rightHandSide.empty());
    EXPECT_EQ(3u, modeler->solution.size());
}

// The solution-file options and the thread count reach the iterative solver: "FSWRIF" saves the
// final solution only, "ESWRIF" also the solution of every progress line, "RFIG" starts from the
// saved solution, and "3pr" gives the solver three threads.
TEST_F(SolveRoutes, SolutionFileOptionsAndThreadCountReachTheSolver)
{
    char const* const stepSaved = "     <Write result in file done>";
    char const* const finalSaved = "Writing results vector in file...";
    struct Pass
    {
        std::vector<char const*> options;
        bool stepSaves, finalSave, guessRead;
    } const passes[] = {
        {{"FSWRIF", "3pr"}, false, true, false},
        {{"ESWRIF"}, true, true, false},
        {{"NWRIF", "RFIG"}, false, false, true},
    };
    for (Pass const& pass : passes)
    {
        SCOPED_TRACE(pass.options[0]);
        for (char const* word : pass.options)
            Option(word);
        for (std::size_t i = 0; i < modeler->solution.size(); ++i)
            modeler->solution[i] = cd(0, 0); // a start vector far from the solution
        AssembleDiagonal();
        CoutCapture out;
        modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("Bi_Conjugate_Gradient"), 100, 1, 1e-12);
        ASSERT_TRUE(modeler->solver);
        EXPECT_EQ(3u, SolverThreads::Of(*modeler->solver));
        modeler->SolveProblem();
        std::string const text = out.str();
        EXPECT_EQ(pass.stepSaves, text.find(stepSaved) != std::string::npos) << text;
        EXPECT_EQ(pass.finalSave, text.find(finalSaved) != std::string::npos) << text;
        EXPECT_EQ(pass.guessRead, text.find("Reading initial guess from file...") != std::string::npos) << text;
        // read from the file, the solution needs no iteration at all
        EXPECT_EQ(pass.guessRead, text.find("Iterations     : 0\n") != std::string::npos) << text;
        EXPECT_NEAR(2.0, Value(Oxlume::cEx, 1).real(), 1e-10);
        EXPECT_NEAR(3.0, Value(Oxlume::cEy, 1).real(), 1e-10);
        EXPECT_TRUE(std::ifstream("vector_Xo.dat").good());
    }
}

TEST_F(SolveRoutes, ExternalSolverResultIsReadOnlyWhenItReportsSuccess)
{
    Write("case-4.dat", "sh   solve.sh\n");
    Write("solve.sh", "printf '1 0\\n2 0 3 0\\n' > Vector_x.dat\necho 1 > IsSolved.dat\n"
                      "echo external ENDL done > info_solver.dat\n");
    AssembleDiagonal();
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("External_solver"), 0, 0, 0.0);
    EXPECT_EQ("sh solve.sh ", std::string(modeler->externalSolverCommand));
    modeler->SolveProblem();
    EXPECT_NE(std::string::npos, out.str().find("TIRVO finish, solving with an external solver...\n\n"));
    EXPECT_EQ(cd(2, 0), Value(Oxlume::cEx, 1));
    EXPECT_EQ(cd(3, 0), Value(Oxlume::cEy, 1));
    EXPECT_EQ("0 ", Read("IsSolved.dat"));
    EXPECT_TRUE(std::ifstream("Matrix_A_int.bin").good());
    EXPECT_TRUE(modeler->systemMatrix.Rows().empty());
}

TEST_F(SolveRoutes, ExternalSolverFailureIsAnErrorAndKeepsNoStaleResult)
{
    Write("case-4.dat", "sh fail.sh\n");
    Write("fail.sh", "printf '9 9 9 9 9 9' > Vector_x.dat\necho 0 > IsSolved.dat\n");
    AssembleDiagonal();
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("External_solver"), 0, 0, 0.0);
    EXPECT_THROW(modeler->SolveProblem(), std::runtime_error);
    for (std::size_t i = 0; i < modeler->solution.size(); ++i)
        EXPECT_EQ(cd(0, 0), modeler->solution[i]);
    EXPECT_EQ("0 ", Read("IsSolved.dat"));
}

// A solver that reports success but leaves a missing or short solution file: the solve fails, the
// solution is untouched, and the status file is back at 0 all the same.
TEST_F(SolveRoutes, UnreadableExternalSolutionIsAnErrorAndResetsTheStatus)
{
    struct Case
    {
        char const* name;
        char const* script;
        char const* cause;
    };
    Case const cases[] = {
        {"missing", "rm -f Vector_x.dat\necho 1 > IsSolved.dat\n", "cannot open \"Vector_x.dat\""},
        {"short", "printf '7 7\\n8 8\\n' > Vector_x.dat\necho 1 > IsSolved.dat\n", "holds 2 complex values, 3 needed"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write("case-4.dat", "sh solve.sh\n");
        Write("solve.sh", c.script);
        AssembleDiagonal();
        CoutCapture out;
        modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("External_solver"), 0, 0, 0.0);
        try
        {
            modeler->SolveProblem();
            ADD_FAILURE() << "the solve did not fail";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.cause)) << e.what();
        }
        for (std::size_t i = 0; i < modeler->solution.size(); ++i)
            EXPECT_EQ(cd(0, 0), modeler->solution[i]);
        EXPECT_EQ("0 ", Read("IsSolved.dat"));
    }
}

TEST_F(SolveRoutes, ExternalRouteWithoutACommandIsRefused)
{
    AssembleDiagonal();
    CoutCapture out;
    EXPECT_THROW(modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("External_solver"), 0, 0, 0.0),
                 std::runtime_error);
    Write("case-4.dat", "\n  \n");
    EXPECT_THROW(modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("External_solver"), 0, 0, 0.0),
                 std::runtime_error);
}

TEST_F(SolveRoutes, SecondSolveNeedsANewBuild)
{
    AssembleDiagonal();
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("Conjugate_Gradient"), 100, 10, 1e-12);
    modeler->SolveProblem();
    EXPECT_THROW(modeler->SolveProblem(), std::runtime_error);
    // a sweep step re-creates an empty system: solving it without new elements is refused too
    modeler->FinishStep();
    EXPECT_THROW(modeler->SolveProblem(), std::runtime_error);
    AssembleDiagonal();
    modeler->SolveProblem();
    EXPECT_NEAR(3.0, Value(Oxlume::cEy, 1).real(), 1e-10);
}

TEST_F(SolveRoutes, ComponentFreedAfterTheNumberingHasNoSolvedValue)
{
    // A first numbering leaves values in the solution vector beyond the later, smaller system.
    AddNode(0.5, 0.5, 0.5);
    StartBuild();
    for (std::size_t i = 0; i < modeler->solution.size(); ++i)
        modeler->solution[i] = cd(7, 0);
    Option("Exy3D"); // cEz fixed: equations cEx 0, cEy 1; cEz takes 2, beyond the system
    AssembleDiagonal();
    ASSERT_EQ(2, modeler->freeEquationCount);
    modeler->FreeCDof(1, Oxlume::Ez); // freed after the numbering: it was never solved
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String(""), Oxlume::String("Conjugate_Gradient"), 100, 10, 1e-12);
    modeler->SolveProblem();
    EXPECT_NEAR(1.0, Value(Oxlume::cEx, 1).real(), 1e-10);
    EXPECT_NEAR(2.0, Value(Oxlume::cEy, 1).real(), 1e-10);
    EXPECT_EQ(cd(0, 0), Value(Oxlume::cEz, 1));
}

// A restart value that is not a finite number, in its real or its imaginary part, at an equation
// that no product reaches (its row and column hold no entry, so the residual stays finite) is
// still no result: the solve is refused before anything is stored.
TEST_F(SolveRoutes, RestartValueThatIsNotFiniteInEitherPartIsRefused)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    cd const values[] = {cd(0, nan), cd(nan, 0), cd(1, -inf), cd(inf, 0)};
    for (cd const bad : values)
    {
        SCOPED_TRACE(testing::PrintToString(bad));
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->caseName = Oxlume::String("case");
        AddNode(0.5, 0.5, 0.5);
        StartBuild();
        // diag(1, 2, 0) x = (1, 4, 0): the zero entry is not stored, so equation 2 (cEy) is empty.
        Vector<int> e(3);
        Matrix<cd> k(3, 3);
        Vector<cd> f(3);
        for (int i = 0; i < 3; ++i)
            e[i] = i;
        k(0, 0) = cd(1, 0);
        k(1, 1) = cd(2, 0);
        f[0] = cd(1, 0);
        f[1] = cd(4, 0);
        modeler->AssembleMatrix(e, k);
        modeler->AssembleRightHandSide(e, f);
        CoutCapture out;
        Oxlume::WriteResultsInFile(std::vector<cd>{cd(1, 0), cd(2, 0), bad});
        Option("RFIG");
        modeler->GenerateLinearSolver(Oxlume::String("None"), Oxlume::String("Bi_Conjugate_Gradient"), 100, 10,
                                      1e-12);
        try
        {
            modeler->SolveProblem();
            ADD_FAILURE() << "the solve was accepted";
        }
        catch (std::runtime_error const& error)
        {
            EXPECT_NE(std::string::npos, std::string(error.what()).find("not a finite number at equation 2"))
                << error.what();
        }
        EXPECT_EQ(cd(0, 0), Value(Oxlume::cEy, 1));
    }
}
