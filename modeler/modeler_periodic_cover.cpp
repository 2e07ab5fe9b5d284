// Periodic boundaries: each side's faces covered by the images of the other side's.
//
// Every master face of a key must lie under the images of the slave faces of that key: a slave face
// left out would leave the nodes that only it holds with a field of their own, tied to nothing.
// Every node of each master face and four points inside it are looked for in the slave faces'
// images, found through a grid of buckets over their boxes. Where the tolerance ties every slave to
// the nearest master node wherever it lies, the slave faces are looked for in the master faces the
// same way, since no partner search then finds a master face left out.

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <sstream>

namespace Oxlume
{

using periodic::FaceList;
using periodic::FaceName;
using periodic::FacePlaces;
using periodic::ImageOfSlave;
using periodic::PlaceOfMaster;
using periodic::MapPoint;
using periodic::DistanceToFace;
using periodic::PartnerReach;
using periodic::PlacesOfFace;
using periodic::TriangleWeights;
using periodic::WidenedBox;

namespace
{

// The faces of one side of a key in the pair's matching coordinates (the images of dependent faces,
// or the places of independent ones), found by place through a grid of buckets over their widened
// boxes.
class FaceImages
{
public:
    FaceImages(Modeler& modeler, FaceList const& faces, bool rightLeft, bool dependent)
        : places_(faces.size()), boxes_(faces.size())
    {
        double low[2] = {0.0, 0.0}, high[2] = {0.0, 0.0};
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            PlacesOfFace(modeler, faces[f], rightLeft, dependent, places_[f].p);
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

    // Whether the point lies within `bound` of a face whose widened box holds it.
    bool Within(double const point[2], double bound) const
    {
        for (int d = 0; d < 2; ++d)
            if (!(point[d] >= low_[d] && point[d] <= low_[d] + step_[d] * static_cast<double>(cells_)))
                return false;
        std::vector<std::size_t> const& candidates = buckets_[Cell(point[0], 0) * cells_ + Cell(point[1], 1)];
        for (std::size_t k = 0; k < candidates.size(); ++k)
        {
            double const* b = boxes_[candidates[k]].b;
            if (point[0] < b[0] || point[0] > b[2] || point[1] < b[1] || point[1] > b[3])
                continue;
            if (FaceDistance(candidates[k], point, bound) <= bound)
                return true;
        }
        return false;
    }

    // The most faces that one bucket holds.
    std::size_t MostInABucket() const
    {
        std::size_t most = 0;
        for (std::size_t b = 0; b < buckets_.size(); ++b)
            most = std::max(most, buckets_[b].size());
        return most;
    }

    // The distance from the point to the nearest image face of them all; -1 without faces.
    double DistanceToAll(double const point[2]) const
    {
        double best = -1.0;
        for (std::size_t f = 0; f < places_.size(); ++f)
        {
            double d = FaceDistance(f, point);
            if (best < 0.0 || d < best)
                best = d;
        }
        return best;
    }

private:
    // The distance from the point to the image of the face, or any distance not above `enough`.
    double FaceDistance(std::size_t f, double const point[2], double enough = 0.0) const
    {
        return DistanceToFace(places_[f].p, point, enough);
    }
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

// Refuses a face of one side of the key (the `covered` faces) that the faces of the other side do not
// cover: a node of it, or one of four points inside it (its centre and a point toward each corner),
// farther than `bound` from the nearest face of the other side.
void RefuseUncovered(Modeler& modeler, FaceList const& covering, FaceList const& covered, bool coveredDependent,
                     unsigned key, bool rightLeft, double bound)
{
    FaceImages const images(modeler, covering, rightLeft, !coveredDependent);
    static double const samples[10][2] = {{1.0 / 3.0, 1.0 / 3.0}, {1.0 / 6.0, 1.0 / 6.0}, {2.0 / 3.0, 1.0 / 6.0},
                                          {1.0 / 6.0, 2.0 / 3.0}, {0.0, 0.0},             {1.0, 0.0},
                                          {0.0, 1.0},             {0.5, 0.0},             {0.5, 0.5},
                                          {0.0, 0.5}};
    for (std::size_t f = 0; f < covered.size(); ++f)
    {
        FacePlaces places;
        PlacesOfFace(modeler, covered[f], rightLeft, coveredDependent, places);
        for (int s = 0; s < 10; ++s)
        {
            // The points inside the face first, then its nodes, corners and middle nodes.
            int const node = s - 4;
            double point[2];
            if (node >= 0)
            {
                point[0] = places[node][0];
                point[1] = places[node][1];
            }
            else
                MapPoint(places, samples[s][0], samples[s][1], point);
            if (images.Within(point, bound))
                continue;
            double const d = images.DistanceToAll(point);
            std::vector<double> w;
            TriangleWeights(samples[s][0], samples[s][1], w);
            double at[3] = {0.0, 0.0, 0.0};
            for (std::size_t i = 0; i < 6; ++i)
            {
                Node const& n = *modeler.NodeOfId(static_cast<int>(covered[f][i]), "PBC");
                for (int c = 0; c < 3; ++c)
                    at[c] += w[i] * n[static_cast<unsigned>(c)];
            }
            char const* own = coveredDependent ? (rightLeft ? "right" : "front") : (rightLeft ? "left" : "back");
            char const* other = coveredDependent ? (rightLeft ? "left" : "back") : (rightLeft ? "right" : "front");
            std::ostringstream message;
            message << FaceName(modeler, covered[f]) << ": this " << own << " face (key " << key
                    << ") is covered by no " << other << " face of key " << key << ": its ";
            if (node >= 0)
                message << "node " << covered[f][static_cast<std::size_t>(node)] << " at (";
            else
                message << "point at (";
            message << at[0] << ", " << at[1] << ", " << at[2] << ") lies " << d << " m from "
                    << (coveredDependent ? "the nearest " : "the image of the nearest ") << other << " face, farther than ";
            if (modeler.periodicNearestNodes)
                message << "the pair's reach (" << bound
                        << " m: a periodic tolerance above a tenth of the model's size ties each dependent node to "
                           "the nearest node of the other side, and the faces of the two sides must still match "
                           "within a thousandth of the model's size)";
            else
                message << periodic::PartnerReachText(modeler);
            message << "; a " << other << " face is left out, or the faces do not match";
            throw std::invalid_argument(message.str());
        }
    }
}

// The outline of one side of a key: the edges that one face of the side alone holds, each as its two
// corners and its middle node, with the face that holds it.
struct OutlineEdge
{
    unsigned from = 0, to = 0, middle = 0;
    std::size_t face = 0;
};

std::vector<OutlineEdge> Outline(FaceList const& faces)
{
    std::map<std::pair<unsigned, unsigned>, std::pair<int, OutlineEdge> > edges;
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < 3; ++i)
        {
            OutlineEdge e;
            e.from = faces[f][i];
            e.to = faces[f][(i + 1) % 3];
            e.middle = faces[f][3 + i];
            e.face = f;
            std::pair<int, OutlineEdge>& entry = edges[std::make_pair(std::min(e.from, e.to), std::max(e.from, e.to))];
            if (entry.first++ == 0)
                entry.second = e;
        }
    std::vector<OutlineEdge> outline;
    for (std::map<std::pair<unsigned, unsigned>, std::pair<int, OutlineEdge> >::const_iterator it = edges.begin();
         it != edges.end(); ++it)
        if (it->second.first == 1)
            outline.push_back(it->second.second);
    return outline;
}

// The segments of the outline of the independent faces (each edge as its two halves, corner to middle
// node to corner) in the pair's matching coordinates, found by place through a grid of buckets.
class OutlineSegments
{
public:
    OutlineSegments(Modeler& modeler, FaceList const& faces, bool rightLeft, double bound)
    {
        std::vector<OutlineEdge> const outline = Outline(faces);
        for (std::size_t e = 0; e < outline.size(); ++e)
        {
            double p[3][2];
            unsigned const ids[3] = {outline[e].from, outline[e].middle, outline[e].to};
            for (int k = 0; k < 3; ++k)
                PlaceOfMaster(modeler, *modeler.NodeOfId(static_cast<int>(ids[k]), "PBC"), rightLeft, p[k]);
            for (int k = 0; k < 2; ++k)
            {
                Segment s = {{p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]}};
                segments_.push_back(s);
            }
        }
        if (segments_.empty())
            return;
        for (std::size_t k = 0; k < segments_.size(); ++k)
            for (int d = 0; d < 2; ++d)
            {
                double const lo = std::min(segments_[k].c[d], segments_[k].c[d + 2]) - bound;
                double const hi = std::max(segments_[k].c[d], segments_[k].c[d + 2]) + bound;
                low_[d] = k == 0 ? lo : std::min(low_[d], lo);
                high_[d] = k == 0 ? hi : std::max(high_[d], hi);
            }
        cells_ = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(segments_.size())))) + 1;
        buckets_.resize(cells_ * cells_);
        for (std::size_t k = 0; k < segments_.size(); ++k)
        {
            std::size_t from[2], to[2];
            for (int d = 0; d < 2; ++d)
            {
                from[d] = Cell(std::min(segments_[k].c[d], segments_[k].c[d + 2]) - bound, d);
                to[d] = Cell(std::max(segments_[k].c[d], segments_[k].c[d + 2]) + bound, d);
            }
            for (std::size_t i = from[0]; i <= to[0]; ++i)
                for (std::size_t j = from[1]; j <= to[1]; ++j)
                    buckets_[i * cells_ + j].push_back(k);
        }
    }

    // Whether the point lies within `bound` of the outline.
    bool Near(double const point[2], double bound) const
    {
        if (segments_.empty())
            return false;
        for (int d = 0; d < 2; ++d)
            if (!(point[d] >= low_[d] && point[d] <= high_[d]))
                return false;
        std::vector<std::size_t> const& candidates = buckets_[Cell(point[0], 0) * cells_ + Cell(point[1], 1)];
        for (std::size_t k = 0; k < candidates.size(); ++k)
            if (Distance(segments_[candidates[k]], point) <= bound)
                return true;
        return false;
    }

    // The distance from the point to the outline; -1 without an outline.
    double DistanceToAll(double const point[2]) const
    {
        double best = -1.0;
        for (std::size_t k = 0; k < segments_.size(); ++k)
        {
            double d = Distance(segments_[k], point);
            if (best < 0.0 || d < best)
                best = d;
        }
        return best;
    }

