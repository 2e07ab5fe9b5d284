// Face statements through the real program: walls given again for a later build and wall scripts
// read by several stages give the results of the faces they hold; impedances of two properties on
// one face add up; a face statement that names no face of the mesh is refused, naming what is
// wrong. The port face statements are tested in port_face_statements_test.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/face_statements_case.h"
#include "tools/waveguide_case.h"

using namespace face_statements;

namespace
{

using e2e::Lines;

// The dB figure of the reflection line of a block.
double ReflectionDb(const std::string& block)
{
    const std::size_t open = block.find('(', block.find(':'));
    return std::strtod(block.c_str() + open + 1, nullptr);
}

// The main script's lines before the walls and the build start, its wall faces (all of them, those
// of the wall y = b, of the walls y = 0 and y = b, of the walls x = 0 and x = a, of the wall x = 0),
// and the build start with everything after it.
struct MainScript {
    std::vector<std::string> Head, Walls, TopWalls, YWalls, XWalls, LeftWalls, Build;
};

MainScript SplitMain(const e2e::Scratch& dir, double b)
{
    MainScript m;
    std::vector<std::string> lines = Lines(e2e::ReadFile(dir.Path("guide.dat")));
    std::vector<double> x, y; // coordinates of each node, by id - 1
    bool building = false;
    for (const std::string& line : lines) {
        int id;
        double px, py, pz;
        if (std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &px, &py, &pz) == 4) {
            x.push_back(px);
            y.push_back(py);
        }
        int f[3];
        building = building || line.rfind("ElementsGroup", 0) == 0;
        if (building) {
            m.Build.push_back(line);
        } else if (std::sscanf(line.c_str(), "PEC = Wall([%d, %d, %d]);", &f[0], &f[1], &f[2]) == 3) {
            m.Walls.push_back(line);
            if (y[f[0] - 1] == b && y[f[1] - 1] == b && y[f[2] - 1] == b)
                m.TopWalls.push_back(line);
            const bool side = x[f[0] - 1] == x[f[1] - 1] && x[f[1] - 1] == x[f[2] - 1];
            (side ? m.XWalls : m.YWalls).push_back(line);
            if (side && x[f[0] - 1] == 0.0)
                m.LeftWalls.push_back(line);
        } else {
            m.Head.push_back(line);
        }
    }
    return m;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Walls stay in force for the run. A first build without the wall y = b, then for a second build
// every wall statement again, or only the wall y = b: either way the second build is the whole
// guide's, the nodes the new wall shares with the walls in force (the edges) included. Faces given
// for the next build after a build's solve are no mistake to warn of.
TEST(FaceStatements, WallsGivenAgainCountAtTheNextBuildStart)
{
    const tirvo_tools::WaveguideCase c = Wr90();
    e2e::Scratch whole;
    tirvo_tools::WriteWaveguideCase(whole.Path("guide"), c);
    const e2e::RunResult single = e2e::RunTirvo(whole, "guide");
    ASSERT_EQ(0, single.Status) << single.Err;
    ASSERT_EQ(1u, SBlocks(single.Out).size());
    EXPECT_NEAR(-44.67, ReflectionDb(SBlocks(single.Out)[0]), 0.01);

    struct Case {
        const char* Name;
        bool AllWalls;
    } const cases[] = {{"every wall again", true}, {"only the missing wall", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        const MainScript m = SplitMain(dir, c.b);
        ASSERT_EQ(8u, m.TopWalls.size());
        std::vector<std::string> first;
        for (const std::string& wall : m.Walls)
            if (std::find(m.TopWalls.begin(), m.TopWalls.end(), wall) == m.TopWalls.end())
                first.push_back(wall);
        dir.Write("guide.dat", Join(m.Head + first + m.Build + (k.AllWalls ? m.Walls : m.TopWalls) + m.Build));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        const std::vector<std::string> blocks = SBlocks(r.Out);
        ASSERT_EQ(2u, blocks.size()) << r.Out;
        EXPECT_EQ(SBlocks(single.Out)[0], blocks[1]);
    }
}

// Walls written with the volume elements are read by every stage that reads that script: one
// reading after another of the same statement is the same statement, not a face given twice.
TEST(FaceStatements, WallsReadByTwoStagesBeforeTheBuild)
{
    const tirvo_tools::WaveguideCase c = Wr90();
    e2e::Scratch whole, dir;
    tirvo_tools::WriteWaveguideCase(whole.Path("guide"), c);
    const e2e::RunResult single = e2e::RunTirvo(whole, "guide");
    ASSERT_EQ(0, single.Status) << single.Err;

    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    const MainScript m = SplitMain(dir, c.b);
    std::vector<std::string> head;
    for (const std::string& line : m.Head) {
        head.push_back(line);
        if (line == "ProblemType = CreateHONodes;")
            head.push_back("ProblemType = FindSing2L;");
    }
    dir.Write("guide.dat", Join(head + m.Build));
    dir.Write("guide-1.dat", e2e::ReadFile(dir.Path("guide-1.dat")) + Join(m.Walls));
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    EXPECT_EQ(SBlocks(single.Out), SBlocks(r.Out));
}

// A wall statement read again weighs once: however often a stage reads it, and whether some walls
// are given again for a later build, every wall face counts once in the frames of its nodes. Each
// run gives the solution (to the last bit), the report files and the S-parameters of the same
// builds with every wall read once, before the first build start.
TEST(FaceStatements, WallsReadAgainWeighOnce)
{
    // The second build's lines, at 11 GHz.
    const std::vector<std::string> secondBuild = {"ProblemFrequency = 69115038378.97535;", "ElementsGroup = Guide;",
                                                  "ProblemType = Build;", "ProblemType = Project;"};
    struct Case {
        const char* Name;
        bool Sweep;          // a sweep over three frequencies, else one build at 10 GHz
        bool SecondBuild;    // a second build at 11 GHz after the first
        bool SideWallsInVolumeScript; // the walls x = 0 and x = a at the end of the volume script
        bool FindSing2L;     // a "FindSing2L" stage after "CreateHONodes"
        int GivenAgain;      // walls given again for the second build: 0 none, 1 y = 0 and y = b, 2 x = 0
    } const cases[] = {
        {"side walls read by every sweep step, the others given again for a second build", true, true, true, false, 1},
        {"side walls read by CreateHONodes, FindSing2L and Build", false, false, true, true, 0},
        {"the wall x = 0 alone given again for a second build", true, true, false, false, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        tirvo_tools::WaveguideCase c = Wr90(2, 2);
        c.L = 0.01;
        c.sweep = k.Sweep;
        c.fStart = 8e9;
        c.fEnd = 12e9;
        c.fStep = 2e9;
        e2e::Scratch once, dir;
        for (const e2e::Scratch* d : {&once, &dir}) {
            tirvo_tools::WriteWaveguideCase(d->Path("guide"), c);
            const MainScript m = SplitMain(*d, c.b);
            std::vector<std::string> head;
            for (const std::string& line : m.Head) {
                head.push_back(line);
                if (line == "ProblemType = CreateHONodes;" && k.FindSing2L)
                    head.push_back("ProblemType = FindSing2L;");
            }
            // The solution of the last solve, written to the last bit.
            std::vector<std::string> build = std::vector<std::string>{"ProblemType = FSWRIF;"} + m.Build;
            if (k.SecondBuild)
                build = build + secondBuild;
            if (d == &once) {
                d->Write("guide.dat", Join(head + m.Walls + build));
                continue;
            }
            const std::vector<std::string> again =
                k.GivenAgain == 1 ? m.YWalls : (k.GivenAgain == 2 ? m.LeftWalls : std::vector<std::string>());
            std::vector<std::string> main = head + (k.SideWallsInVolumeScript ? m.YWalls : m.Walls) + build;
            if (k.SecondBuild)
                main.insert(main.end() - static_cast<std::ptrdiff_t>(secondBuild.size()), again.begin(), again.end());
            d->Write("guide.dat", Join(main));
            if (k.SideWallsInVolumeScript)
                d->Write("guide-1.dat", e2e::ReadFile(d->Path("guide-1.dat")) + Join(m.XWalls));
        }
        const e2e::RunResult expected = e2e::RunTirvo(once, "guide");
        ASSERT_EQ(0, expected.Status) << expected.Err;
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(SBlocks(expected.Out), SBlocks(r.Out));
        EXPECT_EQ((k.Sweep ? 3u : 1u) + (k.SecondBuild ? 1u : 0u), SBlocks(r.Out).size());
        const std::string solution = e2e::ReadFile(once.Path("vector_Xo.dat"));
        ASSERT_FALSE(solution.empty());
        EXPECT_TRUE(solution == e2e::ReadFile(dir.Path("vector_Xo.dat"))) << "the solutions differ";
        if (k.Sweep) {
            EXPECT_EQ(e2e::ReadFile(once.Path("S11.dat")), e2e::ReadFile(dir.Path("S11.dat")));
            EXPECT_EQ(e2e::ReadFile(once.Path("S12.dat")), e2e::ReadFile(dir.Path("S12.dat")));
        }
    }
}

// The boundary term of an impedance face is linear in its gamma: two properties on one face give
// the face of the summed gamma, as two current sources in one tetrahedron add. The guide ends at
// z = L in the load of free space (gamma = j omega / eta0) instead of port 1.
TEST(FaceStatements, ImpedancesOfTwoPropertiesOnOneFaceAddUp)
{
    const double gamma = 166782047.59888396; // omega / eta0 at 10 GHz
    auto run = [&](const std::vector<double>& parts, e2e::Scratch& dir) {
        tirvo_tools::WaveguideCase c = Wr90(1);
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        std::string faces, properties, projections;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide-2.dat")))) {
            int f[3];
            if (line.find(", 3);") == std::string::npos ||
                std::sscanf(line.c_str(), "RWP(%d, %d, %d,", &f[0], &f[1], &f[2]) != 3) {
                faces += line + "\n";
                continue;
            }
            for (std::size_t p = 0; p < parts.size(); ++p)
                faces += "GRC(" + std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " + std::to_string(f[2]) +
                         ", " + std::to_string(4 + p) + ");\n";
        }
        dir.Write("guide-2.dat", faces);
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide-5.dat"))))
            if (line.find(", 3);") == std::string::npos)
                projections += line + "\n";
        dir.Write("guide-5.dat", projections);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            std::ostringstream value;
            value.precision(17);
            value << "PROPERTIES[" << 4 + p << "].COMPLEX_IBC = [0.0, " << parts[p] * gamma << "];\n";
            properties += value.str();
        }
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::size_t at = main.find("ProblemType = 2nd;");
        dir.Write("guide.dat", main.substr(0, at) + properties + main.substr(at));
        return e2e::RunTirvo(dir, "guide");
    };
    e2e::Scratch oneDir, twoDir;
    const e2e::RunResult one = run({1.0}, oneDir);
    const e2e::RunResult two = run({0.25, 0.75}, twoDir);
    ASSERT_EQ(0, one.Status) << one.Err;
    ASSERT_EQ(0, two.Status) << two.Err;
    ASSERT_EQ(1u, SBlocks(one.Out).size()) << one.Out;
    EXPECT_EQ(SBlocks(one.Out), SBlocks(two.Out));
    // The load reflects (k0 - beta) / (k0 + beta) = 0.1396 of the wave, less 2 % on this coarse mesh.
    const std::string block = SBlocks(one.Out)[0];
    EXPECT_NEAR(0.1396, std::strtod(block.c_str() + block.find("dB) ") + 4, nullptr), 0.003) << block;
}

// A face statement names three corners of a face of one tetrahedron. A high-order node among them,
// or two corners that are no edge, is named as such rather than as missing high-order nodes. Node
// 70 is a high-order node of the fourth-order guide; nodes 2 and 4 are no edge of its mesh.
TEST(FaceStatements, AFaceThatIsNoFaceOfTheMeshIsNamed)
{
    struct Case {
        const char* Script;
        const char* Statement;
        const char* Named;
    } const cases[] = {
        {"guide-2.dat", "RWP(1, 2, 70, 2);", "RWP: node 70 of the face 1, 2, 70 is a high-order node, made inside the "},
        {"guide-2.dat", "RWP(1, 2, 4, 2);", "RWP: the corners 1, 2, 4 are no face of one tetrahedron: 2 and 4 are the "
                                            "ends of no edge"},
        {"guide-2.dat", "GRC(1, 2, 70, 1);", "GRC: node 70 of the face 1, 2, 70 is a high-order node"},
        {"guide-2.dat", "FF(4, 2, 1);", "FF: the corners 4, 2, 1 are no face of one tetrahedron: 2 and 4 are"},
        {"guide-2.dat", "COP(70, 1, 2, 2);", "COP: node 70 of the face 70, 1, 2 is a high-order node"},
        {"guide.dat", "PEC = Wall([1, 2, 4]);", "PEC: the corners 1, 2, 4 are no face of one tetrahedron"},
        {"guide-5.dat", "PRWP(1, 70, 2, 2);", "PRWP: node 70 of the face 1, 70, 2 is a high-order node"},
        {"guide-5.dat", "PSIE(1, 2, 4, 1);", "PSIE: the corners 1, 2, 4 are no face of one tetrahedron"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Statement);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Wr90(1, 4));
        AddFaceStatement(dir, k.Script, k.Statement);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, k.Named);
        EXPECT_EQ(std::string::npos, r.Err.find("(were its high-order nodes created")) << r.Err;
    }
}

