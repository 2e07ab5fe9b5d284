// Nodal frames in use and the reduced-component modes.
//
// A node with a boundary frame holds in its slots cEx, cEy, cEz the components along its unit
// normal n and the tangents t1, t2; in the axisymmetric mode an off-axis node without a boundary
// frame (farther from the y axis than the rounding of the model's size, core/lengths.h) holds its components along phi, rho and the y axis. Frames are never stored: they are
// rebuilt from the normal or the node position with the same arithmetic at every use. The wall
// faces that give the normals are collected in modeler_walls.cpp; the build start sets the frames
// from them in modeler_wall_frames.cpp.

#include "modeler/modeler.h"
#include "core/lengths.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Oxlume
{

namespace
{

// Rotates the triplet (i, i+m, i+2m) of a vector into the frame of rows a, b, c.
void Rotate(Vector<std::complex<double> >& f, std::size_t i, std::size_t m, std::vector<double> const& a,
            std::vector<double> const& b, std::vector<double> const& c)
{
    std::complex<double> F[3] = {f[i], f[i + m], f[i + 2 * m]};
    f[i] = a[0] * F[0] + a[1] * F[1] + a[2] * F[2];
    f[i + m] = b[0] * F[0] + b[1] * F[1] + b[2] * F[2];
    f[i + 2 * m] = c[0] * F[0] + c[1] * F[1] + c[2] * F[2];
}

// K' = R K R^T on the rows and columns (i, i+m, i+2m) of a matrix.
void Rotate(Matrix<std::complex<double> >& k, std::size_t i, std::size_t m, std::vector<double> const& a,
            std::vector<double> const& b, std::vector<double> const& c)
{
    std::size_t size = 3 * m;
    for (std::size_t r = 0; r < size; ++r)
    {
        Vector<std::complex<double> >& row = k[static_cast<unsigned>(r)];
        std::complex<double> G[3] = {row[i], row[i + m], row[i + 2 * m]};
        row[i] = a[0] * G[0] + a[1] * G[1] + a[2] * G[2];
        row[i + m] = b[0] * G[0] + b[1] * G[1] + b[2] * G[2];
        row[i + 2 * m] = c[0] * G[0] + c[1] * G[1] + c[2] * G[2];
    }
    Vector<std::complex<double> >& r0 = k[static_cast<unsigned>(i)];
    Vector<std::complex<double> >& r1 = k[static_cast<unsigned>(i + m)];
    Vector<std::complex<double> >& r2 = k[static_cast<unsigned>(i + 2 * m)];
    for (std::size_t col = 0; col < size; ++col)
    {
        std::complex<double> H[3] = {r0[col], r1[col], r2[col]};
        r0[col] = a[0] * H[0] + a[1] * H[1] + a[2] * H[2];
        r1[col] = b[0] * H[0] + b[1] * H[1] + b[2] * H[2];
        r2[col] = c[0] * H[0] + c[1] * H[1] + c[2] * H[2];
    }
}

// The rotations address the three components of node i at i, i + m and i + 2m: the element's vector
// or square matrix must have exactly 3m of them.
void CheckFrameSize(std::size_t m, Vector<std::complex<double> > const& f, char const* operation)
{
    if (f.size() != 3 * m)
    {
        std::ostringstream message;
        message << operation << ": an element with " << m << " nodes has " << f.size() << " vector entries";
        throw std::logic_error(message.str());
    }
}

void CheckFrameSize(std::size_t m, Matrix<std::complex<double> > const& k, char const* operation)
{
    std::vector<Matrix<std::complex<double> >::RowType> const& rows = k.Rows();
    bool square = rows.size() == 3 * m;
    for (std::size_t r = 0; square && r < rows.size(); ++r)
        square = rows[r].size() == 3 * m;
    if (!square)
    {
        std::ostringstream message;
        message << operation << ": an element with " << m << " nodes has a matrix of " << rows.size()
                << " rows, not " << 3 * m << " by " << 3 * m;
        throw std::logic_error(message.str());
    }
}

// Rotates the element's vector or matrix into the frame (n, t1, t2) of every node with a boundary frame.
template <class TArray>
void RotateIntoBoundaryFrames(Modeler& modeler, std::vector<int> const& nodeIds, TArray& array)
{
    std::size_t m = nodeIds.size();
    CheckFrameSize(m, array, "boundary frame");
    std::vector<double> t1, t2;
    for (std::size_t i = 0; i < m; ++i)
    {
        std::map<unsigned, std::vector<double> >::iterator found =
            modeler.nodalNormals.find(static_cast<unsigned>(nodeIds[i]));
        if (found == modeler.nodalNormals.end())
            continue;
        modeler.TangencialCoordinates(found->second, t1, t2);
        Rotate(array, i, m, found->second, t1, t2);
    }
}

// Rotates the element's vector or matrix into the frame (phi, rho, y) of every off-axis node without
// a boundary frame.
template <class TArray>
void RotateIntoAxisymmetricFrames(Modeler& modeler, std::vector<int> const& nodeIds, TArray& array)
{
    std::size_t m = nodeIds.size();
    CheckFrameSize(m, array, "axisymmetric frame");
    std::vector<double> ePhi, eRho, eY;
    for (std::size_t i = 0; i < m; ++i)
    {
        unsigned id = static_cast<unsigned>(nodeIds[i]);
        if (modeler.nodalNormals.count(id) || OnAxis(modeler.DistanceToAxis(id), modeler.ModelSize()))
            continue;
        modeler.AxisymmetricCoordinates(id, ePhi, eRho, eY);
        Rotate(array, i, m, ePhi, eRho, eY);
    }
}

} // namespace

// The nodal value is left alone: it is the last solve's, which what reads the solution after a
// build start still measures, and the next solve sets every node's value (a fixed component to 0).
void Modeler::ZeroAndFix(Node& node, int slot)
{
    node.GetDof(static_cast<unsigned>(slot))->FixDof();
    // Fixed for a reason of its own: a wall frame made again leaves it fixed.
    std::map<unsigned, unsigned>::iterator own = wallFixedSlots.find(static_cast<unsigned>(node.Id));
    if (own != wallFixedSlots.end())
    {
        own->second &= ~(1u << slot);
        if (own->second == 0)
            wallFixedSlots.erase(own);
    }
}

void Modeler::FixForWallFrame(Node& node, int slot)
{
    boost::shared_ptr<Dof> dof = node.GetDof(static_cast<unsigned>(slot));
    if (dof->IsFixed())
        return;
    dof->FixDof();
    wallFixedSlots[static_cast<unsigned>(node.Id)] |= 1u << slot;
}

void Modeler::ReleaseWallFrame(unsigned nodeId)
{
    nodalNormals.erase(nodeId);
    std::map<unsigned, unsigned>::iterator own = wallFixedSlots.find(nodeId);
    if (own == wallFixedSlots.end())
        return;
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "wall frame");
    for (int slot = 0; slot < 3; ++slot)
        if (own->second & (1u << slot))
            node->GetDof(static_cast<unsigned>(slot))->FreeDof();
    wallFixedSlots.erase(own);
}

