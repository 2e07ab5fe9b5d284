#ifndef TIRVO_TESTS_MODELER_BOX_MESH_H
#define TIRVO_TESTS_MODELER_BOX_MESH_H

// A structured tetrahedral mesh of the box [0, lx] x [0, ly] x [0, lz]: every hexahedral cell is
// split into six positively oriented tetrahedra around its main diagonal, which gives a conforming
// mesh. Boundary triangles are collected per side and oriented so that (P2 - P0) x (P1 - P0) points
// out of the box. Node ids are 1-based.

#include <array>
#include <vector>

struct BoxMesh
{
    enum Side { XMin, XMax, YMin, YMax, ZMin, ZMax };

    int nx, ny, nz;
    double lx, ly, lz;
    std::vector<std::array<double, 3> > points;
    std::vector<std::array<int, 4> > tetrahedra;
    std::vector<std::array<int, 3> > faces[6];

    BoxMesh(int cx, int cy, int cz, double sx, double sy, double sz)
        : nx(cx), ny(cy), nz(cz), lx(sx), ly(sy), lz(sz)
    {
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    points.push_back({{Coordinate(lx, i, nx), Coordinate(ly, j, ny), Coordinate(lz, k, nz)}});
        static int const perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    for (auto const& p : perms)
                    {
                        int c[3] = {i, j, k};
                        std::array<int, 4> t;
                        t[0] = Id(c[0], c[1], c[2]);
                        for (int s = 0; s < 3; ++s)
                        {
                            ++c[p[s]];
                            t[s + 1] = Id(c[0], c[1], c[2]);
                        }
                        if (Volume6(t) < 0)
                            std::swap(t[1], t[2]);
                        tetrahedra.push_back(t);
                        CollectFaces(t);
                    }
    }

    // The far side exactly at the box length, so that boundary faces are found by comparison.
    static double Coordinate(double length, int i, int n) { return i == n ? length : length * i / n; }

    int Id(int i, int j, int k) const { return 1 + i + (nx + 1) * (j + (ny + 1) * k); }

    std::array<double, 3> const& P(int id) const { return points[static_cast<std::size_t>(id - 1)]; }

    double Volume6(std::array<int, 4> const& t) const
    {
        double a[3], b[3], c[3];
        for (int d = 0; d < 3; ++d)
        {
            a[d] = P(t[1])[d] - P(t[0])[d];
            b[d] = P(t[2])[d] - P(t[0])[d];
            c[d] = P(t[3])[d] - P(t[0])[d];
        }
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    }

    void CollectFaces(std::array<int, 4> const& t)
    {
        static int const local[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
        double const extent[3] = {lx, ly, lz};
        for (auto const& f : local)
        {
            std::array<int, 3> face = {{t[f[0]], t[f[1]], t[f[2]]}};
            for (int axis = 0; axis < 3; ++axis)
                for (int end = 0; end < 2; ++end)
                {
                    double plane = end ? extent[axis] : 0.0;
                    bool on = true;
                    for (int v = 0; v < 3; ++v)
                        on = on && P(face[v])[axis] == plane;
                    if (!on)
                        continue;
                    // (P2 - P0) x (P1 - P0) along the outward direction
                    double a[3], b[3];
                    for (int d = 0; d < 3; ++d)
                    {
                        a[d] = P(face[2])[d] - P(face[0])[d];
                        b[d] = P(face[1])[d] - P(face[0])[d];
                    }
                    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                    if ((n[axis] > 0) != (end == 1))
                        std::swap(face[1], face[2]);
                    faces[2 * axis + end].push_back(face);
                }
        }
    }
};

#endif
