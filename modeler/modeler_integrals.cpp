// Volume and surface integrals of the nodal fields over the tetrahedra of "PVIE" and the
// triangles of "PSIE" statements, summed per region (the first value of cIBC of the element's
// property set).
//
// The sums belong to the solution they integrated: a report ("Project", or the end of a sweep
// step) prints them and uses them up, and sums that no report used are dropped with a warning at
// the next build start, or at the next solve when they were taken after a build start, so that the
// integrals printed for a build are those of its own solution only.
//
// Every quantity - the field components, their squared norms and norms and, over volumes, the
// product conj(J).E - is interpolated from its nodal values with the element's own shape
// functions: the integral of q is the sum over the nodes of q_i times the integral a_i of the
// node's shape function.

#include "modeler/modeler.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <utility>

#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/LagrangeBases.h"
#include "solvers/MatrixFileWritting.h"

namespace Oxlume
{

namespace
{

void CheckIntegrationOrder(Modeler const& modeler, char const* operation)
{
    std::ostringstream message;
    if (modeler.elementOrder < 1 || modeler.elementOrder > 4)
        message << operation << ": element order " << modeler.elementOrder << " is not one of 1 to 4";
    else if (modeler.curvedElements && modeler.elementOrder != 2)
        message << operation << ": curved elements (\"QE\") are quadratic, but the element order is "
                << modeler.elementOrder;
    else
        return;
    throw std::invalid_argument(message.str());
}

double RegionOf(Modeler& modeler, unsigned propertyId, char const* operation)
{
    boost::shared_ptr<Properties> properties = modeler.PropertiesOfId(propertyId, operation);
    Vector<double> const ibc = (*properties)(COMPLEX_IBC);
    if (ibc.empty())
    {
        std::ostringstream message;
        message << operation << ": property id " << propertyId
                << " gives no region number (the first value of cIBC)";
        throw std::invalid_argument(message.str());
    }
    return ibc[0];
}

std::string NumberText(double number, int digits)
{
    std::ostringstream text;
    text << std::setprecision(digits) << number;
    return text.str();
}

// A region new to `sums` whose number the reports would write as that of a region already there
// ("1e+06" for both 1000000 and 1000001): its console line ("Volume [1e+06]") and report file
// (V1e+06.dat) would hold the integrals of both. It is refused, naming both statements; regions whose
// names differ keep them.
void CheckRegionName(Modeler const& modeler, Modeler::IntegralMap const& sums, double region, unsigned propertyId,
                     Modeler::ElementKind kind, char const* operation)
{
    if (sums.count(region))
        return;
    std::string const name = RegionNumberText(region);
    for (Modeler::IntegralMap::const_iterator other = sums.begin(); other != sums.end(); ++other)
    {
        if (RegionNumberText(other->first) != name)
            continue;
        // The other region's first statement (in the order of scripts and lines).
        Modeler::StatementPlace place;
        bool found = false;
        modeler.buildIntegrals.ForEach([&](ModelerRecords::ElementKey const& key, Modeler::StatementPlace const& at) {
            if (key.kind == kind && key.data == other->first &&
                (!found || std::make_pair(at.script, at.line) < std::make_pair(place.script, place.line)))
            {
                place = at;
                found = true;
            }
        });
        bool const volume = kind == Modeler::VolumeIntegralKind;
        // The two numbers with 15 significant digits, or more where 15 print them alike (1 and
        // 1.0000000000000002): 17 tell any two doubles apart.
        int digits = 15;
        while (digits < 17 && NumberText(region, digits) == NumberText(other->first, digits))
            ++digits;
        std::ostringstream message;
        message << modeler.StatementName(operation) << ": region " << NumberText(region, digits)
                << " (COMPLEX_IBC[0] of property id " << propertyId << ") and region "
                << NumberText(other->first, digits);
        if (found)
            message << ", given first by " << modeler.StatementText(operation, place) << ",";
        message << std::setprecision(6) << " are both named " << name
                << " by the reports, which write region numbers with six significant digits: the console line \""
                << (volume ? "Volume [" : "Surface [") << name << "]\" and the report file "
                << (volume ? "V" : "Surf") << name
                << ".dat would hold the integrals of both. Give the regions numbers that six significant digits "
                   "tell apart";
        throw std::invalid_argument(message.str());
    }
}

// The nodal values of one node: E, H and J as complex triplets.
struct NodalFields
{
    std::complex<double> e[3];
    std::complex<double> h[3];
    std::complex<double> j[3];
};

void Complexify(Vector<double> const& re, Vector<double> const& im, Node const& node, char const* name,
                char const* operation, std::complex<double>* out)
{
    if (re.size() < 3 || im.size() < 3)
    {
        std::ostringstream message;
        message << operation << ": node " << node.Id << " has no " << name << " value; run the \"Calculate"
                << name << "\" stage";
        // H is the average of the stage's sums, which the two averages make.
        if (std::string(name) == "H")
            message << ", then CalculateNodal(REAL_H); and CalculateNodal(IMAG_H);,";
        message << " before integrating";
        throw std::runtime_error(message.str());
    }
    for (int c = 0; c < 3; ++c)
        out[c] = std::complex<double>(re[c], im[c]);
}

// Reads every node's fields first, so that a node without H or J refuses the element before any
// sum changes.
void ReadFields(Model& model, std::vector<boost::shared_ptr<Node> >& nodes, char const* operation,
                std::vector<NodalFields>& fields)
{
    fields.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        NodalFields& f = fields[i];
        f.e[0] = model(cEx, node);
        f.e[1] = model(cEy, node);
        f.e[2] = model(cEz, node);
        Complexify(model(REAL_H, node), model(IMAG_H, node), node, "H", operation, f.h);
        Complexify(model(REAL_J, node), model(IMAG_J, node), node, "J", operation, f.j);
    }
}

double SquaredNorm(std::complex<double> const* v)
{
    return std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]);
}

