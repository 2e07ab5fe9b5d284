// Nodal current density at periodic seams and on the axis of a rotation: a point that the solve's ties
// give several nodes, and a node on the axis (a copy of itself in every sector), holds the current of
// the whole model, averaged over the source tetrahedra around all its copies, each copy's current
// turned as the field is. A sector and its whole model (the sector and its copies, turned or shifted,
// merged into one case without periodic faces) then give the same nodal J at every node of the
// sector and the same integral of |J|^2 over it.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"
#include "e2e/whole_model_support.h"

namespace
{

using e2e::GridCase;
using Vector3 = std::array<double, 3>;
// The current density (A/m^2, real) that a source tetrahedron of the sector carries, by the centre of
// the tetrahedron; none where all three are zero.
using CurrentOf = std::function<Vector3(const Vector3&)>;
// The conductivity (S/m) of a tetrahedron of the sector, by its centre; none (material 1) where zero.
using ConductivityOf = std::function<double(const Vector3&)>;

Vector3 Centre(const GridCase& c, const std::array<int, 4>& t)
{
    Vector3 centre = {0.0, 0.0, 0.0};
    for (int corner : t)
        for (int d = 0; d < 3; ++d)
            centre[d] += 0.25 * c.At(corner)[d];
    return centre;
}

// The material of each conductivity the sector's tetrahedra take (ids from 30, 1 for none), and its
// property lines.
struct Conductors {
    std::map<double, int> Ids;
    std::string Properties;

