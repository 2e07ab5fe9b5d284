// Nodal fields derived from the solved electric field: the magnetic field H = curl E / (j w mu),
// the current density J (conduction current sigma E plus the impressed source current) and the
// Joule heating 0.5 (sigma + w eps0 eps'') |E|^2.
//
// H is summed over the tetrahedra of the "CalculateH" stage and counted per node; the nodal
// result values average it, and every reader of H refuses the sums before that. The impressed
// current is the current the solve took on each source tetrahedron (the sum of the source lines
// given on it), averaged at each node over the source tetrahedra around it, weighted by their
// volumes: the same whatever the order of the lines, and where the source tetrahedra around a node
// carry one current, that current. The conduction current and the Joule heating follow the same
// rule for the conductivity: sigma E with sigma averaged over the conducting tetrahedra around the
// node (sigma != 0), and the heating with sigma + w eps0 eps'' averaged over the lossy ones (above 0),
// each weighted by its volume, formed when the stage ends. A node inside one material holds that
// material's own value; a node on a conductivity jump holds the volume-weighted mean of the two
// sides, whatever the order of the lines; a node between a conductor and a dielectric holds the
// conductor's sigma E (the dielectric takes no part), and a node outside every lossy tetrahedron
// keeps the heating it had. Each stage takes a tetrahedron as the solve did: one that its lines give
// twice (a loop of its script, say) is refused, naming both lines, as the build refuses it (the
// source lines of one tetrahedron with other property ids add up, as in the build).
//
// J is averaged as the whole model would average it: a point that the solve's periodic ties give
// several nodes takes the sums of all its copies (each copy's impressed current turned to the root's
// orientation, the average turned back to each copy's, the conductivity the same at each), and a node
// on the axis of the solve's rotational pair, a copy of itself in every sector, keeps the component
// of J along the axis and no other. The heating takes the conductivity of the point alike.

#include "modeler/modeler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/lengths.h"
#include "elements/element.h"
#include "modeler/modeler_elements.h"

namespace Oxlume
{

namespace
{

double const VacuumPermittivity = 8.8541878176e-12;

Vector<double> Zeros()
{
    return Vector<double>(3, 0.0);
}

void CheckOrder(Modeler const& modeler, char const* operation)
{
    if (modeler.elementOrder < 1 || modeler.elementOrder > 4)
    {
        std::ostringstream message;
        message << operation << ": element order " << modeler.elementOrder << " is not one of 1 to 4";
        throw std::invalid_argument(message.str());
    }
}

// The tetrahedron's canonical node ids and nodes, refused when an id is not a node or the list is
// not exactly what the element order takes, or when the solution can't be read with the element
// and the properties it takes of its property id (`taken`).
void TetrahedronNodes(Modeler& modeler, int* corners, char const* operation, std::vector<int>& ids,
                      std::vector<boost::shared_ptr<Node> >& nodes, unsigned propertyId,
                      std::vector<Modeler::TakenProperty> const& taken)
{
    CheckOrder(modeler, operation);
    for (int c = 0; c < 4; ++c)
        modeler.NodeOfId(corners[c], operation);
    ids.clear();
    modeler.PushHONodesOnVolume(corners, ids);
    modeler.FetchNodes(ids, modeler.VolumeNodeCount(), operation, nodes);
    modeler.CheckSolutionRead(ids, 4, operation, propertyId, taken);
}

// A three-component nodal vector, or an error naming what must be derived first.
Vector<double> const& Three(Vector<double> const& value, Node const& node, char const* name, char const* operation,
                            char const* remedy)
{
    if (value.size() < 3)
    {
        std::ostringstream message;
        message << operation << ": node " << node.Id << " has no " << name << " value; " << remedy;
        throw std::runtime_error(message.str());
    }
    return value;
}

// Refuses a node without the three-component electric field that the Joule heating reads.
void CheckElectricField(Modeler& modeler, Node& node, char const* operation)
{
    static char const* const remedy = "derive it first (\"CalculateNodal\" of rE and iE)";
    Three((*modeler.model)(REAL_E, node), node, REAL_E.Name().c_str(), operation, remedy);
    Three((*modeler.model)(IMAG_E, node), node, IMAG_E.Name().c_str(), operation, remedy);
}

double Entry(Vector<double> const& values, std::size_t i)
{
    return i < values.size() ? values[i] : 0.0;
}

} // namespace

void Modeler::IniHDerivation()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    nodalElementCount.assign(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        (*model)(REAL_H, *nodes[i]) = Zeros();
        (*model)(IMAG_H, *nodes[i]) = Zeros();
    }
    stageElements.Clear();
    // A new computation: its sums have not been averaged yet, nor are they complete.
    realHAveraged = false;
    imagHAveraged = false;
    hSums = HSumsOpen;
}

