// Periodic boundaries.
//
// Two independent pairs of faces can be tied: front (code 11) to back (code 12), matched through x
// and y, and right (code 21) to left (code 22): a translation along x when both sides lie in planes
// x = constant, matched through y and z, or a rotation about the z axis when both sides lie in
// half-planes ending on the axis, matched through the distance from the axis and z (the kind is
// decided once, from both sides, within the pair's reach: the tolerance, bounded by the model's
// size and its rounding). Every node of a front or right face (a slave) has its three degrees of freedom fixed;
// its field is that of one master node, of a point on a master edge (three nodes, quadratic edge
// weights) or of a point inside a master face (six nodes, quadratic triangle weights), rotated about
// the z axis for a rotational pair by the angle from the left side's half-plane to the node. A
// slave whose partner lies farther from its image than the tolerance is refused. Periodic faces are 6-node triangles: the conditions exist only
// for element order 2.
//
// The build start pairs the slaves (the partner search); the element transforms replace every
// slave node of an element by its masters (K' = T^T K T, f' = T^T f); after the solve the
// back-transform gives the slaves their field.
//
// This file holds the face statement, the build start that pairs every slave and the back-transform
// after the solve; the partner search is in modeler_periodic_search.cpp, the element transforms in
// modeler_periodic_transforms.cpp.

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

