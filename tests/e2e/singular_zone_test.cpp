// The zone around a singular node, through the real program. A node fixed on Sg with reach s, with
// the stages "FindSing2L" to "FindSing6L" run, forms layer k + 1 of the zone, the ring of tetrahedra
// around layer k, while s > k, up to six layers: the node's own and five rings. The volume elements
// with a corner in the zone are built without their divergence regularisation, so the same zone
// given node by node, each node of reach 1, must give the same system and the same scattering
// parameters.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

// The corner ids of the volume statements of a script.
std::vector<std::vector<int> > Tetrahedra(const std::string& script)
{
    std::vector<std::vector<int> > tetrahedra;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VE(", 0) != 0)
            continue;
        std::istringstream ids(line.substr(3));
        std::vector<int> corners(4);
        char comma;
        ids >> corners[0] >> comma >> corners[1] >> comma >> corners[2] >> comma >> corners[3];
        tetrahedra.push_back(corners);
    }
    return tetrahedra;
}

// The node and the nodes at most `rings` tetrahedra away from it.
std::set<int> Zone(const std::vector<std::vector<int> >& tetrahedra, int node, int rings)
{
    std::set<int> zone = {node}, ring = {node};
    for (int r = 0; r < rings; ++r) {
        std::set<int> next;
        for (const std::vector<int>& t : tetrahedra) {
            bool touches = false;
            for (int c : t)
                touches = touches || ring.count(c) > 0;
            if (touches)
                for (int c : t)
                    if (!zone.count(c))
                        next.insert(c);
        }
        zone.insert(next.begin(), next.end());
        ring = next;
    }
    return zone;
}

// The report files of a run of the 4 x 2 x 8-cell first-order guide, 20 mm long, at 10 GHz, with the
// given "Fix" statements and the five singularity stages before the build.
std::string ReportsWithSingularNodes(const std::string& fixes)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 4;
    c.ny = 2;
    c.nz = 8;
    c.sweep = true;
    c.fStart = c.fEnd = 10e9;
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    std::string script = e2e::ReadFile(dir.Path("guide.dat"));
    const std::size_t build = script.find("ElementsGroup = Guide;");
    EXPECT_NE(std::string::npos, build);
    script.insert(build, fixes + "ProblemType = FindSing2L;\nProblemType = FindSing3L;\nProblemType = FindSing4L;\n"
                                 "ProblemType = FindSing5L;\nProblemType = FindSing6L;\n");
    dir.Write("guide.dat", script);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Out << r.Err;
    EXPECT_EQ("", r.Err);
    return e2e::ReadFile(dir.Path("S11.dat")) + e2e::ReadFile(dir.Path("S12.dat"));
}

TEST(SingularZone, ReachCountsRingsOfTetrahedraUpToSixLayers)
{
    // Node 8 is the middle of the port face at z = 0; with four rings around it the zone holds 63 of
    // the 135 corners, with five rings 78.
    tirvo_tools::WaveguideCase c;
    c.nx = 4;
    c.ny = 2;
    c.nz = 8;
    e2e::Scratch mesh;
    tirvo_tools::WriteWaveguideCase(mesh.Path("guide"), c);
    const std::vector<std::vector<int> > tetrahedra = Tetrahedra(e2e::ReadFile(mesh.Path("guide-1.dat")));
    ASSERT_EQ(384u, tetrahedra.size());

    struct Case {
        const char* Reach;
        int Rings; // rings of the zone beyond the node's own layer
    };
    const Case cases[] = {{"4.5", 4}, {"9.0", 5}};
    std::vector<std::string> zones;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("reach ") + k.Reach);
        const std::string reached = ReportsWithSingularNodes(std::string("No[8].Sg.Fix(") + k.Reach + ");\n");
        std::string fixes;
        for (int node : Zone(tetrahedra, 8, k.Rings))
            fixes += "No[" + std::to_string(node) + "].Sg.Fix(1.0);\n";
        zones.push_back(ReportsWithSingularNodes(fixes));
        EXPECT_NE(std::string::npos, reached.find("1.000000e+10")) << reached;
        EXPECT_EQ(zones.back(), reached);
    }
    // The sixth layer changes the result: without it the two zones would be one.
    EXPECT_NE(zones[0], zones[1]);
}

} // namespace
