// Periodic boundaries: the index of a key's master faces (periodic::MasterIndex).
//
// The master faces of a key are indexed once for all its slaves: a tree of their nodes' places gives
// the nearest node (by the straight-line distance, of equally near ones the lowest id), a list per
// node the faces around it, and a grid of buckets the faces whose box holds a point, each exactly
// what the modeler's pass over all the faces gives (PBC_FB_SearchNearestNode,
// PBC_RL_SearchNearestNode, FillElemSetNearNode in modeler_periodic_search.cpp), so that the set-up
// grows with the faces of a side rather than with their square.

#include "modeler/modeler.h"
#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Oxlume
{

namespace periodic
{

namespace
{

// Places of a tree leaf at most.
std::size_t const kLeafSize = 8;
std::size_t const kNone = static_cast<std::size_t>(-1);

// The distance of the search passes: the straight-line distance in the matching coordinates, as
// PBC_FB_SearchNearestNode and PBC_RL_SearchNearestNode compute it.
inline double MatchingDistance(double const p[2], double const q[2])
{
    return std::hypot(p[0] - q[0], p[1] - q[1]);
}

} // namespace

double EquallyNear(Modeler& modeler)
{
    return RoundingOf(modeler.ModelSize());
}

unsigned LowestEquallyNear(std::vector<std::pair<double, unsigned> > const& near, double least, double tie)
{
    bool found = false;
    unsigned lowest = near.empty() ? 0u : near.front().second;
    for (std::size_t k = 0; k < near.size(); ++k)
        if (near[k].first <= least + tie && (!found || near[k].second < lowest))
        {
            lowest = near[k].second;
            found = true;
        }
    return lowest;
}

MasterIndex::MasterIndex(Modeler& modeler, FaceList& faces, bool rightLeft)
    : modeler_(&modeler), faces_(&faces), rightLeft_(rightLeft), tie_(EquallyNear(modeler))
{
    // Every node once, in the order of its first entry, with the faces that hold it.
    std::unordered_map<unsigned, std::size_t> known;
    std::vector<std::pair<std::uint32_t, std::uint32_t> > holds; // (node's place, face) in the faces' order
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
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
                places_.push_back(place);
                if (!std::isfinite(place.at[0]) || !std::isfinite(place.at[1]))
                    passOnly_ = true;
            }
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
// rounded, its magnitude and the straight-line distance of two magnitudes all grow with their exact
// values.
double MasterIndex::LowerBound(Part const& part, double const p[2]) const
{
    double bound[2];
    for (int d = 0; d < 2; ++d)
        bound[d] = p[d] < part.low[d] ? std::fabs(p[d] - part.low[d])
                                      : p[d] > part.high[d] ? std::fabs(p[d] - part.high[d]) : 0.0;
    return std::hypot(bound[0], bound[1]);
}

unsigned MasterIndex::NearestNode(boost::shared_ptr<Node> const& slave) const
{
    double p[2];
    p[0] = rightLeft_ ? modeler_->PBC_RotateY(slave) : (*slave)[0];
    p[1] = rightLeft_ ? (*slave)[2] : (*slave)[1];
    if (passOnly_ || parts_.empty() || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        return static_cast<unsigned>(rightLeft_ ? modeler_->PBC_RL_SearchNearestNode(slave, *faces_)
                                                : modeler_->PBC_FB_SearchNearestNode(slave, *faces_));
    // Every node within the tie of the least distance so far is kept, and a part farther than that
    // is passed over: the least distance only falls, so no node within the tie of the least one is
    // missed. Of those kept, the pass's choice: the lowest id within the tie of the least distance.
    std::vector<std::pair<double, unsigned> > near;
    double least = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> pending(1, 0);
    while (!pending.empty())
    {
        Part const& part = parts_[pending.back()];
        pending.pop_back();
        if (LowerBound(part, p) > least + tie_)
            continue;
        if (part.halves[0] == kNone)
        {
            for (std::size_t k = part.begin; k < part.end; ++k)
            {
                double const d = MatchingDistance(p, places_[k].at);
                if (d <= least + tie_)
                    near.push_back(std::make_pair(d, places_[k].id));
                least = std::min(least, d);
            }
            continue;
        }
        // The nearer half is searched first.
        std::size_t nearer = part.halves[0], farther = part.halves[1];
        if (LowerBound(parts_[farther], p) < LowerBound(parts_[nearer], p))
            std::swap(nearer, farther);
        pending.push_back(farther);
        pending.push_back(nearer);
    }
    return LowestEquallyNear(near, least, tie_);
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
