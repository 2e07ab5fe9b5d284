#ifndef TIRVO_TESTS_MODELER_CONTACT_PERIODIC_MESH_H
#define TIRVO_TESTS_MODELER_CONTACT_PERIODIC_MESH_H

// A structured tetrahedral mesh of a box, for the contact and periodic tests.
//
// Every hexahedral cell is split into six positively oriented tetrahedra around its main diagonal
// (a conforming mesh). Optionally the cells whose index along `slabAxis` lies in [slabLo, slabHi)
// form a second region; with `split` set, the nodes on the interface planes inside the box are
// duplicated for that region, as a mesher does for a material contact interface. The region is the
// second material, or, with a block given, only its cells whose index along `blockAxis` lies in
// [blockLo, blockHi) are: a dielectric block that ends part-way along the interface. Boundary triangles
// are collected per side, oriented so that (P2 - P0) x (P1 - P0) points out of the box; interface
// triangles are collected as pairs (outer region's nodes, slab's nodes) with corresponding corners,
// and the slab's own faces on its interface planes apart. Variants of the split: only the interface
// nodes whose index along the next axis after `slabAxis` lies below `splitBelow` are duplicated (the
// others are shared: a crack ending inside the box), the slab's cells are divided as the mirror
// image along that axis (the two sides of an interface meet with crossing face diagonals, and
// `interfaceFaces` then pairs positions, not faces of the slab), the copies are numbered in the
// reverse order of their originals. Node ids are 1-based.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "modeler_test_support.h"

struct BoxTetMesh
{
    enum Side { XMin, XMax, YMin, YMax, ZMin, ZMax };

    int n[3];
    double length[3];
    int slabAxis;
    int slabLo, slabHi;
    bool split;
    int blockAxis, blockLo, blockHi;

    std::vector<std::array<double, 3> > points;
    std::vector<std::array<int, 4> > tetrahedra;
    std::vector<int> region; // 0 outside the slab, 1 inside
    std::vector<int> dielectric; // 1 for the tetrahedra of the second material
    std::vector<std::array<int, 3> > faces[6];
    std::vector<std::pair<std::array<int, 3>, std::array<int, 3> > > interfaceFaces;
    std::vector<std::array<int, 3> > slabInterfaceFaces;
    std::map<int, int> duplicates; // grid node id -> slab-side node id

    BoxTetMesh(int nx, int ny, int nz, double lx, double ly, double lz, int axis = 2, int lo = -1, int hi = -1,
               bool duplicate = false, int bAxis = -1, int bLo = 0, int bHi = 0, int splitBelow = -1,
               bool mirrorSlab = false, bool reverseCopies = false)
        : slabAxis(axis), slabLo(lo), slabHi(hi), split(duplicate), blockAxis(bAxis), blockLo(bLo), blockHi(bHi)
    {
        n[0] = nx;
        n[1] = ny;
        n[2] = nz;
        length[0] = lx;
        length[1] = ly;
        length[2] = lz;
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    points.push_back({{lx * i / nx, ly * j / ny, lz * k / nz}});
        int const across = (slabAxis + 1) % 3;
        std::vector<int> copied;
        if (split && slabLo >= 0)
            for (int k = 0; k <= nz; ++k)
                for (int j = 0; j <= ny; ++j)
                    for (int i = 0; i <= nx; ++i)
                    {
                        int c[3] = {i, j, k};
                        if (!(c[slabAxis] == slabLo && slabLo > 0) && !(c[slabAxis] == slabHi && slabHi < n[slabAxis]))
                            continue;
                        if (splitBelow < 0 || c[across] < splitBelow)
                            copied.push_back(GridId(i, j, k));
                    }
        if (reverseCopies)
            std::reverse(copied.begin(), copied.end());
        for (int id : copied)
        {
            points.push_back(points[static_cast<std::size_t>(id - 1)]);
            duplicates[id] = static_cast<int>(points.size());
        }
        static int const perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                {
                    int cell[3] = {i, j, k};
                    int inSlab = slabLo >= 0 && cell[slabAxis] >= slabLo && cell[slabAxis] < slabHi ? 1 : 0;
                    bool const mirrored = inSlab && mirrorSlab;
                    for (auto const& p : perms)
                    {
                        int c[3] = {i, j, k};
                        if (mirrored)
                            ++c[across];
                        std::array<int, 4> t;
                        t[0] = NodeOf(c, inSlab);
                        for (int s = 0; s < 3; ++s)
                        {
                            c[p[s]] += mirrored && p[s] == across ? -1 : 1;
                            t[s + 1] = NodeOf(c, inSlab);
                        }
                        if (Volume6(t) < 0)
                            std::swap(t[1], t[2]);
                        tetrahedra.push_back(t);
                        region.push_back(inSlab);
                        dielectric.push_back(inSlab && (blockAxis < 0 || (cell[blockAxis] >= blockLo &&
                                                                          cell[blockAxis] < blockHi)));
                        CollectFaces(t, inSlab);
                    }
                }
    }