// Adds a_i times the node's quantities to the element sums.
void AddNode(NodalFields const& f, double a, Vector<std::complex<double> >& e, Vector<std::complex<double> >& h,
             Vector<std::complex<double> >& j, bool withPower)
{
    std::complex<double> const* fields[3] = {f.e, f.h, f.j};
    Vector<std::complex<double> >* sums[3] = {&e, &h, &j};
    for (int q = 0; q < 3; ++q)
    {
        Vector<std::complex<double> >& sum = *sums[q];
        for (int c = 0; c < 3; ++c)
            sum[c] += fields[q][c] * a;
        double squared = SquaredNorm(fields[q]);
        sum[3] += std::complex<double>(squared * a, 0.0);
        sum[4] += std::complex<double>(std::sqrt(squared) * a, 0.0);
    }
    if (withPower)
    {
        std::complex<double> power(0.0, 0.0);
        for (int c = 0; c < 3; ++c)
            power += std::conj(f.j[c]) * f.e[c];
        j[5] += power * a;
    }
}

void Accumulate(Vector<std::complex<double> >& into, Vector<std::complex<double> > const& values)
{
    if (into.size() < values.size())
        into.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        into[i] += values[i];
}

// Merges one element's sums into a region: the first element of a region sets its sums, a later
// one adds to them.
void Merge(double region, double measure, Vector<std::complex<double> > const& e,
           Vector<std::complex<double> > const& h, Vector<std::complex<double> > const& j, Modeler::IntegralMap& sumE,
           Modeler::IntegralMap& sumH, Modeler::IntegralMap& sumJ, std::map<double, double>& measures)
{
    if (!sumE.count(region))
    {
        measures[region] = measure;
        sumE[region] = e;
        sumH[region] = h;
        sumJ[region] = j;
        return;
    }
    measures[region] += measure;
    Accumulate(sumE[region], e);
    Accumulate(sumH[region], h);
    Accumulate(sumJ[region], j);
}