void Modeler::TangencialCoordinates(std::vector<double>& n, std::vector<double>& t1, std::vector<double>& t2)
{
    t1.resize(3);
    t2.resize(3);
    double c = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    if (c > 0.0)
    {
        t1[0] = n[1] / c;
        t1[1] = -n[0] / c;
        t1[2] = 0.0;
    }
    else
    {
        t1[0] = n[2];
        t1[1] = 0.0;
        t1[2] = 0.0;
    }
    t2[0] = n[1] * t1[2] - n[2] * t1[1];
    t2[1] = n[2] * t1[0] - n[0] * t1[2];
    t2[2] = n[0] * t1[1] - n[1] * t1[0];
}

void Modeler::Ortogonalization(Vector<double>& a, Vector<double>& b, Vector<double>& c)
{
    double p[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
    c.resize(3);
    c[0] = p[1] * b[2] - p[2] * b[1];
    c[1] = p[2] * b[0] - p[0] * b[2];
    c[2] = p[0] * b[1] - p[1] * b[0];
    double s = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; ++i)
        c[i] *= 1.0 / s;
}

void Modeler::HO_TR(std::vector<int>& nodeIds, Vector<std::complex<double> >& f)
{
    if (nodalNormals.empty() || modeEz3D)
        return;
    RotateIntoBoundaryFrames(*this, nodeIds, f);
}

void Modeler::HO_TKT(std::vector<int>& nodeIds, Matrix<std::complex<double> >& k)
{
    if (nodalNormals.empty() || modeEz3D)
        return;
    RotateIntoBoundaryFrames(*this, nodeIds, k);
}

double Modeler::DistanceToAxis(unsigned nodeId)
{
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "axisymmetric frame");
    double x = (*node)[0];
    double z = (*node)[2];
    return std::sqrt(x * x + z * z);
}

void Modeler::AxisymmetricCoordinates(unsigned nodeId, std::vector<double>& ePhi, std::vector<double>& eRho,
                                      std::vector<double>& eY)
{
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "axisymmetric frame");
    double x = (*node)[0];
    double z = (*node)[2];
    double rho = std::sqrt(x * x + z * z);
    eRho.assign(3, 0.0);
    eRho[0] = x;
    eRho[2] = z;
    if (rho > 0.0)
    {
        eRho[0] /= rho;
        eRho[2] /= rho;
    }
    ePhi.assign(3, 0.0);
    ePhi[0] = -eRho[2];
    ePhi[2] = eRho[0];
    eY.assign(3, 0.0);
    eY[1] = 1.0;
}

