// Analysis options, equation numbering and direct assembly.

#include "modeler_test_support.h"

#include <stdexcept>

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

typedef ModelerFixture ModelerOptions;

TEST_F(ModelerOptions, SettingsStartWithUsableDefaults)
{
    // Each expectation below is a default that holds before any Option call or build start; the
    // tests that follow change these fields only through Option, FixDof, FreeCDof and the build
    // start.
    EXPECT_EQ(1, modeler->ElementOrder());
    EXPECT_FALSE(modeler->curvedElements);
    EXPECT_FALSE(modeler->modeExy3D || modeler->modeEz3D || modeler->modeEa3D);
    EXPECT_FALSE(modeler->areaWeightedNormals);
    EXPECT_FALSE(modeler->readInitialGuess || modeler->writeStepResult || modeler->writeFinalResult);
    EXPECT_EQ(1, modeler->threadCount);
    EXPECT_FALSE(modeler->useExternalSolver);
    EXPECT_EQ(0.0, modeler->frequency);
    EXPECT_EQ(0, modeler->freeEquationCount);
    EXPECT_EQ(cd(0, 0), modeler->complexZero);
}

TEST_F(ModelerOptions, OrderAndCurvedKeywordsInteract)
{
    // "LE" given after "QE" clears the curved flag but leaves the order at the 2 that "QE" set, so
    // "QE" also sets the order.
    Option("QE");
    Option("LE");
    EXPECT_EQ(2, modeler->ElementOrder());
    EXPECT_FALSE(modeler->curvedElements);

    Option("3rd");
    // "QE" forces order 2 even after "3rd", and sets the curved flag.
    Option("QE");
    EXPECT_EQ(2, modeler->ElementOrder());
    EXPECT_TRUE(modeler->curvedElements);

    Option("4th"); // an order after "QE" changes the order, the curved mode stays
    EXPECT_EQ(4, modeler->ElementOrder());
    EXPECT_TRUE(modeler->curvedElements);
}

// Each of Ez3D, Ea3D and Exy3D clears the other two flags; "E3D" clears all three.
TEST_F(ModelerOptions, ComponentModesAreExclusive)
{
    Option("Ez3D");
    Option("Ea3D");
    EXPECT_TRUE(modeler->modeEa3D);
    EXPECT_FALSE(modeler->modeEz3D);
    EXPECT_FALSE(modeler->modeExy3D);
    Option("Exy3D");
    EXPECT_TRUE(modeler->modeExy3D);
    EXPECT_FALSE(modeler->modeEa3D);
    Option("E3D");
    EXPECT_FALSE(modeler->modeExy3D || modeler->modeEz3D || modeler->modeEa3D);
}

TEST_F(ModelerOptions, SolverFileAndWeightingKeywords)
{
    struct Case
    {
        char const* word;
        bool step, final;
    } const cases[] = {{"ESWRIF", true, true}, {"FSWRIF", false, true}, {"NWRIF", false, false}};
    // "RFIG" is given before each word so that every pass checks whether that file word disturbs
    // the initial-guess flag.
    for (auto const& c : cases)
    {
        Option("RFIG");
        Option(c.word);
        EXPECT_EQ(c.step, modeler->writeStepResult) << c.word;
        EXPECT_EQ(c.final, modeler->writeFinalResult) << c.word;
        EXPECT_TRUE(modeler->readInitialGuess) << c.word; // file flags never touch the guess flag
    }
    Option("NRFIG");
    EXPECT_FALSE(modeler->readInitialGuess);
    Option("AWg");
    EXPECT_TRUE(modeler->areaWeightedNormals);
    Option("GAv");
    EXPECT_FALSE(modeler->areaWeightedNormals);
}

TEST_F(ModelerOptions, ThreadKeywordsAndUnknownWords)
{
    Option("10pr");
    EXPECT_EQ(10, modeler->threadCount);
    Option("3pr");
    EXPECT_EQ(3, modeler->threadCount);
    // "11pr" is refused, so 10 is the highest accepted thread count. Words are matched with case,
    // so "2ND" and "e3d" change neither the order nor the component modes.
    Option("11pr");
    Option("2ND");
    Option("e3d");
    EXPECT_EQ(3, modeler->threadCount);
    EXPECT_EQ(1, modeler->ElementOrder());
}