void Modeler::EndHDerivation()
{
    hSums = HSumsComplete;
}

void Modeler::CheckHAveraged(std::string const& operation, bool real, bool imag, char const* reading) const
{
    if (hSums == NoHSums)
        return;
    std::ostringstream message;
    if (hSums == HSumsOpen)
    {
        message << operation << ": the \"CalculateH\" stage is still reading its script, and REAL_H and IMAG_H "
                << "hold its sums of H, complete only when the stage ends; give CalculateNodal(REAL_H); and "
                   "CalculateNodal(IMAG_H); after the stage and before "
                << reading;
        throw std::runtime_error(message.str());
    }
    bool const realSums = real && !realHAveraged;
    bool const imagSums = imag && !imagHAveraged;
    if (!realSums && !imagSums)
        return;
    bool const both = realSums && imagSums;
    message << operation << ": "
            << (both ? "REAL_H and IMAG_H hold" : realSums ? "REAL_H holds" : "IMAG_H holds")
            << " the sums of the \"CalculateH\" stage over the tetrahedra at each node, which "
            << (both ? "CalculateNodal(REAL_H) and CalculateNodal(IMAG_H) have"
                     : realSums ? "CalculateNodal(REAL_H) has" : "CalculateNodal(IMAG_H) has")
            << " not averaged; give "
            << (real && imag ? "CalculateNodal(REAL_H); and CalculateNodal(IMAG_H);"
                             : real ? "CalculateNodal(REAL_H);" : "CalculateNodal(IMAG_H);")
            << " after the stage and before " << reading;
    throw std::runtime_error(message.str());
}

void Modeler::CalculateHElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "CalculateH";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    static std::vector<TakenProperty> const taken = {
        {REAL_MAGNETIC_PERMEABILITY.Key(), "REAL_MAGNETIC_PERMEABILITY"},
        {IMAG_MAGNETIC_PERMEABILITY.Key(), "IMAG_MAGNETIC_PERMEABILITY"}};
    TetrahedronNodes(*this, ids, operation, nodeIds, nodes, propertyId, taken);
    for (std::size_t i = 0; i < nodeIds.size(); ++i)
    {
        if (static_cast<std::size_t>(nodeIds[i] - 1) >= nodalElementCount.size())
        {
            std::ostringstream message;
            message << operation << ": node " << nodeIds[i]
                    << " is not counted by the magnetic-field computation; it must start (IniHDerivation) "
                       "after every node exists";
            throw std::runtime_error(message.str());
        }
    }
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    CheckPermeability(*properties, propertyId, operation);
    RecordStageElement(VolumeKind, ids, 4, 0.0, "VE", operation);
    SetProperties<double>(propertyId, FREQUENCY, frequency);

    // The class the solve used: a curved tetrahedron ("QE") takes the curl of the E it interpolates
    // through the derivatives of its own map at each of its nodes, as the solve did, not those of the
    // straight tetrahedron through its corners.
    boost::shared_ptr<Element> element = CreateVolumeElement(*this, properties, &nodes);
    Vector<std::complex<double> > hx, hy, hz;
    element->CalculateDerivatives(hx, hy, hz);

    for (std::size_t k = 0; k < nodes.size(); ++k)
    {
        Node& node = *nodes[k];
        ++nodalElementCount[static_cast<std::size_t>(nodeIds[k] - 1)];
        std::complex<double> const h[3] = {hx[k], hy[k], hz[k]};
        Vector<double>& re = (*model)(REAL_H, node);
        Vector<double>& im = (*model)(IMAG_H, node);
        for (std::size_t c = 0; c < 3 && c < re.size(); ++c)
            re[c] += h[c].real();
        for (std::size_t c = 0; c < 3 && c < im.size(); ++c)
            im[c] += h[c].imag();
    }
}

