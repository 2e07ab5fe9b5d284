// Periodic boundaries.
//
// Two independent pairs of faces can be tied: front (code 11) to back (code 12), matched through x
// and y, and right (code 21) to left (code 22): a translation along x when both sides lie in planes
// x = constant, matched through y and z, or a rotation about the z axis when both sides lie in
// half-planes ending on the axis, matched through the distance from the axis and z (the kind is
// decided once, from both sides, by how well each fits within the pair's reach: the tolerance,
// bounded by the model's size and its rounding). Every node of a front or right face (a slave) has
// its three degrees of freedom fixed; its field is that of one master node, of a point on a master
// edge (three nodes, quadratic edge weights) or of a point inside a master face (six nodes, quadratic
// triangle weights), rotated about the z axis for a rotational pair by the angle from the left side's
// half-plane to the node. A slave whose partner lies farther from its image than the tolerance is
// refused, and so is a master face that the images of the slave faces do not cover. Periodic faces
// are 6-node triangles: the conditions exist only for element order 2.
//
// The build start pairs the slaves (the partner search); the element transforms replace every
// slave node of an element by its masters (K' = T^T K T, f' = T^T f); after the solve the
// back-transform gives the slaves their field.
//
// This file holds the face statement, the build start that pairs every slave and the back-transform
// after the solve. The kind of a right-left pair and the pair's scales are decided in
// modeler_periodic_kind.cpp, each slave's partner found in modeler_periodic_partners.cpp (with the
// modeler's search of modeler_periodic_search.cpp), the cover of the master faces checked in
// modeler_periodic_cover.cpp; the element transforms are in modeler_periodic_transforms.cpp.

#include "modeler/modeler.h"
#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>