private:
    struct Segment
    {
        double c[4];
    };
    static double Distance(Segment const& s, double const p[2])
    {
        double const dx = s.c[2] - s.c[0], dy = s.c[3] - s.c[1];
        double const length2 = dx * dx + dy * dy;
        double t = length2 > 0.0 ? ((p[0] - s.c[0]) * dx + (p[1] - s.c[1]) * dy) / length2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        return std::hypot(p[0] - (s.c[0] + t * dx), p[1] - (s.c[1] + t * dy));
    }
    std::size_t Cell(double v, int d) const
    {
        double const step = (high_[d] - low_[d]) / static_cast<double>(cells_);
        if (!(step > 0.0))
            return 0;
        double at = std::floor((v - low_[d]) / step);
        if (!(at > 0.0))
            return 0;
        return std::min(static_cast<std::size_t>(at), cells_ - 1);
    }
    std::vector<Segment> segments_;
    std::size_t cells_ = 1;
    double low_[2] = {0.0, 0.0}, high_[2] = {0.0, 0.0};
    std::vector<std::vector<std::size_t> > buckets_;
};

// Refuses a gap among the dependent faces of the key: an edge that one dependent face alone holds is
// an edge of the dependent side's outline, which runs along the outline of the independent faces.
// One whose middle lies on an independent face, away from their outline, borders a dependent face
// left out, however the sampled points of the independent faces fall.
void RefuseGaps(Modeler& modeler, FaceList const& slaves, FaceList const& masters, unsigned key, bool rightLeft,
                double bound)
{
    OutlineSegments const outline(modeler, masters, rightLeft, bound);
    FaceImages const independent(modeler, masters, rightLeft, false);
    std::vector<OutlineEdge> const edges = Outline(slaves);
    for (std::size_t e = 0; e < edges.size(); ++e)
    {
        Node& middle = *modeler.NodeOfId(static_cast<int>(edges[e].middle), "PBC");
        double image[2];
        ImageOfSlave(modeler, middle, rightLeft, image);
        if (outline.Near(image, bound))
            continue;
        if (!independent.Within(image, bound))
            continue;
        char const* own = rightLeft ? "right" : "front";
        char const* other = rightLeft ? "left" : "back";
        std::ostringstream message;
        message << FaceName(modeler, slaves[edges[e].face]) << ": this " << own << " face (key " << key
                << ") borders a gap in the " << own << " faces of key " << key << ": its edge from node "
                << edges[e].from << " to node " << edges[e].to << " is held by no other " << own
                << " face, yet its middle node " << edges[e].middle << " at (" << middle[0] << ", " << middle[1]
                << ", " << middle[2] << ") lies " << outline.DistanceToAll(image) << " m inside the outline of the "
                << other << " faces, farther than ";
        if (modeler.periodicNearestNodes)
            message << "the pair's reach (" << bound << " m)";
        else
            message << periodic::PartnerReachText(modeler);
        message << "; a " << own << " face is left out, or the faces do not match";
        throw std::invalid_argument(message.str());
    }
}

} // namespace

