// Wall faces: "PEC", "SPEC", "PMC" and "TEPMC" statements collected for the build start, their
// face normals at every node of the face, and the orientation check of each kind's faces.

#include "modeler/modeler.h"

#include "modeler/face_normals.h"
#include "modeler/mesh_edges.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace Oxlume
{

enum WallKind
{
    PECWall = 0,
    SPECWall = 1,
    PMCWall = 2,
    TEPMCWall = 3
};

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
    char const* const operation = Modeler::WallKeywords[kind];
    std::vector<int> nodeIds;
    modeler.PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    modeler.FetchNodes(nodeIds, modeler.SurfaceNodeCount(), operation, nodes);
    std::vector<double> v = FlatFaceNormal(modeler.areaWeightedNormals, nodes, operation);
    Corners const face = FaceKey(ids);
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
        message << modeler.StatementName(Modeler::WallKeywords[kind]) << ": a face needs three corner node ids, got "
                << ids.size();
        throw std::invalid_argument(message.str());
    }
    return modeler.RecordWallFace(Modeler::WallElementKinds[kind], ids.data(), Modeler::WallKeywords[kind]);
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
    Corners const face = FaceKey(ids);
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
    std::unordered_map<Corners, std::size_t, TriangleHash> seen(2 * given.size());
    for (std::size_t f = 0; f < given.size(); ++f)
    {
        Corners const& c = given[f];
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            continue; // not a triangle: it has no edges to compare
        Corners turned = Turned(c);
        if (seen.count(turned))
            continue;
        Corners reversed = {{turned[0], turned[2], turned[1]}};
        std::unordered_map<Corners, std::size_t, TriangleHash>::const_iterator other = seen.find(reversed);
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
        CheckOrientation(wallFaceCorners[kind], Modeler::WallKeywords[kind]);
        wallFacesChecked[kind] = wallFaceCorners[kind].size();
    }
}

// After a change of element order or of the curved option the face normals of every wall in force
// are computed again, for the geometry of the new order: the high-order nodes of the order, and
// at the corners too, since a curved face's normal at its corners follows its middle nodes. The
// faces are taken in the order they were first given, each as its statement computes it at this
// order, so that every node's lists are those of a run at this order alone. A node whose lists
// changed gets its frame again at this build start; a node whose lists are what they were keeps
// its frame (straight faces have the same corner normals at every order). A face whose high-order
// nodes this order has not made (no "CreateHONodes" for it) adds nothing: no element of this order
// can use its nodes, and the first element of the build is refused. Nodes that are on no wall face
// at this order (the high-order nodes kept at order 1 for a return) keep their frames.
void Modeler::ReachWallNodesOfTheOrder()
{
    if (elementOrder == wallFramesOrder && curvedElements == wallFramesCurved)
        return;
    FaceNormalMap before[4];
    std::map<unsigned, std::vector<Corners> > facesBefore[4];
    std::set<unsigned> const changedBefore(wallNodesChanged);
    for (int kind = 0; kind < 4; ++kind)
    {
        before[kind].swap(NormalsOfKind(*this, static_cast<WallKind>(kind)));
        facesBefore[kind].swap(wallFacesAtNodes[kind]);
    }
    try
    {
        for (int kind = 0; kind < 4; ++kind)
            for (std::array<int, 3> const& corners : wallFaceCorners[kind])
            {
                std::vector<int> ids(corners.begin(), corners.end());
                std::vector<int> nodeIds;
                PushHONodesOnSurface(ids, nodeIds);
                if (nodeIds.size() != SurfaceNodeCount())
                    continue;
                if (kind == PECWall && curvedElements)
                    GenerateQPECElement(ids);
                else
                    AddFlatFaceNormal(*this, static_cast<WallKind>(kind), ids);
            }
    }
    catch (...)
    {
        for (int kind = 0; kind < 4; ++kind)
        {
            NormalsOfKind(*this, static_cast<WallKind>(kind)).swap(before[kind]);
            wallFacesAtNodes[kind].swap(facesBefore[kind]);
        }
        wallNodesChanged = changedBefore;
        throw;
    }
    // Every node the faces reached was marked; only those whose normals changed, or that have no
    // frame (a node made since the last build start), stay marked.
    wallNodesChanged = changedBefore;
    for (int kind = 0; kind < 4; ++kind)
    {
        FaceNormalMap const& now = NormalsOfKind(*this, static_cast<WallKind>(kind));
        for (FaceNormalMap::const_iterator it = now.begin(); it != now.end(); ++it)
        {
            FaceNormalMap::const_iterator old = before[kind].find(it->first);
            if (old == before[kind].end() || old->second != it->second || nodalNormals.count(it->first) == 0)
                wallNodesChanged.insert(it->first);
        }
    }
    wallFramesOrder = elementOrder;
    wallFramesCurved = curvedElements;
}

} // namespace Oxlume
