// Periodic boundaries: the partner search.
//
// A slave node of a front (right) face is matched among the back (left) faces of its key: first a
// master node within the pair's reach of its image, else the nearest point of the faces around the
// nearest master node, found on a lattice of the faces' local coordinates and refined step by step
// (then placed on the image by Newton steps on the faces' maps, modeler_periodic_partners.cpp), and
// recorded as a node, an edge or a face pairing: on a side or a node of the face where it lies within
// the rounding of the model's size of it. Front-back pairs compare x and y,
// right-left pairs y and z, or, for a rotational pair, the distance from the z axis of the right
// node and the distance from the axis along the left side's half-plane of the left points. The
// lattice's steps are fractions of a face: the refinement goes on until a step is below the tolerance
// both as a fraction and as a length (the fraction times the faces' size).
//
// The master faces of a key are indexed once for all its slaves (periodic::MasterIndex, in
// periodic_master_index.cpp), which answers exactly as the passes over all the faces here do
// (PBC_FB_SearchNearestNode, PBC_RL_SearchNearestNode, FillElemSetNearNode).

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace Oxlume
{

using periodic::FaceList;
using periodic::TriangleWeights;

namespace
{

void FaceNodes(Modeler& modeler, std::vector<unsigned> const& face, std::vector<boost::shared_ptr<Node> >& nodes)
{
    nodes.clear();
    for (std::size_t i = 0; i < 6; ++i)
        nodes.push_back(modeler.NodeOfId(static_cast<int>(face[i]), "periodic boundaries"));
}

// The distances of the lattice searches of a face: front-back in-plane distance |dx| + |dy|.
double FrontBackDistance(Node const& slave, double x, double y)
{
    return std::fabs(slave[0] - x) + std::fabs(slave[1] - y);
}

// Right-left in-plane distance |v - y| + |dz|, v the slave's matching coordinate.
double RightLeftDistance(double v, Node const& slave, double z, double y)
{
    return std::fabs(v - y) + std::fabs(slave[2] - z);
}

// Walks a lattice window; each value is the previous one plus the step. A step too small to move a
// coordinate ends its loop instead of repeating the same point for ever.
template <class TVisit>
void WalkLattice(double xiMin, double xiMax, double etaMin, double etaMax, double step, TVisit visit)
{
    if (!(xiMax >= xiMin))
        return;
    for (double xi = xiMin; xi <= xiMax;)
    {
        if (etaMax >= etaMin)
            for (double eta = etaMin; eta <= etaMax;)
            {
                if (xi >= 0.0 && eta >= 0.0 && xi + eta <= 1.0)
                    visit(xi, eta);
                double next = eta + step;
                if (!(next > eta))
                    break;
                eta = next;
            }
        double next = xi + step;
        if (!(next > xi))
            break;
        xi = next;
    }
}

// The nearest node of the faces to a dependent node's image, `distance` the straight-line distance
// in the pair's matching coordinates: of the nodes within the rounding of the model's size of the
// least distance (equally near, as a mesher's rounding leaves them), the one of the lowest id, so that
// the choice is the same in any unit of length.
template <class TDistance>
unsigned NearestOfPass(Modeler& modeler, FaceList& faces, TDistance distance)
{
    double const tie = periodic::EquallyNear(modeler);
    std::vector<std::pair<double, unsigned> > near;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
        {
            double const d = distance(*modeler.NodeOfId(static_cast<int>(faces[f][i]), "PBC"));
            if (near.empty() || d <= least + tie)
                near.push_back(std::make_pair(d, faces[f][i]));
            least = std::min(least, d);
        }
    return periodic::LowestEquallyNear(near, least, tie);
}

} // namespace

// ---------------------------------------------------------------------------- partner search

double Modeler::PBC_RotateY(boost::shared_ptr<Node> node)
{
    double x = (*node)[0];
    double y = (*node)[1];
    return rotationalPeriodicity ? std::sqrt(x * x + y * y) : y;
}

void Modeler::PBC_InvRot(unsigned nodeId, double& s1, double& s2)
{
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "periodic rotation");
    double x = (*node)[0];
    double y = (*node)[1];
    double r = std::sqrt(x * x + y * y);
    if (!(r > 0.0))
    {
        // On the axis the angle is undefined; such nodes are not rotated.
        s1 = 1.0;
        s2 = 0.0;
        return;
    }
    // The angle of the node from the left side's half-plane: (cos, sin) of the node's own angle from
    // the y axis toward x, less the angle of the left side's direction.
    double c = y / r;
    double s = x / r;
    double my = periodicLeftDirection[1];
    double mx = periodicLeftDirection[0];
    s1 = c * my + s * mx;
    s2 = s * my - c * mx;
}

