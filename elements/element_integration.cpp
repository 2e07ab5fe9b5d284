/*
 * Builds, caches and applies the reference numerics of Lagrange tetrahedra and triangles of order
 * 1 to 4. Node multi-indices are generated once per order into static tables, and the derivative
 * code multiplies one-variable factors selected by those indices. GetTetraShapeTable and
 * GetTriangleShapeTable build one table per (order, rule) pair under a mutex, combining a
 * quadrature rule, shape values from the Lagrange routines, barycentric partials and precomputed
 * mass and gradient integrals. The geometric helpers turn the first four or three node coordinates
 * of an element into volume, area and barycentric gradients. The straight-tetrahedron routines
 * chain those gradients with the reference partials to give Cartesian derivatives.
 */
#include "elements/element_integration.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/LagrangeBases.h"

namespace Oxlume {

namespace {

// Canonical node order of a tetrahedron of order k: corners, then the k - 1 nodes of each edge
// (0-1, 1-2, 2-0, 0-3, 1-3, 2-3) from its first corner, then the face nodes of the faces
// (0,1,2), (0,1,3), (1,2,3), (0,2,3) (centroid at order 3; at order 4 the nodes nearest the
// face's first, second and third corner), then the interior node of order 4.
std::vector<std::array<int, 4> > BuildTetraNodeIndices(int k)
{
    // The loops yield 4 corners, 6 (k - 1) edge nodes, then 4 face nodes at order 3 or 12 at order
    // 4, and 1 interior node at order 4: 4, 10, 20 and 35 nodes for k = 1 to 4. Every multi-index
    // sums to k.
    std::vector<std::array<int, 4> > nodes;
    for (int v = 0; v < 4; ++v) {
        std::array<int, 4> a = {{0, 0, 0, 0}};
        a[v] = k;
        nodes.push_back(a);
    }
    static const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int e = 0; e < 6; ++e) {
        // s counts up from the edge's first corner, so that corner's index falls from k - 1 to 1;
        // for k = 2 edge 0-1 gets the single midpoint index (1, 1, 0, 0).
        for (int s = 1; s < k; ++s) {
            std::array<int, 4> a = {{0, 0, 0, 0}};
            a[edges[e][0]] = k - s;
            a[edges[e][1]] = s;
            nodes.push_back(a);
        }
    }
    static const int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int f = 0; f < 4; ++f) {
        // Orders 1 and 2 have no face nodes, so neither branch adds anything for them.
        if (k == 3) {
            std::array<int, 4> a = {{0, 0, 0, 0}};
            for (int c = 0; c < 3; ++c)
                a[faces[f][c]] = 1;
            nodes.push_back(a);
        } else if (k == 4) {
            for (int near = 0; near < 3; ++near) {
                std::array<int, 4> a = {{0, 0, 0, 0}};
                // Each order-4 face index is a permutation of (2, 1, 1) on the face's corners;
                // face (0, 1, 3) with near = 2 gives (1, 1, 0, 2).
                for (int c = 0; c < 3; ++c)
                    a[faces[f][c]] = (c == near) ? 2 : 1;
                nodes.push_back(a);
            }
        }
    }
    if (k == 4) {
        std::array<int, 4> a = {{1, 1, 1, 1}};
        nodes.push_back(a);
    }
    return nodes;
}

// Canonical node order of a triangle of order k: corners, edges (0-1, 1-2, 2-0) from their first
// corner, then the face nodes (centroid at order 3; nearest corners 0, 1, 2 at order 4).
std::vector<std::array<int, 3> > BuildTriangleNodeIndices(int k)
{
    // The loops yield 3 corners, 3 (k - 1) edge nodes, then 1 face node at order 3 or 3 at order
    // 4: 3, 6, 10 and 15 nodes.
    std::vector<std::array<int, 3> > nodes;
    for (int v = 0; v < 3; ++v) {
        std::array<int, 3> a = {{0, 0, 0}};
        a[v] = k;
        nodes.push_back(a);
    }
    static const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; ++e) {
        for (int s = 1; s < k; ++s) {
            std::array<int, 3> a = {{0, 0, 0}};
            a[edges[e][0]] = k - s;
            a[edges[e][1]] = s;
            nodes.push_back(a);
        }
    }
    if (k == 3) {
        std::array<int, 3> a = {{1, 1, 1}};
        nodes.push_back(a);
    } else if (k == 4) {
        for (int near = 0; near < 3; ++near) {
            std::array<int, 3> a = {{1, 1, 1}};
            a[near] = 2;
            nodes.push_back(a);
        }
    }
    return nodes;
}