TEST_F(ModelerOptions, FreeCDofFreesOneComponentAndRefusesUnknownNodes)
{
    int n = AddNode(0, 0, 0);
    for (unsigned s = 0; s < 3; ++s)
        NodeAt(n).GetDof(s)->FixDof();
    // Ez selects slot 2, so only the third DOF of the node is freed.
    modeler->FreeCDof(n, Oxlume::Ez);
    EXPECT_TRUE(Fixed(n, 0));
    EXPECT_TRUE(Fixed(n, 1));
    EXPECT_FALSE(Fixed(n, 2));
    modeler->FreeCDof(n, Oxlume::MOD_E); // not a component selector: nothing changes
    EXPECT_TRUE(Fixed(n, 0));
    modeler->FixCDof(n, Oxlume::Ez, std::vector<double>(1, 3.0)); // no effect
    EXPECT_FALSE(Fixed(n, 2));
    // Only one node exists, with id 1; both id 2 and id 0 are refused with out_of_range rather
    // than ignored.
    EXPECT_THROW(modeler->FreeCDof(2, Oxlume::Ex), std::out_of_range);
    EXPECT_THROW(modeler->FreeCDof(0, Oxlume::Ex), std::out_of_range);
}

TEST_F(ModelerOptions, FixDofRecordsOnlySingularMarkers)
{
    // Only the Sg marker stores its value, in layer 0 keyed by the node id; node 7 need not exist,
    // and the Ex call stores nothing.
    modeler->FixDof(7, Oxlume::Sg, 2.5);
    modeler->FixDof(8, Oxlume::Ex, 1.0);
    ASSERT_EQ(1u, modeler->singularityLayers[0].size());
    EXPECT_EQ(2.5, modeler->singularityLayers[0][7]);
}

TEST_F(ModelerOptions, SetPropertiesCreatesAndReplaces)
{
    modeler->SetProperties<double>(4, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.5);
    modeler->SetProperties<double>(4, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 0.5);
    // A second call with the same key on set 4 overwrites 2.5 with 4.0; the imaginary entry set in
    // between stays.
    modeler->SetProperties<double>(4, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 4.0);
    boost::shared_ptr<Oxlume::Properties> p = model->GetProperties(4);
    ASSERT_TRUE(p);
    EXPECT_EQ(4.0, (*p)(Oxlume::REAL_ELECTRIC_PERMITTIVITY));
    EXPECT_EQ(0.5, (*p)(Oxlume::IMAG_ELECTRIC_PERMITTIVITY));
}

typedef ModelerFixture ModelerNumbering;

