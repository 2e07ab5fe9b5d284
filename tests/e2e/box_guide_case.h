/*
 * Writes a guide on a box tetrahedral mesh as the six files of a case, for the end-to-end tests of
 * material contact and periodic walls. BoxGuide holds the mesh and the options, and WriteBoxGuide
 * turns them into text, using N for numbers and Ids for a face's three node ids. The main file
 * gets the nodes, materials, port data, stage statements, walls and sweep, and the numbered files
 * get the volume elements, port faces, contact faces, solve statements and periodic faces.
 */
#ifndef TIRVO_TESTS_E2E_BOX_GUIDE_CASE_H
#define TIRVO_TESTS_E2E_BOX_GUIDE_CASE_H

// A guide on a box mesh written as a case, for the end-to-end tests of material contact and
// periodic walls.

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "modeler/contact_periodic_mesh.h"
#include "tools/waveguide_case.h"

namespace e2e
{

// A guide on a box mesh written as a case: nodes, materials, ports at the two ends of the
// propagation axis, PEC walls, and either material contact between split interface nodes or a
// periodic pair of walls.
struct BoxGuide {
    BoxTetMesh Mesh;
    // Axis indices 0 to 2 into the mesh's lengths and into its faces as 2 * axis + end;
    // Propagation picks the two port ends, Field and Width the port's two edges.
    int Propagation, Width, Field;
    double SlabEpsilon = 1.0;
    // Each axis listed has the faces at both of its ends written as PEC walls.
    std::vector<int> WallAxes;
    bool Contact = false;
    bool Periodic = false;
    // The sides index the six face lists directly, not axes; SlaveCode and SlaveCode + 1 become
    // the codes of properties 5 and 6.
    int SlaveSide = 0, MasterSide = 0;
    double SlaveCode = 0;

    BoxGuide(const BoxTetMesh& mesh, int propagation, int width, int field)
        : Mesh(mesh), Propagation(propagation), Width(width), Field(field)
    {
    }
};

inline std::string N(double v)
{
    return tirvo_tools::CaseNumber(v);
}

inline std::string Ids(const std::array<int, 3>& f)
{
    return std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " + std::to_string(f[2]);
}

// The built-in solver's tolerance is `tolerance`.
inline void WriteBoxGuide(const Scratch& dir, const std::string& name, const BoxGuide& g, const std::string& solver,
                          double frequency, double tolerance = 1e-13)
{
    const BoxTetMesh& m = g.Mesh;
    std::ostringstream main, volumes, ports, solve, contact, periodic;
    for (std::size_t i = 0; i < m.points.size(); ++i)
        main << "No[" << i + 1 << "] = P(" << N(m.points[i][0]) << ", " << N(m.points[i][1]) << ", "
             << N(m.points[i][2]) << ");\n";
    main << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
         << "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
         << "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = " << N(g.SlabEpsilon) << ";\n"
         << "PROPERTIES[4].REAL_MAGNETIC_PERMEABILITY = 1.0;\n";
    // Port data: number and reference corner r0, then r0 + height along the field and r0 + width.
    for (int port = 0; port < 2; ++port) {
        double r0[3] = {0, 0, 0};
        // Port 0 lies at the start of the propagation axis and port 1 at its far end; for a length
        // of 0.02 along z, port 1 has r0 = (0, 0, 0.02).
        r0[g.Propagation] = port ? m.length[g.Propagation] : 0.0;
        double p2[3] = {r0[0], r0[1], r0[2]}, p3[3] = {r0[0], r0[1], r0[2]};
        p2[g.Field] += m.length[g.Field];
        p3[g.Width] += m.length[g.Width];
        const int p = 2 + port;
        main << "PROPERTIES[" << p << "].COMPLEX_IBC = [" << port << ", " << N(r0[0]) << "];\n"
             << "PROPERTIES[" << p << "].COMPLEX_IBC_2o = [" << N(r0[1]) << ", " << N(r0[2]) << "];\n"
             << "PROPERTIES[" << p << "].COMPLEX_NEUMANN_FLOW = [" << N(p2[0]) << ", " << N(p2[1]) << ", "
             << N(p2[2]) << ", " << N(p3[0]) << ", " << N(p3[1]) << ", " << N(p3[2]) << "];\n";
    }
    if (g.Periodic)
        main << "PROPERTIES[5].COMPLEX_IBC = [" << N(g.SlaveCode) << ", 0.000001];\n"
             << "PROPERTIES[6].COMPLEX_IBC = [" << N(g.SlaveCode + 1) << ", 0.000001];\n";
    // The stage test shows that CreateHONodes reads name-1.dat, MakeContact reads name-3.dat and
    // ImposePBC reads name-7.dat, all of which are written below.
    main << "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
    if (g.Contact)
        main << "ProblemType = MakeContact;\n";
    if (g.Periodic)
        main << "ProblemType = ImposePBC;\n";
    for (int axis : g.WallAxes)
        for (int end = 0; end < 2; ++end)
            for (const auto& f : m.faces[2 * axis + end])
                main << "PEC = Wall([" << Ids(f) << "]);\n";
    // Band takes angular frequencies from w to 1.5w in steps of w, so only w is solved: the next
    // value, 2w, already lies past the end.
    const double w = 2.0 * 3.141592653589793 * frequency;
    main << "SweepFrequency = Band(" << N(w) << ", " << N(w * 1.5) << ", " << N(w) << ");\n"
         << "ElementsGroup = Guide;\n"
         << (solver == "External_solver" ? "" : "ProblemType = FSWRIF;\n") << "ProblemType = Build;\n"
         << "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nPrint(REAL_E);\nPrint(IMAG_E);\n";

    for (std::size_t t = 0; t < m.tetrahedra.size(); ++t) {
        const std::array<int, 4>& v = m.tetrahedra[t];
        // A tetrahedron with a nonzero region gets material 4, which carries the slab
        // permittivity; every other tetrahedron gets material 1.
        volumes << "VE(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ", " << (m.region[t] ? 4 : 1)
                << ");\n";
    }
    solve << "LinearSolver Diagonal = " << solver << "(20000, 100000, " << N(tolerance) << ");\n"
          << "Guide.Solve(Direct);\n";
    for (int end = 0; end < 2; ++end)
        for (const auto& f : m.faces[2 * g.Propagation + end]) {
            // Each face at a port end is written twice: as a port face in name-2.dat and as its
            // projection, after the solve, in name-5.dat, both with property 2 or 3.
            ports << "RWP(" << Ids(f) << ", " << 2 + end << ");\n";
            solve << "PRWP(" << Ids(f) << ", " << 2 + end << ");\n";
        }
    for (const auto& pair : m.interfaceFaces)
        contact << "CE = Contact([" << Ids(pair.first) << ", " << Ids(pair.second) << "]);\n";
    if (g.Periodic) {
        // Master faces take property 6 and slave faces property 5, both under key 7.
        for (const auto& f : m.faces[g.MasterSide])
            periodic << "PBC(" << Ids(f) << ", 7, 6);\n";
        for (const auto& f : m.faces[g.SlaveSide])
            periodic << "PBC(" << Ids(f) << ", 7, 5);\n";
    }
    // All six files are written even when a stream is empty, as with the contact file when the
    // mesh has no interface faces.
    dir.Write(name + ".dat", main.str());
    dir.Write(name + "-1.dat", volumes.str());
    dir.Write(name + "-2.dat", ports.str());
    dir.Write(name + "-3.dat", contact.str());
    dir.Write(name + "-5.dat", solve.str());
    dir.Write(name + "-7.dat", periodic.str());
}

} // namespace e2e

#endif
