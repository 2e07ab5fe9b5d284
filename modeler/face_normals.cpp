/*
 * Computes the normals of mesh faces and tests whether a set of them adds up to a usable
 * direction. FlatFaceNormal takes the cross product of two edges leaving the first corner, refuses
 * faces whose lengths are out of range or whose corners are collinear, and scales the result to
 * unit length or to one sixth. CurvedFaceNormalAt builds the two tangents of a six-node face at
 * one node and returns their cross product unscaled. SumOfNormals adds such normals and reports
 * whether they cancel.
 */
#include "modeler/face_normals.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Oxlume
{

double Length(std::vector<double> const& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool SumOfNormals(std::vector<std::vector<double> > const& normals, std::vector<double>& sum, double& length)
{
    sum.assign(3, 0.0);
    double magnitudes = 0.0;
    for (std::size_t i = 0; i < normals.size(); ++i)
    {
        for (int d = 0; d < 3; ++d)
            sum[d] += normals[i][d];
        magnitudes += Length(normals[i]);
    }
    length = Length(sum);
    // Relative test: two opposite unit normals give a sum of length 0 against magnitudes of 2, so
    // false; an empty list gives 0 > 0, also false.
    return length > 1e-12 * magnitudes;
}

std::vector<double> FlatFaceNormal(bool areaWeighted, std::vector<boost::shared_ptr<Node> > const& nodes,
                                   char const* operation)
{
    Node const& p0 = *nodes[0];
    Node const& p1 = *nodes[1];
    Node const& p2 = *nodes[2];
    double a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    std::vector<double> v(3);
    v[0] = a[1] * b[2] - a[2] * b[1];
    v[1] = a[2] * b[0] - a[0] * b[2];
    v[2] = a[0] * b[1] - a[1] * b[0];
    double length = Length(v);
    // The length squares the cross product, a fourth power of the edges: edges below about 1e-77 or
    // above about 1e+77 give a square that loses its digits or is infinite, whatever the face's
    // shape. A face that far out of the usual lengths whose square still holds its digits is taken.
    double span = 0.0;
    for (int i = 0; i < 3; ++i)
        span = std::max(span, std::max(std::fabs(a[i]), std::fabs(b[i])));
    // The span > 0 test leaves a face with all three corners at one point to the collinear refusal
    // below.
    if (span > 0.0 && (span < 1e-75 || span > 1e75) && !std::isnormal(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]))
    {
        std::ostringstream message;
        message << operation << ": the face " << p0.Id << ", " << p1.Id << ", " << p2.Id << " spans " << span
                << " m: the lengths are out of range (a face's edges must lie between about 1e-77 and 1e+77 m for its "
                   "normal to be computed); give the coordinates in metres";
        throw std::invalid_argument(message.str());
    }
    // Written negated so that a NaN length is refused too.
    if (!(length > 0.0))
    {
        std::ostringstream message;
        message << operation << ": the face " << p0.Id << ", " << p1.Id << ", " << p2.Id
                << " has collinear corners and no normal";
        throw std::invalid_argument(message.str());
    }
    // The cross product is twice the triangle's area long, so the weighted normal has a length of
    // one third of the area.
    double scale = areaWeighted ? 0.16666666666666666 : 1.0 / length;
    for (int i = 0; i < 3; ++i)
        v[i] *= scale;
    return v;
}

std::vector<double> CurvedFaceNormalAt(Matrix<double> const& dxi, Matrix<double> const& deta,
                                       std::vector<boost::shared_ptr<Node> > const& nodes, unsigned j)
{
    double t1[3] = {0.0, 0.0, 0.0};
    double t2[3] = {0.0, 0.0, 0.0};
    // Each tangent is the sum over the six nodes of the shape derivative at node j times the
    // node's position; the cross product's length is the surface Jacobian there.
    for (unsigned k = 0; k < 6; ++k)
        for (int d = 0; d < 3; ++d)
        {
            t1[d] += dxi(k, j) * (*nodes[k])[d];
            t2[d] += deta(k, j) * (*nodes[k])[d];
        }
    std::vector<double> r(3);
    r[0] = t2[1] * t1[2] - t2[2] * t1[1];
    r[1] = t2[2] * t1[0] - t2[0] * t1[2];
    r[2] = t2[0] * t1[1] - t2[1] * t1[0];
    return r;
}

} // namespace Oxlume