void ShapeFunctions3D(unsigned order, Matrix<double>& n, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z)
{
    switch (order)
    {
    case 1: Lagrange3D_Ni_1st(n, x, y, z); break;
    case 2: Lagrange3D_Ni_2nd(n, x, y, z); break;
    case 3: Lagrange3D_Ni_3th(n, x, y, z); break;
    default: Lagrange3D_Ni_4th(n, x, y, z); break;
    }
}

void ShapeFunctions2D(unsigned order, Matrix<double>& n, std::vector<double>& x, std::vector<double>& y)
{
    switch (order)
    {
    case 1: Lagrange2D_Ni_1st(n, x, y); break;
    case 2: Lagrange2D_Ni_2nd(n, x, y); break;
    case 3: Lagrange2D_Ni_3th(n, x, y); break;
    default: Lagrange2D_Ni_4th(n, x, y); break;
    }
}

} // namespace

void Modeler::GenerateVolIntElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "PVIE";
    CheckIntegrationOrder(*this, operation);
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], operation);
    std::vector<int> nodeIds;
    PushHONodesOnVolume(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(nodeIds, VolumeNodeCount(), operation, nodes);
    CheckSolutionRead(nodeIds, 4, operation);
    double const region = RegionOf(*this, propertyId, operation);
    CheckRegionName(*this, volumeIntegralsE, region, propertyId, VolumeIntegralKind, operation);
    std::vector<NodalFields> fields;
    ReadFields(*model, nodes, operation, fields);
    CheckHAveraged(StatementName(operation), true, true, "the integrals");
    RecordBuildElement(VolumeIntegralKind, ids, 4, region, operation);

    std::vector<double> xi, eta, zeta, w;
    GaussPoints3D_Order6(xi, eta, zeta, w);
    Matrix<double> n;
    ShapeFunctions3D(elementOrder, n, xi, eta, zeta);

    double volume = 0.0;
    if (curvedElements)
    {
        std::vector<double> detJ;
        Calculate_detJ(detJ, xi, eta, zeta, nodes);
        for (std::size_t p = 0; p < w.size(); ++p)
        {
            w[p] *= detJ[p];
            volume += w[p];
        }
    }
    else
    {
        volume = VolumeOfTetrahedra(nodes);
        for (std::size_t p = 0; p < w.size(); ++p)
            w[p] *= 6.0 * volume;
    }

    Vector<std::complex<double> > e(5), h(5), j(6);
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        double a = 0.0;
        for (std::size_t p = 0; p < w.size(); ++p)
            a += w[p] * n(static_cast<unsigned>(i), static_cast<unsigned>(p));
        AddNode(fields[i], a, e, h, j, true);
    }
    integralsOrigin.Note(currentStatement, operation, solved.frequency);
    Merge(region, volume, e, h, j, volumeIntegralsE, volumeIntegralsH, volumeIntegralsJ, regionVolumes);
}

void Modeler::GenerateSurfIntElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "PSIE";
    CheckIntegrationOrder(*this, operation);
    for (int c = 0; c < 3; ++c)
        NodeOfId(ids[c], operation);
    std::vector<int> nodeIds;
    PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(nodeIds, SurfaceNodeCount(), operation, nodes);
    CheckSolutionRead(nodeIds, 3, operation);
    double const region = RegionOf(*this, propertyId, operation);
    CheckRegionName(*this, surfaceIntegralsE, region, propertyId, SurfaceIntegralKind, operation);
    std::vector<NodalFields> fields;
    ReadFields(*model, nodes, operation, fields);
    CheckHAveraged(StatementName(operation), true, true, "the integrals");
    RecordBuildElement(SurfaceIntegralKind, ids, 3, region, operation);

    std::vector<double> xi, eta, w;
    GaussPoints2D_Order8(xi, eta, w);
    Matrix<double> n;
    ShapeFunctions2D(elementOrder, n, xi, eta);

    double area = 0.0;
    if (curvedElements)
    {
        std::vector<double> detJ;
        Calculate_detJ(detJ, xi, eta, nodes);
        for (std::size_t p = 0; p < w.size(); ++p)
        {
            w[p] *= detJ[p];
            area += w[p];
        }
    }
    else
    {
        area = AreaOfTriangle(nodes);
        for (std::size_t p = 0; p < w.size(); ++p)
            w[p] *= 2.0 * area;
    }

    Vector<std::complex<double> > e(5), h(5), j(5);
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        double a = 0.0;
        for (std::size_t p = 0; p < w.size(); ++p)
            a += w[p] * n(static_cast<unsigned>(i), static_cast<unsigned>(p));
        AddNode(fields[i], a, e, h, j, false);
    }
    integralsOrigin.Note(currentStatement, operation, solved.frequency);
    Merge(region, area, e, h, j, surfaceIntegralsE, surfaceIntegralsH, surfaceIntegralsJ, regionAreas);
}