TEST_F(ModelerNumbering, FreeFirstInSetOrderFixedDownwardFromTotal)
{
    int a = AddNode(0, 0, 0);
    int b = AddNode(1, 0, 0);
    // set order: a cEz, a cEx, a cEy, b cEz, b cEx, b cEy; fix the second and the fifth
    NodeAt(a).GetDof(0)->FixDof();
    NodeAt(b).GetDof(0)->FixDof();
    StartBuild();
    EXPECT_EQ(4, modeler->freeEquationCount);
    // Free DOFs count up from 0 in set order, and fixed ones count down from total minus one. With
    // six DOFs, positions 0, 2, 3 and 5 get 0, 1, 2 and 3, the first fixed (position 1) gets 5 and
    // the second (position 4) gets 4.
    unsigned const expected[6] = {0, 5, 1, 2, 4, 3};
    // Set order within a node is Ez, Ex, Ey, which are slots 2, 0 and 1.
    unsigned const slots[3] = {2, 0, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(expected[k], Equation(k < 3 ? a : b, slots[k % 3])) << "position " << k;
    // The solution, the right-hand side and the matrix rows are all sized to the free count, not
    // to the total DOF count.
    EXPECT_EQ(4u, modeler->solution.size());
    EXPECT_EQ(4u, modeler->rightHandSide.size());
    EXPECT_EQ(4u, modeler->systemMatrix.Rows().size());
}

TEST_F(ModelerNumbering, UnfixedNodesGetConsecutiveIdsZThenXThenY)
{
    int a = AddNode(0, 0, 0);
    int b = AddNode(1, 0, 0);
    StartBuild();
    EXPECT_EQ(6, modeler->freeEquationCount);
    EXPECT_EQ(0u, Equation(a, 2));
    EXPECT_EQ(1u, Equation(a, 0));
    EXPECT_EQ(2u, Equation(a, 1));
    EXPECT_EQ(3u, Equation(b, 2));
    EXPECT_EQ(4u, Equation(b, 0));
    EXPECT_EQ(5u, Equation(b, 1));
}

TEST_F(ModelerNumbering, AllFixedGivesAnEmptySystem)
{
    int a = AddNode(0, 0, 0);
    for (unsigned s = 0; s < 3; ++s)
        NodeAt(a).GetDof(s)->FixDof();
    StartBuild();
    EXPECT_EQ(0, modeler->freeEquationCount);
    EXPECT_TRUE(modeler->solution.empty());
    EXPECT_TRUE(modeler->rightHandSide.empty());
    EXPECT_TRUE(modeler->systemMatrix.Rows().empty());
}

TEST_F(ModelerNumbering, BuildStartPrintsItsLinesAndComponentModesFix)
{
    int a = AddNode(0, 0, 0);
    Option("Exy3D");
    Option("2nd");
    CoutCapture out;
    modeler->IniBuilding();
    EXPECT_EQ("Nodes read.\n\nSetting normals and DOFs...\nDone.\n\nBuilding linear system...\n", out.str());
    // Exy3D fixes slot 2 (Ez) of every node, so the single node leaves two free equations.
    EXPECT_TRUE(Fixed(a, 2));
    EXPECT_FALSE(Fixed(a, 0));
    EXPECT_EQ(2, modeler->freeEquationCount);
}

TEST_F(ModelerNumbering, SecondBuildStartKeepsAnUnchangedSystem)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    StartBuild();
    Vector<int> e(2);
    e[0] = 1;
    e[1] = 4;
    Matrix<cd> k(2, 2);
    k(0, 0) = cd(1, 0);
    k(0, 1) = cd(2, 0);
    k(1, 1) = cd(3, 0);
    modeler->AssembleMatrix(e, k);
    modeler->rightHandSide[2] = cd(7, 0);
    // The numbering is unchanged, so this build start keeps the assembled rows and the right-hand
    // side instead of clearing them.
    StartBuild();
    ASSERT_EQ(6u, modeler->systemMatrix.Rows().size());
    // Ids {1,4} give row 1 the entries k(0,0) at column 1 and k(0,1) at column 4. k(1,0) is zero
    // and lies below the diagonal, so it adds nothing.
    EXPECT_EQ(2u, modeler->systemMatrix.Rows()[1].size());
    EXPECT_EQ(cd(7, 0), modeler->rightHandSide[2]);
}

TEST_F(ModelerNumbering, RenumberingAnAssembledSystemIsRefused)
{
    int a = AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    StartBuild();
    Vector<int> e(1);
    e[0] = 3;
    Matrix<cd> k(1, 1);
    k(0, 0) = cd(1, 0);
    modeler->AssembleMatrix(e, k);
    // Fixing a DOF after an assembly would change the numbering, and the next build start throws
    // rather than renumber.
    NodeAt(a).GetDof(1)->FixDof();
    EXPECT_THROW(StartBuild(), std::runtime_error);
}

typedef ModelerFixture ModelerAssembly;

TEST_F(ModelerAssembly, UpperTriangleOfFreeEquationsOnly)
{
    for (int i = 0; i < 2; ++i)
        AddNode(i, 0, 0);
    StartBuild(); // six free equations
    Vector<int> e(2);
    e[0] = 5;
    e[1] = 3;
    Matrix<cd> k(2, 2);
    k(0, 0) = cd(1, 1);
    k(0, 1) = cd(2, 0);
    k(1, 0) = cd(3, 0);
    k(1, 1) = cd(4, 0);
    // An entry is kept only where its column id is at least its row id. With ids {5,3}, k(0,1)
    // lands at row 5, column 3 and is dropped, while k(1,0) lands at row 3, column 5 and is kept.
    modeler->AssembleMatrix(e, k);
    auto const& rows = modeler->systemMatrix.Rows();
    ASSERT_EQ(1u, rows[5].size());
    EXPECT_EQ(5u, rows[5][0].first);
    EXPECT_EQ(cd(1, 1), rows[5][0].second);
    ASSERT_EQ(2u, rows[3].size());
    EXPECT_EQ(5u, rows[3][0].first); // K[1][0] comes first in local order
    EXPECT_EQ(cd(3, 0), rows[3][0].second);
    EXPECT_EQ(3u, rows[3][1].first);
    EXPECT_EQ(cd(4, 0), rows[3][1].second);
}