namespace Oxlume
{

using periodic::AnyPairing;
using periodic::EdgeWeights;
using periodic::FaceList;
using periodic::Paired;
using periodic::SlavePartners;
using periodic::TriangleWeights;

namespace
{

void CheckFaces(Modeler::EntryMap const& faces, char const* side)
{
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            if (it->second[f].size() != 6)
            {
                std::ostringstream message;
                message << "PBC: a " << side << " face of key " << it->first << " (corners " << it->second[f][0]
                        << ", ...) has " << it->second[f].size()
                        << " nodes; periodic faces are quadratic triangles of 6 nodes (order \"2nd\" when "
                           "the faces and their high-order nodes are read)";
                throw std::invalid_argument(message.str());
            }
}

// Refuses the faces of one side under a key that the other side lacks: dependent faces would be tied
// to nothing, and independent faces would have nothing tied to them, the nodes that the missing
// dependent faces hold keeping a field of their own.
void CheckKeysOfBothSides(Modeler const& modeler, Modeler::EntryMap const& faces, Modeler::EntryMap const& others,
                          char const* side, char const* otherSide, bool dependent)
{
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
    {
        Modeler::EntryMap::const_iterator found = others.find(it->first);
        if (it->second.empty() || (found != others.end() && !found->second.empty()))
            continue;
        std::ostringstream message;
        message << periodic::FaceName(modeler, it->second.front()) << ": this " << side << " face (key " << it->first
                << ") ";
        if (dependent)
            message << "has no " << otherSide << " face of key " << it->first << " to be tied to: no " << otherSide
                    << " face has that key, so its nodes would be tied to nothing";
        else
            message << "is covered by no " << otherSide << " face of key " << it->first << ": no " << otherSide
                    << " face has that key, so nothing is tied to it";
        message << "; the " << otherSide << " faces are left out, or the keys of the two sides differ";
        throw std::invalid_argument(message.str());
    }
}

// A tied face as the run remembers it: its code, its key and its corners in ascending order.
std::vector<unsigned> AppliedFaceKey(int code, unsigned key, std::vector<unsigned> const& face)
{
    std::vector<unsigned> corners(face.begin(), face.begin() + 3);
    std::sort(corners.begin(), corners.end());
    corners.insert(corners.begin(), key);
    corners.insert(corners.begin(), static_cast<unsigned>(code));
    return corners;
}

// Every face of one side is tied from now on.
void RememberApplied(std::set<std::vector<unsigned> >& applied, Modeler::EntryMap const& faces, int code)
{
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            applied.insert(AppliedFaceKey(code, it->first, it->second[f]));
}

} // namespace

namespace periodic
{

// Partner ids and weights of a slave in one direction; false when the node is no slave there.
bool SlavePartners(unsigned id, std::map<unsigned, unsigned> const& toNode,
                   std::map<unsigned, std::vector<unsigned> > const& toEdge, std::map<unsigned, double> const& parameter,
                   std::map<unsigned, std::vector<unsigned> > const& toElement,
                   std::map<unsigned, std::vector<double> > const& coordinates, std::vector<unsigned>& partners,
                   std::vector<double>& weights)
{
    std::map<unsigned, unsigned>::const_iterator node = toNode.find(id);
    if (node != toNode.end())
    {
        partners.assign(1, node->second);
        weights.assign(1, 1.0);
        return true;
    }
    std::map<unsigned, std::vector<unsigned> >::const_iterator edge = toEdge.find(id);
    if (edge != toEdge.end())
    {
        partners = edge->second;
        std::map<unsigned, double>::const_iterator t = parameter.find(id);
        EdgeWeights(t == parameter.end() ? 0.0 : t->second, weights);
        return true;
    }
    std::map<unsigned, std::vector<unsigned> >::const_iterator element = toElement.find(id);
    if (element != toElement.end())
    {
        partners = element->second;
        std::map<unsigned, std::vector<double> >::const_iterator local = coordinates.find(id);
        if (local == coordinates.end() || local->second.size() < 2)
            TriangleWeights(0.0, 0.0, weights);
        else
            TriangleWeights(local->second[0], local->second[1], weights);
        return true;
    }
    return false;
}

// Warns of the independent nodes on which no dependent node lies. The dependent side is tied at its own
// nodes only: an independent node between them keeps a field of its own, and the two sides match
// only as finely as the dependent side is meshed.
void WarnUntiedMasterNodes(Modeler& modeler, std::size_t count, unsigned first, bool rightLeft)
{
    if (count == 0)
        return;
    char const* master = rightLeft ? "left" : "back";
    char const* slave = rightLeft ? "right" : "front";
    Node const& node = *modeler.NodeOfId(static_cast<int>(first), "PBC");
    std::cerr << "Warning! " << count << (count == 1 ? " node" : " nodes") << " of the " << master << " faces (code "
              << (rightLeft ? 22 : 12) << ") " << (count == 1 ? "has" : "have") << " no node of the " << slave
              << " faces (code " << (rightLeft ? 21 : 11) << ") at " << (count == 1 ? "its" : "their")
              << " image, the first the node " << first << " at (" << node[0] << ", " << node[1] << ", " << node[2]
              << "): the " << slave << " faces are tied to the " << master
              << " faces at their own nodes only, so the field at such a node is tied to nothing and the two sides "
                 "match only as finely as the "
              << slave << " side is meshed. Make the finer side the dependent one (code " << (rightLeft ? 21 : 11)
              << "), or mesh both sides alike." << std::endl;
}

// The statement that gave a periodic face, or the face's corners when none is known.
std::string FaceName(Modeler const& modeler, std::vector<unsigned> const& face)
{
    std::map<std::vector<unsigned>, std::string>::const_iterator found = modeler.periodicFaceStatements.find(face);
    std::ostringstream name;
    if (found != modeler.periodicFaceStatements.end())
        name << found->second;
    else
        name << "PBC";
    name << " (corners " << face[0] << ", " << face[1] << ", " << face[2] << ")";
    return name.str();
}

} // namespace periodic

// ---------------------------------------------------------------------------- the face statement

void Modeler::GeneratePBCElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "PBC";
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    Vector<double> data = (*properties)(COMPLEX_IBC);
    if (data.size() < 2)
    {
        std::ostringstream message;
        message << operation << ": property " << propertyId
                << " needs the face code and the tolerance in \"cIBC\" (2 values), it holds " << data.size();
        throw std::invalid_argument(message.str());
    }
    if (!(data[1] > 0.0) || !std::isfinite(data[1]))
    {
        std::ostringstream message;
        message << operation << ": property " << propertyId << " gives the tolerance " << data[1]
                << "; the periodic tolerance must be a positive number";
        throw std::invalid_argument(message.str());
    }
    // The code says which side of which pair the face is; a face of another code would be paired with
    // nothing, and its tolerance would still be taken for the faces of the run.
    // The code is read by its whole part.
    double const code = data[0];
    EntryMap* faces = 0;
    switch (std::fabs(code) < 1e9 ? static_cast<int>(code) : 0)
    {
    case 11: faces = &periodicFaces11; break;
    case 12: faces = &periodicFaces12; break;
    case 21: faces = &periodicFaces21; break;
    case 22: faces = &periodicFaces22; break;
    default: break;
    }
    if (!faces)
    {
        std::ostringstream message;
        message << StatementName(operation) << ": property " << propertyId << " gives the face code " << code
                << " in \"cIBC\", which is none of 11 (front, dependent) and 12 (back), for faces z = constant, "
                   "21 (right, dependent) and 22 (left), for faces x = constant or turned about the z axis; a "
                   "face of another code would be paired with no face";
        throw std::invalid_argument(message.str());
    }
    std::vector<int> list;
    PushHONodesOnSurface(ids, list);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(list, SurfaceNodeCount(), operation, nodes);