double Modeler::PBC_LeftCoordinate(Node const& node)
{
    // Under rotation the distance from the axis along the left side's half-plane.
    if (!rotationalPeriodicity)
        return node[1];
    return node[0] * periodicLeftDirection[0] + node[1] * periodicLeftDirection[1];
}

double Modeler::PeriodicLatticeTolerance(bool refinement)
{
    // A step of the faces' own coordinates is a length once multiplied by the faces' size. Where
    // that makes the tolerance smaller, the refinement goes one step below it, so that a point on an
    // edge or a node is found within it. Below 1e-10 of a face the lattice meets the rounding of the
    // coordinates (a tolerance scaled down with a small model, say), and a point that close to an
    // edge or a node is on it.
    double t = periodicTolerance;
    if (periodicReach > 0.0 && periodicFaceSize > 0.0 && periodicReach / periodicFaceSize < t)
        t = periodicReach / periodicFaceSize;
    t = std::max(t, 1e-10);
    return refinement && t != periodicTolerance ? 0.1 * t : t;
}

int Modeler::PBC_FB_SearchNearestNode(boost::shared_ptr<Node> node, FaceList& faces)
{
    return static_cast<int>(NearestOfPass(*this, faces, [&](Node const& candidate) {
        return std::hypot((*node)[0] - candidate[0], (*node)[1] - candidate[1]);
    }));
}

int Modeler::PBC_RL_SearchNearestNode(boost::shared_ptr<Node> node, FaceList& faces)
{
    double const v = PBC_RotateY(node);
    return static_cast<int>(NearestOfPass(*this, faces, [&](Node const& candidate) {
        return std::hypot(v - PBC_LeftCoordinate(candidate), (*node)[2] - candidate[2]);
    }));
}

bool Modeler::FrontNodeIsBackNode(boost::shared_ptr<Node> node, unsigned candidateId)
{
    boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(candidateId), "PBC");
    double t = periodicTolerance;
    double const dx = (*node)[0] - (*candidate)[0], dy = (*node)[1] - (*candidate)[1];
    bool coincide = (std::fabs(dx) <= t * std::fabs((*node)[0]) && std::fabs(dy) <= t * std::fabs((*node)[1]) &&
                     std::hypot(dx, dy) <= periodicReach) ||
                    periodicNearestNodes;
    if (coincide)
        fbNodeToNode[static_cast<unsigned>(node->Id)] = candidateId;
    return coincide;
}

bool Modeler::RightNodeIsLeftNode(boost::shared_ptr<Node> node, unsigned candidateId)
{
    boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(candidateId), "PBC");
    double t = periodicTolerance;
    double v = PBC_RotateY(node);
    double const dz = (*node)[2] - (*candidate)[2], dv = v - PBC_LeftCoordinate(*candidate);
    bool coincide = (std::fabs(dz) <= t * std::fabs((*node)[2]) && std::fabs(dv) <= t * std::fabs(v) &&
                     std::hypot(dz, dv) <= periodicReach) ||
                    periodicNearestNodes;
    if (coincide)
        rlNodeToNode[static_cast<unsigned>(node->Id)] = candidateId;
    return coincide;
}

void Modeler::FillElemSetNearNode(unsigned nodeId, FaceList& faces, FaceList& set)
{
    set.clear();
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
            if (faces[f][i] == nodeId)
            {
                set.push_back(faces[f]);
                break;
            }
}

void Modeler::nCoordToXY(double xi, double eta, double& x, double& y, std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::vector<double> n;
    TriangleWeights(xi, eta, n);
    x = 0.0;
    y = 0.0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        x += n[i] * (*nodes[i])[0];
        y += n[i] * (*nodes[i])[1];
    }
}

void Modeler::nCoordToZY(double xi, double eta, double& z, double& y, std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::vector<double> n;
    TriangleWeights(xi, eta, n);
    z = 0.0;
    y = 0.0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        z += n[i] * (*nodes[i])[2];
        y += n[i] * PBC_LeftCoordinate(*nodes[i]);
    }
}

double Modeler::PBC_FB_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                         double xiMax, double etaMin, double etaMax, double step,
                                         std::vector<double>& local)
{
    std::vector<boost::shared_ptr<Node> > nodes;
    FaceNodes(*this, face, nodes);
    double best = FrontBackDistance(*node, (*nodes[0])[0], (*nodes[0])[1]);
    WalkLattice(xiMin, xiMax, etaMin, etaMax, step, [&](double xi, double eta) {
        double x, y;
        nCoordToXY(xi, eta, x, y, nodes);
        double d = FrontBackDistance(*node, x, y);
        if (d <= best)
        {
            best = d;
            local.assign(2, 0.0);
            local[0] = xi;
            local[1] = eta;
        }
    });
    return best;
}

