#ifndef TIRVO_TESTS_E2E_CURVED_BOX_CASE_H
#define TIRVO_TESTS_E2E_CURVED_BOX_CASE_H

// The closed PEC box 10 x 8 x 10 mm, 4 x 4 x 4 cells (384 tetrahedra), driven at 5 GHz by a current
// density of 1 A/m^2 along x in every tetrahedron, with ∫|E|² over every tetrahedron, as a curved
// mesh ("QE"): PREFIX-6.dat gives each tetrahedron its VEQ line. The middle nodes of the edges on
// the walls lie at the edges' midpoints; each interior one is moved `move` times its edge's length
// along a direction of its own (fixed by its id), as a mesher's curved interior might leave it.

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "periodic_case.h"

namespace e2e
{

struct CurvedBox {
    GridCase Grid;
    // The ten node ids of each tetrahedron as its VEQ line gives them, and every node's position.
    std::vector<std::array<int, 10> > Tetrahedra;
    std::map<int, GridCase::Position> Nodes;
};

// A unit direction of its own for each node id: three components from an integer hash.
inline GridCase::Position DirectionOf(int id)
{
    GridCase::Position d;
    std::uint32_t h = static_cast<std::uint32_t>(id) * 2654435761u;
    for (int c = 0; c < 3; ++c) {
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        d[c] = static_cast<double>(h % 2001u) / 1000.0 - 1.0;
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c)
        d[c] = length > 0 ? d[c] / length : (c == 0 ? 1.0 : 0.0);
    return d;
}

inline CurvedBox MakeCurvedBox(double move)
{
    CurvedBox box;
    GridCase& c = box.Grid;
    const double size[3] = {0.01, 0.008, 0.01};
    c.n[0] = c.n[1] = c.n[2] = 4;
    c.Place = [=](int i, int j, int k) {
        return GridCase::Position{size[0] * i / 4, size[1] * j / 4, size[2] * k / 4};
    };
    for (int side = 0; side < 6; ++side)
        c.Side[side] = "PEC";
    c.Properties = "PROPERTIES[4].SINUSOIDAL_SURFACE_CURRENT = [1, 0, 0, 0, 0, 0];\n"
                   "PROPERTIES[4].COMPLEX_IBC = [0];\nPROPERTIES[5].COMPLEX_IBC = [1];\n";
    c.Frequency = "ProblemFrequency = " + tirvo_tools::CaseNumber(2 * periodic_cases::kPi * 5e9) + ";";
    c.Source = 4;
    c.Integral = 5;
    for (int id = 1; id <= c.GridCount(); ++id)
        box.Nodes[id] = c.At(id);
    auto onWall = [&](const GridCase::Position& p, const GridCase::Position& q) {
        for (int axis = 0; axis < 3; ++axis)
            for (double wall : {0.0, size[axis]})
                if (std::fabs(p[axis] - wall) < 1e-12 && std::fabs(q[axis] - wall) < 1e-12)
                    return true;
        return false;
    };
    // The edges n1-n2, n2-n3, n1-n3, n1-n4, n2-n4, n3-n4, as VEQ lists their middle nodes.
    const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    std::map<std::pair<int, int>, int> middles;
    int next = c.GridCount();
    for (const auto& t : c.Tetrahedra()) {
        std::array<int, 10> v = {{t[0], t[1], t[2], t[3]}};
        for (int e = 0; e < 6; ++e) {
            const int a = t[edges[e][0]], b = t[edges[e][1]];
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            if (!middles.count(key)) {
                middles[key] = ++next;
                const GridCase::Position p = box.Nodes[a], q = box.Nodes[b];
                const double length =
                    std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
                const GridCase::Position d = DirectionOf(next);
                const double shift = onWall(p, q) ? 0.0 : move * length;
                GridCase::Position m;
                for (int k = 0; k < 3; ++k)
                    m[k] = 0.5 * (p[k] + q[k]) + shift * d[k];
                box.Nodes[next] = m;
            }
            v[static_cast<std::size_t>(4 + e)] = middles[key];
        }
        box.Tetrahedra.push_back(v);
    }
    return box;
}

// Writes the box as PREFIX.dat, PREFIX-1.dat, PREFIX-2.dat, PREFIX-5.dat and PREFIX-6.dat.
inline void WriteCurvedBox(const std::string& prefix, const CurvedBox& box)
{
    WriteGridCase(prefix, box.Grid);
    std::ostringstream middles, veq;
    for (const auto& node : box.Nodes)
        if (node.first > box.Grid.GridCount())
            middles << "No[" << node.first << "] = P(" << tirvo_tools::CaseNumber(node.second[0]) << ", "
                    << tirvo_tools::CaseNumber(node.second[1]) << ", " << tirvo_tools::CaseNumber(node.second[2])
                    << ");\n";
    for (const auto& v : box.Tetrahedra) {
        veq << "VEQ = T([";
        for (int i = 0; i < 10; ++i)
            veq << v[static_cast<std::size_t>(i)] << ", ";
        veq << "1]);\n";
    }
    std::ostringstream read;
    read << std::ifstream(prefix + ".dat").rdbuf();
    std::string main = read.str();
    const std::string straight = "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
    main.replace(main.find(straight), straight.size(),
                 middles.str() + "ProblemType = QE;\nProblemType = CreateQHONodes;\n");
    std::ofstream(prefix + ".dat") << main;
    std::ofstream(prefix + "-6.dat") << veq.str();
}

} // namespace e2e

#endif