    periodicTolerance = data[1];
    std::vector<unsigned> face(list.begin(), list.end());
    unsigned const key = static_cast<unsigned>(ids[3]);
    std::vector<unsigned> const identity = AppliedFaceKey(static_cast<int>(code), key, face);
    // A face given again, its corners in any order, is the face given once: nothing is kept of it but
    // its tolerance, so that it hides none of the face's edges and costs what reading its line costs.
    FaceList& keyFaces = (*faces)[key];
    std::map<std::vector<unsigned>, std::size_t>::iterator const read = periodicFacesRead.find(identity);
    if (read != periodicFacesRead.end() && read->second < keyFaces.size() &&
        AppliedFaceKey(static_cast<int>(code), key, keyFaces[read->second]) == identity)
        return;
    periodicFacesRead[identity] = keyFaces.size();
    periodicFaceStatements[face] = StatementName(operation);
    keyFaces.push_back(face);

    // A face new to the run read after the build start that tied the periodic faces waits for the
    // next build start; a face tied already, given again, is no new face.
    if (buildStarted && !periodicFaceWaiting && !appliedPeriodicFaces.count(identity))
    {
        periodicFaceWaiting = true;
        for (int i = 0; i < 3; ++i)
            waitingPeriodicCorners[i] = face[static_cast<std::size_t>(i)];
        waitingPeriodicPlace = currentStatement;
        // Faces given after the solve of a build are given for the next build: nothing to warn of.
        if (!buildSolved)
            std::cerr << "Warning! The periodic face (" << face[0] << ", " << face[1] << ", " << face[2] << ") of "
                      << StatementName(operation) << " comes after the build start ("
                      << StatementText("ElementsGroup", buildStartPlace)
                      << "), which tied the periodic faces: it and the periodic faces after it take effect only at "
                         "the next build start (\"ElementsGroup\"), and a solve before that is refused."
                      << std::endl;
    }
}

void Modeler::CheckNoPeriodicFacesWaiting() const
{
    if (!periodicFaceWaiting)
        return;
    std::ostringstream message;
    message << StatementName("Solve") << ": the periodic face (" << waitingPeriodicCorners[0] << ", "
            << waitingPeriodicCorners[1] << ", " << waitingPeriodicCorners[2] << ") of "
            << StatementText("PBC", waitingPeriodicPlace) << " came after the build start ("
            << StatementText("ElementsGroup", buildStartPlace)
            << ") and is not part of the system being solved; periodic faces take effect at the build start "
               "(\"ElementsGroup\") after them: give \"ImposePBC\" before the build start, or a new build start "
               "after it";
    throw std::runtime_error(message.str());
}

// ---------------------------------------------------------------------------- build start

