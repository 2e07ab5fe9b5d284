// A guide with a dielectric slab across it, both slab faces meshed with a separate node on each side
// as the guide's contact recipe says. Without its contact statements the two sides share no node and
// the slab closes the guide like a wall (S11 near 1 with status 0): the run must say so on standard
// error, once, naming what ties such nodes; tied as the recipe says, it says nothing.
#include <array>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "modeler/contact_periodic_mesh.h"
#include "tools/waveguide_case.h"

namespace
{

const double kA = 0.02286, kB = 0.01016, kL = 0.02;

std::string Ids(const std::array<int, 3>& f)
{
    return std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " + std::to_string(f[2]);
}

// Writes the case "guide": 2 x 1 x 4 cells, the slab in cells 1 and 2 along z, PEC walls on the four
// sides, TE10 ports at both ends, a sweep over two frequencies; "-3.dat" holds the contact statements.
void WriteSplitGuide(const e2e::Scratch& dir, const char* order, bool createNodes, bool makeContact)
{
    using tirvo_tools::CaseNumber;
    const BoxTetMesh m(2, 1, 4, kA, kB, kL, 2, 1, 3, true);
    std::ostringstream main, volumes, ports, contact, solve;
    for (std::size_t i = 0; i < m.points.size(); ++i)
        main << "No[" << i + 1 << "] = P(" << CaseNumber(m.points[i][0]) << ", " << CaseNumber(m.points[i][1])
             << ", " << CaseNumber(m.points[i][2]) << ");\n";
    main << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
         << "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = 2.5;\nPROPERTIES[4].REAL_MAGNETIC_PERMEABILITY = 1.0;\n";
    for (int port = 0; port < 2; ++port) {
        const std::string z = CaseNumber(port ? kL : 0.0);
        main << "PROPERTIES[" << 2 + port << "].COMPLEX_IBC = [" << port << ", 0.0];\n"
             << "PROPERTIES[" << 2 + port << "].COMPLEX_IBC_2o = [0.0, " << z << "];\n"
             << "PROPERTIES[" << 2 + port << "].COMPLEX_NEUMANN_FLOW = [0.0, " << CaseNumber(kB) << ", " << z << ", "
             << CaseNumber(kA) << ", 0.0, " << z << "];\n";
    }
    main << "ProblemType = " << order << ";\n";
    if (createNodes)
        main << "ProblemType = CreateHONodes;\n";
    if (makeContact)
        main << "ProblemType = MakeContact;\n";
    for (int side = BoxTetMesh::XMin; side <= BoxTetMesh::YMax; ++side)
        for (const auto& f : m.faces[side])
            main << "PEC = Wall([" << Ids(f) << "]);\n";
    main << "SweepFrequency = Band(62831853071.7959, 69115038378.9755, 6283185307.17959);\n"
         << "ElementsGroup = Guide;\nProblemType = Build;\n";
    for (std::size_t t = 0; t < m.tetrahedra.size(); ++t) {
        const std::array<int, 4>& v = m.tetrahedra[t];
        volumes << "VE(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ", " << (m.region[t] ? 4 : 1)
                << ");\n";
    }
    solve << "LinearSolver Diagonal = Quasi_Minimal_Residual(20000, 100000, 0.0000000001);\nGuide.Solve(Direct);\n";
    for (int end = 0; end < 2; ++end)
        for (const auto& f : m.faces[end ? BoxTetMesh::ZMax : BoxTetMesh::ZMin]) {
            ports << "RWP(" << Ids(f) << ", " << 2 + end << ");\n";
            solve << "PRWP(" << Ids(f) << ", " << 2 + end << ");\n";
        }
    for (const auto& pair : m.interfaceFaces)
        contact << "CE = Contact([" << Ids(pair.first) << ", " << Ids(pair.second) << "]);\n";
    dir.Write("guide.dat", main.str());
    dir.Write("guide-1.dat", volumes.str());
    dir.Write("guide-2.dat", ports.str());
    dir.Write("guide-3.dat", contact.str());
    dir.Write("guide-5.dat", solve.str());
}

} // namespace

TEST(SplitInterface, AnUntiedSplitIsNamedOnceAndATiedOneNot)
{
    // The slab's faces lie on the guide's walls all round: the walls of the two sides meet along the
    // rim of each interface, side by side, which makes no walled sheet.
    struct Case {
        const char* Name;
        const char* Order;
        bool CreateNodes, MakeContact;
        const char* Warning; // empty: none
    } const cases[] = {
        // six corners and nine mid-edge nodes on each of the two interfaces
        {"the \"MakeContact\" stage left out", "2nd", true, false,
         "Warning! 30 pairs of nodes share a position and no contact pair ties them, the first the nodes 7 and 31 "
         "at (0, 0, 0.005)"},
        // the tetrahedra are known only once the build has read them
        {"first order, neither stage", "1st", false, false,
         "Warning! 12 pairs of nodes share a position and no contact pair ties them, the first the nodes 7 and 31 "
         "at (0, 0, 0.005)"},
        {"tied as the recipe says", "2nd", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteSplitGuide(dir, c.Order, c.CreateNodes, c.MakeContact);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        if (!*c.Warning) {
            EXPECT_EQ("", r.Err);
            continue;
        }
        EXPECT_EQ(0u, r.Err.find(c.Warning)) << r.Err;
        EXPECT_EQ(std::string::npos, r.Err.find("Warning!", 1)) << "warned more than once: " << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("\"CE\" statements (one per interface triangle, in guide-3.dat), "
                                                "which the \"MakeContact\" stage reads"))
            << r.Err;
    }
}

// The build start applies the contact pairs collected before it. Pairs collected after it (the
// stages "CreateHONodes" and "MakeContact" run again between "ElementsGroup" and the build) reach
// no system: the build solved the guide with its slab faces untied, status 0, with no word of the
// pairs. The solve is refused, naming the first contact statement and the build start; given before
// a new build start, the same stages make the guide of the recipe again.
TEST(SplitInterface, ContactPairsCollectedAfterTheBuildStartAreRefusedAtTheSolve)
{
    e2e::Scratch tied;
    WriteSplitGuide(tied, "2nd", true, true);
    const e2e::RunResult reference = e2e::RunTirvo(tied, "guide");
    ASSERT_EQ(0, reference.Status) << reference.Err;
    const std::string expected = e2e::ReadFile(tied.Path("S11.dat"));

    const std::string stages = "ProblemType = CreateHONodes;\nProblemType = MakeContact;\n";
    {
        SCOPED_TRACE("between the build start and the build");
        e2e::Scratch dir;
        WriteSplitGuide(dir, "2nd", true, false);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.find("ProblemType = Build;"), stages);
        dir.Write("guide.dat", main);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, "Solve at line 2 of guide-5.dat: the contact pairs of CE at line 1 of guide-3.dat on "
                              "came after the build start (ElementsGroup at line " +
                                  std::to_string(e2e::LineOf(dir, "guide.dat", "ElementsGroup")) +
                                  " of guide.dat) and are not part of the system being solved; contact pairs take "
                                  "effect at the build start (\"ElementsGroup\") after them");
    }
    {
        SCOPED_TRACE("before a new build start");
        e2e::Scratch dir;
        WriteSplitGuide(dir, "2nd", true, false);
        dir.Write("guide.dat",
                  e2e::ReadFile(dir.Path("guide.dat")) + stages + "ElementsGroup = Guide;\nProblemType = Build;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(expected, e2e::ReadFile(dir.Path("S11.dat")));
    }
}
