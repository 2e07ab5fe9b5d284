#ifndef OXLUME_MODELER_FACE_NORMALS_H
#define OXLUME_MODELER_FACE_NORMALS_H

// Face normals shared by the boundary-condition faces and the material contact faces.

#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/matrix.h"
#include "core/node.h"

namespace Oxlume
{

// Length of a vector of three components.
double Length(std::vector<double> const& v);

// The sum of face normals in `sum` (three components) and its length in `length`; false when the
// normals cancel out, the sum shorter than 1e-12 of their lengths summed, so that it has no direction.
bool SumOfNormals(std::vector<std::vector<double> > const& normals, std::vector<double>& sum, double& length);

// Flat normal (P2 - P0) x (P1 - P0) of the face's first three nodes: one sixth of it when
// `areaWeighted` ("AWg"), else unit. A face with collinear corners is refused, naming `operation`.
std::vector<double> FlatFaceNormal(bool areaWeighted, std::vector<boost::shared_ptr<Node> > const& nodes,
                                   char const* operation);

// T2 x T1 of a curved quadratic face at its node j, T1 and T2 the derivatives of the position along
// xi and eta, from the shape derivatives at the six nodes (Modeler::SurfDerivativesInNodes_2ndQ).
std::vector<double> CurvedFaceNormalAt(Matrix<double> const& dxi, Matrix<double> const& deta,
                                       std::vector<boost::shared_ptr<Node> > const& nodes, unsigned j);

} // namespace Oxlume

#endif
