// Periodic boundaries: the partner of each slave.
//
// A slave's image on the other side of its pair (x and y for a front node; y, or the distance from
// the z axis, and z for a right node) is looked for among the master faces of its key: a master node
// within the pair's reach of the image, else the nearest point of the faces around the nearest master
// node, found on the lattice of the modeler's search (modeler_periodic_search.cpp) and placed on the
// image by Newton steps on the faces' quadratic maps, and, where that leaves it farther from the image
// than the rounding of the model's size, in each master face that may hold it. The tolerance decides
// only whether the slave has a partner: one that lies farther from its image than the tolerance
// stops the run; the place of a partner in a face is the image's to the rounding of the coordinates,
// at any tolerance and in any unit.

#include "modeler/modeler.h"
#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>

namespace Oxlume
{

using periodic::FaceList;
using periodic::FacePlaces;
using periodic::ImageOfSlave;
using periodic::MapPoint;
using periodic::NewtonOnMap;
using periodic::PartnerReach;
using periodic::PlaceOfMaster;
using periodic::PlacesOfFace;
using periodic::SlavePartners;
using periodic::WidenedBox;

namespace periodic
{

// The farthest a partner may lie from its slave: the tolerance, or the rounding of the model's size.
double PartnerReach(Modeler const& modeler)
{
    return std::max(modeler.periodicTolerance, modeler.periodicReach);
}

// The farthest a partner may lie, as a refusal names it: the periodic tolerance, or the pair's reach
// (the rounding of the model's size) where the tolerance is below it.
std::string PartnerReachText(Modeler const& modeler)
{
    std::ostringstream text;
    double const reach = PartnerReach(modeler);
    if (modeler.periodicTolerance >= reach)
        text << "the periodic tolerance (" << reach << " m)";
    else
        text << "the pair's reach (" << reach << " m: the rounding of the model's size, a millionth of it, above the "
             << "periodic tolerance of " << modeler.periodicTolerance << " m)";
    return text.str();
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
    double w[6];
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

namespace
{

// The smaller of `best` and the distance from the point to a quadratic side of a face (its corners a
// and b, its middle node m). The side c(t) = a + B t + C t^2 lies in the triangle of a, b and
// 2m - (a + b) / 2: the side is not searched when the point lies farther than `cutoff` from that
// triangle's box.
double DistanceToSide(double const a[2], double const b[2], double const m[2], double const p[2], double best,
                      double cutoff)
{
    double B[2], C[2], low[2], high[2];
    for (int d = 0; d < 2; ++d)
    {
        B[d] = -3.0 * a[d] - b[d] + 4.0 * m[d];
        C[d] = 2.0 * a[d] + 2.0 * b[d] - 4.0 * m[d];
        double const control = 2.0 * m[d] - 0.5 * (a[d] + b[d]);
        low[d] = std::min(std::min(a[d], b[d]), control);
        high[d] = std::max(std::max(a[d], b[d]), control);
    }
    double const outside[2] = {std::max(std::max(low[0] - p[0], p[0] - high[0]), 0.0),
                               std::max(std::max(low[1] - p[1], p[1] - high[1]), 0.0)};
    if (std::hypot(outside[0], outside[1]) > cutoff)
        return best;
    auto at = [&](double t, double c[2]) {
        for (int d = 0; d < 2; ++d)
            c[d] = a[d] + (B[d] + C[d] * t) * t - p[d];
    };
    double nearest = best;
    // Newton steps on (c(t) - p) . c'(t) = 0 from points along the side, t kept in [0, 1]; the
    // nearest of every point reached, the corners among them.
    for (int start = 0; start <= 4; ++start)
    {
        double t = 0.25 * start;
        for (int k = 0; k < 30; ++k)
        {
            double c[2];
            at(t, c);
            double const distance = std::hypot(c[0], c[1]);
            nearest = std::min(nearest, distance);
            double const slope[2] = {B[0] + 2.0 * C[0] * t, B[1] + 2.0 * C[1] * t};
            double const h = c[0] * slope[0] + c[1] * slope[1];
            double const dh = slope[0] * slope[0] + slope[1] * slope[1] + 2.0 * (c[0] * C[0] + c[1] * C[1]);
            if (!(dh > 0.0))
                break;
            double const next = std::min(1.0, std::max(0.0, t - h / dh));
            if (!(std::fabs(next - t) > 1e-15))
                break;
            t = next;
        }
    }
    return nearest;
}

} // namespace

// The Newton steps reach the point inside the face that the map takes to it. For a point outside the
// face they stop on its sides, the local coordinates kept inside it, but not at the nearest point of
// them (the more so the more the face is skewed): the sides are then searched on their own, unless
// the point reached lies within `enough` of the point.
double DistanceToFace(FacePlaces const& places, double const point[2], double enough)
{
    double xi = 1.0 / 3.0, eta = 1.0 / 3.0;
    double best = NewtonOnMap(places, point, xi, eta);
    double const margin = 1e-9; // of the local coordinates, above their rounding on a side
    if (best <= enough || (xi > margin && eta > margin && xi + eta < 1.0 - margin))
        return best;
    // A side whose box lies farther than `enough` cannot bring the distance within it.
    for (int side = 0; side < 3; ++side)
        best = DistanceToSide(places[side], places[(side + 1) % 3], places[3 + side], point, best,
                              enough > 0.0 ? std::min(best, enough) : best);
    return best;
}

// The box of a face's places, widened by a quarter of itself (a quadratic side bulges past its
// nodes) and by the farthest a point off the face is still looked for on it: the partner reach, or,
// where every dependent node is tied to the nearest node of the other side (no partner is looked for
// in a face, and the faces of the two sides must match within the pair's reach), the pair's reach.
// Widened by such a tolerance, above a tenth of the model's size, every box would hold the whole
// side. Low x, low y, high x, high y.
void WidenedBox(Modeler const& modeler, FacePlaces const& places, double box[4])
{
    double const reach = modeler.periodicNearestNodes ? modeler.periodicReach : PartnerReach(modeler);
    for (int d = 0; d < 2; ++d)
    {
        double low = places[0][d], high = places[0][d];
        for (std::size_t i = 1; i < 6; ++i)
        {
            low = std::min(low, places[i][d]);
            high = std::max(high, places[i][d]);
        }
        double margin = 0.25 * (high - low) + reach;
        box[d] = low - margin;
        box[d + 2] = high + margin;
    }
}

} // namespace periodic

namespace
{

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
// above a tenth of the model's size ties every slave to the nearest node of the other side, wherever
// it lies.
bool PartnerTooFar(Modeler& modeler, Node& slave, bool rightLeft, double& distance)
{
    distance = PartnerDistance(modeler, slave, rightLeft);
    return !modeler.periodicNearestNodes && distance > PartnerReach(modeler);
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

// The partner search of one pair of faces, as the modeler's functions for that pair.
struct PairSearch
{
    bool (Modeler::*nodeIsMasterNode)(boost::shared_ptr<Node>, unsigned);
    void (Modeler::*nearestPointInSet)(boost::shared_ptr<Node>, FaceList&, std::vector<std::vector<double> >&,
                                       std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInElement)(boost::shared_ptr<Node>, double, std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInEdges)(boost::shared_ptr<Node>, double, FaceList&, std::vector<std::vector<double> >&,
                                     std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*setPointInElement)(boost::shared_ptr<Node>, std::vector<unsigned>&, std::vector<double>&);
    bool rightLeft;
};

PairSearch const frontBackSearch = {&Modeler::FrontNodeIsBackNode,
                                    &Modeler::PBC_FB_NearestPointInElementSet,
                                    &Modeler::PBC_FB_SearchMinPointInElementToTol,
                                    &Modeler::PBC_FB_SearchMinPointInEdges, &Modeler::PBC_FB_SetPointInElement, false};

PairSearch const rightLeftSearch = {&Modeler::RightNodeIsLeftNode,
                                    &Modeler::PBC_RL_NearestPointInElementSet,
                                    &Modeler::PBC_RL_SearchMinPointInElementToTol,
                                    &Modeler::PBC_RL_SearchMinPointInEdges, &Modeler::PBC_RL_SetPointInElement, true};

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

// Newton steps on the map of each face of the set toward the slave's image, from the point the lattice
// found in it (in the lattice's face from the point it chose), the point kept where they come no
// nearer; the nearest point of the faces wins, the lattice's face on a tie. The image is so placed
// to the rounding of the coordinates, however coarse the lattice's last step, on curved faces too.
void PlaceOnFaces(Modeler& modeler, Node& slave, FaceList const& set, std::vector<std::vector<double> > const& perFace,
                  std::vector<unsigned>& face, std::vector<double>& local, bool rightLeft)
{
    double image[2];
    ImageOfSlave(modeler, slave, rightLeft, image);
    auto polished = [&](std::vector<unsigned> const& f, std::vector<double> const& from, double at[2]) {
        std::vector<double> point = from;
        double const reached = PolishPoint(modeler, f, image, rightLeft, point);
        at[0] = point[0];
        at[1] = point[1];
        return reached;
    };
    double at[2];
    double best = polished(face, local, at);
    std::vector<unsigned> bestFace = face;
    double bestAt[2] = {at[0], at[1]};
    for (std::size_t f = 0; f < set.size() && f < perFace.size(); ++f)
    {
        if (set[f] == face || perFace[f].size() < 2)
            continue;
        double const d = polished(set[f], perFace[f], at);
        if (d < best)
        {
            best = d;
            bestFace = set[f];
            bestAt[0] = at[0];
            bestAt[1] = at[1];
        }
    }
    face = bestFace;
    local.assign(2, 0.0);
    local[0] = bestAt[0];
    local[1] = bestAt[1];
}

// Refines the point found in the face set on the lattice, places it on the slave's image by Newton
// steps on the faces' maps and records it.
void RefineAndRecord(Modeler& modeler, boost::shared_ptr<Node> slave, FaceList& set,
                     std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                     std::vector<double>& local, PairSearch const& search)
{
    double const tolerance = modeler.PeriodicLatticeTolerance();
    double const finest = modeler.PeriodicLatticeTolerance(true);
    double step = 0.01;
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
    PlaceOnFaces(modeler, *slave, set, perFace, face, local, search.rightLeft);
    (modeler.*search.setPointInElement)(slave, face, local);
}


// Ties the slave to the master node when the slave's image lies within the pair's reach of it, the
// rounding a mesher leaves in the coordinates: the two nodes are one point of the model. A tie to a
// point of a face beside the node would leave the slave's wall frame (a curved wall's normal, from the
// faces on its own side only) apart from its partner's.
bool ImageAtNode(Modeler& modeler, Node& slave, unsigned centre, bool rightLeft)
{
    if (modeler.periodicNearestNodes)
        return false;
    double own[2], at[2];
    ImageOfSlave(modeler, slave, rightLeft, own);
    PlaceOfMaster(modeler, *modeler.NodeOfId(static_cast<int>(centre), "PBC"), rightLeft, at);
    if (!(std::hypot(own[0] - at[0], own[1] - at[1]) <= modeler.periodicReach))
        return false;
    (rightLeft ? modeler.rlNodeToNode : modeler.fbNodeToNode)[static_cast<unsigned>(slave.Id)] = centre;
    return true;
}

} // namespace

namespace periodic
{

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
            << ": the nearest point of them lies " << distance << " m from the node's image, farther than "
            << PartnerReachText(modeler) << "; a " << (rightLeft ? "left" : "back")
            << " face is left out, or the faces do not match";
    throw std::invalid_argument(message.str());
}

// Fixes the slave's three degrees of freedom and records its partner among the master faces: a
// master node within the pair's reach of the slave's image (the nearest node, wherever it lies, under
// a tolerance above a tenth of the model's size), else the nearest point of the faces around the
// nearest master node, placed on the image by Newton steps. A point found there farther from the
// image than the rounding (the image lies in a face that does not hold the nearest node, or off every
// face by the mesher's rounding) is searched again in each master face whose box holds the image, or,
// when none does and it lies beyond the tolerance, among all the master faces. The
// nearest node, the faces around a node and the faces whose box holds the image come from the index
// of the key's master faces.
void PairSlave(Modeler& modeler, boost::shared_ptr<Node> slave, MasterIndex const& index)
{
    bool const rightLeft = index.RightLeft();
    FaceList& masters = index.Faces();
    PairSearch const& search = rightLeft ? rightLeftSearch : frontBackSearch;
    for (int slot = 0; slot < 3; ++slot)
        modeler.ZeroAndFix(*slave, slot);
    unsigned centre = index.NearestNode(slave);
    double distance = 0.0;
    if ((modeler.*search.nodeIsMasterNode)(slave, centre) && !PartnerTooFar(modeler, *slave, rightLeft, distance))
        return;
    ForgetPartner(modeler, static_cast<unsigned>(slave->Id), rightLeft);
    if (ImageAtNode(modeler, *slave, centre, rightLeft))
        return;
    FaceList set;
    index.FacesAround(centre, set);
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
        index.FacesAround(centre, set);
        (modeler.*search.nearestPointInSet)(slave, set, perFace, face, local);
    }
    RefineAndRecord(modeler, slave, set, perFace, face, local, search);
    // A point within the rounding of the model's size of the image is the image.
    double const found = PartnerDistance(modeler, *slave, rightLeft);
    if (!(found > RoundingOf(modeler.ModelSize())))
        return;
    ForgetPartner(modeler, static_cast<unsigned>(slave->Id), rightLeft);
    // The image may lie in a face away from the nearest node, or off every face by the rounding a
    // mesher leaves. Each master face whose box holds the image is searched on its own, its point
    // polished on the face's map, and the nearest point wins, the one found around the nearest node
    // among them where it lies within the tolerance.
    double image[2];
    ImageOfSlave(modeler, *slave, rightLeft, image);
    double best = found <= PartnerReach(modeler) ? found : -1.0;
    std::vector<unsigned> bestFace = face;
    std::vector<double> bestLocal = local;
    std::vector<std::size_t> holding;
    index.FacesWhoseBoxHolds(image, holding);
    for (std::size_t h = 0; h < holding.size(); ++h)
    {
        std::size_t const f = holding[h];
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

// Counts a slave that a tolerance above a tenth of the model's size tied to the nearest master node
// though that lies beyond the pair's reach of the slave's image, keeping the farthest (of slaves
// equally far, within the rounding of the model's size, the one of the lowest id, in any unit).
void NoteFarTie(Modeler& modeler, Node& slave, bool rightLeft, FarTies& far)
{
    if (!modeler.periodicNearestNodes)
        return;
    double const distance = PartnerDistance(modeler, slave, rightLeft);
    if (!(distance > modeler.periodicReach))
        return;
    std::map<unsigned, unsigned> const& toNode = rightLeft ? modeler.rlNodeToNode : modeler.fbNodeToNode;
    std::map<unsigned, unsigned>::const_iterator partner = toNode.find(static_cast<unsigned>(slave.Id));
    unsigned const id = static_cast<unsigned>(slave.Id);
    double const tie = EquallyNear(modeler);
    bool const first = far.count++ == 0;
    if (first || distance > far.farthest + tie || (!(distance < far.farthest - tie) && id < far.node))
    {
        far.node = id;
        far.partner = partner == toNode.end() ? 0 : partner->second;
        far.distance = distance;
    }
    far.farthest = first ? distance : std::max(far.farthest, distance);
}

// Warns of the slaves tied to a master node beyond the pair's reach of their image, naming the
// farthest: the field there is tied to a point that is not its image, and the S-parameters change
// with it.
void WarnFarTies(Modeler& modeler, FarTies const& far, bool rightLeft)
{
    if (far.count == 0)
        return;
    char const* master = rightLeft ? "left" : "back";
    char const* slave = rightLeft ? "right" : "front";
    Node const& node = *modeler.NodeOfId(static_cast<int>(far.node), "PBC");
    std::cerr << "Warning! " << far.count << (far.count == 1 ? " node" : " nodes") << " of the " << slave
              << " faces (code " << (rightLeft ? 21 : 11) << ") " << (far.count == 1 ? "is" : "are")
              << " tied to the nearest node of the " << master << " faces (code " << (rightLeft ? 22 : 12)
              << ") farther from " << (far.count == 1 ? "its" : "their") << " image than the pair's reach ("
              << modeler.periodicReach << " m), the farthest the node " << far.node << " at (" << node[0] << ", "
              << node[1] << ", " << node[2] << "), whose partner, the node " << far.partner << ", lies "
              << far.distance << " m from its image: the periodic tolerance " << modeler.periodicTolerance
              << " m, above a tenth of the model's size, ties each " << slave << " node to the nearest " << master
              << " node wherever it lies, so the field there is tied to a point that is not its image. Give a "
                 "tolerance below a tenth of the model's size (a hundredth of the shortest edge of the faces, say), "
                 "or mesh both sides alike."
              << std::endl;
}

} // namespace periodic

} // namespace Oxlume
