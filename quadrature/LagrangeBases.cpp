/*
 * Evaluates Lagrange shape functions of orders 1 to 4 on the reference triangle and tetrahedron at
 * a list of points, writing one row per node and one column per point into N. Each point is turned
 * into barycentric coordinates and passed to EvaluatePoint. EvaluatePoint walks vertices, then
 * edges, then faces, then (order 4 tetrahedron only) the interior, in the order fixed by the
 * Topology tables, so its row count matches NodeCount. The eight public functions differ only in
 * the order and dimension they pass.
 */
#include "quadrature/LagrangeBases.h"

#include <stdexcept>

namespace Oxlume
{
namespace
{

// Topology of the reference element: its edges (first vertex, second vertex) and faces, in the
// canonical order.
struct Topology
{
    int vertices;
    int edgeCount;
    // Each edge is oriented from its first to its second vertex; on order 3 and 4 edges the nodes
    // are listed starting at the first vertex's end.
    int edges[6][2];
    int faceCount;
    int faces[4][3];
};

// The triangle's single face is the triangle itself, which carries the order 3 centroid node and
// the order 4 face nodes.
const Topology kTriangle = {3, 3, {{0, 1}, {1, 2}, {2, 0}}, 1, {{0, 1, 2}}};
const Topology kTetrahedron = {
    4, 6, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}}, 4, {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}}};

int NodeCount(const Topology& t, int order)
{
    // Triangle order 3: 3 + 3 * 2 + 1 = 10; tetrahedron order 4: 4 + 6 * 3 + 3 * 4 + 1 = 35.
    int count = t.vertices + t.edgeCount * (order - 1);
    if (order == 3)
        count += t.faceCount;
    if (order == 4)
        count += 3 * t.faceCount + (t.vertices == 4 ? 1 : 0);
    return count;
}

// Writes the shape functions of one point into column p of N; L holds the barycentric
// coordinates L0 ... L(vertices - 1).
void EvaluatePoint(const Topology& t, int order, const double* L, Matrix<double>& N, unsigned int p)
{
    unsigned int row = 0;
    switch (order)
    {
    case 1:
        for (int v = 0; v < t.vertices; ++v)
            N(row++, p) = L[v];
        break;
    case 2:
        for (int v = 0; v < t.vertices; ++v)
            N(row++, p) = (2.0 * L[v] - 1.0) * L[v];
        for (int e = 0; e < t.edgeCount; ++e)
            N(row++, p) = 4.0 * L[t.edges[e][0]] * L[t.edges[e][1]];
        break;
    case 3:
        for (int v = 0; v < t.vertices; ++v)
            N(row++, p) = 0.5 * L[v] * (3.0 * L[v] - 1.0) * (3.0 * L[v] - 2.0);
        for (int e = 0; e < t.edgeCount; ++e)
        {
            const double La = L[t.edges[e][0]];
            const double Lb = L[t.edges[e][1]];
            // Equals 1 at La = 2/3, Lb = 1/3: 4.5 * 2/9 * 1 = 1, so the first node of the edge
            // lies a third of the way from its first vertex.
            N(row++, p) = 4.5 * La * Lb * (3.0 * La - 1.0);
            N(row++, p) = 4.5 * La * Lb * (3.0 * Lb - 1.0);
        }
        for (int f = 0; f < t.faceCount; ++f)
            N(row++, p) = 27.0 * L[t.faces[f][0]] * L[t.faces[f][1]] * L[t.faces[f][2]];
        break;
    case 4:
    {
        const double sixth = 1.0 / 6.0;
        const double eightThirds = 8.0 / 3.0;
        for (int v = 0; v < t.vertices; ++v)
            N(row++, p) = sixth * L[v] * (4.0 * L[v] - 1.0) * (4.0 * L[v] - 2.0) * (4.0 * L[v] - 3.0);
        for (int e = 0; e < t.edgeCount; ++e)
        {
            const double La = L[t.edges[e][0]];
            const double Lb = L[t.edges[e][1]];
            // Edge nodes sit at La = 3/4, 1/2, 1/4; for the first, 8/3 * 3/16 * 2 * 1 = 1.
            N(row++, p) = eightThirds * La * Lb * (4.0 * La - 1.0) * (4.0 * La - 2.0);
            N(row++, p) = 4.0 * La * Lb * (4.0 * La - 1.0) * (4.0 * Lb - 1.0);
            N(row++, p) = eightThirds * La * Lb * (4.0 * Lb - 1.0) * (4.0 * Lb - 2.0);
        }
        for (int f = 0; f < t.faceCount; ++f)
        {
            const double La = L[t.faces[f][0]];
            const double Lb = L[t.faces[f][1]];
            const double Lc = L[t.faces[f][2]];
            // Face node nearest the face's first vertex, at La = 1/2, Lb = Lc = 1/4: 32 * 1/32 * 1
            // = 1.
            N(row++, p) = 32.0 * La * Lb * Lc * (4.0 * La - 1.0);
            N(row++, p) = 32.0 * La * Lb * Lc * (4.0 * Lb - 1.0);
            N(row++, p) = 32.0 * La * Lb * Lc * (4.0 * Lc - 1.0);
        }
        if (t.vertices == 4)
            N(row++, p) = 256.0 * L[0] * L[1] * L[2] * L[3];
        break;
    }
    default:
        break;
    }
}