    Conductors(const GridCase& c, const ConductivityOf& sigma)
    {
        if (!sigma)
            return;
        for (const std::array<int, 4>& t : c.Tetrahedra()) {
            const double s = sigma(Centre(c, t));
            if (s == 0.0 || !Ids.emplace(s, 30 + static_cast<int>(Ids.size())).second)
                continue;
            const std::string p = "PROPERTIES[" + std::to_string(Ids[s]) + "].";
            Properties += p + "REAL_ELECTRIC_PERMITTIVITY = 1.0;\n" + p + "REAL_MAGNETIC_PERMEABILITY = 1.0;\n" + p +
                          "IHL_ELECTRIC_CONDUCTIVITY = " + tirvo_tools::CaseNumber(s) + ";\n";
        }
    }
    int Of(const GridCase& c, const ConductivityOf& sigma, const std::array<int, 4>& t) const
    {
        return sigma && sigma(Centre(c, t)) != 0.0 ? Ids.at(sigma(Centre(c, t))) : 1;
    }
};

std::string Number(double v)
{
    return tirvo_tools::CaseNumber(v);
}

// The source lines of the sector's tetrahedra, in the `copy` that `Move` makes of them (ids through
// `id`), each current moved by `Turn`; the properties they take are added to `properties`, ids from 20.
std::string SourceLines(const GridCase& c, const CurrentOf& current, const std::function<Vector3(Vector3)>& turn,
                        const std::function<int(int)>& id, std::map<Vector3, int>& properties)
{
    std::ostringstream lines;
    for (const std::array<int, 4>& t : c.Tetrahedra()) {
        const Vector3 j = current(Centre(c, t));
        if (j[0] == 0.0 && j[1] == 0.0 && j[2] == 0.0)
            continue;
        const Vector3 turned = turn(j);
        const auto found = properties.emplace(turned, 20 + static_cast<int>(properties.size()));
        lines << "JE(" << id(t[0]) << ", " << id(t[1]) << ", " << id(t[2]) << ", " << id(t[3]) << ", "
              << found.first->second << ");\n";
    }
    return lines.str();
}

std::string SourceProperties(const std::map<Vector3, int>& properties)
{
    std::ostringstream text;
    for (const auto& p : properties)
        text << "PROPERTIES[" << p.second << "].SINUSOIDAL_SURFACE_CURRENT = [" << Number(p.first[0]) << ", 0.0, "
             << Number(p.first[1]) << ", 0.0, " << Number(p.first[2]) << ", 0.0];\nPROPERTIES[" << p.second
             << "].COMPLEX_IBC = [0.0, 0.0];\n";
    return text.str();
}

// The Joule heating (written by its stage) and J of the last frequency.
const char* const kPrintJ = "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nProblemType = CalculateJouleHeating;\n"
                            "Print(REAL_J);\nPrint(IMAG_J);\nProblemType = PrintHOMesh;\n";

// The sector as its own case, its sources those of `current`, its tetrahedra's conductivity `sigma`.
void WriteSector(const std::string& prefix, GridCase c, const CurrentOf& current, const ConductivityOf& sigma)
{
    std::map<Vector3, int> properties;
    const std::string sources =
        SourceLines(c, current, [](Vector3 j) { return j; }, [](int id) { return id; }, properties);
    const Conductors conductors(c, sigma);
    c.Properties += SourceProperties(properties) + conductors.Properties;
    c.AfterBuild = kPrintJ;
    e2e::WriteGridCase(prefix, c);
    std::ofstream(prefix + "-2.dat") << sources;
    std::ofstream volumes(prefix + "-1.dat");
    for (const std::array<int, 4>& t : c.Tetrahedra())
        volumes << "VE(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << ", " << conductors.Of(c, sigma, t)
                << ");\n";
}

// The whole model of the sector: `copies` copies, copy k moved by `move`(k, position) and its currents by
// `turn`(k, current), each tetrahedron of the conductivity of the sector's; the field integrals over the
// copy `integrated`.
void WriteWholeModel(const std::string& prefix, const GridCase& c, const CurrentOf& current,
                     const ConductivityOf& sigma, int copies, const std::function<Vector3(int, Vector3)>& move,
                     const std::function<Vector3(int, Vector3)>& turn, int integrated)
{
    const e2e::SectorCopies merged = e2e::MergedCopies(c, copies, move);
    std::map<Vector3, int> properties;
    std::string sources;
    for (int copy = 0; copy < copies; ++copy)
        sources += SourceLines(
            c, current, [&](Vector3 j) { return turn(copy, j); }, [&](int id) { return merged.Ids[copy].at(id); },
            properties);
    const Conductors conductors(c, sigma);
    e2e::WriteWholeModel(prefix, c, merged, SourceProperties(properties) + conductors.Properties, sources, kPrintJ,
                         integrated, [&](const std::array<int, 4>& t) { return conductors.Of(c, sigma, t); });
}

// What a run gives: its integral of |J|^2 over region 1 (six digits), its nodal J and Joule heating.
struct Outcome {
    double J2 = 0.0;
    e2e::NodalField J, Heating;
};

Outcome RunCase(const e2e::Scratch& dir)
{
    Outcome o;
    const e2e::RunResult r = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(0, r.Status) << r.Err;
    const std::string label = "intVol(|J|^2) = ";
    const std::size_t at = r.Out.rfind(label);
    EXPECT_NE(std::string::npos, at) << r.Out;
    if (r.Status != 0 || at == std::string::npos)
        return o;
    o.J2 = std::stod(r.Out.substr(at + label.size()));
    o.J = e2e::ReadNodalField(dir.Path("case.kempet.res"), "rJ", "iJ");
    o.Heating = e2e::ReadNodalField(dir.Path("case.kempet.res"), "Joule_heating");
    return o;
}

// A box between PEC walls, 10 x 8 x 10 mm in 2 x 2 x 2 cells, tied along x (the side x = 10 mm
// dependent), driven at 5 GHz.
GridCase TiedAlongX()
{
    using namespace e2e::periodic_cases;
    GridCase c;
    c.n[0] = c.n[1] = c.n[2] = 2;
    c.Place = [](int i, int j, int k) { return GridCase::Position{0.005 * i, 0.004 * j, 0.005 * k}; };
    c.Side[2] = c.Side[3] = c.Side[4] = c.Side[5] = "PEC";
    c.Side[0] = c.Side[1] = "PBC";
    c.SideProperty[0] = 6;
    c.SideProperty[1] = 5;
    c.Properties += Pair(5, 6, 21, 1e-6);
    return Driven(c, "1.0, 0.0, 0.0, 0.0, 0.0, 0.0", "0.0", 1.0);
}

} // namespace