namespace Oxlume
{

using periodic::AnyPairing;
using periodic::EdgeWeights;
using periodic::FaceList;
using periodic::Paired;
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

void CheckMasters(Modeler::EntryMap const& slaves, Modeler::EntryMap const& masters, char const* slaveSide,
                  char const* masterSide)
{
    for (Modeler::EntryMap::const_iterator it = slaves.begin(); it != slaves.end(); ++it)
    {
        Modeler::EntryMap::const_iterator found = masters.find(it->first);
        if (found == masters.end() || found->second.empty())
        {
            std::ostringstream message;
            message << "PBC: the " << slaveSide << " faces of key " << it->first << " have no " << masterSide
                    << " faces of the same key to be tied to";
            throw std::invalid_argument(message.str());
        }
    }
}

// A node and its periodic partner that both have a boundary frame are two images of one boundary
// point, but each normal was averaged from the faces on its own side of the model only. On a curved
// wall meeting the tied faces (a cylinder cut by the planes of a rotational pair) the two one-sided
// normals lean in opposite senses, and the partner's frame, carried over by the tie, would not be the
// wall's frame at the node. The partner's normal becomes the average of both images, taken in the
// partner's orientation (the node's normal turned back by the pair's rotation).
void AlignTiedFrames(Modeler& modeler, std::map<unsigned, unsigned> const& toNode, bool rotate)
{
    for (std::map<unsigned, unsigned>::const_iterator it = toNode.begin(); it != toNode.end(); ++it)
    {
        std::map<unsigned, std::vector<double> >::const_iterator own = modeler.nodalNormals.find(it->first);
        std::map<unsigned, std::vector<double> >::iterator partner = modeler.nodalNormals.find(it->second);
        if (own == modeler.nodalNormals.end() || partner == modeler.nodalNormals.end() || it->first == it->second)
            continue;
        double a = 1.0, b = 0.0;
        if (rotate)
            modeler.PBC_InvRot(it->first, a, b);
        std::vector<double> const& s = own->second;
        double image[3] = {a * s[0] - b * s[1], b * s[0] + a * s[1], s[2]};
        std::vector<double>& n = partner->second;
        double dot = n[0] * image[0] + n[1] * image[1] + n[2] * image[2];
        double sign = dot < 0.0 ? -1.0 : 1.0;
        double sum[3] = {n[0] + sign * image[0], n[1] + sign * image[1], n[2] + sign * image[2]};
        double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (!(length > 1e-12))
            continue;
        for (int d = 0; d < 3; ++d)
            n[static_cast<std::size_t>(d)] = sum[d] / length;
    }
}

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

// The longest corner-to-corner edge of the faces.
double LongestEdge(Modeler& modeler, Modeler::EntryMap const& faces)
{
    double longest = 0.0;
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            for (int a = 0; a < 3; ++a)
            {
                Node const& p = *modeler.NodeOfId(static_cast<int>(it->second[f][a]), "PBC");
                Node const& q = *modeler.NodeOfId(static_cast<int>(it->second[f][(a + 1) % 3]), "PBC");
                double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
    return longest;
}

// The scales of the pair about to be set: how far a node may stand off its side's plane or the axis
// (the tolerance, at most a thousandth of the model's size, at least the rounding of that size) and
// the size of the faces searched, which turns the lattice's fractions of a face into lengths.
void SetPairScales(Modeler& modeler, Modeler::EntryMap const& masters)
{
    double size = modeler.ModelSize();
    modeler.periodicReach = std::max(std::min(modeler.periodicTolerance, 1e-3 * size), RoundingOf(size));
    modeler.periodicFaceSize = LongestEdge(modeler, masters);
}

// The farthest a partner may lie from its slave: the tolerance, or the rounding of the model's size.
double PartnerReach(Modeler const& modeler)
{
    return std::max(modeler.periodicTolerance, modeler.periodicReach);
}

// The slave's image on the other side of its pair (`rightLeft` says which pair), in the pair's
// matching coordinates: x and y for a front node; y (or the distance from the axis) and z for a right
// node.
void ImageOfSlave(Modeler& modeler, Node& slave, bool rightLeft, double image[2])
{
    image[0] = rightLeft ? modeler.PBC_RotateY(modeler.NodeOfId(slave.Id, "PBC")) : slave[0];
    image[1] = rightLeft ? slave[2] : slave[1];
}

// A master node's place in the pair's matching coordinates.
void PlaceOfMaster(Modeler& modeler, Node const& master, bool rightLeft, double place[2])
{
    place[0] = rightLeft ? modeler.PBC_LeftCoordinate(master) : master[0];
    place[1] = rightLeft ? master[2] : master[1];
}

// How far the slave's recorded partner point lies from the slave's image on the other side, in the
// pair's matching coordinates (`rightLeft` says which pair); -1 when the slave has no partner.
double PartnerDistance(Modeler& modeler, Node& slave, bool rightLeft)
{
    unsigned id = static_cast<unsigned>(slave.Id);
    std::vector<unsigned> partners;
    std::vector<double> weights;
    bool paired = rightLeft ? SlavePartners(id, modeler.rlNodeToNode, modeler.rlNodeToEdge, modeler.rlEdgeParameter,
                                            modeler.rlNodeToElement, modeler.rlElementCoordinates, partners, weights)
                            : SlavePartners(id, modeler.fbNodeToNode, modeler.fbNodeToEdge, modeler.fbEdgeParameter,
                                            modeler.fbNodeToElement, modeler.fbElementCoordinates, partners, weights);
    if (!paired)
        return -1.0;
    double own[2], point[2] = {0.0, 0.0};
    ImageOfSlave(modeler, slave, rightLeft, own);
    for (std::size_t k = 0; k < partners.size() && k < weights.size(); ++k)
    {
        double at[2];
        PlaceOfMaster(modeler, *modeler.NodeOfId(static_cast<int>(partners[k]), "PBC"), rightLeft, at);
        point[0] += weights[k] * at[0];
        point[1] += weights[k] * at[1];
    }
    return std::sqrt((own[0] - point[0]) * (own[0] - point[0]) + (own[1] - point[1]) * (own[1] - point[1]));
}

// Whether the slave's partner lies farther from its image than the tolerance allows. A tolerance
// above 0.1 ties every slave to the nearest node of the other side, wherever it lies.
bool PartnerTooFar(Modeler& modeler, Node& slave, bool rightLeft, double& distance)
{
    distance = PartnerDistance(modeler, slave, rightLeft);
    return modeler.periodicTolerance <= 0.1 && distance > PartnerReach(modeler);
}

// Refuses a slave whose partner lies on no face of the other side, as when a face of that side is
// left out.
void RefuseFarPartner(Modeler& modeler, Node& slave, std::vector<unsigned> const& face, unsigned key, bool rightLeft)
{
    double distance = 0.0;
    if (!PartnerTooFar(modeler, slave, rightLeft, distance))
        return;
    std::ostringstream message;
    message << FaceName(modeler, face) << ": the node " << slave.Id << " at (" << slave[0] << ", " << slave[1] << ", "
            << slave[2] << ") of this " << (rightLeft ? "right" : "front") << " face (key " << key
            << ") has no partner on the " << (rightLeft ? "left" : "back") << " faces of key " << key
            << ": the nearest point of them lies " << distance << " m from the node's image, farther than the "
            << "periodic tolerance (" << PartnerReach(modeler) << " m); a " << (rightLeft ? "left" : "back")
            << " face is left out, or the faces do not match";
    throw std::invalid_argument(message.str());
}

// Drops the slave's partner record of one pair.
void ForgetPartner(Modeler& modeler, unsigned id, bool rightLeft)
{
    (rightLeft ? modeler.rlNodeToNode : modeler.fbNodeToNode).erase(id);
    (rightLeft ? modeler.rlNodeToEdge : modeler.fbNodeToEdge).erase(id);
    (rightLeft ? modeler.rlEdgeParameter : modeler.fbEdgeParameter).erase(id);
    (rightLeft ? modeler.rlNodeToElement : modeler.fbNodeToElement).erase(id);
    (rightLeft ? modeler.rlElementCoordinates : modeler.fbElementCoordinates).erase(id);
}

// Where the nodes of one side of a right-left pair lie: their range of x, and their distance from
// the half-plane through the z axis that holds the node farthest from the axis.
struct SideShape
{
    double xLow = 0.0, xHigh = 0.0;
    unsigned xLowNode = 0, xHighNode = 0;
    double direction[2] = {0.0, 1.0};
    double radius = 0.0;
    double offHalfPlane = 0.0;
    unsigned offNode = 0;
};

SideShape ShapeOfSide(Modeler& modeler, Modeler::EntryMap const& faces)
{
    SideShape shape;
    bool first = true;
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            for (std::size_t i = 0; i < it->second[f].size(); ++i)
            {
                unsigned id = it->second[f][i];
                Node const& p = *modeler.NodeOfId(static_cast<int>(id), "PBC");
                double r = std::sqrt(p[0] * p[0] + p[1] * p[1]);
                if (first || p[0] < shape.xLow)
                {
                    shape.xLow = p[0];
                    shape.xLowNode = id;
                }
                if (first || p[0] > shape.xHigh)
                {
                    shape.xHigh = p[0];
                    shape.xHighNode = id;
                }
                if (first || r > shape.radius)
                {
                    shape.radius = r;
                    if (r > 0.0)
                    {
                        shape.direction[0] = p[0] / r;
                        shape.direction[1] = p[1] / r;
                    }
                }
                first = false;
            }
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            for (std::size_t i = 0; i < it->second[f].size(); ++i)
            {
                unsigned id = it->second[f][i];
                Node const& p = *modeler.NodeOfId(static_cast<int>(id), "PBC");
                double along = p[0] * shape.direction[0] + p[1] * shape.direction[1];
                double off = along >= 0.0 ? std::fabs(p[0] * shape.direction[1] - p[1] * shape.direction[0])
                                          : std::sqrt(p[0] * p[0] + p[1] * p[1]);
                if (off > shape.offHalfPlane || shape.offNode == 0)
                {
                    shape.offHalfPlane = off;
                    shape.offNode = id;
                }
            }
    return shape;
}

// The statement of a face of the side that holds the node.
std::string FaceOfNode(Modeler const& modeler, Modeler::EntryMap const& faces, unsigned id)
{
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            for (std::size_t i = 0; i < it->second[f].size(); ++i)
                if (it->second[f][i] == id)
                    return FaceName(modeler, it->second[f]);
    return "PBC";
}

void DescribeSide(std::ostream& out, Modeler const& modeler, Modeler::EntryMap const& faces, SideShape const& side,
                  char const* name)
{
    double halfSpread = 0.5 * (side.xHigh - side.xLow);
    out << "the " << name << " faces stand up to " << halfSpread << " m off the plane x = "
        << 0.5 * (side.xLow + side.xHigh) << " (the node " << side.xHighNode << ", of "
        << FaceOfNode(modeler, faces, side.xHighNode) << ") and up to " << side.offHalfPlane
        << " m off the half-plane through the z axis and the node farthest from it (the node " << side.offNode
        << ", of " << FaceOfNode(modeler, faces, side.offNode) << ")";
}

// How well the two sides of a right-left pair fit one kind of pair: how far they stand from its
// shape (the spread in x of a side, for a plane x = constant; the distance of a side's nodes from the
// half-plane through the z axis and its node farthest from the axis, for a half-plane), how far
// apart the two shapes are (the planes' distance; the turn from one half-plane to the other, at the
// nearer of the two farthest nodes), and the grade of the fit: 0 to the rounding of the model's
// size, 1 within the pair's reach, 2 beyond it.
struct KindFit
{
    double misfit = 0.0;
    double separation = 0.0;
    int grade = 2;
    bool apart = false;
    // Whether the sides are two shapes of the kind apart from one another.
    bool Fits() const { return grade < 2 && apart; }
};

KindFit FitOfKind(double misfit, double separation, bool shaped, double rounding, double reach)
{
    KindFit fit;
    fit.misfit = misfit;
    fit.separation = separation;
    fit.grade = !shaped || !(misfit <= reach) ? 2 : misfit <= rounding ? 0 : 1;
    // Two shapes closer than their own misfit (or than the rounding) are one shape given twice.
    fit.apart = separation > std::max(rounding, misfit);
    return fit;
}

// Decides the kind of the right-left pair once, from both sides, by how well each kind fits: two
// planes x = constant apart are a translation along x; two half-planes through the z axis turned
// from one another are a rotation about it, from the left side's half-plane to the right side's,
// whichever sector they bound. Where both kinds fit, the one that fits to the rounding of the
// model's size is taken over one that fits only within the pair's reach; both fitting alike, or
// neither, is refused.
void DecideRightLeftKind(Modeler& modeler)
{
    SideShape right = ShapeOfSide(modeler, modeler.periodicFaces21);
    SideShape left = ShapeOfSide(modeler, modeler.periodicFaces22);
    double const reach = modeler.periodicReach;
    double const rounding = RoundingOf(modeler.ModelSize());
    double const apart = std::fabs(0.5 * (right.xLow + right.xHigh) - 0.5 * (left.xLow + left.xHigh));
    KindFit const translation =
        FitOfKind(std::max(right.xHigh - right.xLow, left.xHigh - left.xLow), apart, true, rounding, reach);
    double dx = right.direction[0] - left.direction[0], dy = right.direction[1] - left.direction[1];
    double turn = std::sqrt(dx * dx + dy * dy) * std::min(right.radius, left.radius);
    KindFit const rotation = FitOfKind(std::max(right.offHalfPlane, left.offHalfPlane), turn,
                                       right.radius > reach && left.radius > reach, rounding, reach);
    bool rotate = rotation.Fits() && (!translation.Fits() || rotation.grade < translation.grade);
    bool translate = translation.Fits() && (!rotation.Fits() || translation.grade < rotation.grade);
    if (translate)
    {
        modeler.rotationalPeriodicity = false;
        modeler.periodicLeftDirection[0] = 0.0;
        modeler.periodicLeftDirection[1] = 1.0;
        return;
    }
    if (rotate)
    {
        modeler.rotationalPeriodicity = true;
        // A left side within the rounding of a coordinate plane lies in it: its direction is that
        // axis. Farther off, the side's own direction holds, however small the sector.
        double* d = modeler.periodicLeftDirection;
        d[0] = left.direction[0];
        d[1] = left.direction[1];
        if (std::fabs(d[0]) * left.radius <= rounding)
        {
            d[0] = 0.0;
            d[1] = d[1] < 0.0 ? -1.0 : 1.0;
        }
        else if (std::fabs(d[1]) * left.radius <= rounding)
        {
            d[0] = d[0] < 0.0 ? -1.0 : 1.0;
            d[1] = 0.0;
        }
        return;
    }
    std::ostringstream message;
    if (translation.Fits() && rotation.Fits())
    {
        message << "PBC: the right faces (code 21) and the left faces (code 22) fit both kinds of pair alike within "
                << reach
                << " m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth of "
                   "it): they spread up to "
                << translation.misfit << " m in x about two planes x = constant " << translation.separation
                << " m apart (a translation along x), and stand up to " << rotation.misfit
                << " m off two half-planes through the z axis turned " << rotation.separation
                << " m apart at their nodes farthest from the axis (a rotation about it); give a periodic tolerance "
                   "below the smaller of the two, so that one kind alone fits";
        throw std::invalid_argument(message.str());
    }
    message << "PBC: the right faces (code 21) and the left faces (code 22) are neither two planes x = constant "
               "apart, tied by a translation along x, nor two half-planes through the z axis, tied by a rotation "
               "about it, within "
            << reach << " m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth "
               "of it): ";
    if (rotation.grade < 2 && !rotation.apart && rotation.grade <= translation.grade)
        message << "both sides lie in one half-plane through the z axis";
    else if (translation.grade < 2 && !translation.apart)
        message << "both sides lie in the plane x = " << 0.5 * (right.xLow + right.xHigh);
    else
    {
        DescribeSide(message, modeler, modeler.periodicFaces21, right, "right");
        message << "; ";
        DescribeSide(message, modeler, modeler.periodicFaces22, left, "left");
    }
    throw std::invalid_argument(message.str());
}

// The partner search of one pair of faces, as the modeler's functions for that pair.
struct PairSearch
{
    int (Modeler::*nearestNode)(boost::shared_ptr<Node>, FaceList&);
    bool (Modeler::*nodeIsMasterNode)(boost::shared_ptr<Node>, unsigned);
    void (Modeler::*nearestPointInSet)(boost::shared_ptr<Node>, FaceList&, std::vector<std::vector<double> >&,
                                       std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInElement)(boost::shared_ptr<Node>, double, std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInEdges)(boost::shared_ptr<Node>, double, FaceList&, std::vector<std::vector<double> >&,
                                     std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*setPointInElement)(boost::shared_ptr<Node>, std::vector<unsigned>&, std::vector<double>&);
};

PairSearch const frontBackSearch = {&Modeler::PBC_FB_SearchNearestNode, &Modeler::FrontNodeIsBackNode,
                                    &Modeler::PBC_FB_NearestPointInElementSet,
                                    &Modeler::PBC_FB_SearchMinPointInElementToTol,
                                    &Modeler::PBC_FB_SearchMinPointInEdges, &Modeler::PBC_FB_SetPointInElement};

PairSearch const rightLeftSearch = {&Modeler::PBC_RL_SearchNearestNode, &Modeler::RightNodeIsLeftNode,
                                    &Modeler::PBC_RL_NearestPointInElementSet,
                                    &Modeler::PBC_RL_SearchMinPointInElementToTol,
                                    &Modeler::PBC_RL_SearchMinPointInEdges, &Modeler::PBC_RL_SetPointInElement};

// Refines the point found in the face set to the tolerance and records it.
void RefineAndRecord(Modeler& modeler, boost::shared_ptr<Node> slave, FaceList& set,
                     std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                     std::vector<double>& local, PairSearch const& search)
{
    double const tolerance = modeler.PeriodicLatticeTolerance();
    double const finest = modeler.PeriodicLatticeTolerance(true);
    double step = 0.01;
    if (modeler.periodicTolerance <= 0.01)
        do
        {
            double xi = local[0], eta = local[1];
            if (std::fabs(xi) >= tolerance && std::fabs(eta) >= tolerance && std::fabs(xi + eta - 1.0) >= tolerance)
            {
                (modeler.*search.minPointInElement)(slave, step, face, local);
                break;
            }
            (modeler.*search.minPointInEdges)(slave, step, set, perFace, face, local);
            step *= 0.1;
        } while (step >= finest);
    (modeler.*search.setPointInElement)(slave, face, local);
}

// The places of a face's six nodes in the pair's matching coordinates: the master places of a face of
// the independent side, or the images of a face of the dependent side.
typedef double FacePlaces[6][2];

void PlacesOfFace(Modeler& modeler, std::vector<unsigned> const& face, bool rightLeft, bool dependent,
                  FacePlaces& places)
{
    for (std::size_t i = 0; i < 6; ++i)
    {
        boost::shared_ptr<Node> node = modeler.NodeOfId(static_cast<int>(face[i]), "PBC");
        if (dependent)
            ImageOfSlave(modeler, *node, rightLeft, places[i]);
        else
            PlaceOfMaster(modeler, *node, rightLeft, places[i]);
    }
}

// The point of a face's quadratic map at the local coordinates.
void MapPoint(FacePlaces const& places, double xi, double eta, double point[2])
{
    std::vector<double> w;
    TriangleWeights(xi, eta, w);
    point[0] = point[1] = 0.0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        point[0] += w[i] * places[i][0];
        point[1] += w[i] * places[i][1];
    }
}

// Newton steps on a face's quadratic map toward the target, the local coordinates kept inside the
// face; returns the distance left from the point reached.
double NewtonOnMap(FacePlaces const& places, double const target[2], double& xi, double& eta)
{
    double p[2];
    for (int k = 0; k < 20; ++k)
    {
        // The map is quadratic: central differences give its derivatives exactly.
        double a[2], b[2], c[2], d[2];
        MapPoint(places, xi, eta, p);
        MapPoint(places, xi + 0.5, eta, a);
        MapPoint(places, xi - 0.5, eta, b);
        MapPoint(places, xi, eta + 0.5, c);
        MapPoint(places, xi, eta - 0.5, d);
        double j00 = a[0] - b[0], j10 = a[1] - b[1], j01 = c[0] - d[0], j11 = c[1] - d[1];
        double det = j00 * j11 - j01 * j10;
        if (!(std::fabs(det) > 0.0))
            break;
        double r0 = target[0] - p[0], r1 = target[1] - p[1];
        double dxi = (j11 * r0 - j01 * r1) / det, deta = (j00 * r1 - j10 * r0) / det;
        if (!std::isfinite(dxi) || !std::isfinite(deta))
            break;
        xi = std::max(xi + dxi, 0.0);
        eta = std::max(eta + deta, 0.0);
        if (xi + eta > 1.0)
        {
            double sum = xi + eta;
            xi /= sum;
            eta /= sum;
        }
        if (std::fabs(dxi) + std::fabs(deta) < 1e-15)
            break;
    }
    MapPoint(places, xi, eta, p);
    return std::hypot(target[0] - p[0], target[1] - p[1]);
}

// The box of a face's places, widened by a quarter of itself (a quadratic side bulges past its
// nodes) and by the partner reach: low x, low y, high x, high y.
void WidenedBox(Modeler const& modeler, FacePlaces const& places, double box[4])
{
    for (int d = 0; d < 2; ++d)
    {
        double low = places[0][d], high = places[0][d];
        for (std::size_t i = 1; i < 6; ++i)
        {
            low = std::min(low, places[i][d]);
            high = std::max(high, places[i][d]);
        }
        double margin = 0.25 * (high - low) + PartnerReach(modeler);
        box[d] = low - margin;
        box[d + 2] = high + margin;
    }
}

// Whether the widened box of the master face holds the image point.
bool BoxHolds(Modeler& modeler, std::vector<unsigned> const& face, double const image[2], bool rightLeft)
{
    FacePlaces places;
    PlacesOfFace(modeler, face, rightLeft, false, places);
    double box[4];
    WidenedBox(modeler, places, box);
    for (int d = 0; d < 2; ++d)
        if (image[d] < box[d] || image[d] > box[d + 2])
            return false;
    return true;
}

// Moves the face's local coordinates onto the image by Newton steps on the face's quadratic map,
// kept inside the face, when that comes nearer; returns the distance left.
double PolishPoint(Modeler& modeler, std::vector<unsigned> const& face, double const image[2], bool rightLeft,
                   std::vector<double>& local)
{
    FacePlaces places;
    PlacesOfFace(modeler, face, rightLeft, false, places);
    double p[2];
    MapPoint(places, local[0], local[1], p);
    double const start = std::hypot(image[0] - p[0], image[1] - p[1]);
    double xi = local[0], eta = local[1];
    double const polished = NewtonOnMap(places, image, xi, eta);
    if (!(polished < start))
        return start;
    local.assign(2, 0.0);
    local[0] = xi;
    local[1] = eta;
    return polished;
}

// The images of the dependent faces of one key in the pair's matching coordinates, found by place
// through a grid of buckets over their widened boxes.
class DependentImages
{
public:
    DependentImages(Modeler& modeler, FaceList const& faces, bool rightLeft)
        : places_(faces.size()), boxes_(faces.size())
    {
        double low[2] = {0.0, 0.0}, high[2] = {0.0, 0.0};
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            PlacesOfFace(modeler, faces[f], rightLeft, true, places_[f].p);
            WidenedBox(modeler, places_[f].p, boxes_[f].b);
            for (int d = 0; d < 2; ++d)
            {
                low[d] = f == 0 ? boxes_[f].b[d] : std::min(low[d], boxes_[f].b[d]);
                high[d] = f == 0 ? boxes_[f].b[d + 2] : std::max(high[d], boxes_[f].b[d + 2]);
            }
        }
        cells_ = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(faces.size())))) + 1;
        for (int d = 0; d < 2; ++d)
        {
            low_[d] = low[d];
            step_[d] = (high[d] - low[d]) / static_cast<double>(cells_);
        }
        buckets_.resize(cells_ * cells_);
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            std::size_t from[2], to[2];
            for (int d = 0; d < 2; ++d)
            {
                from[d] = Cell(boxes_[f].b[d], d);
                to[d] = Cell(boxes_[f].b[d + 2], d);
            }
            for (std::size_t i = from[0]; i <= to[0]; ++i)
                for (std::size_t j = from[1]; j <= to[1]; ++j)
                    buckets_[i * cells_ + j].push_back(f);
        }
    }

    // The distance from the point to the nearest image face whose widened box holds it (or to the
    // nearest of them all, with `all`); -1 without faces to measure.
    double Distance(double const point[2], bool all = false) const
    {
        double best = -1.0;
        std::vector<std::size_t> every;
        std::vector<std::size_t> const* candidates = &every;
        if (all)
            for (std::size_t f = 0; f < places_.size(); ++f)
                every.push_back(f);
        else
        {
            for (int d = 0; d < 2; ++d)
                if (!(point[d] >= low_[d] && point[d] <= low_[d] + step_[d] * static_cast<double>(cells_)))
                    return best;
            candidates = &buckets_[Cell(point[0], 0) * cells_ + Cell(point[1], 1)];
        }
        for (std::size_t k = 0; k < candidates->size(); ++k)
        {
            std::size_t f = (*candidates)[k];
            double const* b = boxes_[f].b;
            if (!all && (point[0] < b[0] || point[0] > b[2] || point[1] < b[1] || point[1] > b[3]))
                continue;
            double xi = 1.0 / 3.0, eta = 1.0 / 3.0;
            double d = NewtonOnMap(places_[f].p, point, xi, eta);
            if (best < 0.0 || d < best)
                best = d;
        }
        return best;
    }