void Modeler::ForgetIntegrals()
{
    volumeIntegralsE.clear();
    volumeIntegralsH.clear();
    volumeIntegralsJ.clear();
    regionVolumes.clear();
    surfaceIntegralsE.clear();
    surfaceIntegralsH.clear();
    surfaceIntegralsJ.clear();
    regionAreas.clear();
    buildIntegrals.Clear();
    integralsOrigin.statements = 0;
    integralsOrigin.reported = false;
}

void Modeler::DropUnusedIntegrals(std::string const& where)
{
    if (volumeIntegralsE.empty() && surfaceIntegralsE.empty())
        return;
    // Printed by "Project": they have served their build.
    if (integralsOrigin.reported)
    {
        ForgetIntegrals();
        return;
    }
    // Summed with the next build's integrals, they would give the integrals of neither build.
    std::cerr << "Warning! The field integral sums of " << SumsOriginText(integralsOrigin, "integration")
              << ", were never reported and are dropped at " << where
              << ": the integrals of a build come from its own solution only. To print them, give "
                 "\"ProblemType = Project;\" after the integrals of their build."
              << std::endl;
    ForgetIntegrals();
}

namespace
{

void RefuseNonFiniteIntegralMap(Modeler::IntegralMap const& map, char const* label, char const* field)
{
    for (Modeler::IntegralMap::const_iterator it = map.begin(); it != map.end(); ++it)
        for (std::size_t k = 0; k < it->second.size(); ++k)
        {
            std::complex<double> const value = it->second[k];
            // The reports show the modulus, which overflows before the parts do.
            if (std::isfinite(std::abs(value)))
                continue;
            // Entries: the three components, the integrals of |F|^2 and |F|, and of J*.E.
            std::ostringstream message;
            message << "Field integrals: " << label;
            if (k < 3)
                message << field << "xyz"[k];
            else if (k == 3)
                message << "(|" << field << "|^2)";
            else if (k == 4)
                message << "(|" << field << "|)";
            else
                message << "(J*E)";
            message << " of region " << it->first << " is " << value
                    << ", not a finite number; the fields hold values far out of scale";
            throw std::runtime_error(message.str());
        }
}

void RefuseNonFiniteMeasures(std::map<double, double> const& measures, char const* what)
{
    for (std::map<double, double>::const_iterator it = measures.begin(); it != measures.end(); ++it)
        if (!std::isfinite(it->second))
        {
            std::ostringstream message;
            message << "Field integrals: the " << what << " of region " << it->first << " is " << it->second
                    << ", not a finite number";
            throw std::runtime_error(message.str());
        }
}

} // namespace

void Modeler::RefuseNonFiniteIntegrals() const
{
    RefuseNonFiniteMeasures(regionVolumes, "volume");
    RefuseNonFiniteIntegralMap(volumeIntegralsE, "intVol", "E");
    RefuseNonFiniteIntegralMap(volumeIntegralsH, "intVol", "H");
    RefuseNonFiniteIntegralMap(volumeIntegralsJ, "intVol", "J");
    RefuseNonFiniteMeasures(regionAreas, "area");
    RefuseNonFiniteIntegralMap(surfaceIntegralsE, "intSurf", "E");
    RefuseNonFiniteIntegralMap(surfaceIntegralsH, "intSurf", "H");
    RefuseNonFiniteIntegralMap(surfaceIntegralsJ, "intSurf", "J");
}

} // namespace Oxlume