void Modeler::IniJCalculation()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        (*model)(REAL_J, *nodes[i]) = Zeros();
        (*model)(IMAG_J, *nodes[i]) = Zeros();
    }
    impressedCurrentReal.clear();
    impressedCurrentImag.clear();
    nodalVolume.clear();
    currentVolumesCounted.clear();
    conduction.Clear();
    stageElements.Clear();
}

namespace
{

// The tetrahedron's corners in ascending order: one tetrahedron however its lines give them.
std::vector<int> SortedCorners(int const* corners)
{
    std::vector<int> sorted(corners, corners + 4);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The copies of one point of the whole model that the solve's ties give several nodes: the root and
// its copies, each with the turn that brings a vector at it to the root's orientation. Copies beyond
// the nodes of the model are left out.
std::vector<ModelerRecords::TiedCopy> CopiesOfPoint(ModelerRecords::TiedPoints::const_iterator point,
                                                    std::size_t count)
{
    std::vector<ModelerRecords::TiedCopy> copies;
    ModelerRecords::TiedCopy root;
    root.node = point->first;
    copies.push_back(root);
    for (ModelerRecords::TiedCopy const& copy : point->second)
        copies.push_back(copy);
    std::vector<ModelerRecords::TiedCopy> kept;
    for (ModelerRecords::TiedCopy const& copy : copies)
        if (copy.node >= 1 && copy.node <= count)
            kept.push_back(copy);
    return kept;
}

// The average of `sums` at every node (`value`, by node index, and whether the node has one): a
// point that the solve's periodic ties give several nodes takes the average over the tetrahedra
// around all its copies (a scalar, the same at each), as its whole model would.
void AverageOverSolvedTies(Modeler const& modeler, ModelerRecords::VolumeAverage const& sums,
                           std::vector<double>& value, std::vector<bool>& has)
{
    std::size_t const count = modeler.model->GetNodesArray().size();
    value.assign(count, 0.0);
    has.assign(count, false);
    for (std::map<unsigned, ModelerRecords::VolumeAverage::AtNode>::const_iterator it = sums.nodes.begin();
         it != sums.nodes.end(); ++it)
        if (it->first >= 1 && it->first <= count)
        {
            value[it->first - 1] = ModelerRecords::VolumeAverage::Average(it->second);
            has[it->first - 1] = true;
        }
    ModelerRecords::TiedPoints const& points = modeler.solved.tiedPoints;
    for (ModelerRecords::TiedPoints::const_iterator point = points.begin(); point != points.end(); ++point)
    {
        std::vector<ModelerRecords::TiedCopy> const copies = CopiesOfPoint(point, count);
        std::vector<ModelerRecords::VolumeAverage::AtNode const*> records;
        for (ModelerRecords::TiedCopy const& copy : copies)
        {
            std::map<unsigned, ModelerRecords::VolumeAverage::AtNode>::const_iterator found =
                sums.nodes.find(copy.node);
            if (found != sums.nodes.end())
                records.push_back(&found->second);
        }
        if (records.empty())
            continue;
        double const average = ModelerRecords::VolumeAverage::Average(ModelerRecords::VolumeAverage::Joined(records));
        for (ModelerRecords::TiedCopy const& copy : copies)
        {
            value[copy.node - 1] = average;
            has[copy.node - 1] = true;
        }
    }
}

// The impressed current (real x, y, z, then imaginary) at every node that has one (`has`, by node
// index): its sum over the source tetrahedra around the node over the sum of their volumes. A point
// that the solve's periodic ties give several nodes takes the sums of all its copies, each turned to
// the root's orientation, over the sum of their volumes, turned back to each copy's.
void ImpressedCurrentAtNodes(Modeler const& modeler, std::vector<std::array<double, 6> >& current,
                             std::vector<bool>& has)
{
    std::size_t const count = modeler.model->GetNodesArray().size();
    current.assign(count, std::array<double, 6>());
    has.assign(count, false);
    std::map<unsigned, std::vector<double> > const* const parts[2] = {&modeler.impressedCurrentReal,
                                                                      &modeler.impressedCurrentImag};
    for (std::map<unsigned, double>::const_iterator v = modeler.nodalVolume.begin(); v != modeler.nodalVolume.end();
         ++v)
    {
        if (v->first < 1 || v->first > count)
            continue;
        double const weight = v->second > 0.0 ? 1.0 / v->second : 0.0;
        std::array<double, 6>& j = current[v->first - 1];
        for (int p = 0; p < 2; ++p)
        {
            std::map<unsigned, std::vector<double> >::const_iterator found = parts[p]->find(v->first);
            if (found != parts[p]->end())
                for (int c = 0; c < 3; ++c)
                    j[3 * p + c] = weight * found->second[c];
        }
        has[v->first - 1] = true;
    }
    ModelerRecords::TiedPoints const& points = modeler.solved.tiedPoints;
    for (ModelerRecords::TiedPoints::const_iterator point = points.begin(); point != points.end(); ++point)
    {
        std::vector<ModelerRecords::TiedCopy> const copies = CopiesOfPoint(point, count);
        double sum[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        double volume = 0.0;
        for (ModelerRecords::TiedCopy const& copy : copies)
        {
            // The copy's own average gives way to its point's.
            current[copy.node - 1] = std::array<double, 6>();
            has[copy.node - 1] = true;
            std::map<unsigned, double>::const_iterator v = modeler.nodalVolume.find(copy.node);
            if (v == modeler.nodalVolume.end())
                continue;
            volume += v->second;
            for (int p = 0; p < 2; ++p)
            {
                std::map<unsigned, std::vector<double> >::const_iterator found = parts[p]->find(copy.node);
                if (found == parts[p]->end())
                    continue;
                std::vector<double> const& j = found->second;
                double* const s = sum + 3 * p;
                s[0] += copy.turned ? copy.a * j[0] - copy.b * j[1] : j[0];
                s[1] += copy.turned ? copy.b * j[0] + copy.a * j[1] : j[1];
                s[2] += j[2];
            }
        }
        if (!(volume > 0.0))
            continue;
        double const weight = 1.0 / volume;
        for (ModelerRecords::TiedCopy const& copy : copies)
        {
            std::array<double, 6>& j = current[copy.node - 1];
            for (int p = 0; p < 2; ++p)
            {
                double const x = weight * sum[3 * p], y = weight * sum[3 * p + 1];
                j[3 * p] = copy.turned ? copy.a * x + copy.b * y : x;
                j[3 * p + 1] = copy.turned ? -copy.b * x + copy.a * y : y;
                j[3 * p + 2] = weight * sum[3 * p + 2];
            }
        }
    }
}

} // namespace

namespace ModelerRecords
{

void VolumeAverage::Add(std::vector<int> const& nodeIds, double volume, double value)
{
    for (std::size_t k = 0; k < nodeIds.size(); ++k)
    {
        std::map<unsigned, AtNode>::iterator found = nodes.find(static_cast<unsigned>(nodeIds[k]));
        if (found == nodes.end())
        {
            AtNode& record = nodes[static_cast<unsigned>(nodeIds[k])];
            record.weighted = volume * value;
            record.volume = volume;
            record.first = value;
            continue;
        }
        AtNode& record = found->second;
        record.weighted += volume * value;
        record.volume += volume;
        if (value != record.first)
            record.uniform = false;
    }
}

VolumeAverage::AtNode VolumeAverage::Joined(std::vector<AtNode const*> const& records)
{
    AtNode joined;
    for (std::size_t r = 0; r < records.size(); ++r)
    {
        AtNode const& record = *records[r];
        joined.weighted += record.weighted;
        joined.volume += record.volume;
        if (r == 0)
            joined.first = record.first;
        if (!record.uniform || record.first != joined.first)
            joined.uniform = false;
    }
    return joined;
}

double VolumeAverage::Average(AtNode const& record)
{
    if (record.uniform)
        return record.first;
    return record.volume > 0.0 ? record.weighted / record.volume : 0.0;
}

} // namespace ModelerRecords

void Modeler::CountCurrentVolume(int* ids, std::vector<int> const& nodeIds, double volume)
{
    // A tetrahedron given again by another line of the script weighs once.
    if (!currentVolumesCounted.insert(SortedCorners(ids)).second)
        return;
    for (std::size_t k = 0; k < nodeIds.size(); ++k)
        nodalVolume[static_cast<unsigned>(nodeIds[k])] += volume;
}

void Modeler::CalculateJVEElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "CalculateJ";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    static std::vector<TakenProperty> const taken = {{IHL_ELECTRIC_CONDUCTIVITY.Key(), "IHL_ELECTRIC_CONDUCTIVITY"}};
    TetrahedronNodes(*this, ids, operation, nodeIds, nodes, propertyId, taken);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    RecordStageElement(VolumeKind, ids, 4, 0.0, "VE", operation);
    double const sigma = (*properties)(IHL_ELECTRIC_CONDUCTIVITY);
    if (sigma == 0.0)
        return;
    // The conductivity at each node is averaged over the conducting tetrahedra around it when the
    // stage ends (EndJCalculation), which forms sigma E there.
    conduction.Add(nodeIds, VolumeOfTetrahedra(nodes), sigma);
}

void Modeler::CalculateJJEElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "CalculateJ";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    // The impressed current is the source the solve was driven by.
    static std::vector<TakenProperty> const taken = {
        {SINUSOIDAL_SURFACE_CURRENT.Key(), "SINUSOIDAL_SURFACE_CURRENT"}, {COMPLEX_IBC.Key(), "COMPLEX_IBC"}};
    TetrahedronNodes(*this, ids, operation, nodeIds, nodes, propertyId, taken);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    // Sources of other property ids over one tetrahedron add up: only the same source twice is refused.
    RecordStageElement(SourceKind, ids, 4, propertyId, "JE", operation);

