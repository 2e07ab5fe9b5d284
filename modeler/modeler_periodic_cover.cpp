// Periodic boundaries: the master faces covered by the images of the slave faces.
//
// Every master face of a key must lie under the images of the slave faces of that key: a slave face
// left out would leave the nodes that only it holds with a field of their own, tied to nothing. Four
// points inside each master face are looked for in the slave faces' images, found through a grid of
// buckets over their boxes.

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Oxlume
{

using periodic::FaceList;
using periodic::FaceName;
using periodic::FacePlaces;
using periodic::MapPoint;
using periodic::NewtonOnMap;
using periodic::PartnerReach;
using periodic::PlacesOfFace;
using periodic::TriangleWeights;
using periodic::WidenedBox;

namespace
{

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

    // The distance from the point to the nearest image face whose widened box holds it; -1 when no
    // box holds it.
    double Distance(double const point[2]) const
    {
        double best = -1.0;
        for (int d = 0; d < 2; ++d)
            if (!(point[d] >= low_[d] && point[d] <= low_[d] + step_[d] * static_cast<double>(cells_)))
                return best;
        std::vector<std::size_t> const& candidates = buckets_[Cell(point[0], 0) * cells_ + Cell(point[1], 1)];
        for (std::size_t k = 0; k < candidates.size(); ++k)
        {
            double const* b = boxes_[candidates[k]].b;
            if (point[0] < b[0] || point[0] > b[2] || point[1] < b[1] || point[1] > b[3])
                continue;
            double d = FaceDistance(candidates[k], point);
            if (best < 0.0 || d < best)
                best = d;
        }
        return best;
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
    // The distance from the point to the image of the face, reached from the face's centre.
    double FaceDistance(std::size_t f, double const point[2]) const
    {
        double xi = 1.0 / 3.0, eta = 1.0 / 3.0;
        return NewtonOnMap(places_[f].p, point, xi, eta);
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

} // namespace

namespace periodic
{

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
            d = images.DistanceToAll(point);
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

} // namespace periodic

} // namespace Oxlume
