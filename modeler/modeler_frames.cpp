// Boundary-condition faces, nodal frames and the reduced-component modes.
//
// A node with a boundary frame holds in its slots cEx, cEy, cEz the components along its unit
// normal n and the tangents t1, t2; in the axisymmetric mode an off-axis node without a boundary
// frame holds its components along phi, rho and the y axis. Frames are never stored: they are
// rebuilt from the normal or the node position with the same arithmetic at every use.

#include "modeler/modeler.h"

#include "modeler/face_normals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>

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
        if (modeler.nodalNormals.count(id) || !(modeler.DistanceToAxis(id) > 1e-12))
            continue;
        modeler.AxisymmetricCoordinates(id, ePhi, eRho, eY);
        Rotate(array, i, m, ePhi, eRho, eY);
    }
}

} // namespace

void Modeler::ZeroAndFix(Node& node, int slot)
{
    Variable<std::complex<double> > const& variable = slot == 0 ? cEx : (slot == 1 ? cEy : cEz);
    (*model)(variable, node) = complexZero;
    node.GetDof(static_cast<unsigned>(slot))->FixDof();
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

// Positions of the four kinds in Modeler::wallFaceCorners and Modeler::wallFacesAtNodes.
enum WallKind
{
    PECWall = 0,
    SPECWall = 1,
    PMCWall = 2,
    TEPMCWall = 3
};

static char const* const wallKindNames[4] = {"PEC", "SPEC", "PMC", "TEPMC"};

static Modeler::ElementKind const wallElementKinds[4] = {Modeler::PECKind, Modeler::SPECKind, Modeler::PMCKind,
                                                         Modeler::TEPMCKind};

static Modeler::FaceNormalMap& NormalsOfKind(Modeler& modeler, WallKind kind)
{
    Modeler::FaceNormalMap* const lists[4] = {&modeler.pecFaceNormals, &modeler.specFaceNormals,
                                              &modeler.pmcFaceNormals, &modeler.tepmcFaceNormals};
    return *lists[kind];
}

typedef std::array<int, 3> Corners;

// A triangle turned so that its smallest id comes first; the turning sense is kept.
static Corners Turned(Corners const& c)
{
    int first = 0;
    if (c[1] < c[first])
        first = 1;
    if (c[2] < c[first])
        first = 2;
    Corners t = {{c[first], c[(first + 1) % 3], c[(first + 2) % 3]}};
    return t;
}

// A triangle by its corners in ascending order: the same face in either turning sense.
static Corners Sorted(std::vector<int> const& ids)
{
    Corners c = {{ids[0], ids[1], ids[2]}};
    std::sort(c.begin(), c.end());
    return c;
}

// Appends the face's normal at a node, unless the face has reached the node already, in either
// sense: a face read again (a script read by several stages, a wall given again for a later build,
// also with its corners the other way round) weighs once in the frame of each of its nodes. A face
// given in both senses before one build start is refused by the orientation check. A face read
// again at another element order reaches the high-order nodes of that order.
static void AddNormalAtNode(Modeler& modeler, WallKind kind, Corners const& face, unsigned node,
                            std::vector<double> const& normal)
{
    std::vector<Corners>& faces = modeler.wallFacesAtNodes[kind][node];
    if (std::find(faces.begin(), faces.end(), face) != faces.end())
        return;
    faces.push_back(face);
    NormalsOfKind(modeler, kind)[node].push_back(normal);
    modeler.wallNodesChanged.insert(node);
}

// The face's flat normal (see FlatFaceNormal), added at every node of the face.
static void AddFlatFaceNormal(Modeler& modeler, WallKind kind, std::vector<int>& ids)
{
    char const* const operation = wallKindNames[kind];
    std::vector<int> nodeIds;
    modeler.PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    modeler.FetchNodes(nodeIds, modeler.SurfaceNodeCount(), operation, nodes);
    std::vector<double> v = FlatFaceNormal(modeler.areaWeightedNormals, nodes, operation);
    Corners const face = Sorted(ids);
    for (std::size_t i = 0; i < nodeIds.size(); ++i)
        AddNormalAtNode(modeler, kind, face, static_cast<unsigned>(nodeIds[i]), v);
}

// Records a wall face for the next build start: true for a face new to the run, neither in force
// nor collected since the last build start; a face given by another statement since the last build
// start is refused.
static bool CollectWallFace(Modeler& modeler, WallKind kind, std::vector<int> const& ids)
{
    if (ids.size() < 3)
    {
        std::ostringstream message;
        message << modeler.StatementName(wallKindNames[kind]) << ": a face needs three corner node ids, got "
                << ids.size();
        throw std::invalid_argument(message.str());
    }
    return modeler.RecordWallFace(wallElementKinds[kind], ids.data(), wallKindNames[kind]);
}

// A face new to the run joins its kind's faces for the orientation check.
static void KeepWallCorners(Modeler& modeler, WallKind kind, std::vector<int> const& ids)
{
    std::array<int, 3> corners = {{ids[0], ids[1], ids[2]}};
    modeler.wallFaceCorners[kind].push_back(corners);
}

void Modeler::GeneratePECElement(std::vector<int>& ids)
{
    bool const first = CollectWallFace(*this, PECWall, ids);
    if (curvedElements)
        GenerateQPECElement(ids);
    else
        AddFlatFaceNormal(*this, PECWall, ids);
    if (first)
        KeepWallCorners(*this, PECWall, ids);
}

void Modeler::GenerateSPECElement(std::vector<int>& ids)
{
    bool const first = CollectWallFace(*this, SPECWall, ids);
    AddFlatFaceNormal(*this, SPECWall, ids);
    if (first)
        KeepWallCorners(*this, SPECWall, ids);
}

void Modeler::GeneratePMCElement(std::vector<int>& ids)
{
    bool const first = CollectWallFace(*this, PMCWall, ids);
    AddFlatFaceNormal(*this, PMCWall, ids);
    if (first)
        KeepWallCorners(*this, PMCWall, ids);
}

void Modeler::GenerateTEPMCElement(std::vector<int>& ids)
{
    bool const first = CollectWallFace(*this, TEPMCWall, ids);
    AddFlatFaceNormal(*this, TEPMCWall, ids);
    if (first)
        KeepWallCorners(*this, TEPMCWall, ids);
}

void Modeler::SurfDerivativesInNodes_2ndQ(Matrix<double>& dxi, Matrix<double>& deta)
{
    static double const xi[6] = {0.0, 1.0, 0.0, 0.5, 0.5, 0.0};
    static double const eta[6] = {0.0, 0.0, 1.0, 0.0, 0.5, 0.5};
    dxi.Resize(6, 6);
    deta.Resize(6, 6);
    for (unsigned j = 0; j < 6; ++j)
    {
        double x = xi[j];
        double y = eta[j];
        dxi(0, j) = 4.0 * x + 4.0 * y - 3.0;
        dxi(1, j) = 4.0 * x - 1.0;
        dxi(2, j) = 0.0;
        dxi(3, j) = -8.0 * x - 4.0 * y + 4.0;
        dxi(4, j) = 4.0 * y;
        dxi(5, j) = -4.0 * y;
        deta(0, j) = 4.0 * x + 4.0 * y - 3.0;
        deta(1, j) = 0.0;
        deta(2, j) = 4.0 * y - 1.0;
        deta(3, j) = -4.0 * x;
        deta(4, j) = 4.0 * x;
        deta(5, j) = -8.0 * y - 4.0 * x + 4.0;
    }
}

void Modeler::GenerateQPECElement(std::vector<int>& ids)
{
    if (elementOrder != 2)
    {
        std::ostringstream message;
        message << "PEC: curved faces (\"QE\") are quadratic, but the element order is " << elementOrder;
        throw std::invalid_argument(message.str());
    }
    std::vector<int> nodeIds;
    PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(nodeIds, 6, "PEC", nodes);
    Matrix<double> dxi, deta;
    SurfDerivativesInNodes_2ndQ(dxi, deta);
    Corners const face = Sorted(ids);
    for (unsigned j = 0; j < 6; ++j)
    {
        std::vector<double> r = CurvedFaceNormalAt(dxi, deta, nodes, j);
        if (!areaWeightedNormals)
        {
            double length = Length(r);
            if (!(length > 0.0))
            {
                std::ostringstream message;
                message << "PEC: the curved face " << ids[0] << ", " << ids[1] << ", " << ids[2]
                        << " is degenerate at node " << nodeIds[j];
                throw std::invalid_argument(message.str());
            }
            for (int d = 0; d < 3; ++d)
                r[d] /= length;
        }
        AddNormalAtNode(*this, PECWall, face, static_cast<unsigned>(nodeIds[j]), r);
    }
}

namespace
{

struct CornersHash
{
    std::size_t operator()(Corners const& c) const
    {
        std::uint64_t h = static_cast<std::uint32_t>(c[0]);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(c[1]);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(c[2]);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// An edge by its two corner ids, the lower one first.
std::uint64_t EdgeKey(int a, int b)
{
    std::uint32_t lo = static_cast<std::uint32_t>(a < b ? a : b);
    std::uint32_t hi = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

struct EdgeHash
{
    std::size_t operator()(std::uint64_t key) const
    {
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(key ^ (key >> 31));
    }
};

// The faces that run along one edge: how many (counted up to three) and the first two of them, with
// whether each runs from the edge's lower id to its higher one.
struct EdgeUse
{
    unsigned faces;
    std::size_t first;
    std::size_t second;
    bool firstUpward;
    bool secondUpward;
};

std::ostream& operator<<(std::ostream& out, Corners const& c)
{
    return out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
}

[[noreturn]] void RefuseOrientation(char const* kind, Corners const& a, Corners const& b, char const* how)
{
    std::ostringstream message;
    message << kind << " faces " << a << " and " << b << " " << how
            << "; the faces of a wall must be oriented consistently (every face's corners in the same "
               "turning sense, seen from one side of the wall)";
    throw std::invalid_argument(message.str());
}

// Every face's normal is summed with its sign at its nodes, so two faces of one wall that meet at an
// edge must list their corners in the same turning sense: then they run along their shared edge in
// opposite directions. An edge of three or more faces (a junction of sheets) is not checked.
void CheckOrientation(std::vector<Corners> const& given, char const* kind)
{
    // Distinct faces: a triangle given twice in the same sense is one face; given in both senses,
    // its normals cancel, which is refused as well.
    std::vector<Corners> faces;
    faces.reserve(given.size());
    std::unordered_map<Corners, std::size_t, CornersHash> seen(2 * given.size());
    for (std::size_t f = 0; f < given.size(); ++f)
    {
        Corners const& c = given[f];
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            continue; // not a triangle: it has no edges to compare
        Corners turned = Turned(c);
        if (seen.count(turned))
            continue;
        Corners reversed = {{turned[0], turned[2], turned[1]}};
        std::unordered_map<Corners, std::size_t, CornersHash>::const_iterator other = seen.find(reversed);
        if (other != seen.end())
            RefuseOrientation(kind, faces[other->second], c, "are the same triangle in opposite senses");
        seen.emplace(turned, faces.size());
        faces.push_back(c);
    }

    std::unordered_map<std::uint64_t, EdgeUse, EdgeHash> edges(2 * faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int e = 0; e < 3; ++e)
        {
            int from = faces[f][e];
            int to = faces[f][(e + 1) % 3];
            EdgeUse& use = edges.emplace(EdgeKey(from, to), EdgeUse()).first->second;
            if (use.faces == 0)
            {
                use.first = f;
                use.firstUpward = from < to;
            }
            else if (use.faces == 1)
            {
                use.second = f;
                use.secondUpward = from < to;
            }
            if (use.faces < 3)
                ++use.faces;
        }

    // Faces in statement order, so that the first offending pair of the input is the one named.
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int e = 0; e < 3; ++e)
        {
            int from = faces[f][e];
            int to = faces[f][(e + 1) % 3];
            EdgeUse const& use = edges.find(EdgeKey(from, to))->second;
            if (use.faces == 2 && use.firstUpward == use.secondUpward)
            {
                std::ostringstream how;
                how << "share the edge " << std::min(from, to) << "-" << std::max(from, to)
                    << " and run along it in the same direction";
                RefuseOrientation(kind, faces[use.first], faces[use.second], how.str().c_str());
            }
        }
}

} // namespace

void Modeler::CheckWallOrientation()
{
    for (int kind = 0; kind < 4; ++kind)
    {
        if (wallFaceCorners[kind].size() == wallFacesChecked[kind])
            continue;
        CheckOrientation(wallFaceCorners[kind], wallKindNames[kind]);
        wallFacesChecked[kind] = wallFaceCorners[kind].size();
    }
}

namespace
{

// The nodes whose frames a build start rebuilds: those that got a wall face since the last build
// start and, for every contact record that holds one of them, both its nodes, since the partner
// takes the dependent node's conductor normals and the dependent node takes the partner's frame.
std::set<unsigned> NodesToRebuild(Modeler const& modeler)
{
    std::set<unsigned> nodes(modeler.wallNodesChanged);
    bool grown = !nodes.empty();
    while (grown)
    {
        grown = false;
        for (std::map<unsigned, Modeler::ContactPairData>::const_iterator it = modeler.contactPairs.begin();
             it != modeler.contactPairs.end(); ++it)
        {
            bool const own = nodes.count(it->first) > 0;
            bool const partner = nodes.count(it->second.partnerId) > 0;
            if (own == partner)
                continue;
            nodes.insert(it->first);
            nodes.insert(it->second.partnerId);
            grown = true;
        }
    }
    return nodes;
}

// After a change of element order (or of the curved option) the walls in force reach the nodes
// of the new order: a wall holds the field on every node of its faces, also on the high-order
// nodes made after the wall was given. The faces are taken in the order they were first given, as
// giving them all again would; a face reaches only the nodes it has not reached yet. A face whose
// high-order nodes this order has not made (no "CreateHONodes" for it) is left as it is: no
// element of this order can use its nodes.
void ReachNodesOfTheOrder(Modeler& modeler)
{
    if (modeler.elementOrder == modeler.wallFramesOrder && modeler.curvedElements == modeler.wallFramesCurved)
        return;
    modeler.wallFramesOrder = modeler.elementOrder;
    modeler.wallFramesCurved = modeler.curvedElements;
    for (int kind = 0; kind < 4; ++kind)
        for (std::array<int, 3> const& corners : modeler.wallFaceCorners[kind])
        {
            std::vector<int> ids(corners.begin(), corners.end());
            std::vector<int> nodeIds;
            modeler.PushHONodesOnSurface(ids, nodeIds);
            if (nodeIds.size() != modeler.SurfaceNodeCount())
                continue;
            Corners const face = Sorted(ids);
            bool reached = true;
            for (std::size_t i = 0; i < nodeIds.size() && reached; ++i)
            {
                std::vector<Corners> const& faces = modeler.wallFacesAtNodes[kind][static_cast<unsigned>(nodeIds[i])];
                reached = std::find(faces.begin(), faces.end(), face) != faces.end();
            }
            if (reached)
                continue;
            if (kind == PECWall && modeler.curvedElements)
                modeler.GenerateQPECElement(ids);
            else
                AddFlatFaceNormal(modeler, static_cast<WallKind>(kind), ids);
        }
}

} // namespace

void Modeler::SetNormals()
{
    CheckWallOrientation();
    ReachNodesOfTheOrder(*this);

    // The frames are set from lists that hold only the nodes to rebuild, each with the normals of all
    // its faces in force; the kept lists are put back afterwards. A frame is a function of all the
    // faces at its node, so a face read again, or given again for a later build, changes nothing,
    // and a new face rebuilds the frames of its nodes as if every face had come before the first
    // build start.
    std::set<unsigned> const nodes = NodesToRebuild(*this);
    FaceNormalMap* const lists[4] = {&pecFaceNormals, &specFaceNormals, &pmcFaceNormals, &tepmcFaceNormals};
    FaceNormalMap kept[4];
    for (int kind = 0; kind < 4; ++kind)
    {
        kept[kind].swap(*lists[kind]);
        for (std::set<unsigned>::const_iterator node = nodes.begin(); node != nodes.end(); ++node)
        {
            FaceNormalMap::const_iterator found = kept[kind].find(*node);
            if (found != kept[kind].end())
                lists[kind]->emplace_hint(lists[kind]->end(), *node, found->second);
        }
    }
    for (std::set<unsigned>::const_iterator node = nodes.begin(); node != nodes.end(); ++node)
        nodalNormals.erase(*node);
    try
    {
        AddContactPECNormals();
        SettingPECNormals();
        SettingSPECNormals();
        ForcePECNormalsInContact();
        SettingPMCNormals();
        SettingTEPMCNormals();
        OrtogonalizeContactNormals();
    }
    catch (...)
    {
        for (int kind = 0; kind < 4; ++kind)
            lists[kind]->swap(kept[kind]);
        throw;
    }
    for (int kind = 0; kind < 4; ++kind)
        lists[kind]->swap(kept[kind]);
    wallNodesChanged.clear();
    MarkWallFacesApplied();
}

namespace
{

// The unit sum of a node's face normals; a sum without direction is refused.
std::vector<double> AveragedNormal(unsigned nodeId, std::vector<std::vector<double> > const& normals,
                                   char const* kind)
{
    std::vector<double> s(3, 0.0);
    double magnitudes = 0.0;
    for (std::size_t i = 0; i < normals.size(); ++i)
    {
        for (int d = 0; d < 3; ++d)
            s[d] += normals[i][d];
        magnitudes += Length(normals[i]);
    }
    double length = Length(s);
    if (!(length > 1e-12 * magnitudes))
    {
        std::ostringstream message;
        message << kind << " faces: the face normals at node " << nodeId
                << " cancel out, so the node has no boundary normal";
        throw std::invalid_argument(message.str());
    }
    for (int d = 0; d < 3; ++d)
        s[d] /= length;
    return s;
}

} // namespace

// One kind of face: a node without a frame gets the averaged normal and the listed components fixed
// at zero; PEC also replaces an existing frame. For the other kinds an existing normal is replaced by
// its part orthogonal to the new one, unless the two are parallel: then it stays as it is.
static void SettingFaceNormals(Modeler& modeler, Modeler::FaceNormalMap& list, bool replaces,
                               std::vector<int> const& slots, char const* kind)
{
    for (Modeler::FaceNormalMap::iterator it = list.begin(); it != list.end(); ++it)
    {
        unsigned id = it->first;
        std::vector<double> n = AveragedNormal(id, it->second, kind);
        std::map<unsigned, std::vector<double> >::iterator existing = modeler.nodalNormals.find(id);
        if (replaces || existing == modeler.nodalNormals.end())
        {
            modeler.nodalNormals[id] = n;
            boost::shared_ptr<Node> node = modeler.NodeOfId(static_cast<int>(id), kind);
            for (std::size_t s = 0; s < slots.size(); ++s)
                modeler.ZeroAndFix(*node, slots[s]);
            continue;
        }
        Vector<double> a;
        a.assign(existing->second.begin(), existing->second.end());
        Vector<double> b;
        b.assign(n.begin(), n.end());
        // Parallel normals leave no orthogonal part: keep the existing frame.
        double cross[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
        double crossLength = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        double aLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (!(crossLength > 1e-10 * aLength))
            continue;
        Vector<double> c;
        modeler.Ortogonalization(a, b, c);
        existing->second.assign(c.begin(), c.end());
    }
    list.clear();
}

void Modeler::SettingPECNormals()
{
    SettingFaceNormals(*this, pecFaceNormals, true, {1, 2}, "PEC");
}

void Modeler::SettingSPECNormals()
{
    SettingFaceNormals(*this, specFaceNormals, false, {1, 2}, "SPEC");
}

void Modeler::SettingPMCNormals()
{
    SettingFaceNormals(*this, pmcFaceNormals, false, {0}, "PMC");
}

void Modeler::SettingTEPMCNormals()
{
    SettingFaceNormals(*this, tepmcFaceNormals, false, {0}, "TEPMC");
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
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        ZeroAndFix(node, 1);
        ZeroAndFix(node, 2);
        double x = node[0];
        double z = node[2];
        if (nodalNormals.count(static_cast<unsigned>(node.Id)) || !(std::sqrt(x * x + z * z) > 1e-12))
            ZeroAndFix(node, 0);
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
        if (nodalNormals.count(id) || !(std::sqrt(x * x + z * z) > 1e-12))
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