    // Missing values of the uniform current [Jx, phx, Jy, phy, Jz, phz] or of the loop current
    // [I0, ph0] count as zero.
    Vector<double> const uniform = (*properties)(SINUSOIDAL_SURFACE_CURRENT);
    Vector<double> const loop = (*properties)(COMPLEX_IBC);
    double uniformRe[3], uniformIm[3];
    for (int a = 0; a < 3; ++a)
    {
        double amplitude = Entry(uniform, 2 * a);
        double phase = Entry(uniform, 2 * a + 1);
        uniformRe[a] = amplitude * std::cos(phase);
        uniformIm[a] = amplitude * std::sin(phase);
    }
    double const loopRe = Entry(loop, 0) * std::cos(Entry(loop, 1));
    double const loopIm = Entry(loop, 0) * std::sin(Entry(loop, 1));
    // The tetrahedron's current weighs by its volume at each of its nodes; the lines of one
    // tetrahedron add up, as the solve adds them.
    double const volume = VolumeOfTetrahedra(nodes);

    for (std::size_t k = 0; k < nodes.size(); ++k)
    {
        Node const& node = *nodes[k];
        double const x = node[0];
        double const z = node[2];
        double const rho = std::sqrt(x * x + z * z);
        // Direction of the loop current about the y axis; none on the axis itself, as the source
        // element takes it (within the rounding of the model's size).
        bool const onAxis = OnAxis(rho, ModelSize());
        double const u = onAxis ? 0.0 : -z / rho;
        double const w = onAxis ? 0.0 : x / rho;
        std::vector<double> re(3), im(3);
        re[0] = uniformRe[0] + u * loopRe;
        re[1] = uniformRe[1];
        re[2] = uniformRe[2] + w * loopRe;
        im[0] = uniformIm[0] + u * loopIm;
        im[1] = uniformIm[1];
        im[2] = uniformIm[2] + w * loopIm;
        unsigned const id = static_cast<unsigned>(nodeIds[k]);
        std::vector<double>& sumRe = impressedCurrentReal[id];
        std::vector<double>& sumIm = impressedCurrentImag[id];
        sumRe.resize(3, 0.0);
        sumIm.resize(3, 0.0);
        for (int c = 0; c < 3; ++c)
        {
            sumRe[c] += volume * re[c];
            sumIm[c] += volume * im[c];
        }
    }
    // The tetrahedron's volume counts once at its nodes, however many source lines it has.
    CountCurrentVolume(ids, nodeIds, volume);
}