void Modeler::SetPBC()
{
    // The faces read since the last build start are tied now (or dropped, at another order).
    periodicFaceWaiting = false;
    periodicFacesRead.clear();
    // The warning comes at every build start at another order, whether periodic faces exist or not.
    if (elementOrder != 2)
    {
        std::cout << std::endl
                  << "WARNING: PBC condition is only implemented for 2nd order elements." << std::endl
                  << "!!!!!!!!!!!!!!!!!!!!!! Change element order !!!!!!!!!!!!!!!!!!!!!!" << std::endl
                  << std::endl;
        periodicFaces11.clear();
        periodicFaces12.clear();
        periodicFaces21.clear();
        periodicFaces22.clear();
        periodicFaceStatements.clear();
        return;
    }
    // Everything is checked before the first node is fixed.
    if (!periodicFaces11.empty() || !periodicFaces12.empty())
    {
        CheckFaces(periodicFaces11, "front");
        CheckFaces(periodicFaces12, "back");
        CheckKeysOfBothSides(*this, periodicFaces11, periodicFaces12, "front", "back", true);
        CheckKeysOfBothSides(*this, periodicFaces12, periodicFaces11, "back", "front", false);
    }
    if (!periodicFaces21.empty() || !periodicFaces22.empty())
    {
        CheckFaces(periodicFaces21, "right");
        CheckFaces(periodicFaces22, "left");
        CheckKeysOfBothSides(*this, periodicFaces21, periodicFaces22, "right", "left", true);
        CheckKeysOfBothSides(*this, periodicFaces22, periodicFaces21, "left", "right", false);
    }
    RememberApplied(appliedPeriodicFaces, periodicFaces11, 11);
    RememberApplied(appliedPeriodicFaces, periodicFaces12, 12);
    RememberApplied(appliedPeriodicFaces, periodicFaces21, 21);
    RememberApplied(appliedPeriodicFaces, periodicFaces22, 22);
    if (!periodicFaces11.empty())
        Set_FrontBack_PBC();
    if (!periodicFaces21.empty())
        Set_RightLeft_PBC();
    periodicFaceStatements.clear();
    MergeSeamFrames();
}

void Modeler::Set_FrontBack_PBC()
{
    periodic::SetPairScales(*this, periodicFaces12);
    periodic::CheckFrontBackPlanes(*this);
    std::size_t untied = 0;
    unsigned firstUntied = 0;
    periodic::FarTies far;
    for (EntryMap::iterator key = periodicFaces11.begin(); key != periodicFaces11.end(); ++key)
    {
        FaceList& masters = periodicFaces12[key->first];
        periodic::MasterIndex const index(*this, masters, false);
        FaceList const& slaves = key->second;
        for (std::size_t f = 0; f < slaves.size(); ++f)
            for (std::size_t i = 0; i < slaves[f].size(); ++i)
            {
                unsigned id = slaves[f][i];
                if (Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, id))
                    continue;
                boost::shared_ptr<Node> slave = NodeOfId(static_cast<int>(id), "PBC");
                periodic::PairSlave(*this, slave, index);
                periodic::RefuseFarPartner(*this, *slave, slaves[f], key->first, false);
                periodic::NoteFarTie(*this, *slave, false, far);
            }
        periodic::RefuseUncoveredFaces(*this, slaves, masters, key->first, false);
        periodic::CountUntiedMasterNodes(*this, slaves, masters, false, untied, firstUntied);
    }
    periodic::WarnUntiedMasterNodes(*this, untied, firstUntied, false);
    periodic::WarnFarTies(*this, far, false);
    periodicFaces11.clear();
    periodicFaces12.clear();
}