private:
    struct Places
    {
        FacePlaces p;
    };
    struct Box
    {
        double b[4];
    };
    std::size_t Cell(double v, int d) const
    {
        if (!(step_[d] > 0.0))
            return 0;
        double at = std::floor((v - low_[d]) / step_[d]);
        if (!(at > 0.0))
            return 0;
        return std::min(static_cast<std::size_t>(at), cells_ - 1);
    }
    std::vector<Places> places_;
    std::vector<Box> boxes_;
    std::size_t cells_ = 1;
    double low_[2] = {0.0, 0.0}, step_[2] = {0.0, 0.0};
    std::vector<std::vector<std::size_t> > buckets_;
};

// Refuses an independent face of the key that no dependent face covers, as when a dependent face is
// left out: the nodes that only the missing face holds would keep a field of their own, tied to
// nothing. Four points inside each independent face (its centre and a point toward each corner) must
// lie on the image of a dependent face within the tolerance (or the pair's reach, where larger).
void RefuseUncoveredFaces(Modeler& modeler, FaceList const& slaves, FaceList const& masters, unsigned key,
                          bool rightLeft)
{
    if (modeler.periodicTolerance > 0.1 || masters.empty())
        return;
    DependentImages const images(modeler, slaves, rightLeft);
    double const reach = PartnerReach(modeler);
    static double const samples[4][2] = {
        {1.0 / 3.0, 1.0 / 3.0}, {1.0 / 6.0, 1.0 / 6.0}, {2.0 / 3.0, 1.0 / 6.0}, {1.0 / 6.0, 2.0 / 3.0}};
    for (std::size_t f = 0; f < masters.size(); ++f)
    {
        FacePlaces places;
        PlacesOfFace(modeler, masters[f], rightLeft, false, places);
        for (int s = 0; s < 4; ++s)
        {
            double point[2];
            MapPoint(places, samples[s][0], samples[s][1], point);
            double d = images.Distance(point);
            if (d >= 0.0 && d <= reach)
                continue;
            d = images.Distance(point, true);
            std::vector<double> w;
            TriangleWeights(samples[s][0], samples[s][1], w);
            double at[3] = {0.0, 0.0, 0.0};
            for (std::size_t i = 0; i < 6; ++i)
            {
                Node const& node = *modeler.NodeOfId(static_cast<int>(masters[f][i]), "PBC");
                for (int c = 0; c < 3; ++c)
                    at[c] += w[i] * node[static_cast<unsigned>(c)];
            }
            char const* own = rightLeft ? "left" : "back";
            char const* other = rightLeft ? "right" : "front";
            std::ostringstream message;
            message << FaceName(modeler, masters[f]) << ": this " << own << " face (key " << key
                    << ") is covered by no " << other << " face of key " << key << ": its point at (" << at[0]
                    << ", " << at[1] << ", " << at[2] << ") lies " << d << " m from the image of the nearest "
                    << other << " face, farther than the periodic tolerance (" << reach << " m); a " << other
                    << " face is left out, or the faces do not match";
            throw std::invalid_argument(message.str());
        }
    }
}