void Modeler::EndJCalculation()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::size_t const count = nodes.size();
    // The conductivity of each node, over the solve's copies of its point, and the impressed current
    // at each node, averaged over the source tetrahedra around it and around its copies.
    std::vector<double> sigma;
    std::vector<bool> conducting;
    AverageOverSolvedTies(*this, conduction, sigma, conducting);
    std::vector<std::array<double, 6> > impressed;
    std::vector<bool> sourced;
    ImpressedCurrentAtNodes(*this, impressed, sourced);
    for (std::size_t i = 0; i < count; ++i)
    {
        Node& node = *nodes[i];
        // A node never given a current density (no IniJCalculation) starts from zero.
        Vector<double> re = (*model)(REAL_J, node);
        Vector<double> im = (*model)(IMAG_J, node);
        if (re.size() < 3)
            re.resize(3, 0.0);
        if (im.size() < 3)
            im.resize(3, 0.0);
        if (conducting[i])
        {
            std::complex<double> const e[3] = {(*model)(cEx, node), (*model)(cEy, node), (*model)(cEz, node)};
            for (int c = 0; c < 3; ++c)
            {
                re[c] = sigma[i] * e[c].real();
                im[c] = sigma[i] * e[c].imag();
            }
        }
        if (sourced[i])
            for (int c = 0; c < 3; ++c)
            {
                re[c] += impressed[i][c];
                im[c] += impressed[i][3 + c];
            }
        (*model)(REAL_J, node) = re;
        (*model)(IMAG_J, node) = im;
    }
    // A node on the axis of the solve's rotational pair is a copy of itself in every sector, each
    // turned by the sector's angle: its current averaged over them lies along the axis.
    for (std::set<unsigned>::const_iterator it = solved.axisNodes.begin(); it != solved.axisNodes.end(); ++it)
        if (*it >= 1 && *it <= count)
            for (Variable<Vector<double> > const* part : {&REAL_J, &IMAG_J})
            {
                Vector<double>& value = (*model)(*part, *nodes[*it - 1]);
                value[0] = 0.0;
                value[1] = 0.0;
            }
    for (std::size_t i = 0; i < count; ++i)
    {
        Node& node = *nodes[i];
        Vector<double> const& re = (*model)(REAL_J, node);
        Vector<double> const& im = (*model)(IMAG_J, node);
        (*model)(MOD_J, node) =
            std::sqrt(re[0] * re[0] + im[0] * im[0] + re[1] * re[1] + im[1] * im[1] + re[2] * re[2] + im[2] * im[2]);
    }
    impressedCurrentReal.clear();
    impressedCurrentImag.clear();
    nodalVolume.clear();
    currentVolumesCounted.clear();
    conduction.Clear();
}