// Entry points that take an order call this before indexing any per-order table, so a bad order
// surfaces as std::invalid_argument.
void CheckOrder(int order)
{
    if (order < 1 || order > 4)
        throw std::invalid_argument("Lagrange element order must be 1 to 4");
}

// Value and derivative of the one-variable factor P_i(L) = prod_{r < i} (k L - r) / (r + 1).
inline void FactorAndDerivative(int k, int i, double L, double& value, double& derivative)
{
    // The product rule runs alongside the product: after each step dp is the derivative of the
    // partial product. For k = 2, i = 2 at L = 1 the factors 2 and 0.5 give p = 1 and dp = 3,
    // matching d/dL (2L^2 - L) = 4L - 1. With i = 0 the result is p = 1, dp = 0.
    double p = 1.0;
    double dp = 0.0;
    for (int r = 0; r < i; ++r) {
        double const factor = (k * L - r) / (r + 1);
        double const dfactor = static_cast<double>(k) / (r + 1);
        dp = dp * factor + p * dfactor;
        p *= factor;
    }
    value = p;
    derivative = dp;
}

template <std::size_t D>
void BarycentricPartials(int order, std::vector<std::array<int, D> > const& indices, double const* L,
                         double* dNdL)
{
    // The first index spans factor degrees 0 to 4, enough for the largest order. Each P_i(L_c) and
    // its derivative is computed once and reused by every node.
    double values[5][D];
    double derivatives[5][D];
    for (std::size_t c = 0; c < D; ++c)
        for (int i = 0; i <= order; ++i)
            FactorAndDerivative(order, i, L[c], values[i][c], derivatives[i][c]);
    for (std::size_t n = 0; n < indices.size(); ++n) {
        std::array<int, D> const& a = indices[n];
        // Each factor depends on one coordinate only, so dN/dL_c is the derivative of factor c
        // times the values of the other factors. The coordinates are treated as independent; these
        // partials become spatial derivatives only after chaining with barycentric gradients.
        for (std::size_t c = 0; c < D; ++c) {
            double d = derivatives[a[c]][c];
            for (std::size_t o = 0; o < D; ++o)
                if (o != c)
                    d *= values[a[o]][o];
            dNdL[D * n + c] = d;
        }
    }
}