// Ties the slave to the master node when the slave's image lies within the pair's reach of it, the
// rounding a mesher leaves in the coordinates: the two nodes are one point of the model. A tie to a
// point of a face beside the node would leave the slave's wall frame (a curved wall's normal, from the
// faces on its own side only) apart from its partner's.
bool ImageAtNode(Modeler& modeler, Node& slave, unsigned centre, bool rightLeft)
{
    if (modeler.periodicTolerance > 0.1)
        return false;
    double own[2], at[2];
    ImageOfSlave(modeler, slave, rightLeft, own);
    PlaceOfMaster(modeler, *modeler.NodeOfId(static_cast<int>(centre), "PBC"), rightLeft, at);
    if (!(std::hypot(own[0] - at[0], own[1] - at[1]) <= modeler.periodicReach))
        return false;
    (rightLeft ? modeler.rlNodeToNode : modeler.fbNodeToNode)[static_cast<unsigned>(slave.Id)] = centre;
    return true;
}

// Fixes the slave's three degrees of freedom and records its partner among the master faces: a
// coinciding master node (or one within the pair's reach of the slave's image), else the nearest point of the faces around the nearest master node, refined
// to the periodic tolerance. A point found there that is not the slave's image (it lies in a face
// that does not hold the nearest node, or the lattice stalled in a thin face) is searched again in
// each master face whose box holds the image, or, when none does, among all the master faces.
void PairSlave(Modeler& modeler, boost::shared_ptr<Node> slave, FaceList& masters, PairSearch const& search,
               bool rightLeft)
{
    for (int slot = 0; slot < 3; ++slot)
        modeler.ZeroAndFix(*slave, slot);
    unsigned centre = static_cast<unsigned>((modeler.*search.nearestNode)(slave, masters));
    double distance = 0.0;
    if ((modeler.*search.nodeIsMasterNode)(slave, centre) && !PartnerTooFar(modeler, *slave, rightLeft, distance))
        return;
    ForgetPartner(modeler, static_cast<unsigned>(slave->Id), rightLeft);
    if (ImageAtNode(modeler, *slave, centre, rightLeft))
        return;
    FaceList set;
    modeler.FillElemSetNearNode(centre, masters, set);
    std::vector<std::vector<double> > perFace;
    std::vector<unsigned> face;
    std::vector<double> local;
    (modeler.*search.nearestPointInSet)(slave, set, perFace, face, local);
    // The point may lie on an edge away from the centre: search again around that edge's mid node,
    // once per centre, so that the search cannot alternate for ever.
    std::set<unsigned> centres;
    centres.insert(centre);
    while (modeler.NearPointIsInExtEdge(centre, face, local) && centres.insert(centre).second)
    {
        modeler.FillElemSetNearNode(centre, masters, set);
        (modeler.*search.nearestPointInSet)(slave, set, perFace, face, local);
    }
    RefineAndRecord(modeler, slave, set, perFace, face, local, search);
    if (!PartnerTooFar(modeler, *slave, rightLeft, distance))
        return;
    ForgetPartner(modeler, static_cast<unsigned>(slave->Id), rightLeft);
    // The lattice may miss the image: it may pick a neighbouring face on its coarse points, and its
    // refinement stalls in a thin face. Each master face whose box holds the image is searched on its
    // own, its point polished on the face's map, and the nearest point wins.
    double image[2];
    ImageOfSlave(modeler, *slave, rightLeft, image);
    double best = -1.0;
    std::vector<unsigned> bestFace;
    std::vector<double> bestLocal;
    for (std::size_t f = 0; f < masters.size(); ++f)
    {
        if (!BoxHolds(modeler, masters[f], image, rightLeft))
            continue;
        FaceList one(1, masters[f]);
        (modeler.*search.nearestPointInSet)(slave, one, perFace, face, local);
        RefineAndRecord(modeler, slave, one, perFace, face, local, search);
        ForgetPartner(modeler, static_cast<unsigned>(slave->Id), rightLeft);
        double d = PolishPoint(modeler, masters[f], image, rightLeft, local);
        if (best < 0.0 || d < best)
        {
            best = d;
            bestFace = masters[f];
            bestLocal = local;
        }
    }
    if (best >= 0.0)
    {
        (modeler.*search.setPointInElement)(slave, bestFace, bestLocal);
        return;
    }
    (modeler.*search.nearestPointInSet)(slave, masters, perFace, face, local);
    RefineAndRecord(modeler, slave, masters, perFace, face, local, search);
}

} // namespace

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
    periodicFaceStatements[face] = StatementName(operation);
    (*faces)[static_cast<unsigned>(ids[3])].push_back(face);
}