void Modeler::Set_RightLeft_PBC()
{
    periodic::SetPairScales(*this, periodicFaces22);
    periodic::DecideRightLeftKind(*this);
    std::size_t untied = 0;
    unsigned firstUntied = 0;
    periodic::FarTies far;
    for (EntryMap::iterator key = periodicFaces21.begin(); key != periodicFaces21.end(); ++key)
    {
        FaceList& masters = periodicFaces22[key->first];
        periodic::MasterIndex const index(*this, masters, true);
        FaceList const& slaves = key->second;
        // Under rotation the two sides meet on the axis alone: a node of both sides stands there,
        // however far the mesher's rounding left it.
        std::set<unsigned> bothSides;
        if (rotationalPeriodicity)
        {
            std::set<unsigned> leftNodes;
            for (std::size_t f = 0; f < masters.size(); ++f)
                leftNodes.insert(masters[f].begin(), masters[f].end());
            for (std::size_t f = 0; f < slaves.size(); ++f)
                for (std::size_t i = 0; i < slaves[f].size(); ++i)
                    if (leftNodes.count(slaves[f][i]))
                        bothSides.insert(slaves[f][i]);
        }
        for (std::size_t f = 0; f < slaves.size(); ++f)
        {
            for (std::size_t i = 0; i < slaves[f].size(); ++i)
            {
                unsigned id = slaves[f][i];
                if (Paired(rlNodeToNode, rlNodeToEdge, rlNodeToElement, id))
                    continue;
                boost::shared_ptr<Node> slave = NodeOfId(static_cast<int>(id), "PBC");
                double x = (*slave)[0], y = (*slave)[1];
                if (rotationalPeriodicity && (std::sqrt(x * x + y * y) <= periodicReach || bothSides.count(id)))
                {
                    // On the axis of rotation the transverse field vanishes: every build start fixes it
                    // in the node's frame of the moment (FixOnRotationAxis).
                    rotationAxisNodes.insert(id);
                    continue;
                }
                periodic::PairSlave(*this, slave, index);
                periodic::RefuseFarPartner(*this, *slave, slaves[f], key->first, true);
                periodic::NoteFarTie(*this, *slave, true, far);
            }
        }
        periodic::RefuseUncoveredFaces(*this, slaves, masters, key->first, true);
        periodic::CountUntiedMasterNodes(*this, slaves, masters, true, untied, firstUntied);
    }
    periodic::WarnUntiedMasterNodes(*this, untied, firstUntied, true);
    periodic::WarnFarTies(*this, far, true);
    periodicFaces21.clear();
    periodicFaces22.clear();
}

// ---------------------------------------------------------------------------- after the solve

namespace
{

// The passes of the element transforms over a node list, in their order: front-back, right-left,
// front-back again. A node that a pass puts in place of a slave is seen only by the passes after it.
int const kTiePasses = 3;

bool RightLeftPass(int pass)
{
    return pass == 1;
}

// The field that the solved system gives the node `id` as the passes from `pass` on see it: where one
// of them replaces the node (the first that the node is a slave of), its partners' fields, each as the
// passes after that one see it, interpolated with their weights and, for a rotational right-left pair,
// turned by the node's angle; elsewhere the node's own value as the solve left it (zero where its
// degrees of freedom are fixed). A node tied along both pairs thus takes the field of its front-back
// chain, as in every element that holds it.
void SystemField(Modeler& modeler, unsigned id, int pass, std::complex<double> (&e)[3])
{
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (; pass < kTiePasses; ++pass)
        if (RightLeftPass(pass)
                ? SlavePartners(id, modeler.rlNodeToNode, modeler.rlNodeToEdge, modeler.rlEdgeParameter,
                                modeler.rlNodeToElement, modeler.rlElementCoordinates, partners, weights)
                : SlavePartners(id, modeler.fbNodeToNode, modeler.fbNodeToEdge, modeler.fbEdgeParameter,
                                modeler.fbNodeToElement, modeler.fbElementCoordinates, partners, weights))
            break;
    if (pass == kTiePasses)
    {
        Node& node = *modeler.NodeOfId(static_cast<int>(id), "periodic back-transform");
        e[0] = (*modeler.model)(cEx, node);
        e[1] = (*modeler.model)(cEy, node);
        e[2] = (*modeler.model)(cEz, node);
        return;
    }
    std::complex<double> sum[3] = {modeler.complexZero, modeler.complexZero, modeler.complexZero};
    for (std::size_t k = 0; k < partners.size() && k < weights.size(); ++k)
    {
        std::complex<double> partner[3];
        SystemField(modeler, partners[k], pass + 1, partner);
        for (int c = 0; c < 3; ++c)
            sum[c] += weights[k] * partner[c];
    }
    double a = 1.0, b = 0.0;
    if (RightLeftPass(pass) && modeler.rotationalPeriodicity)
        modeler.PBC_InvRot(id, a, b);
    e[0] = a * sum[0] + b * sum[1];
    e[1] = -b * sum[0] + a * sum[1];
    e[2] = sum[2];
}

} // namespace

void Modeler::RecordSolvedTies()
{
    std::size_t const count = model->GetNodesArray().size();
    periodic::CopiesOfTiedPoints(*this, count, solved.tiedPoints);
    solved.axisNodes.clear();
    if (!rotationalPeriodicity)
        return;
    for (std::set<unsigned>::const_iterator it = rotationAxisNodes.begin(); it != rotationAxisNodes.end(); ++it)
        if (*it >= 1 && *it <= count)
            solved.axisNodes.insert(*it);
}

