// Geometry of the region integrals: volumes and areas of straight elements and the Jacobians of
// the curved quadratic triangle and tetrahedron.

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>

namespace Oxlume
{

double Modeler::ModelSize()
{
    // The cached size is returned while the node count and the counts of tetrahedron corners and
    // curved middle nodes all match those recorded at the last measurement; any change in one of
    // them measures again.
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    if (nodes.size() == modelSizeNodes && tetrahedronCornerCount == modelSizeCorners &&
        curvedMiddleNodeCount == modelSizeMiddles)
        return modelSize;
    // A node counts when a tetrahedron takes it as a corner or as the middle node of a curved edge;
    // before any tetrahedron is read, every node does.
    bool const anyTetrahedron = tetrahedronCornerCount > 0;
    double low[3] = {0.0, 0.0, 0.0}, high[3] = {0.0, 0.0, 0.0};
    bool first = true;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        // The flag arrays can be shorter than the node array, so an index past their end counts as
        // unused rather than being read.
        bool const used = !anyTetrahedron || (i < tetrahedronCorners.size() && tetrahedronCorners[i]) ||
                          (i < curvedMiddleNodes.size() && curvedMiddleNodes[i].edge[0] != 0);
        if (!used)
            continue;
        for (int d = 0; d < 3; ++d)
        {
            double c = (*nodes[i])[static_cast<unsigned>(d)];
            if (first || c < low[d])
                low[d] = c;
            if (first || c > high[d])
                high[d] = c;
        }
        // The first counted node sets both bounds, so the box starts from a real point and not
        // from the origin.
        first = false;
    }
    // The size is the largest extent along any axis: nodes spanning x 0 to 2, y 0 to 5 and z fixed
    // at 1 give 5; with no counted node it stays 0.
    modelSize = 0.0;
    for (int d = 0; d < 3; ++d)
        modelSize = std::max(modelSize, high[d] - low[d]);
    modelSizeNodes = nodes.size();
    modelSizeCorners = tetrahedronCornerCount;
    modelSizeMiddles = curvedMiddleNodeCount;
    return modelSize;
}

// Only the first four nodes are read, so the middle nodes of a high-order element are ignored.
// Taking the absolute value makes the result the same for either corner orientation: corners
// (0,0,0), (1,0,0), (0,1,0), (0,0,1) give det 1 and volume 1/6.
double Modeler::VolumeOfTetrahedra(std::vector<boost::shared_ptr<Node> > const& nodes)
{
    Node const& p0 = *nodes[0];
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int d = 0; d < 3; ++d)
            a[r][d] = (*nodes[r + 1])[d] - p0[d];
    double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                 a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    return std::fabs(det) / 6.0;
}

// Only the first three nodes are read. The order of the two edges in the cross product changes
// only its sign, so corners (0,0,0), (1,0,0), (0,1,0) give area 0.5.
double Modeler::AreaOfTriangle(std::vector<boost::shared_ptr<Node> >& nodes)
{
    Node const& p0 = *nodes[0];
    Node const& p1 = *nodes[1];
    Node const& p2 = *nodes[2];
    double u[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double v[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// This is the six-node triangle: corners 0 to 2, then the mid-edge nodes 3 (edge 0-1), 4 (edge
// 1-2) and 5 (edge 2-0). At each point, a and b are the tangents along xi and eta, and the length
// of a×b is the area scale. The straight triangle (0,0,0), (1,0,0), (0,1,0) with exact midpoints
// gives 1, which is twice its area.
void Modeler::Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                             std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::size_t const n = xi.size();
    detJ.resize(n, 0.0);
    for (std::size_t p = 0; p < n; ++p)
    {
        double const s = xi[p];
        double const t = eta[p];
        double const dXi[6] = {4 * s + 4 * t - 3, 4 * s - 1, 0.0, 4 - 8 * s - 4 * t, 4 * t, -4 * t};
        double const dEta[6] = {4 * s + 4 * t - 3, 0.0, 4 * t - 1, -4 * s, 4 * s, 4 - 4 * s - 8 * t};
        double a[3] = {0.0, 0.0, 0.0};
        double b[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < 6; ++j)
        {
            Node const& node = *nodes[j];
            for (int d = 0; d < 3; ++d)
            {
                a[d] += dXi[j] * node[d];
                b[d] += dEta[j] * node[d];
            }
        }
        double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        detJ[p] = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
}

// Rows are the ten nodes and columns are the points. After the corners come edge nodes 4 (0-1), 5
// (1-2), 6 (0-2), 7 (0-3), 8 (1-3) and 9 (2-3), with l0 the barycentric coordinate of corner 0.
void Modeler::NaturalDerivatives3D_2ndQ(Matrix<double>& dNdXi, Matrix<double>& dNdEta, Matrix<double>& dNdZeta,
                                        std::vector<double>& xi, std::vector<double>& eta,
                                        std::vector<double>& zeta)
{
    unsigned const n = static_cast<unsigned>(xi.size());
    dNdXi.Resize(10, n);
    dNdEta.Resize(10, n);
    dNdZeta.Resize(10, n);
    for (unsigned p = 0; p < n; ++p)
    {
        double const x = xi[p];
        double const y = eta[p];
        double const z = zeta[p];
        double const l0 = 1.0 - x - y - z;
        double const dx[10] = {1 - 4 * l0, 4 * x - 1, 0.0, 0.0, 4 * l0 - 4 * x, 4 * y, -4 * y, -4 * z, 4 * z, 0.0};
        double const dy[10] = {1 - 4 * l0, 0.0, 4 * y - 1, 0.0, -4 * x, 4 * x, 4 * l0 - 4 * y, -4 * z, 0.0, 4 * z};
        double const dz[10] = {1 - 4 * l0, 0.0, 0.0, 4 * z - 1, -4 * x, 0.0, -4 * y, 4 * l0 - 4 * z, 4 * x, 4 * y};
        for (unsigned i = 0; i < 10; ++i)
        {
            dNdXi(i, p) = dx[i];
            dNdEta(i, p) = dy[i];
            dNdZeta(i, p) = dz[i];
        }
    }
}

void Modeler::Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                             std::vector<double>& zeta, std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::size_t const n = xi.size();
    detJ.resize(n, 0.0);
    Matrix<double> dXi, dEta, dZeta;
    NaturalDerivatives3D_2ndQ(dXi, dEta, dZeta, xi, eta, zeta);
    for (std::size_t p = 0; p < n; ++p)
    {
        unsigned const column = static_cast<unsigned>(p);
        // Entry j[d][k] is the derivative of coordinate d along natural direction k. For the
        // straight unit tetrahedron with exact midpoints this is the identity matrix, so detJ is
        // 1, which is six times its volume.
        double j[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (unsigned i = 0; i < 10; ++i)
        {
            Node const& node = *nodes[i];
            for (int d = 0; d < 3; ++d)
            {
                j[d][0] += node[d] * dXi(i, column);
                j[d][1] += node[d] * dEta(i, column);
                j[d][2] += node[d] * dZeta(i, column);
            }
        }
        // Signed: a curved tetrahedron is expected with its corners in positive orientation.
        detJ[p] = j[0][0] * j[1][1] * j[2][2] + j[0][1] * j[1][2] * j[2][0] + j[0][2] * j[1][0] * j[2][1] -
                  j[0][0] * j[1][2] * j[2][1] - j[0][1] * j[1][0] * j[2][2] - j[0][2] * j[1][1] * j[2][0];
    }
}

} // namespace Oxlume