// ---------------------------------------------------------------------------- build start

void Modeler::SetPBC()
{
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
    if (!periodicFaces11.empty())
    {
        CheckFaces(periodicFaces11, "front");
        CheckFaces(periodicFaces12, "back");
        CheckMasters(periodicFaces11, periodicFaces12, "front", "back");
    }
    if (!periodicFaces21.empty())
    {
        CheckFaces(periodicFaces21, "right");
        CheckFaces(periodicFaces22, "left");
        CheckMasters(periodicFaces21, periodicFaces22, "right", "left");
    }
    if (!periodicFaces11.empty())
        Set_FrontBack_PBC();
    if (!periodicFaces21.empty())
        Set_RightLeft_PBC();
    periodicFaceStatements.clear();
}

void Modeler::Set_FrontBack_PBC()
{
    SetPairScales(*this, periodicFaces12);
    for (EntryMap::iterator key = periodicFaces11.begin(); key != periodicFaces11.end(); ++key)
    {
        FaceList& masters = periodicFaces12[key->first];
        FaceList const& slaves = key->second;
        for (std::size_t f = 0; f < slaves.size(); ++f)
            for (std::size_t i = 0; i < slaves[f].size(); ++i)
            {
                unsigned id = slaves[f][i];
                if (Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, id))
                    continue;
                boost::shared_ptr<Node> slave = NodeOfId(static_cast<int>(id), "PBC");
                PairSlave(*this, slave, masters, frontBackSearch, false);
                RefuseFarPartner(*this, *slave, slaves[f], key->first, false);
            }
        RefuseUncoveredFaces(*this, slaves, masters, key->first, false);
    }
    AlignTiedFrames(*this, fbNodeToNode, false);
    periodicFaces11.clear();
    periodicFaces12.clear();
}

