// Periodic boundaries: the partner search.
//
// A slave node of a front (right) face is matched among the back (left) faces of its key: first a
// master node within the periodic tolerance, else the nearest point of the faces around the nearest
// master node, found on a lattice of the faces' local coordinates and refined step by step to the
// tolerance, and recorded as a node, an edge or a face pairing. Front-back pairs compare x and y,
// right-left pairs y and z, or, for a rotational pair, the distance from the z axis of the right
// node and the distance from the axis along the left side's half-plane of the left points. The
// lattice's steps are fractions of a face: the refinement goes on until a step is below the tolerance
// both as a fraction and as a length (the fraction times the faces' size).
//
// The master faces of a key are indexed once for all its slaves (periodic::MasterIndex): a tree of
// their nodes' places gives the nearest node, a list per node the faces around it, and a grid of
// buckets the faces whose box holds a point, each exactly what the modeler's pass over all the faces
// gives (PBC_FB_SearchNearestNode, PBC_RL_SearchNearestNode, FillElemSetNearNode), so that the set-up
// grows with the faces of a side rather than with their square.

#include "modeler/modeler.h"
#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <unordered_map>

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

// Front-back in-plane distance |dx| + |dy|.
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
    unsigned best = faces[0][0];
    boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(best), "PBC");
    double bestDistance = FrontBackDistance(*node, (*first)[0], (*first)[1]);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
        {
            boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(faces[f][i]), "PBC");
            double d = FrontBackDistance(*node, (*candidate)[0], (*candidate)[1]);
            if (d <= bestDistance)
            {
                bestDistance = d;
                best = faces[f][i];
            }
        }
    return static_cast<int>(best);
}

int Modeler::PBC_RL_SearchNearestNode(boost::shared_ptr<Node> node, FaceList& faces)
{
    double v = PBC_RotateY(node);
    unsigned best = faces[0][0];
    boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(best), "PBC");
    double bestDistance = RightLeftDistance(v, *node, (*first)[2], PBC_LeftCoordinate(*first));
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
        {
            boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(faces[f][i]), "PBC");
            double d = RightLeftDistance(v, *node, (*candidate)[2], PBC_LeftCoordinate(*candidate));
            if (d <= bestDistance)
            {
                bestDistance = d;
                best = faces[f][i];
            }
        }
    return static_cast<int>(best);
}

bool Modeler::FrontNodeIsBackNode(boost::shared_ptr<Node> node, unsigned candidateId)
{
    boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(candidateId), "PBC");
    double t = periodicTolerance;
    bool coincide = (std::fabs((*node)[0] - (*candidate)[0]) <= t * std::fabs((*node)[0]) &&
                     std::fabs((*node)[1] - (*candidate)[1]) <= t * std::fabs((*node)[1])) ||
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
    bool coincide = (std::fabs((*node)[2] - (*candidate)[2]) <= t * std::fabs((*node)[2]) &&
                     std::fabs(v - PBC_LeftCoordinate(*candidate)) <= t * std::fabs(v)) ||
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

void Modeler::PBC_FB_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, PeriodicLatticeTolerance(), fbNodeToNode, fbNodeToElement,
                      fbElementCoordinates, [&](double a, double b) { PBC_FB_SetPointInEdge(node, face, a, b); });
}

void Modeler::PBC_RL_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, PeriodicLatticeTolerance(), rlNodeToNode, rlNodeToElement,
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

// ---------------------------------------------------------------------------- the index of a key's faces

namespace periodic
{

namespace
{

// Places of a tree leaf at most.
std::size_t const kLeafSize = 8;
std::size_t const kNone = static_cast<std::size_t>(-1);

// The distance of the search passes: |du| + |dv| in the matching coordinates, as FrontBackDistance
// and RightLeftDistance compute it.
inline double MatchingDistance(double const p[2], double const q[2])
{
    return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]);
}

} // namespace