namespace periodic
{

// Refuses a face of either side of the key that the other side does not cover, as when a face is left
// out: the nodes that only the missing face holds would keep a field of their own, tied to nothing.
// The independent faces are looked for in the images of the dependent ones within the tolerance (or
// the pair's reach, where larger); where the tolerance ties every dependent node to the nearest node
// wherever it lies, it says nothing of a face left out: both sides are then looked for in one another
// within the pair's reach.
void RefuseUncoveredFaces(Modeler& modeler, FaceList const& slaves, FaceList const& masters, unsigned key,
                          bool rightLeft)
{
    if (masters.empty() || slaves.empty())
        return;
    double const bound = modeler.periodicNearestNodes ? modeler.periodicReach : PartnerReach(modeler);
    RefuseUncovered(modeler, slaves, masters, false, key, rightLeft, bound);
    if (modeler.periodicNearestNodes)
        RefuseUncovered(modeler, masters, slaves, true, key, rightLeft, bound);
    RefuseGaps(modeler, slaves, masters, key, rightLeft, bound);
}

// The most faces that one bucket of the grid over the faces of one side holds, as the cover check
// makes it: the faces that a point of the other side is looked for in.
std::size_t CoverGridLoad(Modeler& modeler, FaceList const& faces, bool rightLeft, bool dependent)
{
    return FaceImages(modeler, faces, rightLeft, dependent).MostInABucket();
}

// Counts the independent nodes of the key that no dependent node lies on: the images of the dependent
// nodes, sorted along their first coordinate, are looked up around each independent node's place.
void CountUntiedMasterNodes(Modeler& modeler, FaceList const& slaves, FaceList const& masters, bool rightLeft,
                            std::size_t& count, unsigned& first)
{
    double const bound = modeler.periodicNearestNodes ? modeler.periodicReach : PartnerReach(modeler);
    std::set<unsigned> slaveIds, masterIds;
    for (std::size_t f = 0; f < slaves.size(); ++f)
        slaveIds.insert(slaves[f].begin(), slaves[f].end());
    for (std::size_t f = 0; f < masters.size(); ++f)
        masterIds.insert(masters[f].begin(), masters[f].end());
    std::vector<std::pair<double, double> > images;
    images.reserve(slaveIds.size());
    for (std::set<unsigned>::const_iterator it = slaveIds.begin(); it != slaveIds.end(); ++it)
    {
        double image[2];
        ImageOfSlave(modeler, *modeler.NodeOfId(static_cast<int>(*it), "PBC"), rightLeft, image);
        images.push_back(std::make_pair(image[0], image[1]));
    }
    std::sort(images.begin(), images.end());
    for (std::set<unsigned>::const_iterator it = masterIds.begin(); it != masterIds.end(); ++it)
    {
        double place[2];
        PlaceOfMaster(modeler, *modeler.NodeOfId(static_cast<int>(*it), "PBC"), rightLeft, place);
        bool lain = false;
        for (std::vector<std::pair<double, double> >::const_iterator image =
                 std::lower_bound(images.begin(), images.end(), std::make_pair(place[0] - bound, -HUGE_VAL));
             image != images.end() && image->first <= place[0] + bound && !lain; ++image)
            lain = std::hypot(image->first - place[0], image->second - place[1]) <= bound;
        if (lain)
            continue;
        if (count++ == 0 || *it < first)
            first = *it;
    }
}

} // namespace periodic

} // namespace Oxlume