void Modeler::Set_RightLeft_PBC()
{
    SetPairScales(*this, periodicFaces22);
    DecideRightLeftKind(*this);
    for (EntryMap::iterator key = periodicFaces21.begin(); key != periodicFaces21.end(); ++key)
    {
        FaceList& masters = periodicFaces22[key->first];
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
                    // On the axis of rotation the transverse field vanishes; cEz stays free.
                    if (!nodalNormals.count(id))
                    {
                        ZeroAndFix(*slave, 0);
                        ZeroAndFix(*slave, 1);
                    }
                    continue;
                }
                PairSlave(*this, slave, masters, rightLeftSearch, true);
                RefuseFarPartner(*this, *slave, slaves[f], key->first, true);
            }
        }
        RefuseUncoveredFaces(*this, slaves, masters, key->first, true);
    }
    AlignTiedFrames(*this, rlNodeToNode, rotationalPeriodicity);
    periodicFaces21.clear();
    periodicFaces22.clear();
}

// ---------------------------------------------------------------------------- after the solve

// Interpolates the partners' field and writes it to the slave, rotated by (a, b).
static void SetSlaveField(Modeler& modeler, Node& slave, std::vector<unsigned> const& partners,
                          std::vector<double> const& weights, double a, double b)
{
    std::complex<double> e[3] = {modeler.complexZero, modeler.complexZero, modeler.complexZero};
    for (std::size_t k = 0; k < partners.size() && k < weights.size(); ++k)
    {
        Node& partner = *modeler.NodeOfId(static_cast<int>(partners[k]), "periodic back-transform");
        e[0] += weights[k] * (*modeler.model)(cEx, partner);
        e[1] += weights[k] * (*modeler.model)(cEy, partner);
        e[2] += weights[k] * (*modeler.model)(cEz, partner);
    }
    (*modeler.model)(cEx, slave) = a * e[0] + b * e[1];
    (*modeler.model)(cEy, slave) = -b * e[0] + a * e[1];
    (*modeler.model)(cEz, slave) = e[2];
}

