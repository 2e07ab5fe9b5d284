/*
 * Fixed-size quadrature rules for the reference triangle and tetrahedron. Each entry point builds
 * its conical-product rule once, through BuildTriangleRule or BuildTetrahedronRule, and hands out
 * copies through CopyTriangleRule or CopyTetrahedronRule. The number in a name is the point count
 * per direction, so OrderN gives N*N points on the triangle and N*N*N on the tetrahedron. The
 * caller's vectors are resized to that count, and the count is returned. If building a rule
 * throws, the static stays uninitialised and the next call tries again.
 */
#include "quadrature/GaussIntegrationTables.h"

#include "quadrature/GaussJacobi.h"

// Every rule is computed once, on first use, in long double from the Gauss-Jacobi formulas and
// kept; a call only copies the cached values into the caller's vectors. The initialisation of a
// function-local static is thread-safe, so concurrent first calls are fine.

namespace Oxlume
{

int GaussPoints2D_Order1(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    // One point per direction: u = 1/3 with weight 1/2 and v = 1/2 with weight 1 give the single
    // point (1/3, 1/3) with weight 1/2, the centroid carrying the whole area of the reference
    // triangle.
    static const QuadratureRule rule = BuildTriangleRule(1);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order2(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(2);
    // Two points per direction give 4 points; the first has the larger x, since the u nodes are
    // stored in falling order.
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order3(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(3);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order4(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(4);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order5(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(5);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order6(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(6);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order7(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(7);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order8(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(8);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order9(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(9);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order10(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(10);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order11(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(11);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order12(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(12);
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints2D_Order13(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTriangleRule(13);
    // The largest triangle rule, 13 * 13 = 169 points, whose weights still sum to 1/2, the area of
    // the reference triangle.
    return CopyTriangleRule(rule, x, y, w);
}

int GaussPoints3D_Order1(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    // u = 1/4 (weight 1/3), v = 1/3 (weight 1/2) and s = 1/2 (weight 1) give the point (1/4, 1/4,
    // 1/4) with weight 1/6, the whole volume of the reference tetrahedron.
    static const QuadratureRule rule = BuildTetrahedronRule(1);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order2(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(2);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order3(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(3);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order4(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(4);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order5(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(5);
    return CopyTetrahedronRule(rule, x, y, z, w);
}

int GaussPoints3D_Order6(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                         std::vector<double>& w)
{
    static const QuadratureRule rule = BuildTetrahedronRule(6);
    // 6 * 6 * 6 = 216 points, with z varying slowest and x fastest.
    return CopyTetrahedronRule(rule, x, y, z, w);
}

} // namespace Oxlume