std::unique_ptr<TetraShapeTable> BuildTetraShapeTable(int order, int rulePoints)
{
    // The rule is filled first because pointCount sizes the dNdL block and the shape values are
    // evaluated at the rule points.
    std::unique_ptr<TetraShapeTable> t(new TetraShapeTable);
    std::vector<std::array<int, 4> > const& indices = TetraNodeIndices(order);
    int const n = static_cast<int>(indices.size());
    t->order = order;
    t->nodeCount = n;
    t->pointCount = FillTetraRule(rulePoints, t->x, t->y, t->z, t->w);
    int const m = t->pointCount;
    TetraShapeValues(order, t->N, t->x, t->y, t->z);

    t->dNdL.assign(static_cast<std::size_t>(m) * n * 4, 0.0);
    for (int k = 0; k < m; ++k) {
        // Reference coordinates x, y, z are L1, L2, L3; L0 is their complement.
        double const L[4] = {1.0 - t->x[k] - t->y[k] - t->z[k], t->x[k], t->y[k], t->z[k]};
        TetraBarycentricPartials(order, L, &t->dNdL[static_cast<std::size_t>(k) * n * 4]);
    }

    t->nodeDNdL.assign(static_cast<std::size_t>(n) * n * 4, 0.0);
    t->nodeX.resize(n);
    t->nodeY.resize(n);
    t->nodeZ.resize(n);
    for (int j = 0; j < n; ++j) {
        // A node sits at L_m = index[m] / order, with x, y, z from indices 1 to 3; at order 2 the
        // index (1, 1, 0, 0) lands at (0.5, 0, 0).
        t->nodeX[j] = static_cast<double>(indices[j][1]) / order;
        t->nodeY[j] = static_cast<double>(indices[j][2]) / order;
        t->nodeZ[j] = static_cast<double>(indices[j][3]) / order;
        double const L[4] = {1.0 - t->nodeX[j] - t->nodeY[j] - t->nodeZ[j], t->nodeX[j], t->nodeY[j],
                             t->nodeZ[j]};
        TetraBarycentricPartials(order, L, &t->nodeDNdL[static_cast<std::size_t>(j) * n * 4]);
    }

    t->gradientIntegrals.assign(static_cast<std::size_t>(n) * n * 16, 0.0);
    t->massIntegrals.assign(static_cast<std::size_t>(n) * n, 0.0);
    if (order == 1) {
        // Linear elements: constant barycentric derivatives (dL_i/dL_c = delta_ic) and the exact
        // mass integrals 1/60 and 1/120 of the reference tetrahedron.
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // With dN_i/dL_c = delta_ic only the block entry c = i, d = j is non-zero, and its
                // integral is the reference volume 1/6.
                t->gradientIntegrals[(i * 4 + j) * 16 + 4 * i + j] = 1.0 / 6.0;
                t->massIntegrals[i * 4 + j] = (i == j) ? 1.0 / 60.0 : 1.0 / 120.0;
            }
        }
        // The order-1 table leaves here, so its integrals are the exact values above whatever
        // rulePoints is; dNdL and nodeDNdL are still the computed ones.
        return t;
    }
    // Pairs i <= j are summed; the pair (j, i) is the transposed mirror, so the tables are
    // exactly symmetric.
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            // G is accumulated in place, relying on the zero fill of gradientIntegrals above.
            double* G = &t->gradientIntegrals[(static_cast<std::size_t>(i) * n + j) * 16];
            double mass = 0.0;
            for (int k = 0; k < m; ++k) {
                double const* di = &t->dNdL[(static_cast<std::size_t>(k) * n + i) * 4];
                double const* dj = &t->dNdL[(static_cast<std::size_t>(k) * n + j) * 4];
                double const wk = t->w[k];
                for (int c = 0; c < 4; ++c)
                    for (int d = 0; d < 4; ++d)
                        G[4 * c + d] += wk * di[c] * dj[d];
                mass += wk * t->N(i, k) * t->N(j, k);
            }
            t->massIntegrals[static_cast<std::size_t>(i) * n + j] = mass;
            t->massIntegrals[static_cast<std::size_t>(j) * n + i] = mass;
            // The block of (j, i) is the transpose of that of (i, j), because swapping the two
            // functions swaps the roles of c and d in the integrand.
            double* H = &t->gradientIntegrals[(static_cast<std::size_t>(j) * n + i) * 16];
            for (int c = 0; c < 4; ++c)
                for (int d = 0; d < 4; ++d)
                    H[4 * d + c] = G[4 * c + d];
        }
    }
    return t;
}

std::unique_ptr<TriangleShapeTable> BuildTriangleShapeTable(int order, int rulePoints)
{
    std::unique_ptr<TriangleShapeTable> t(new TriangleShapeTable);
    // The triangle table keeps no node data and no gradient integrals, only the rule, shape
    // values, partials and mass matrix.
    int const n = static_cast<int>(TriangleNodeIndices(order).size());
    t->order = order;
    t->nodeCount = n;
    t->pointCount = FillTriangleRule(rulePoints, t->x, t->y, t->w);
    int const m = t->pointCount;
    TriangleShapeValues(order, t->N, t->x, t->y);
    t->dNdL.assign(static_cast<std::size_t>(m) * n * 3, 0.0);
    for (int k = 0; k < m; ++k) {
        double const L[3] = {1.0 - t->x[k] - t->y[k], t->x[k], t->y[k]};
        TriangleBarycentricPartials(order, L, &t->dNdL[static_cast<std::size_t>(k) * n * 3]);
    }
    t->massIntegrals.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            double mass = 0.0;
            for (int k = 0; k < m; ++k)
                mass += t->w[k] * t->N(i, k) * t->N(j, k);
            t->massIntegrals[static_cast<std::size_t>(i) * n + j] = mass;
            t->massIntegrals[static_cast<std::size_t>(j) * n + i] = mass;
        }
    return t;
}

} // namespace