    int GridId(int i, int j, int k) const { return 1 + i + (n[0] + 1) * (j + (n[1] + 1) * k); }

    int NodeOf(int const* c, int inSlab) const
    {
        int id = GridId(c[0], c[1], c[2]);
        if (inSlab && split)
        {
            std::map<int, int>::const_iterator d = duplicates.find(id);
            if (d != duplicates.end())
                return d->second;
        }
        return id;
    }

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

    void CollectFaces(std::array<int, 4> const& t, int inSlab)
    {
        static int const local[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
        for (auto const& f : local)
        {
            std::array<int, 3> face = {{t[f[0]], t[f[1]], t[f[2]]}};
            for (int axis = 0; axis < 3; ++axis)
            {
                for (int end = 0; end < 2; ++end)
                    if (OnPlane(face, axis, end ? length[axis] : 0.0))
                        faces[2 * axis + end].push_back(Oriented(face, axis, end == 1));
                if (axis != slabAxis || slabLo < 0)
                    continue;
                int const layers[2] = {slabLo, slabHi};
                for (int l = 0; l < 2; ++l)
                {
                    double plane = length[axis] * layers[l] / n[axis];
                    if (layers[l] <= 0 || layers[l] >= n[axis] || !OnPlane(face, axis, plane))
                        continue;
                    if (inSlab)
                    {
                        slabInterfaceFaces.push_back(face);
                        continue;
                    }
                    std::array<int, 3> other = face;
                    for (int v = 0; v < 3; ++v)
                    {
                        std::map<int, int>::const_iterator d = duplicates.find(face[v]);
                        if (d != duplicates.end())
                            other[v] = d->second;
                    }
                    interfaceFaces.push_back(std::make_pair(face, other));
                }
            }
        }
    }

    bool OnPlane(std::array<int, 3> const& face, int axis, double plane) const
    {
        for (int v = 0; v < 3; ++v)
            if (std::fabs(P(face[v])[axis] - plane) > 1e-12 * length[axis])
                return false;
        return true;
    }

    std::array<int, 3> Oriented(std::array<int, 3> face, int axis, bool positive) const
    {
        double a[3], b[3];
        for (int d = 0; d < 3; ++d)
        {
            a[d] = P(face[2])[d] - P(face[0])[d];
            b[d] = P(face[1])[d] - P(face[0])[d];
        }
        double nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if ((nrm[axis] > 0) != positive)
            std::swap(face[1], face[2]);
        return face;
    }
};


// A rectangular waveguide on a BoxTetMesh, with TE10 ports on the two ends of the propagation axis,
// assembled and solved by the Modeler alone. The mode varies across the width axis and points along
// the field axis.

struct GuideOnBox : public ModelerFixture
{
    static constexpr double kInvC = 3.33564095197768e-9;
    static constexpr double kPi = 3.141592653589793;