double Modeler::PBC_RL_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                         double xiMax, double etaMin, double etaMax, double step,
                                         std::vector<double>& local)
{
    std::vector<boost::shared_ptr<Node> > nodes;
    FaceNodes(*this, face, nodes);
    double v = PBC_RotateY(node);
    double best = RightLeftDistance(v, *node, (*nodes[0])[2], PBC_LeftCoordinate(*nodes[0]));
    WalkLattice(xiMin, xiMax, etaMin, etaMax, step, [&](double xi, double eta) {
        double z, y;
        nCoordToZY(xi, eta, z, y, nodes);
        double d = RightLeftDistance(v, *node, z, y);
        if (d <= best)
        {
            best = d;
            local.assign(2, 0.0);
            local[0] = xi;
            local[1] = eta;
        }
    });
    return best;
}

namespace
{

// Coarse search of a face set on the 0.1 lattice; `distance` is the distance to a face's node 0 and
// `search` the lattice search of one face.
template <class TDistance, class TSearch>
void NearestPointInSet(FaceList& set, std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                       std::vector<double>& local, TDistance distance, TSearch search)
{
    perFace.clear();
    face.clear();
    local.clear();
    face = set[0];
    local.assign(2, 0.0);
    double best = distance(set[0]);
    for (std::size_t f = 0; f < set.size(); ++f)
    {
        std::vector<double> point(2, 0.0);
        double d = search(set[f], 0.0, 1.0, 0.0, 1.0, 0.1, point);
        perFace.push_back(point);
        if (d <= best)
        {
            best = d;
            local = point;
            face = set[f];
        }
    }
}

template <class TSearch>
void MinPointInElementToTol(double tolerance, double step, std::vector<unsigned>& face, std::vector<double>& local,
                            TSearch search)
{
    do
    {
        double w = 10.0 * step;
        double xi = local[0], eta = local[1];
        search(face, xi - w, xi + w, eta - w, eta + w, step, local);
        step = 0.1 * step;
    } while (tolerance <= step);
}

template <class TDistance, class TSearch>
void MinPointInEdges(double step, FaceList& set, std::vector<std::vector<double> >& perFace,
                     std::vector<unsigned>& face, std::vector<double>& local, TDistance distance, TSearch search)
{
    double best = distance(face);
    double w = 10.0 * step;
    for (std::size_t f = 0; f < set.size(); ++f)
    {
        double xi = perFace[f][0], eta = perFace[f][1];
        double d = search(set[f], xi - w, xi + w, eta - w, eta + w, step, perFace[f]);
        if (d <= best)
        {
            best = d;
            local = perFace[f];
            face = set[f];
        }
    }
}

} // namespace