std::vector<std::array<int, 4> > const& TetraNodeIndices(int order)
{
    CheckOrder(order);
    // A function-local static is initialised once, thread-safely, on the first call; the returned
    // reference stays valid to program end.
    static const std::vector<std::array<int, 4> > tables[4] = {BuildTetraNodeIndices(1), BuildTetraNodeIndices(2),
                                                               BuildTetraNodeIndices(3), BuildTetraNodeIndices(4)};
    return tables[order - 1];
}

std::vector<std::array<int, 3> > const& TriangleNodeIndices(int order)
{
    CheckOrder(order);
    static const std::vector<std::array<int, 3> > tables[4] = {
        BuildTriangleNodeIndices(1), BuildTriangleNodeIndices(2), BuildTriangleNodeIndices(3),
        BuildTriangleNodeIndices(4)};
    return tables[order - 1];
}

void TetraBarycentricPartials(int order, double const L[4], double* dNdL)
{
    // dNdL must hold 4 n doubles for the order's node count, 140 at order 4.
    BarycentricPartials<4>(order, TetraNodeIndices(order), L, dNdL);
}

void TriangleBarycentricPartials(int order, double const L[3], double* dNdL)
{
    // dNdL must hold 3 n doubles for the order's node count, 45 at order 4.
    BarycentricPartials<3>(order, TriangleNodeIndices(order), L, dNdL);
}

TetraShapeTable const& GetTetraShapeTable(int order, int rulePoints)
{
    CheckOrder(order);
    if (rulePoints < 1 || rulePoints > 13)
        throw std::invalid_argument("tetrahedron rule must have 1 to 13 points per direction");
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::unique_ptr<TetraShapeTable> > tables;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts a null entry for a new key. The lock covers lookup and build, so
    // concurrent first callers of one key wait rather than build twice. std::map does not move its
    // elements, so the returned reference survives later insertions. If the build throws, the
    // entry stays null and the next call tries again.
    std::unique_ptr<TetraShapeTable>& entry = tables[std::make_pair(order, rulePoints)];
    if (!entry)
        entry = BuildTetraShapeTable(order, rulePoints);
    return *entry;
}

TriangleShapeTable const& GetTriangleShapeTable(int order, int rulePoints)
{
    CheckOrder(order);
    if (rulePoints < 1 || rulePoints > 13)
        throw std::invalid_argument("triangle rule must have 1 to 13 points per direction");
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::unique_ptr<TriangleShapeTable> > tables;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<TriangleShapeTable>& entry = tables[std::make_pair(order, rulePoints)];
    if (!entry)
        entry = BuildTriangleShapeTable(order, rulePoints);
    return *entry;
}

int FillTetraRule(int rulePoints, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                  std::vector<double>& w)
{
    // rulePoints selects the tabulated rule, and the returned count becomes pointCount of the
    // tables.
    switch (rulePoints) {
    case 1: return GaussPoints3D_Order1(x, y, z, w);
    case 2: return GaussPoints3D_Order2(x, y, z, w);
    case 3: return GaussPoints3D_Order3(x, y, z, w);
    case 4: return GaussPoints3D_Order4(x, y, z, w);
    case 5: return GaussPoints3D_Order5(x, y, z, w);
    case 6: return GaussPoints3D_Order6(x, y, z, w);
    case 7: return GaussPoints3D_Order7(x, y, z, w);
    case 8: return GaussPoints3D_Order8(x, y, z, w);
    case 9: return GaussPoints3D_Order9(x, y, z, w);
    case 10: return GaussPoints3D_Order10(x, y, z, w);
    case 11: return GaussPoints3D_Order11(x, y, z, w);
    case 12: return GaussPoints3D_Order12(x, y, z, w);
    case 13: return GaussPoints3D_Order13(x, y, z, w);
    default: throw std::invalid_argument("tetrahedron rule must have 1 to 13 points per direction");
    }
}