// The box quadrant about the z axis (its sides at 0 and 90 degrees tied by a rotation) against its four
// copies turned by 90 degrees, and the box tied along x against the middle one of three copies of it
// side by side. The currents of the sector's source tetrahedra are uniform or differ between its
// halves, so that the seams and the axis join different currents; where the medium conducts nothing,
// J is the impressed current alone, whatever the solve. Averaged over its own tetrahedra alone, the
// nodes of the quadrant's axis held the Jx = 1 A/m^2 that its whole model turns to 0 (its integral of
// |J|^2 8e-07 for 7.33333e-07), the seam nodes of the quadrant with Jz = 1 and 2 A/m^2 on its halves one
// side's current (1.96667e-06 for 1.93333e-06), and the seam nodes of the box with a current on its
// half x < 5 mm their own side's (4.66667e-07 for 5.33333e-07). A current along y tells the turn's
// sense apart: the quadrant's seam at 90 degrees joins the copies' (0, 1, 0) and (-1, 0, 0) into
// (-0.5, 0.5, 0), where a copy's y component turned the other way would give (0.5, 0.5, 0); a current
// along x leaves that turn untried. Where the quadrant conducts, J adds sigma E and the
// heating 0.5 sigma |E|^2, sigma the point's over all its copies: a seam node beside no conductor of
// its own takes the conductor's sigma of its copy (kept at zero, J off by 0.91 of its peak), and a seam
// node between 1 and 3 S/m their mean on both of its copies (one side's: 0.55 of the peak).
TEST(PeriodicSeamJ, ASectorGivesTheCurrentOfItsWholeModel)
{
    using namespace e2e::periodic_cases;
    const auto halves = [](double first, double second) {
        return [=](const Vector3& p) { return Vector3{0.0, 0.0, std::atan2(p[1], p[0]) < kPi / 4 ? first : second}; };
    };
    const auto uniform = [](const Vector3&) { return Vector3{1.0, 0.0, 0.0}; };
    struct Row {
        const char* Name;
        GridCase Sector;
        CurrentOf Current;
        int Copies, Integrated;
        std::function<Vector3(int, Vector3)> Move, Turn;
        Vector3 Shift; // where the sector lies in its whole model
        ConductivityOf Sigma; // none: the medium conducts nothing
    };
    const auto turned = [](int k, Vector3 v) { return e2e::QuarterTurns(k, v); };
    const auto along = [](int k, Vector3 v) { return Vector3{v[0] + 0.01 * k, v[1], v[2]}; };
    const auto same = [](int, Vector3 v) { return v; };
    const auto conducting = [](double first, double second) {
        return [=](const Vector3& p) { return std::atan2(p[1], p[0]) < kPi / 4 ? first : second; };
    };
    const Row rows[] = {
        {"quadrant, Jx = 1 A/m^2", CurrentBox(0, true, false), uniform, 4, 0, turned, turned, {0.0, 0.0, 0.0},
         nullptr},
        {"quadrant, Jy = 1 A/m^2", CurrentBox(0, true, false), [](const Vector3&) { return Vector3{0.0, 1.0, 0.0}; },
         4, 0, turned, turned, {0.0, 0.0, 0.0}, nullptr},
        {"quadrant, Jz = 1 and 2 A/m^2 on its halves", CurrentBox(0, true, false), halves(1.0, 2.0), 4, 0, turned,
         turned, {0.0, 0.0, 0.0}, nullptr},
        {"quadrant, its other side dependent, Jx = 1 A/m^2", CurrentBox(0, false, false), uniform, 4, 0, turned,
         turned, {0.0, 0.0, 0.0}, nullptr},
        {"box tied along x, Jx = 1 A/m^2 below x = 5 mm", TiedAlongX(),
         [](const Vector3& p) { return Vector3{p[0] < 0.005 ? 1.0 : 0.0, 0.0, 0.0}; }, 3, 1, along, same,
         {0.01, 0.0, 0.0}, nullptr},
        {"quadrant, Jz = 1 A/m^2, 1 S/m on the half beside its independent side alone", CurrentBox(0, true, false),
         halves(1.0, 1.0), 4, 0, turned, turned, {0.0, 0.0, 0.0}, conducting(0.0, 1.0)},
        {"quadrant, Jz = 1 A/m^2, 1 and 3 S/m on its halves", CurrentBox(0, true, false), halves(1.0, 1.0), 4, 0,
         turned, turned, {0.0, 0.0, 0.0}, conducting(1.0, 3.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        e2e::Scratch sector, whole;
        WriteSector(sector.Path("case"), row.Sector, row.Current, row.Sigma);
        WriteWholeModel(whole.Path("case"), row.Sector, row.Current, row.Sigma, row.Copies, row.Move, row.Turn,
                        row.Integrated);
        const Outcome s = RunCase(sector), w = RunCase(whole);
        ASSERT_GT(w.J.Peak, 0.0);
        EXPECT_NEAR(w.J2, s.J2, 2e-6 * w.J2);
        const e2e::FieldDifference difference = e2e::CompareWithWholeModel(s.J, w.J, row.Shift);
        ASSERT_TRUE(difference.EveryNodeFound);
        EXPECT_LT(difference.Worst, 1e-6) << difference.Where;
        if (!row.Sigma)
            continue;
        ASSERT_GT(w.Heating.Peak, 0.0);
        const e2e::FieldDifference heating = e2e::CompareWithWholeModel(s.Heating, w.Heating, row.Shift);
        EXPECT_LT(heating.Worst, 1e-6) << heating.Where;
    }
}
