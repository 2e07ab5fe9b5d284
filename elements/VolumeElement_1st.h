#ifndef OXLUME_VOLUME_ELEMENT_1ST_H
#define OXLUME_VOLUME_ELEMENT_1ST_H

#include <complex>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"
#include "elements/element.h"

namespace Oxlume {

// Straight-sided tetrahedron of order 1 (4 nodes, 12 equations) with the material of its
// property id: the regularised vector Helmholtz operator
//   nu [curl N_i e_a . curl N_j e_b + s div N_i e_a div N_j e_b] - omega^2 eps_c N_i e_a . N_j e_b
// (s = 0 when the regularisation switch is 0.0, else 1). Only the four corners enter the
// geometry; the other nodes are taken at their nominal positions.
class VolumeElement_1st final : public Element {
public:
    static const unsigned int NodeCount = 4;

    // Raises std::invalid_argument when the property set is empty or the node list holds fewer
    // than 4 nodes.
    VolumeElement_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    using Element::GetEquationIdVector;

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
    void CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                              Vector<std::complex<double> >& rHz) override;
    void SetPeso(double value) override { peso = value; }

    // Volume |det[P1 - P0, P2 - P0, P3 - P0]| / 6 of the corners.
    double Calculate_Volume();
    // DN[c][i] = dL_i/dx_c, the gradients of the barycentric coordinates.
    void Calculate_DN(double DN[3][4]);
    // x, y, z derivatives of the shape functions at the reference points (x_k, y_k, z_k):
    // n x m matrices, row = node, column = point.
    void LagrangeDerivatives3D_1st(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                  std::vector<double>& x, std::vector<double>& y, std::vector<double>& z);
    // The same at the element's own nodes: n x n, row = shape function, column = node.
    void DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz);
    // Distance in the x-y plane from (20, 5) of the reference point (a, b, c) mapped onto the
    // element.
    double RtoS(double a, double b, double c);

private:
    double peso;
};

} // namespace Oxlume

#endif