TEST_F(ModelerAssembly, ZerosSkippedFixedDroppedInsertionOrderKept)
{
    for (int i = 0; i < 2; ++i)
        AddNode(i, 0, 0);
    NodeAt(2).GetDof(1)->FixDof(); // last free id is 4, the fixed one gets 5
    StartBuild();
    ASSERT_EQ(5, modeler->freeEquationCount);
    Vector<int> e(4);
    e[0] = 0;
    e[1] = 4;
    e[2] = 2;
    e[3] = 5;
    Matrix<cd> k(4, 4);
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            k(i, j) = cd(1, 0);
    k(0, 2) = cd(0, 0);     // exact zero: no entry
    k(0, 1) = cd(-0.0, 0);  // negative zero is zero too
    k(2, 2) = cd(0, 1e-300); // tiny but not zero: an entry
    modeler->AssembleMatrix(e, k);
    // The second call adds onto the entries that already exist instead of appending new ones, so
    // rows[0] holds 1+1=2. rows[2] keeps its first insertion order: column 4 before column 2.
    modeler->AssembleMatrix(e, k);
    auto const& rows = modeler->systemMatrix.Rows();
    ASSERT_EQ(1u, rows[0].size());
    EXPECT_EQ(cd(2, 0), rows[0][0].second);
    ASSERT_EQ(2u, rows[2].size());
    EXPECT_EQ(4u, rows[2][0].first);
    EXPECT_EQ(2u, rows[2][1].first);
    EXPECT_EQ(cd(0, 2e-300), rows[2][1].second);
    ASSERT_EQ(1u, rows[4].size());
    // Row and column id 5 belong to the fixed DOF; all of its contributions are dropped, so no
    // entry refers to it.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (auto const& entry : rows[r])
            EXPECT_LT(entry.first, 5u);
}

TEST_F(ModelerAssembly, RepeatedIdsCollectEveryCombination)
{
    AddNode(0, 0, 0);
    StartBuild();
    Vector<int> e(2);
    e[0] = 1;
    e[1] = 1;
    Matrix<cd> k(2, 2);
    k(0, 0) = cd(1, 0);
    k(0, 1) = cd(2, 0);
    k(1, 0) = cd(4, 0);
    k(1, 1) = cd(8, 0);
    modeler->AssembleMatrix(e, k);
    ASSERT_EQ(1u, modeler->systemMatrix.Rows()[1].size());
    // Every local pair maps to (1,1), lower ones included since the ids are equal: 1+2+4+8 = 15 in
    // a single entry.
    EXPECT_EQ(cd(15, 0), modeler->systemMatrix.Rows()[1][0].second);
}

TEST_F(ModelerAssembly, RightHandSideAddsFreeEntriesWithoutZeroTest)
{
    AddNode(0, 0, 0);
    NodeAt(1).GetDof(0)->FixDof();
    StartBuild();
    Vector<int> e(3);
    e[0] = 0;
    e[1] = 2;
    e[2] = 1;
    Vector<cd> f(3);
    f[0] = cd(1, 2);
    f[1] = cd(5, 5);
    f[2] = cd(0, 0);
    modeler->AssembleRightHandSide(e, f);
    // The fixed Ex gets id 2, so f[1] is dropped; f[2] is zero but is still added to rhs[1], which
    // stays 0.
    ASSERT_EQ(2u, modeler->rightHandSide.size());
    EXPECT_EQ(cd(1, 2), modeler->rightHandSide[0]);
    EXPECT_EQ(cd(0, 0), modeler->rightHandSide[1]);
}