// A right-left slave whose partners include a front-back slave gets its field after the front-back
// slaves have theirs.
bool Modeler::PBC_LeftNodeIsFrontNode(unsigned nodeId, std::vector<unsigned>& partners, std::vector<unsigned>& deferred)
{
    for (std::size_t i = 0; i < partners.size(); ++i)
        if (Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, partners[i]))
        {
            deferred.push_back(nodeId);
            return true;
        }
    return false;
}

void Modeler::UpdateCoordEPBC()
{
    std::vector<unsigned> deferred;
    UpdateCoord_RL_PBC(deferred);
    UpdateCoord_FB_PBC();
    UpdateCoord_LF_PBC(deferred);
}

void Modeler::UpdateCoord_RL_PBC(std::vector<unsigned>& deferred)
{
    if (!AnyPairing(rlNodeToNode, rlNodeToEdge, rlNodeToElement))
        return;
    Vector<boost::shared_ptr<Node> > nodes = model->GetNodesArray();
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(nodes[i]->Id);
        if (!SlavePartners(id, rlNodeToNode, rlNodeToEdge, rlEdgeParameter, rlNodeToElement, rlElementCoordinates,
                           partners, weights))
            continue;
        if (PBC_LeftNodeIsFrontNode(id, partners, deferred))
            continue;
        double a = 1.0, b = 0.0;
        if (rotationalPeriodicity)
            PBC_InvRot(id, a, b);
        SetSlaveField(*this, *nodes[i], partners, weights, a, b);
    }
}

void Modeler::UpdateCoord_FB_PBC()
{
    if (!AnyPairing(fbNodeToNode, fbNodeToEdge, fbNodeToElement))
        return;
    Vector<boost::shared_ptr<Node> > nodes = model->GetNodesArray();
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(nodes[i]->Id);
        if (!SlavePartners(id, fbNodeToNode, fbNodeToEdge, fbEdgeParameter, fbNodeToElement, fbElementCoordinates,
                           partners, weights))
            continue;
        SetSlaveField(*this, *nodes[i], partners, weights, 1.0, 0.0);
    }
}

void Modeler::UpdateCoord_LF_PBC(std::vector<unsigned>& deferred)
{
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < deferred.size(); ++i)
    {
        unsigned id = deferred[i];
        if (!SlavePartners(id, rlNodeToNode, rlNodeToEdge, rlEdgeParameter, rlNodeToElement, rlElementCoordinates,
                           partners, weights))
            continue;
        double a = 1.0, b = 0.0;
        if (rotationalPeriodicity)
            PBC_InvRot(id, a, b);
        SetSlaveField(*this, *NodeOfId(static_cast<int>(id), "periodic back-transform"), partners, weights, a, b);
    }
}

} // namespace Oxlume