MasterIndex::MasterIndex(Modeler& modeler, FaceList& faces, bool rightLeft)
    : modeler_(&modeler), faces_(&faces), rightLeft_(rightLeft)
{
    // Every node once, in the order of its first entry, with the position of its last entry and the
    // faces that hold it.
    std::unordered_map<unsigned, std::size_t> known;
    std::vector<std::pair<std::uint32_t, std::uint32_t> > holds; // (node's place, face) in the faces' order
    std::size_t entry = 0;
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i, ++entry)
        {
            unsigned const id = faces[f][i];
            std::pair<std::unordered_map<unsigned, std::size_t>::iterator, bool> const found =
                known.insert(std::make_pair(id, places_.size()));
            std::size_t const k = found.first->second;
            if (found.second)
            {
                Node const& node = *modeler.NodeOfId(static_cast<int>(id), "PBC");
                Place place;
                place.at[0] = rightLeft ? modeler.PBC_LeftCoordinate(node) : node[0];
                place.at[1] = rightLeft ? node[2] : node[1];
                place.id = id;
                place.last = entry;
                places_.push_back(place);
                if (!std::isfinite(place.at[0]) || !std::isfinite(place.at[1]))
                    passOnly_ = true;
            }
            else
                places_[k].last = entry;
            // A face holds the node once, however often its list names it.
            if (std::find(faces[f].begin(), faces[f].begin() + static_cast<std::ptrdiff_t>(i), id) ==
                faces[f].begin() + static_cast<std::ptrdiff_t>(i))
                holds.push_back(std::make_pair(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(f)));
        }
    // The faces of each node, in the faces' order.
    faceStart_.assign(places_.size() + 1, 0);
    for (std::size_t h = 0; h < holds.size(); ++h)
        ++faceStart_[holds[h].first + 1];
    for (std::size_t k = 0; k < places_.size(); ++k)
        faceStart_[k + 1] += faceStart_[k];
    faceOfNode_.resize(holds.size());
    std::vector<std::uint32_t> next(faceStart_.begin(), faceStart_.end() - 1);
    for (std::size_t h = 0; h < holds.size(); ++h)
        faceOfNode_[next[holds[h].first]++] = holds[h].second;
    nodeIds_.reserve(places_.size());
    for (std::size_t k = 0; k < places_.size(); ++k)
        nodeIds_.push_back(std::make_pair(places_[k].id, k));
    std::sort(nodeIds_.begin(), nodeIds_.end());
    if (!passOnly_ && !places_.empty())
        Split(0, places_.size());
}

// Makes the part of the places [begin, end), halved across its longer side; returns its position.
std::size_t MasterIndex::Split(std::size_t begin, std::size_t end)
{
    std::size_t const at = parts_.size();
    parts_.push_back(Part());
    Part part;
    part.begin = begin;
    part.end = end;
    part.halves[0] = part.halves[1] = kNone;
    for (int d = 0; d < 2; ++d)
    {
        part.low[d] = part.high[d] = places_[begin].at[d];
        for (std::size_t k = begin + 1; k < end; ++k)
        {
            part.low[d] = std::min(part.low[d], places_[k].at[d]);
            part.high[d] = std::max(part.high[d], places_[k].at[d]);
        }
    }
    if (end - begin > kLeafSize)
    {
        int const d = part.high[0] - part.low[0] >= part.high[1] - part.low[1] ? 0 : 1;
        std::size_t const middle = begin + (end - begin) / 2;
        std::nth_element(places_.begin() + static_cast<std::ptrdiff_t>(begin),
                         places_.begin() + static_cast<std::ptrdiff_t>(middle),
                         places_.begin() + static_cast<std::ptrdiff_t>(end),
                         [d](Place const& a, Place const& b) { return a.at[d] < b.at[d]; });
        part.halves[0] = Split(begin, middle);
        part.halves[1] = Split(middle, end);
    }
    parts_[at] = part;
    return at;
}

// No place of the part lies nearer the point than this, as the distance is rounded: a difference
// rounded, its magnitude and the sum of two magnitudes all grow with their exact values.
double MasterIndex::LowerBound(Part const& part, double const p[2]) const
{
    double bound[2];
    for (int d = 0; d < 2; ++d)
        bound[d] = p[d] < part.low[d] ? std::fabs(p[d] - part.low[d])
                                      : p[d] > part.high[d] ? std::fabs(p[d] - part.high[d]) : 0.0;
    return bound[0] + bound[1];
}

