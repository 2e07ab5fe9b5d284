#ifndef TIRVO_MODELER_PERIODIC_MASTER_INDEX_H
#define TIRVO_MODELER_PERIODIC_MASTER_INDEX_H

// The independent faces of one key of a periodic pair, indexed once (periodic_master_index.cpp) for
// the partner search of every dependent node of the key (modeler_periodic_partners.cpp): the nearest
// independent node to a dependent node's image, the faces that hold a node, and the faces whose
// widened box holds a point.
// Each is found without a pass over the whole side, and each is exactly what that pass gives, ties
// and order included, so that the partners found do not depend on the index.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "modeler/periodic_support.h"

namespace Oxlume
{
class Modeler;
class Node;

namespace periodic
{

class MasterIndex
{
public:
    // The independent faces of one key of the front-back pair, or of the right-left pair
    // (`rightLeft`), whose kind is decided and whose scales are set. The faces must outlive the
    // index, unchanged.
    MasterIndex(Modeler& modeler, FaceList& faces, bool rightLeft);

    FaceList& Faces() const { return *faces_; }
    bool RightLeft() const { return rightLeft_; }

    // The node that the modeler's nearest-node search (PBC_FB_SearchNearestNode or
    // PBC_RL_SearchNearestNode) returns for the dependent node against the faces: the node at the
    // least straight-line distance in the pair's matching coordinates, of nodes equally near (within
    // EquallyNear of the least distance) the one of the lowest id.
    unsigned NearestNode(boost::shared_ptr<Node> const& slave) const;

    // The faces that hold the node, in the faces' order; none when no face holds it.
    void FacesAround(unsigned node, FaceList& set) const;

    // The positions, in the faces' order, of the faces whose box of places (WidenedBox) holds the
    // point, given in the pair's matching coordinates.
    void FacesWhoseBoxHolds(double const point[2], std::vector<std::size_t>& found) const;

private:
    // A node of the faces: its place in the matching coordinates and its id.
    struct Place
    {
        double at[2];
        unsigned id;
    };
    // A part of the tree of places: the box of its places, and its two halves or, for a leaf, the
    // range of its places.
    struct Part
    {
        double low[2], high[2];
        std::size_t begin, end;
        std::size_t halves[2];
    };
    std::size_t Split(std::size_t begin, std::size_t end);
    double LowerBound(Part const& part, double const p[2]) const;
    void BuildBoxes() const;
    std::size_t Cell(double v, int d) const;

    Modeler* modeler_;
    FaceList* faces_;
    bool rightLeft_;
    // How much nearer one node must lie than another to be the nearer (EquallyNear).
    double tie_;
    // Set when a place is not finite: the search is then the modeler's own pass over the faces.
    bool passOnly_ = false;
    std::vector<Place> places_;
    std::vector<Part> parts_;
    // The faces of each node, by the node's order of first entry (the tree reorders places_), and
    // that order by node id.
    std::vector<std::uint32_t> faceStart_, faceOfNode_;
    std::vector<std::pair<unsigned, std::size_t> > nodeIds_;
    // The faces' widened boxes and a grid of buckets over them, made at their first use.
    mutable bool boxesBuilt_ = false;
    mutable bool boxesFinite_ = true;
    mutable std::vector<double> boxes_;
    mutable std::size_t cells_[2] = {1, 1};
    mutable double low_[2] = {0.0, 0.0}, high_[2] = {0.0, 0.0}, step_[2] = {0.0, 0.0};
    mutable std::vector<std::uint32_t> bucketStart_, bucketFaces_;
};

} // namespace periodic
} // namespace Oxlume

#endif