// Every slave gets the field that the element transforms expressed it by, from the values as the solve
// left them: all are found before any is written, so that a slave at the end of a chain of ties counts
// with the value its fixed degrees of freedom had in the system, whatever the order of the nodes.
void Modeler::UpdateCoordEPBC()
{
    if (!AnyPairing(fbNodeToNode, fbNodeToEdge, fbNodeToElement) &&
        !AnyPairing(rlNodeToNode, rlNodeToEdge, rlNodeToElement))
        return;
    Vector<boost::shared_ptr<Node> > nodes = model->GetNodesArray();
    std::vector<std::size_t> slaves;
    std::vector<std::complex<double> > fields;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(nodes[i]->Id);
        if (!Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, id) &&
            !Paired(rlNodeToNode, rlNodeToEdge, rlNodeToElement, id))
            continue;
        std::complex<double> e[3];
        SystemField(*this, id, 0, e);
        slaves.push_back(i);
        fields.insert(fields.end(), e, e + 3);
    }
    for (std::size_t s = 0; s < slaves.size(); ++s)
    {
        Node& slave = *nodes[slaves[s]];
        (*model)(cEx, slave) = fields[3 * s];
        (*model)(cEy, slave) = fields[3 * s + 1];
        (*model)(cEz, slave) = fields[3 * s + 2];
    }
}

namespace periodic
{

void CopiesOfTiedPoints(Modeler& modeler, std::size_t nodeCount, std::map<unsigned, std::vector<TiedCopy> >& points)
{
    points.clear();
    if (modeler.fbNodeToNode.empty() && modeler.rlNodeToNode.empty())
        return;
    struct Tie
    {
        unsigned partner;
        bool turned;
        double a, b;
    };
    auto isNode = [nodeCount](unsigned id) { return id >= 1 && id <= nodeCount; };
    auto interpolated = [&modeler](unsigned id) {
        return modeler.fbNodeToEdge.count(id) || modeler.fbNodeToElement.count(id) || modeler.rlNodeToEdge.count(id) ||
               modeler.rlNodeToElement.count(id);
    };
    // The tie of every copy: front-back where it has one, as the element transforms replace a node by
    // its front-back partner before its right-left one (two node ties of one node lead to one root).
    std::map<unsigned, Tie> ties;
    for (std::map<unsigned, unsigned>::const_iterator it = modeler.rlNodeToNode.begin();
         it != modeler.rlNodeToNode.end(); ++it)
    {
        if (!isNode(it->first) || !isNode(it->second) || interpolated(it->first))
            continue;
        Tie tie = {it->second, false, 1.0, 0.0};
        if (modeler.rotationalPeriodicity)
        {
            tie.turned = true;
            modeler.PBC_InvRot(it->first, tie.a, tie.b);
        }
        ties[it->first] = tie;
    }
    for (std::map<unsigned, unsigned>::const_iterator it = modeler.fbNodeToNode.begin();
         it != modeler.fbNodeToNode.end(); ++it)
    {
        if (!isNode(it->first) || !isNode(it->second) || interpolated(it->first))
            continue;
        Tie const tie = {it->second, false, 1.0, 0.0};
        ties[it->first] = tie;
    }
    // Each copy's root, its turns composed on the way; a chain that runs in a loop has no root.
    for (std::map<unsigned, Tie>::const_iterator it = ties.begin(); it != ties.end(); ++it)
    {
        TiedCopy copy;
        copy.node = it->first;
        unsigned at = it->first;
        std::set<unsigned> seen;
        seen.insert(at);
        bool loop = false;
        for (std::map<unsigned, Tie>::const_iterator step = it; step != ties.end(); step = ties.find(at))
        {
            if (step->second.turned)
            {
                // (a + i b) (c + i d): one turn after the other.
                double const a = copy.a * step->second.a - copy.b * step->second.b;
                double const b = copy.a * step->second.b + copy.b * step->second.a;
                copy.a = a;
                copy.b = b;
                copy.turned = true;
            }
            at = step->second.partner;
            if (!seen.insert(at).second)
            {
                loop = true;
                break;
            }
        }
        if (!loop)
            points[at].push_back(copy);
    }
}

} // namespace periodic

} // namespace Oxlume
