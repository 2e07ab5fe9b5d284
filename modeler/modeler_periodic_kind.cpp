// Periodic boundaries: the scales of a pair and the kind of a right-left pair.
//
// A pair's reach is how far a node may stand off its side's plane, half-plane or the axis: the
// periodic tolerance, at most a thousandth of the model's size and at least its rounding (core/
// lengths.h). The kind of a right-left pair is decided once, from all the faces of both sides, by how
// far they stand from two planes x = constant and from two half-planes ending on the z axis.

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Oxlume
{

using periodic::FaceName;

namespace
{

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

// Where the nodes of one side of a right-left pair lie: their range of x, and their distance from
// the half-plane through the z axis that holds the node farthest from the axis.
struct SideShape
{
    double xLow = 0.0, xHigh = 0.0;
    unsigned xLowNode = 0, xHighNode = 0;
    double zLow = 0.0, zHigh = 0.0;
    unsigned zHighNode = 0;
    double direction[2] = {0.0, 1.0};
    double radius = 0.0;
    unsigned radiusNode = 0;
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
                if (first || p[2] < shape.zLow)
                    shape.zLow = p[2];
                if (first || p[2] > shape.zHigh)
                {
                    shape.zHigh = p[2];
                    shape.zHighNode = id;
                }
                if (first || r > shape.radius)
                {
                    shape.radius = r;
                    shape.radiusNode = id;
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

// "the half-plane through the z axis and <their> node farthest from it (...)": the node that sets the
// half-plane, and the node that stands farthest off it where that is another node.
void DescribeHalfPlane(std::ostream& out, Modeler const& modeler, Modeler::EntryMap const& faces,
                       SideShape const& side, char const* their)
{
    out << "the half-plane through the z axis and " << their << " node farthest from it (the node "
        << side.radiusNode << ", of " << FaceOfNode(modeler, faces, side.radiusNode);
    if (side.offHalfPlane > 0.0 && side.offNode != side.radiusNode)
        out << "; the node " << side.offNode << ", of " << FaceOfNode(modeler, faces, side.offNode)
            << ", stands farthest off it";
    out << ")";
}

void DescribeSide(std::ostream& out, Modeler const& modeler, Modeler::EntryMap const& faces, SideShape const& side,
                  char const* name)
{
    double halfSpread = 0.5 * (side.xHigh - side.xLow);
    out << "the " << name << " faces stand up to " << halfSpread << " m off the plane x = "
        << 0.5 * (side.xLow + side.xHigh) << " (the node " << side.xHighNode << ", of "
        << FaceOfNode(modeler, faces, side.xHighNode) << ") and up to " << side.offHalfPlane << " m off ";
    DescribeHalfPlane(out, modeler, faces, side, "the");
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

} // namespace

namespace periodic
{

// The scales of the pair about to be set: how far a node may stand off its side's plane or the axis
// (the tolerance, at most a thousandth of the model's size, at least the rounding of that size) and
// the size of the faces searched, which turns the lattice's fractions of a face into lengths.
void SetPairScales(Modeler& modeler, Modeler::EntryMap const& masters)
{
    double size = modeler.ModelSize();
    modeler.periodicReach = std::max(std::min(modeler.periodicTolerance, 1e-3 * size), RoundingOf(size));
    modeler.periodicNearestNodes = modeler.periodicTolerance > 0.1 * size;
    modeler.periodicFaceSize = LongestEdge(modeler, masters);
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
                   "between the two, so that one kind alone fits";
        throw std::invalid_argument(message.str());
    }
    message << "PBC: the right faces (code 21) and the left faces (code 22) are neither two planes x = constant "
               "apart, tied by a translation along x, nor two half-planes through the z axis, tied by a rotation "
               "about it, within "
            << reach << " m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth "
               "of it): ";
    // Two shapes apart by no more than the rounding are one shape given twice; apart by more, but by
    // less than a node stands off its side, they cannot tell a node's side.
    if (rotation.grade < 2 && !rotation.apart && rotation.grade <= translation.grade)
    {
        if (rotation.separation > rounding)
        {
            bool const rightOff = right.offHalfPlane >= left.offHalfPlane;
            SideShape const& side = rightOff ? right : left;
            message << "the " << (rightOff ? "right" : "left") << " faces stand up to " << side.offHalfPlane
                    << " m off ";
            DescribeHalfPlane(message, modeler, rightOff ? modeler.periodicFaces21 : modeler.periodicFaces22, side,
                              "their");
            message << ", more than the two half-planes are turned apart (" << rotation.separation
                    << " m at their nodes farthest from the axis), so that a node's side cannot be told";
        }
        else
            message << "both sides lie in one half-plane through the z axis";
    }
    else if (translation.grade < 2 && !translation.apart)
    {
        if (translation.separation > rounding)
        {
            bool const rightOff = right.xHigh - right.xLow >= left.xHigh - left.xLow;
            SideShape const& side = rightOff ? right : left;
            message << "the " << (rightOff ? "right" : "left") << " faces spread " << side.xHigh - side.xLow
                    << " m in x (the node " << side.xHighNode << ", of "
                    << FaceOfNode(modeler, rightOff ? modeler.periodicFaces21 : modeler.periodicFaces22,
                                  side.xHighNode)
                    << "), more than the two planes x = constant are apart (" << translation.separation
                    << " m), so that a node's side cannot be told";
        }
        else
            message << "both sides lie in the plane x = " << 0.5 * (right.xLow + right.xHigh);
    }
    else
    {
        DescribeSide(message, modeler, modeler.periodicFaces21, right, "right");
        message << "; ";
        DescribeSide(message, modeler, modeler.periodicFaces22, left, "left");
    }
    throw std::invalid_argument(message.str());
}

// Refuses a front-back pair whose sides are not two planes z = constant apart within the pair's
// reach: the pair is matched through x and y alone, so a side that spreads in z (a front face given
// again as a back face, say) or two sides in one plane would tie points that are not images.
void CheckFrontBackPlanes(Modeler& modeler)
{
    SideShape front = ShapeOfSide(modeler, modeler.periodicFaces11);
    SideShape back = ShapeOfSide(modeler, modeler.periodicFaces12);
    double const reach = modeler.periodicReach;
    double const rounding = RoundingOf(modeler.ModelSize());
    double const spread = std::max(front.zHigh - front.zLow, back.zHigh - back.zLow);
    double const apart = std::fabs(0.5 * (front.zLow + front.zHigh) - 0.5 * (back.zLow + back.zHigh));
    KindFit const fit = FitOfKind(spread, apart, true, rounding, reach);
    if (fit.Fits())
        return;
    std::ostringstream message;
    message << "PBC: the front faces (code 11) and the back faces (code 12) are not two planes z = constant apart, "
               "tied by a translation along z, within "
            << reach
            << " m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth of "
               "it): ";
    if (fit.grade < 2)
        message << "both sides lie in the plane z = " << 0.5 * (front.zLow + front.zHigh);
    else
    {
        SideShape const* sides[2] = {&front, &back};
        Modeler::EntryMap const* faces[2] = {&modeler.periodicFaces11, &modeler.periodicFaces12};
        char const* names[2] = {"front", "back"};
        // The sides that spread beyond the reach are named, with their node farthest up in z.
        bool named = false;
        for (int k = 0; k < 2; ++k)
        {
            if (!(sides[k]->zHigh - sides[k]->zLow > reach))
                continue;
            message << (named ? "; " : "") << "the " << names[k] << " faces stand up to "
                    << 0.5 * (sides[k]->zHigh - sides[k]->zLow) << " m off the plane z = "
                    << 0.5 * (sides[k]->zLow + sides[k]->zHigh) << " (the node " << sides[k]->zHighNode << ", of "
                    << FaceOfNode(modeler, *faces[k], sides[k]->zHighNode) << ")";
            named = true;
        }
    }
    throw std::invalid_argument(message.str());
}

} // namespace periodic

} // namespace Oxlume