unsigned MasterIndex::NearestNode(boost::shared_ptr<Node> const& slave) const
{
    double p[2];
    p[0] = rightLeft_ ? modeler_->PBC_RotateY(slave) : (*slave)[0];
    p[1] = rightLeft_ ? (*slave)[2] : (*slave)[1];
    if (passOnly_ || parts_.empty() || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        return static_cast<unsigned>(rightLeft_ ? modeler_->PBC_RL_SearchNearestNode(slave, *faces_)
                                                : modeler_->PBC_FB_SearchNearestNode(slave, *faces_));
    // The pass keeps a node whose distance is not above the best so far: of equal distances, the one
    // met last.
    std::size_t best = kNone;
    double bestDistance = 0.0;
    std::vector<std::size_t> pending(1, 0);
    while (!pending.empty())
    {
        Part const& part = parts_[pending.back()];
        pending.pop_back();
        if (best != kNone && LowerBound(part, p) > bestDistance)
            continue;
        if (part.halves[0] == kNone)
        {
            for (std::size_t k = part.begin; k < part.end; ++k)
            {
                double const d = MatchingDistance(p, places_[k].at);
                if (best == kNone || d < bestDistance || (d == bestDistance && places_[k].last > places_[best].last))
                {
                    best = k;
                    bestDistance = d;
                }
            }
            continue;
        }
        // The nearer half is searched first.
        std::size_t near = part.halves[0], far = part.halves[1];
        if (LowerBound(parts_[far], p) < LowerBound(parts_[near], p))
            std::swap(near, far);
        pending.push_back(far);
        pending.push_back(near);
    }
    return places_[best].id;
}

void MasterIndex::FacesAround(unsigned node, FaceList& set) const
{
    set.clear();
    std::vector<std::pair<unsigned, std::size_t> >::const_iterator found = std::lower_bound(
        nodeIds_.begin(), nodeIds_.end(), std::make_pair(node, static_cast<std::size_t>(0)));
    if (found == nodeIds_.end() || found->first != node)
        return;
    for (std::size_t h = faceStart_[found->second]; h < faceStart_[found->second + 1]; ++h)
        set.push_back((*faces_)[faceOfNode_[h]]);
}

std::size_t MasterIndex::Cell(double v, int d) const
{
    if (!(step_[d] > 0.0))
        return 0;
    double const at = std::floor((v - low_[d]) / step_[d]);
    if (!(at > 0.0))
        return 0;
    if (at >= static_cast<double>(cells_[d]))
        return cells_[d] - 1;
    return static_cast<std::size_t>(at);
}

void MasterIndex::BuildBoxes() const
{
    boxesBuilt_ = true;
    FaceList const& faces = *faces_;
    boxes_.resize(4 * faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
    {
        FacePlaces places;
        PlacesOfFace(*modeler_, faces[f], rightLeft_, false, places);
        double* box = &boxes_[4 * f];
        WidenedBox(*modeler_, places, box);
        for (int d = 0; d < 2; ++d)
        {
            if (!std::isfinite(box[d]) || !std::isfinite(box[d + 2]))
                boxesFinite_ = false;
            low_[d] = f == 0 ? box[d] : std::min(low_[d], box[d]);
            high_[d] = f == 0 ? box[d + 2] : std::max(high_[d], box[d + 2]);
        }
    }
    if (!boxesFinite_ || faces.empty())
        return;
    // About one bucket a face, their sides in the proportion of the boxes' range.
    double const count = static_cast<double>(faces.size());
    double const width = high_[0] - low_[0], height = high_[1] - low_[1];
    double across = width > 0.0 && height > 0.0 ? std::sqrt(count * width / height) : width > 0.0 ? count : 1.0;
    across = std::min(std::max(std::floor(across + 0.5), 1.0), count);
    double const along = std::min(std::max(std::floor(count / across + 0.5), 1.0), count);
    cells_[0] = static_cast<std::size_t>(across);
    cells_[1] = static_cast<std::size_t>(along);
    for (int d = 0; d < 2; ++d)
        step_[d] = (high_[d] - low_[d]) / static_cast<double>(cells_[d]);
    // Each face in every bucket its box reaches, in the faces' order.
    bucketStart_.assign(cells_[0] * cells_[1] + 1, 0);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<std::uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            double const* box = &boxes_[4 * f];
            std::size_t const i0 = Cell(box[0], 0), i1 = Cell(box[2], 0), j0 = Cell(box[1], 1), j1 = Cell(box[3], 1);
            for (std::size_t i = i0; i <= i1; ++i)
                for (std::size_t j = j0; j <= j1; ++j)
                {
                    std::size_t const bucket = i * cells_[1] + j;
                    if (pass == 0)
                        ++bucketStart_[bucket + 1];
                    else
                        bucketFaces_[next[bucket]++] = static_cast<std::uint32_t>(f);
                }
        }
        if (pass == 0)
        {
            for (std::size_t b = 0; b + 1 < bucketStart_.size(); ++b)
                bucketStart_[b + 1] += bucketStart_[b];
            bucketFaces_.resize(bucketStart_.back());
        }
    }
}

void MasterIndex::FacesWhoseBoxHolds(double const point[2], std::vector<std::size_t>& found) const
{
    if (!boxesBuilt_)
        BuildBoxes();
    found.clear();
    auto holds = [&](std::size_t f) {
        double const* box = &boxes_[4 * f];
        for (int d = 0; d < 2; ++d)
            if (point[d] < box[d] || point[d] > box[d + 2])
                return false;
        return true;
    };
    if (!boxesFinite_ || !std::isfinite(point[0]) || !std::isfinite(point[1]))
    {
        for (std::size_t f = 0; f < faces_->size(); ++f)
            if (holds(f))
                found.push_back(f);
        return;
    }
    if (faces_->empty())
        return;
    // A box that holds the point reaches the point's bucket: the bucket of a coordinate grows with it.
    std::size_t const bucket = Cell(point[0], 0) * cells_[1] + Cell(point[1], 1);
    for (std::size_t h = bucketStart_[bucket]; h < bucketStart_[bucket + 1]; ++h)
        if (holds(bucketFaces_[h]))
            found.push_back(bucketFaces_[h]);
}

} // namespace periodic

} // namespace Oxlume