int FillTriangleRule(int rulePoints, std::vector<double>& x, std::vector<double>& y, std::vector<double>& w)
{
    switch (rulePoints) {
    case 1: return GaussPoints2D_Order1(x, y, w);
    case 2: return GaussPoints2D_Order2(x, y, w);
    case 3: return GaussPoints2D_Order3(x, y, w);
    case 4: return GaussPoints2D_Order4(x, y, w);
    case 5: return GaussPoints2D_Order5(x, y, w);
    case 6: return GaussPoints2D_Order6(x, y, w);
    case 7: return GaussPoints2D_Order7(x, y, w);
    case 8: return GaussPoints2D_Order8(x, y, w);
    case 9: return GaussPoints2D_Order9(x, y, w);
    case 10: return GaussPoints2D_Order10(x, y, w);
    case 11: return GaussPoints2D_Order11(x, y, w);
    case 12: return GaussPoints2D_Order12(x, y, w);
    case 13: return GaussPoints2D_Order13(x, y, w);
    default: throw std::invalid_argument("triangle rule must have 1 to 13 points per direction");
    }
}

void TetraShapeValues(int order, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z)
{
    // Orders 1 to 4 all have cases, so the default only reaches CheckOrder, which throws.
    switch (order) {
    case 1: Lagrange3D_Ni_1st(N, x, y, z); break;
    case 2: Lagrange3D_Ni_2nd(N, x, y, z); break;
    case 3: Lagrange3D_Ni_3th(N, x, y, z); break;
    case 4: Lagrange3D_Ni_4th(N, x, y, z); break;
    default: CheckOrder(order);
    }
}

void TriangleShapeValues(int order, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y)
{
    switch (order) {
    case 1: Lagrange2D_Ni_1st(N, x, y); break;
    case 2: Lagrange2D_Ni_2nd(N, x, y); break;
    case 3: Lagrange2D_Ni_3th(N, x, y); break;
    case 4: Lagrange2D_Ni_4th(N, x, y); break;
    default: CheckOrder(order);
    }
}

// nodes must have at least count entries, and X at least count rows.
void NodeCoordinates(Element::NodesArrayType const& nodes, unsigned int count, double (*X)[3])
{
    for (unsigned int i = 0; i < count; ++i) {
        Node const& node = *nodes[i];
        X[i][0] = node[0];
        X[i][1] = node[1];
        X[i][2] = node[2];
    }
}

double TetraSignedVolume(Element::NodesArrayType const& nodes)
{
    double P[4][3];
    NodeCoordinates(nodes, 4, P);
    double a[3], b[3], c[3];
    for (int d = 0; d < 3; ++d) {
        a[d] = P[1][d] - P[0][d];
        b[d] = P[2][d] - P[0][d];
        c[d] = P[3][d] - P[0][d];
    }
    // Scalar triple product a . (b x c), whose sign follows the corner order; the reference
    // corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) give det 1 and volume 1/6.
    double const det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    return det / 6.0;
}

void TetraBarycentricGradients(Element::NodesArrayType const& nodes, double DN[3][4])
{
    double P[4][3];
    NodeCoordinates(nodes, 4, P);
    // With a = P1 - P0, b = P2 - P0, c = P3 - P0 the barycentric coordinates L1, L2, L3 are the
    // rows of [a b c]^-1 applied to x - P0: grad L1 = (b x c) / det, grad L2 = (c x a) / det,
    // grad L3 = (a x b) / det, det = 6 V_s. grad L0 is the cofactor of the face opposite P0,
    // (P3 - P1) x (P2 - P1) / det. Dividing by the signed determinant makes the gradients
    // independent of the orientation of the corner order.
    double a[3], b[3], c[3], e[3], f[3];
    for (int d = 0; d < 3; ++d) {
        a[d] = P[1][d] - P[0][d];
        b[d] = P[2][d] - P[0][d];
        c[d] = P[3][d] - P[0][d];
        e[d] = P[3][d] - P[1][d];
        f[d] = P[2][d] - P[1][d];
    }
    double const det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    // Row i pairs the vectors whose cross product is normal to the face opposite corner i. For the
    // reference tetrahedron (det 1), e x f = (-1, -1, -1) is grad L0 and b x c = (1, 0, 0) is grad
    // L1.
    double const* left[4] = {e, b, c, a};
    double const* right[4] = {f, c, a, b};
    for (int i = 0; i < 4; ++i) {
        double const* u = left[i];
        double const* v = right[i];
        DN[0][i] = (u[1] * v[2] - u[2] * v[1]) / det;
        DN[1][i] = (u[2] * v[0] - u[0] * v[2]) / det;
        DN[2][i] = (u[0] * v[1] - u[1] * v[0]) / det;
    }
}