void CheckLength(const std::vector<double>& coordinate, std::size_t points, const char* message)
{
    // Only a shorter list is refused; extra y or z entries are ignored, since x alone sets the
    // point count.
    if (coordinate.size() < points)
        throw std::invalid_argument(message);
}

void Evaluate2D(int order, Matrix<double>& N, const std::vector<double>& x, const std::vector<double>& y)
{
    CheckLength(y, x.size(), "Lagrange2D_Ni: fewer y coordinates than x coordinates");
    const int points = static_cast<int>(x.size());
    const unsigned int rows = static_cast<unsigned int>(NodeCount(kTriangle, order));
    // Resizes only on a shape change; for orders 1 to 4, every row of each column is then
    // overwritten below.
    if (N.RowCount() != rows || N.ColumnCount() != static_cast<unsigned int>(points))
        N.Resize(rows, static_cast<unsigned int>(points));
    for (int p = 0; p < points; ++p)
    {
        const double L[3] = {1.0 - x[p] - y[p], x[p], y[p]};
        EvaluatePoint(kTriangle, order, L, N, static_cast<unsigned int>(p));
    }
}

void Evaluate3D(int order, Matrix<double>& N, const std::vector<double>& x, const std::vector<double>& y,
                const std::vector<double>& z)
{
    CheckLength(y, x.size(), "Lagrange3D_Ni: fewer y coordinates than x coordinates");
    CheckLength(z, x.size(), "Lagrange3D_Ni: fewer z coordinates than x coordinates");
    const int points = static_cast<int>(x.size());
    const unsigned int rows = static_cast<unsigned int>(NodeCount(kTetrahedron, order));
    if (N.RowCount() != rows || N.ColumnCount() != static_cast<unsigned int>(points))
        N.Resize(rows, static_cast<unsigned int>(points));
    for (int p = 0; p < points; ++p)
    {
        const double L[4] = {1.0 - x[p] - y[p] - z[p], x[p], y[p], z[p]};
        EvaluatePoint(kTetrahedron, order, L, N, static_cast<unsigned int>(p));
    }
}

} // namespace

void Lagrange2D_Ni_1st(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y)
{
    Evaluate2D(1, N, x, y);
}

void Lagrange2D_Ni_2nd(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y)
{
    Evaluate2D(2, N, x, y);
}

void Lagrange2D_Ni_3th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y)
{
    Evaluate2D(3, N, x, y);
}

void Lagrange2D_Ni_4th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y)
{
    Evaluate2D(4, N, x, y);
}

void Lagrange3D_Ni_1st(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    Evaluate3D(1, N, x, y, z);
}

void Lagrange3D_Ni_2nd(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    Evaluate3D(2, N, x, y, z);
}

void Lagrange3D_Ni_3th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    Evaluate3D(3, N, x, y, z);
}

void Lagrange3D_Ni_4th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    Evaluate3D(4, N, x, y, z);
}

} // namespace Oxlume