void Modeler::PBC_FB_NearestPointInElementSet(boost::shared_ptr<Node> node, FaceList& set,
                                              std::vector<std::vector<double> >& perFace,
                                              std::vector<unsigned>& face, std::vector<double>& local)
{
    NearestPointInSet(
        set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return FrontBackDistance(*node, (*first)[0], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

void Modeler::PBC_RL_NearestPointInElementSet(boost::shared_ptr<Node> node, FaceList& set,
                                              std::vector<std::vector<double> >& perFace,
                                              std::vector<unsigned>& face, std::vector<double>& local)
{
    double v = PBC_RotateY(node);
    NearestPointInSet(
        set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return RightLeftDistance(v, *node, (*first)[2], PBC_LeftCoordinate(*first));
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

bool Modeler::NearPointIsInExtEdge(unsigned& centre, std::vector<unsigned>& face, std::vector<double>& local)
{
    double t = PeriodicLatticeTolerance();
    double xi = local[0], eta = local[1];
    if (std::fabs(xi) < t && centre != face[0] && centre != face[2] && centre != face[5])
    {
        centre = face[5];
        return true;
    }
    if (std::fabs(eta) < t && centre != face[0] && centre != face[1] && centre != face[3])
    {
        centre = face[3];
        return true;
    }
    if (std::fabs(xi + eta - 1.0) < t && centre != face[1] && centre != face[2] && centre != face[4])
    {
        centre = face[4];
        return true;
    }
    return false;
}

void Modeler::PBC_FB_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step,
                                                  std::vector<unsigned>& face, std::vector<double>& local)
{
    MinPointInElementToTol(PeriodicLatticeTolerance(true), step, face, local,
                           [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s,
                               std::vector<double>& l) { return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l); });
}

void Modeler::PBC_RL_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step,
                                                  std::vector<unsigned>& face, std::vector<double>& local)
{
    MinPointInElementToTol(PeriodicLatticeTolerance(true), step, face, local,
                           [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s,
                               std::vector<double>& l) { return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l); });
}

void Modeler::PBC_FB_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step, FaceList& set,
                                           std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                           std::vector<double>& local)
{
    MinPointInEdges(
        step, set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return FrontBackDistance(*node, (*first)[0], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

void Modeler::PBC_RL_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step, FaceList& set,
                                           std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                           std::vector<double>& local)
{
    double v = PBC_RotateY(node);
    MinPointInEdges(
        step, set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return RightLeftDistance(v, *node, (*first)[2], PBC_LeftCoordinate(*first));
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

namespace
{

// Records a found point (face, xi, eta) as a node, edge or face pairing of one direction.
template <class TEdge>
void SetPointInElement(unsigned slave, std::vector<unsigned>& face, std::vector<double>& local, double t,
                       std::map<unsigned, unsigned>& toNode, std::map<unsigned, std::vector<unsigned> >& toElement,
                       std::map<unsigned, std::vector<double> >& coordinates, TEdge edge)
{
    double xi = local[0], eta = local[1];
    auto near = [t](double value, double target) {
        return std::fabs(value - target) < t;
    };
    if (near(xi, 0.0))
    {
        if (near(eta, 0.0))
            toNode[slave] = face[0];
        else if (near(eta, 0.5))
            toNode[slave] = face[5];
        else if (near(eta, 1.0))
            toNode[slave] = face[2];
        else
            edge(0.0, eta);
    }
    else if (near(eta, 0.0))
    {
        if (near(xi, 0.5))
            toNode[slave] = face[3];
        else if (near(xi, 1.0))
            toNode[slave] = face[1];
        else
            edge(xi, 0.0);
    }
    else if (!near(xi + eta, 1.0))
    {
        toElement[slave] = face;
        coordinates[slave] = std::vector<double>(local.begin(), local.begin() + 2);
    }
    else if (near(xi, 0.5) && near(eta, 0.5))
        toNode[slave] = face[4];
    else
        edge(xi, eta);
}

void SetPointInEdge(unsigned slave, std::vector<unsigned>& face, double a, double b,
                    std::map<unsigned, std::vector<unsigned> >& toEdge, std::map<unsigned, double>& parameter)
{
    std::vector<unsigned> edge(3);
    double t;
    if (a == 0.0)
    {
        edge[0] = face[2];
        edge[1] = face[0];
        edge[2] = face[5];
        t = 1.0 - b;
    }
    else if (b == 0.0)
    {
        edge[0] = face[0];
        edge[1] = face[1];
        edge[2] = face[3];
        t = a;
    }
    else
    {
        edge[0] = face[1];
        edge[1] = face[2];
        edge[2] = face[4];
        t = 1.0 - a;
    }
    toEdge[slave] = edge;
    parameter[slave] = t;
}

} // namespace

namespace
{

// How near a side or a node of the face a point found in it must lie to be taken on it, in the face's
// own coordinates: the rounding of the model's size (core/lengths.h) as a fraction of the faces'
// size, so that the point is moved no farther than the rounding, in any unit.
double OnSideOfFace(Modeler& modeler)
{
    if (!(modeler.periodicFaceSize > 0.0))
        return modeler.PeriodicLatticeTolerance();
    return RoundingOf(modeler.ModelSize()) / modeler.periodicFaceSize;
}

} // namespace

void Modeler::PBC_FB_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, OnSideOfFace(*this), fbNodeToNode, fbNodeToElement,
                      fbElementCoordinates, [&](double a, double b) { PBC_FB_SetPointInEdge(node, face, a, b); });
}

void Modeler::PBC_RL_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, OnSideOfFace(*this), rlNodeToNode, rlNodeToElement,
                      rlElementCoordinates, [&](double a, double b) { PBC_RL_SetPointInEdge(node, face, a, b); });
}

void Modeler::PBC_FB_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b)
{
    SetPointInEdge(static_cast<unsigned>(node->Id), face, a, b, fbNodeToEdge, fbEdgeParameter);
}

void Modeler::PBC_RL_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b)
{
    SetPointInEdge(static_cast<unsigned>(node->Id), face, a, b, rlNodeToEdge, rlEdgeParameter);
}

} // namespace Oxlume