double TriangleArea(Element::NodesArrayType const& nodes)
{
    double P[3][3];
    NodeCoordinates(nodes, 3, P);
    double u[3], v[3];
    for (int d = 0; d < 3; ++d) {
        u[d] = P[1][d] - P[0][d];
        v[d] = P[2][d] - P[0][d];
    }
    double const cx = u[1] * v[2] - u[2] * v[1];
    double const cy = u[2] * v[0] - u[0] * v[2];
    double const cz = u[0] * v[1] - u[1] * v[0];
    // The cross-product norm works for a triangle in any plane of space and gives 0 for collinear
    // corners.
    return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

void StraightTetraDerivatives(int order, double const DN[3][4], Matrix<double>& dNdx, Matrix<double>& dNdy,
                              Matrix<double>& dNdz, std::vector<double>& x, std::vector<double>& y,
                              std::vector<double>& z)
{
    CheckOrder(order);
    // n is the node count of the order (4, 10, 20 or 35) and m the number of points; y and z are
    // read only above order 1.
    unsigned int const n = static_cast<unsigned int>(TetraNodeIndices(order).size());
    unsigned int const m = static_cast<unsigned int>(x.size());
    dNdx.Resize(n, m);
    dNdy.Resize(n, m);
    dNdz.Resize(n, m);
    // Sized for 35 nodes of 4 partials, the largest order.
    double dNdL[35 * 4];
    for (unsigned int k = 0; k < m; ++k) {
        // N_i = L_i at order 1, so the partials are the identity, the same values the general
        // formula gives.
        if (order == 1) {
            for (unsigned int i = 0; i < 4; ++i)
                for (unsigned int c = 0; c < 4; ++c)
                    dNdL[4 * i + c] = (i == c) ? 1.0 : 0.0;
        } else {
            double const L[4] = {1.0 - x[k] - y[k] - z[k], x[k], y[k], z[k]};
            TetraBarycentricPartials(order, L, dNdL);
        }
        for (unsigned int i = 0; i < n; ++i) {
            double const* d = &dNdL[4 * i];
            // Chain rule dN_i/dx_c = sum over m of dN_i/dL_m dL_m/dx_c, over all four barycentric
            // coordinates.
            dNdx(i, k) = d[0] * DN[0][0] + d[1] * DN[0][1] + d[2] * DN[0][2] + d[3] * DN[0][3];
            dNdy(i, k) = d[0] * DN[1][0] + d[1] * DN[1][1] + d[2] * DN[1][2] + d[3] * DN[1][3];
            dNdz(i, k) = d[0] * DN[2][0] + d[1] * DN[2][1] + d[2] * DN[2][2] + d[3] * DN[2][3];
        }
    }
}

void StraightTetraDerivativesInNodes(int order, double const DN[3][4], Matrix<double>& dNdx,
                                     Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    // The node data do not depend on the rule; the one-point table is the cheapest holder.
    TetraShapeTable const& table = GetTetraShapeTable(order, 1);
    unsigned int const n = static_cast<unsigned int>(table.nodeCount);
    dNdx.Resize(n, n);
    dNdy.Resize(n, n);
    dNdz.Resize(n, n);
    for (unsigned int j = 0; j < n; ++j) {
        for (unsigned int i = 0; i < n; ++i) {
            // Block j of nodeDNdL holds the partials of every shape function at node j's reference
            // position, which becomes column j.
            double const* d = &table.nodeDNdL[(static_cast<std::size_t>(j) * n + i) * 4];
            dNdx(i, j) = d[0] * DN[0][0] + d[1] * DN[0][1] + d[2] * DN[0][2] + d[3] * DN[0][3];
            dNdy(i, j) = d[0] * DN[1][0] + d[1] * DN[1][1] + d[2] * DN[1][2] + d[3] * DN[1][3];
            dNdz(i, j) = d[0] * DN[2][0] + d[1] * DN[2][1] + d[2] * DN[2][2] + d[3] * DN[2][3];
        }
    }
}

} // namespace Oxlume