    int propagation, width, field;

    GuideOnBox() : propagation(2), width(0), field(1) {}

    void Axes(int p, int w, int f)
    {
        propagation = p;
        width = w;
        field = f;
    }

    // Property id of the second material.
    unsigned dielectricId = 4;

    unsigned Material(BoxTetMesh const& mesh, std::size_t t) const { return mesh.dielectric[t] ? dielectricId : 1; }

    // Nodes, the high-order nodes of the order, the materials of the volumes: air (property 1) and
    // the second material of the relative permittivity `slab` (property dielectricId).
    void Prepare(BoxTetMesh const& mesh, char const* order, double slab = 1.0)
    {
        for (auto const& p : mesh.points)
            AddNode(p[0], p[1], p[2]);
        Option(order);
        for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
        {
            std::array<int, 4> ids = mesh.tetrahedra[t];
            modeler->CreateHONodes(ids.data());
            modeler->ContactProperties(ids.data(), Material(mesh, t));
        }
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        modeler->SetProperties<double>(dielectricId, Oxlume::REAL_ELECTRIC_PERMITTIVITY, slab);
        modeler->SetProperties<double>(dielectricId, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        SetPort(mesh, 2, 0.0, 0.0);
        SetPort(mesh, 3, 1.0, mesh.length[propagation]);
    }

    void SetPort(BoxTetMesh const& mesh, unsigned id, double number, double at)
    {
        double r0[3] = {0.0, 0.0, 0.0};
        r0[propagation] = at;
        double p2[3] = {r0[0], r0[1], r0[2]};
        double p3[3] = {r0[0], r0[1], r0[2]};
        p2[field] += mesh.length[field];
        p3[width] += mesh.length[width];
        Oxlume::Vector<double> ibc(2), ibc2(2), geometry(6);
        ibc[0] = number;
        ibc[1] = r0[0];
        ibc2[0] = r0[1];
        ibc2[1] = r0[2];
        for (int d = 0; d < 3; ++d)
        {
            geometry[d] = p2[d];
            geometry[3 + d] = p3[d];
        }
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_IBC, ibc);
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_IBC_2o, ibc2);
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_NEUMANN_FLOW, geometry);
    }

    void Walls(BoxTetMesh const& mesh, int axis)
    {
        for (int end = 0; end < 2; ++end)
            for (auto const& f : mesh.faces[2 * axis + end])
            {
                std::vector<int> ids(f.begin(), f.end());
                modeler->GeneratePECElement(ids);
            }
    }

    // Elements a test adds to the build after the volumes and ports.
    std::function<void()> moreElements;

    // Build start, elements, solve, projections: returns (S11, S21).
    std::pair<std::complex<double>, std::complex<double> > Solve(BoxTetMesh const& mesh)
    {
        CoutCapture out;
        modeler->IniBuilding();
        for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
        {
            std::array<int, 4> ids = mesh.tetrahedra[t];
            modeler->GenerateVolumeElement(ids.data(), Material(mesh, t));
        }
        int const ends[2] = {2 * propagation, 2 * propagation + 1};
        for (int e = 0; e < 2; ++e)
            for (auto f : mesh.faces[ends[e]])
                modeler->GenerateRWPortTE10Element(f.data(), e ? 3 : 2);
        if (moreElements)
            moreElements();
        modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                      100000, 1e-11);
        modeler->SolveProblem();
        for (int e = 0; e < 2; ++e)
            for (auto f : mesh.faces[ends[e]])
                modeler->GenerateProjectionRWPortTE10(f.data(), e ? 3 : 2);
        modeler->CalculateSijParameters();
        return std::make_pair(modeler->scatteringParameters[0.0], modeler->scatteringParameters[1.0]);
    }

    static double Beta(double w, double epsilon, double a)
    {
        double k0 = w * kInvC;
        double kc = kPi / a;
        return std::sqrt(epsilon * k0 * k0 - kc * kc);
    }
};

#endif