// At order 1 no high-order node tells such a face: the tetrahedra of the build do, at the solve for
// the faces before it and at once for those after it. Node 13 is a node that no tetrahedron uses.
TEST(FaceStatements, AFaceThatIsNoFaceOfTheMeshIsNamedAtOrderOne)
{
    struct Case {
        const char* Script;
        const char* Statement;
        const char* Named;
    } const cases[] = {
        {"guide-2.dat", "RWP(1, 2, 4, 2);", "RWP at line 10 of guide-2.dat: the corners 1, 2, 4 are no face of one "
                                            "tetrahedron of the build"},
        {"guide-2.dat", "FF(4, 2, 1);", "FF at line 10 of guide-2.dat: the corners 1, 2, 4 are no face"},
        {"guide-2.dat", "GRC(1, 2, 13, 2);", "GRC at line 10 of guide-2.dat: node 13 of the face 1, 2, 13 is no "
                                             "corner of any tetrahedron of the build"},
        {"guide.dat", "PEC = Wall([1, 2, 4]);", "PEC at line 47 of guide.dat: the corners 1, 2, 4 are no face"},
        {"guide-5.dat", "PRWP(1, 2, 4, 2);", "PRWP at line "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Statement);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Wr90(1, 1));
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::size_t afterNodes = main.find('\n', main.find("No[12]")) + 1;
        dir.Write("guide.dat", main.substr(0, afterNodes) + "No[13] = P(0.005, 0.005, 0.0);\n" + main.substr(afterNodes));
        AddFaceStatement(dir, k.Script, k.Statement);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, k.Named);
        EXPECT_NE(std::string::npos, r.Err.find("; a face statement names the three corners of a face of the mesh"))
            << r.Err;
    }
}
