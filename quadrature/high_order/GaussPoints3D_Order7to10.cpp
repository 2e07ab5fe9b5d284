#include "quadrature/GaussIntegrationTables.h"

#include "quadrature/GaussJacobi.h"

// The tetrahedron rules with 7 to 10 points per direction are small enough to compute: each is
// formed once, on first use, in long double and kept; a call copies it into the caller's vectors.

namespace Oxlume
{

int GaussPoints3D_Order7(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(7);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order8(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(8);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order9(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(9);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order10(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                          std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(10);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

} // namespace Oxlume
