#ifndef OXLUME_MODELER_PERIODIC_SUPPORT_H
#define OXLUME_MODELER_PERIODIC_SUPPORT_H

// Pieces shared by the periodic-boundary files: the face statement, the build start and the
// back-transform (modeler_periodic.cpp), the pair's kind and scales (modeler_periodic_kind.cpp), the
// partner of each slave (modeler_periodic_partners.cpp, with the modeler's search of
// modeler_periodic_search.cpp), the cover of the master faces (modeler_periodic_cover.cpp) and the
// element transforms (modeler_periodic_transforms.cpp).

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "modeler/modeler_records.h"

namespace Oxlume
{
class Modeler;
class Node;

namespace periodic
{

typedef std::vector<std::vector<unsigned> > FaceList;

// Weights of the quadratic edge (start, end, mid node) at the parameter t.
inline void EdgeWeights(double t, std::vector<double>& w)
{
    double s = 1.0 - t;
    w.resize(3);
    w[0] = (2.0 * s - 1.0) * s;
    w[1] = (2.0 * t - 1.0) * t;
    w[2] = 4.0 * t * s;
}

// The six quadratic triangle shape functions at (xi, eta), nodes in face order.
inline void TriangleWeights(double xi, double eta, double w[6])
{
    double l = 1.0 - xi - eta;
    w[0] = (2.0 * l - 1.0) * l;
    w[1] = (2.0 * xi - 1.0) * xi;
    w[2] = (2.0 * eta - 1.0) * eta;
    w[3] = 4.0 * l * xi;
    w[4] = 4.0 * xi * eta;
    w[5] = 4.0 * eta * l;
}

inline void TriangleWeights(double xi, double eta, std::vector<double>& w)
{
    w.resize(6);
    TriangleWeights(xi, eta, w.data());
}

// Whether the node is a slave of one direction (paired to a node, an edge or a face).
inline bool Paired(std::map<unsigned, unsigned> const& toNode,
                   std::map<unsigned, std::vector<unsigned> > const& toEdge,
                   std::map<unsigned, std::vector<unsigned> > const& toElement, unsigned id)
{
    return toNode.count(id) || toEdge.count(id) || toElement.count(id);
}

// Whether one direction has any slave.
inline bool AnyPairing(std::map<unsigned, unsigned> const& toNode,
                       std::map<unsigned, std::vector<unsigned> > const& toEdge,
                       std::map<unsigned, std::vector<unsigned> > const& toElement)
{
    return !toNode.empty() || !toEdge.empty() || !toElement.empty();
}

// periodic_master_index.cpp
// How much nearer than another a node of the other side must lie to a dependent node's image to be
// the nearer: the rounding of the model's size. Nodes nearer alike are equally near, and the one of
// the lowest id is the nearest, in any unit of length.
double EquallyNear(Modeler& modeler);
// Of the (distance, node id) pairs, the lowest id among those within `tie` of the least distance
// `least`; the first pair's id where no distance is a number.
unsigned LowestEquallyNear(std::vector<std::pair<double, unsigned> > const& near, double least, double tie);

// modeler_periodic.cpp
// Partner ids and weights of a slave in one direction; false when the node is no slave there.
bool SlavePartners(unsigned id, std::map<unsigned, unsigned> const& toNode,
                   std::map<unsigned, std::vector<unsigned> > const& toEdge, std::map<unsigned, double> const& parameter,
                   std::map<unsigned, std::vector<unsigned> > const& toElement,
                   std::map<unsigned, std::vector<double> > const& coordinates, std::vector<unsigned>& partners,
                   std::vector<double>& weights);
// The statement that gave a periodic face, or the face's corners when none is known.
std::string FaceName(Modeler const& modeler, std::vector<unsigned> const& face);
// A copy of a point of the whole model tied to its root (modeler_records.h).
typedef ModelerRecords::TiedCopy TiedCopy;
// The points of the whole model that more than one node holds, by their roots: each root's other
// copies, in the order of their ids. A node is a copy only where every pair that it is dependent in
// ties it to a node; one whose image lies on an edge or inside a face of the other side (its field
// interpolated from several nodes) is a point of its own, and so is a node whose chain of ties runs
// in a loop. Ties that name an id above `nodeCount` are left out.
void CopiesOfTiedPoints(Modeler& modeler, std::size_t nodeCount, std::map<unsigned, std::vector<TiedCopy> >& points);

// modeler_periodic_kind.cpp
// The scales of the pair about to be set, from its master faces.
void SetPairScales(Modeler& modeler, ModelerRecords::EntryMap const& masters);
// Decides the kind of the right-left pair, or refuses the pair.
void DecideRightLeftKind(Modeler& modeler);
// Refuses a front-back pair that is not two planes z = constant apart.
void CheckFrontBackPlanes(Modeler& modeler);

// modeler_periodic_partners.cpp
// The farthest a partner may lie from its slave: the tolerance, or the rounding of the model's size.
double PartnerReach(Modeler const& modeler);
// A slave's image on the other side of its pair, and a master node's place, in the pair's matching
// coordinates (`rightLeft` says which pair).
void ImageOfSlave(Modeler& modeler, Node& slave, bool rightLeft, double image[2]);
void PlaceOfMaster(Modeler& modeler, Node const& master, bool rightLeft, double place[2]);
// The places of a face's six nodes in the pair's matching coordinates: the master places of a face of
// the independent side, or (`dependent`) the images of a face of the dependent side.
typedef double FacePlaces[6][2];
void PlacesOfFace(Modeler& modeler, std::vector<unsigned> const& face, bool rightLeft, bool dependent,
                  FacePlaces& places);
// The point of a face's quadratic map at the local coordinates.
void MapPoint(FacePlaces const& places, double xi, double eta, double point[2]);
// Newton steps on a face's quadratic map toward the target, the local coordinates kept inside the
// face; the distance left from the point reached.
double NewtonOnMap(FacePlaces const& places, double const target[2], double& xi, double& eta);
// The distance from the point to the nearest point of a face's quadratic map, inside the face or on
// its sides. Given `enough`, the distance returned may be larger where both are above `enough`, or
// smaller than `enough` where the nearest distance is.
double DistanceToFace(FacePlaces const& places, double const point[2], double enough = 0.0);
// The box of a face's places, widened by a quarter of itself and by the partner reach (the pair's
// reach where every dependent node is tied to the nearest node): low x, low y, high x, high y.
void WidenedBox(Modeler const& modeler, FacePlaces const& places, double box[4]);
// Fixes the slave's degrees of freedom and records its partner among the master faces of the index
// (periodic_master_index.h), of the front-back or the right-left pair as the index is.
class MasterIndex;
void PairSlave(Modeler& modeler, boost::shared_ptr<Node> slave, MasterIndex const& index);
// Refuses a slave whose partner lies on no master face.
void RefuseFarPartner(Modeler& modeler, Node& slave, std::vector<unsigned> const& face, unsigned key, bool rightLeft);
// The farthest a partner may lie, as a refusal names it ("the periodic tolerance (1e-06 m)").
std::string PartnerReachText(Modeler const& modeler);
// The slaves that a tolerance above a tenth of the model's size tied to the nearest master node beyond
// the pair's reach of their image: how many, and the farthest, its partner and its distance.
struct FarTies
{
    std::size_t count = 0;
    unsigned node = 0, partner = 0;
    double distance = 0.0; // of the node named
    double farthest = 0.0; // of all
};
void NoteFarTie(Modeler& modeler, Node& slave, bool rightLeft, FarTies& far);
void WarnFarTies(Modeler& modeler, FarTies const& far, bool rightLeft);

// modeler_periodic_cover.cpp
// Refuses a master face of the key that no slave face covers.
void RefuseUncoveredFaces(Modeler& modeler, FaceList const& slaves, FaceList const& masters, unsigned key,
                          bool rightLeft);
// The most faces that one bucket of the cover check's grid over the faces of one side holds (the
// images of slave faces where `dependent`): the faces that a point of the other side is looked for in.
std::size_t CoverGridLoad(Modeler& modeler, FaceList const& faces, bool rightLeft, bool dependent);
// Counts the master nodes of the key on which no slave node lies, keeping the smallest id in `first`.
void CountUntiedMasterNodes(Modeler& modeler, FaceList const& slaves, FaceList const& masters, bool rightLeft,
                            std::size_t& count, unsigned& first);
// Warns of master nodes on which no slave node lies, naming the first.
void WarnUntiedMasterNodes(Modeler& modeler, std::size_t count, unsigned first, bool rightLeft);

} // namespace periodic
} // namespace Oxlume

#endif