void Modeler::Axisym_TR(std::vector<int>& nodeIds, Vector<std::complex<double> >& f)
{
    if (!modeEa3D)
        return;
    RotateIntoAxisymmetricFrames(*this, nodeIds, f);
}

void Modeler::Axisym_TKT(std::vector<int>& nodeIds, Matrix<std::complex<double> >& k)
{
    if (!modeEa3D)
        return;
    RotateIntoAxisymmetricFrames(*this, nodeIds, k);
}

void Modeler::SetAllcEzToCero()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ZeroAndFix(*nodes[i], 2);
}

void Modeler::SetAllcExyToCero()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        ZeroAndFix(*nodes[i], 0);
        ZeroAndFix(*nodes[i], 1);
    }
}

void Modeler::SetAllcEyzToCero()
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    axisSizeAtBuildStart = ModelSize();
    axisJudgedWithoutTetrahedra = tetrahedronCornerCount == 0;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        ZeroAndFix(node, 1);
        ZeroAndFix(node, 2);
        double x = node[0];
        double z = node[2];
        if (nodalNormals.count(static_cast<unsigned>(node.Id)) || OnAxis(std::sqrt(x * x + z * z), ModelSize()))
            ZeroAndFix(node, 0);
    }
}

// A build start before any tetrahedron is read (an order-1 case run without "CreateHONodes", whose
// tetrahedra the build reads) judged the nodes on the axis against the extent of every node read.
// The tetrahedra, read by now, may use nodes of a smaller extent: a node far off that no element uses
// widened it. A node they use that was on the axis then and is off it against the nodes they use had
// its azimuthal field fixed to zero where the field is free: the system is not the model's.
void Modeler::CheckAxisOfBuildStart()
{
    if (!modeEa3D || !axisJudgedWithoutTetrahedra)
        return;
    double const size = ModelSize();
    if (!(size < axisSizeAtBuildStart))
        return;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::size_t const count = std::min(tetrahedronCorners.size(), nodes.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        Node const& node = *nodes[i];
        double const rho = std::sqrt(node[0] * node[0] + node[2] * node[2]);
        if (!tetrahedronCorners[i] || nodalNormals.count(static_cast<unsigned>(node.Id)) ||
            !OnAxis(rho, axisSizeAtBuildStart) || OnAxis(rho, size))
            continue;
        std::ostringstream message;
        message << StatementName("Solve") << ": the axisymmetric mode (\"Ea3D\") fixed the azimuthal field of the node "
                << node.Id << ", " << rho << " m from the y axis, to zero at the build start ("
                << StatementText("ElementsGroup", buildStartPlace)
                << ") as a node on the axis: no tetrahedron had been read, so a millionth of the extent of every node "
                   "read, "
                << axisSizeAtBuildStart << " m, took it to the axis; the nodes of the tetrahedra read since extend "
                << size << " m, and against that the node lies off the axis, where its field is free. A node that no "
                   "element uses widens the extent of every node read: read the tetrahedra before the build start "
                   "(\"ProblemType = CreateHONodes\" before \"ElementsGroup\"), or leave out the nodes that no "
                   "element uses";
        throw std::runtime_error(message.str());
    }
}

void Modeler::UpdateAxisToCartesian()
{
    if (!modeEa3D)
        return;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::vector<double> ePhi, eRho, eY;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        unsigned id = static_cast<unsigned>(node.Id);
        double x = node[0];
        double z = node[2];
        if (nodalNormals.count(id) || OnAxis(std::sqrt(x * x + z * z), ModelSize()))
            continue;
        AxisymmetricCoordinates(id, ePhi, eRho, eY);
        std::complex<double>& vx = (*model)(cEx, node);
        std::complex<double>& vy = (*model)(cEy, node);
        std::complex<double>& vz = (*model)(cEz, node);
        std::complex<double> a = vx, b = vy, c = vz;
        vx = a * ePhi[0] + b * eRho[0] + c * eY[0];
        vy = a * ePhi[1] + b * eRho[1] + c * eY[1];
        vz = a * ePhi[2] + b * eRho[2] + c * eY[2];
    }
}

void Modeler::UpdateCoordEPEC()
{
    if (nodalNormals.empty() || modeEz3D)
        return;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::vector<double> t1, t2;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        std::map<unsigned, std::vector<double> >::iterator found =
            nodalNormals.find(static_cast<unsigned>(node.Id));
        if (found == nodalNormals.end())
            continue;
        std::vector<double>& n = found->second;
        TangencialCoordinates(n, t1, t2);
        std::complex<double>& vx = (*model)(cEx, node);
        std::complex<double>& vy = (*model)(cEy, node);
        std::complex<double>& vz = (*model)(cEz, node);
        std::complex<double> a = vx, b = vy, c = vz;
        vx = a * n[0] + b * t1[0] + c * t2[0];
        vy = a * n[1] + b * t1[1] + c * t2[1];
        vz = a * n[2] + b * t1[2] + c * t2[2];
    }
}

} // namespace Oxlume