void Modeler::IniJouleHeating()
{
    heating.Clear();
    stageElements.Clear();
}

void Modeler::CalculateJouleHElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "CalculateJouleHeating";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    static std::vector<TakenProperty> const taken = {
        {IHL_ELECTRIC_CONDUCTIVITY.Key(), "IHL_ELECTRIC_CONDUCTIVITY"},
        {IMAG_ELECTRIC_PERMITTIVITY.Key(), "IMAG_ELECTRIC_PERMITTIVITY"}};
    TetrahedronNodes(*this, ids, operation, nodeIds, nodes, propertyId, taken);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    double const sigma = (*properties)(IHL_ELECTRIC_CONDUCTIVITY);
    double const epsImag = (*properties)(IMAG_ELECTRIC_PERMITTIVITY);
    double const effective = sigma + frequency * (VacuumPermittivity * epsImag);
    bool const lossy = effective > 0.0;

    // Every node of a lossy tetrahedron is checked before the tetrahedron counts, so a refused
    // element changes nothing.
    if (lossy)
        for (std::size_t k = 0; k < nodes.size(); ++k)
            CheckElectricField(*this, *nodes[k], operation);
    RecordStageElement(VolumeKind, ids, 4, 0.0, "VE", operation);
    if (!lossy)
        return;
    // The effective conductivity at each node is averaged over the lossy tetrahedra around it when
    // the stage ends (EndJouleHeating).
    heating.Add(nodeIds, VolumeOfTetrahedra(nodes), effective);
}

void Modeler::EndJouleHeating()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::vector<double> effective;
    std::vector<bool> lossy;
    AverageOverSolvedTies(*this, heating, effective, lossy);
    heating.Clear();
    // A copy of a point whose own tetrahedra are all lossless takes the heating of its point too: its
    // E is checked before any node is written.
    std::string const operation = StatementName("\"ProblemType = CalculateJouleHeating\"");
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (lossy[i])
            CheckElectricField(*this, *nodes[i], operation.c_str());
    // A node outside every lossy tetrahedron keeps the heating it had.
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        if (!lossy[i])
            continue;
        Node& node = *nodes[i];
        Vector<double> const& re = (*model)(REAL_E, node);
        Vector<double> const& im = (*model)(IMAG_E, node);
        (*model)(JOULE_HEATING, node) = 0.5 * effective[i] *
                                        (re[0] * re[0] + im[0] * im[0] + re[1] * re[1] + im[1] * im[1] +
                                         re[2] * re[2] + im[2] * im[2]);
    }
}

} // namespace Oxlume
