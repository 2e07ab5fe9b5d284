// High-order nodes and the canonical node lists of elements.
//
// Edge, face and volume entries are kept under the product of their corner ids (wrapping modulo
// 2^32); a key is shared by unrelated edges or faces, so every lookup compares the stored corners.

#include "modeler/modeler.h"

#include "modeler/positions.h"

#include "elements/curved_fold.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

namespace Oxlume
{

namespace
{

unsigned KeyOf(unsigned a, unsigned b)
{
    return a * b;
}

unsigned KeyOf(unsigned a, unsigned b, unsigned c)
{
    return a * b * c;
}

bool BeginsWith(std::vector<unsigned> const& entry, unsigned const* corners, std::size_t count)
{
    if (entry.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (entry[i] != corners[i])
            return false;
    return true;
}

std::vector<unsigned> const* FindEntry(Modeler::EntryMap const& entries, unsigned key, unsigned const* corners,
                                       std::size_t count)
{
    Modeler::EntryMap::const_iterator found = entries.find(key);
    if (found == entries.end())
        return 0;
    for (std::size_t i = 0; i < found->second.size(); ++i)
        if (BeginsWith(found->second[i], corners, count))
            return &found->second[i];
    return 0;
}

// Nodes inside one edge, on one face and inside one tetrahedron at an order (none outside 1 to 4).
std::size_t EdgeNodeCount(unsigned order)
{
    return order >= 1 && order <= 4 ? order - 1 : 0;
}

std::size_t FaceNodeCount(unsigned order)
{
    static std::size_t const counts[5] = {0, 0, 0, 1, 3};
    return order <= 4 ? counts[order] : 0;
}

std::size_t TetrahedronNodeCount(unsigned order)
{
    static std::size_t const counts[5] = {0, 4, 10, 20, 35};
    return order <= 4 ? counts[order] : 0;
}

std::size_t TriangleNodeCount(unsigned order)
{
    static std::size_t const counts[5] = {0, 3, 6, 10, 15};
    return order <= 4 ? counts[order] : 0;
}

void SortThree(int a, int b, int c, unsigned& lo, unsigned& mid, unsigned& hi)
{
    unsigned v[3] = {static_cast<unsigned>(a), static_cast<unsigned>(b), static_cast<unsigned>(c)};
    std::sort(v, v + 3);
    lo = v[0];
    mid = v[1];
    hi = v[2];
}

} // namespace

boost::shared_ptr<Node> Modeler::NodeOfId(int id, char const* operation)
{
    std::size_t count = model->GetNodesArray().size();
    if (id < 1 || static_cast<std::size_t>(id) > count)
    {
        std::ostringstream message;
        message << operation << ": node id " << id << " is not a node of the model (ids 1 to " << count << ")";
        throw std::out_of_range(message.str());
    }
    return model->GetNode(id - 1);
}

// Adds a new node at the given position with its three free degrees of freedom.
static void AddHighOrderNode(Modeler& modeler, double x, double y, double z)
{
    int id = static_cast<int>(modeler.model->GetNodesArray().size()) + 1;
    boost::shared_ptr<Node> node(new Node(id, x, y, z));
    modeler.model->AddNode(node);
    node->AddDofs(modeler.dofSet);
    if (modeler.madeNodeCount == 0)
        modeler.firstMadeNode = static_cast<std::size_t>(id);
    ++modeler.madeNodeCount;
}

// Creates the nodes of an entry whose corner ids are its first `corners` values; each node is the
// first corner plus the weighted differences to the other corners, in the order given.
static void CreateEntryNodes(Modeler& modeler, std::vector<unsigned> const& entry, std::size_t corners,
                             std::vector<std::vector<double> > const& weights)
{
    std::vector<boost::shared_ptr<Node> > c;
    for (std::size_t i = 0; i < corners; ++i)
        c.push_back(modeler.NodeOfId(static_cast<int>(entry[i]), "CreateHONodes"));
    for (std::size_t n = 0; n < weights.size(); ++n)
    {
        double p[3];
        for (int d = 0; d < 3; ++d)
        {
            double x0 = (*c[0])[d];
            double sum = 0.0;
            // weights[n] holds pairs (corner index, fraction), summed in this order
            std::size_t pairs = weights[n].size() / 2;
            for (std::size_t k = 0; k < pairs; ++k)
            {
                std::size_t corner = static_cast<std::size_t>(weights[n][2 * k]);
                double fraction = weights[n][2 * k + 1];
                double term = ((*c[corner])[d] - x0) * fraction;
                sum = (k == 0) ? term : sum + term;
            }
            p[d] = sum + x0;
        }
        AddHighOrderNode(modeler, p[0], p[1], p[2]);
    }
}

void Modeler::CreateHONodes(int* ids)
{
    if (elementOrder < 2)
        return;
    CreateHONodes_OnEdges(ids);
    if (elementOrder == 2)
        return;
    CreateHONodes_OnFaces(ids);
    if (elementOrder == 3)
        return;
    CreateHONodes_OnVolum(ids);
}

void Modeler::CreateHONodes_OnEdges(int* ids)
{
    static int const pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int e = 0; e < 6; ++e)
    {
        int a = ids[pairs[e][0]];
        int b = ids[pairs[e][1]];
        NodeOfId(a, "CreateHONodes");
        NodeOfId(b, "CreateHONodes");
        unsigned corners[2] = {static_cast<unsigned>(std::min(a, b)), static_cast<unsigned>(std::max(a, b))};
        if (FindEntry(hoEdgeNodes, KeyOf(corners[0], corners[1]), corners, 2))
            continue;
        int lo = static_cast<int>(corners[0]);
        int hi = static_cast<int>(corners[1]);
        if (elementOrder == 2)
            CreateHONodes_OnEdge_2nd(lo, hi);
        else if (elementOrder == 3)
            CreateHONodes_OnEdge_3th(lo, hi);
        else if (elementOrder == 4)
            CreateHONodes_OnEdge_4th(lo, hi);
    }
}

void Modeler::CreateHONodes_OnFaces(int* ids)
{
    static int const triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (int f = 0; f < 4; ++f)
    {
        unsigned corners[3];
        SortThree(ids[triples[f][0]], ids[triples[f][1]], ids[triples[f][2]], corners[0], corners[1], corners[2]);
        if (FindEntry(hoFaceNodes, KeyOf(corners[0], corners[1], corners[2]), corners, 3))
            continue;
        if (elementOrder == 3)
            CreateHONodes_OnFace_3th(corners[0], corners[1], corners[2]);
        else if (elementOrder == 4)
            CreateHONodes_OnFace_4th(corners[0], corners[1], corners[2]);
    }
}

void Modeler::CreateHONodes_OnVolum(int* ids)
{
    if (elementOrder != 4)
        return;
    // A tetrahedron met again (a repeated statement or creation stage) keeps its interior node: a
    // second one would be listed too and leave free unknowns that no element couples.
    unsigned corners[4] = {static_cast<unsigned>(ids[0]), static_cast<unsigned>(ids[1]),
                           static_cast<unsigned>(ids[2]), static_cast<unsigned>(ids[3])};
    if (FindEntry(hoVolumeNodes, corners[0] * corners[1] * corners[2] * corners[3], corners, 4))
        return;
    CreateHONodes_OnVolum_4th(ids);
}

void Modeler::CreateHONodes_OnEdge_2nd(int lo, int hi)
{
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(lo), static_cast<unsigned>(hi), n + 1};
    hoEdgeNodes[KeyOf(lo, hi)].push_back(entry);
    CreateEntryNodes(*this, entry, 2, {{1, 0.5}});
}

void Modeler::CreateHONodes_OnEdge_3th(int lo, int hi)
{
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(lo), static_cast<unsigned>(hi), n + 1, n + 2};
    hoEdgeNodes[KeyOf(lo, hi)].push_back(entry);
    CreateEntryNodes(*this, entry, 2, {{1, 1.0 / 3.0}, {1, 2.0 / 3.0}});
}

void Modeler::CreateHONodes_OnEdge_4th(int lo, int hi)
{
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(lo), static_cast<unsigned>(hi), n + 1, n + 2, n + 3};
    hoEdgeNodes[KeyOf(lo, hi)].push_back(entry);
    CreateEntryNodes(*this, entry, 2, {{1, 0.25}, {1, 0.5}, {1, 0.75}});
}

void Modeler::CreateHONodes_OnFace_3th(int lo, int mid, int hi)
{
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(lo), static_cast<unsigned>(mid), static_cast<unsigned>(hi),
                                   n + 1};
    hoFaceNodes[KeyOf(lo, mid, hi)].push_back(entry);
    CreateEntryNodes(*this, entry, 3, {{1, 1.0 / 3.0, 2, 1.0 / 3.0}});
}

void Modeler::CreateHONodes_OnFace_4th(int lo, int mid, int hi)
{
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(lo), static_cast<unsigned>(mid), static_cast<unsigned>(hi),
                                   n + 1, n + 2, n + 3};
    hoFaceNodes[KeyOf(lo, mid, hi)].push_back(entry);
    // nearest lo, nearest mid, nearest hi
    CreateEntryNodes(*this, entry, 3, {{1, 0.25, 2, 0.25}, {1, 0.5, 2, 0.25}, {2, 0.5, 1, 0.25}});
}

void Modeler::CreateHONodes_OnVolum_4th(int* ids)
{
    for (int i = 0; i < 4; ++i)
        NodeOfId(ids[i], "CreateHONodes");
    unsigned n = static_cast<unsigned>(model->GetNodesArray().size());
    std::vector<unsigned> entry = {static_cast<unsigned>(ids[0]), static_cast<unsigned>(ids[1]),
                                   static_cast<unsigned>(ids[2]), static_cast<unsigned>(ids[3]), n + 1};
    hoVolumeNodes[static_cast<unsigned>(ids[0]) * static_cast<unsigned>(ids[1]) * static_cast<unsigned>(ids[2]) *
                  static_cast<unsigned>(ids[3])]
        .push_back(entry);
    CreateEntryNodes(*this, entry, 4, {{1, 0.25, 2, 0.25, 3, 0.25}});
}

void Modeler::GenerateVEQElement(std::vector<int>& v)
{
    if (v.size() < 11)
    {
        std::ostringstream message;
        message << "VEQ: a quadratic tetrahedron needs 11 values (4 corners, 6 mid-edge nodes, property id), got "
                << v.size();
        throw std::invalid_argument(message.str());
    }
    for (int i = 0; i < 10; ++i)
        NodeOfId(v[i], "VEQ");
    // A corner given twice, named as the volume statements name it (the edge between the two would
    // have no length).
    CheckDistinctCorners(v.data(), "VEQ");
    if (v[10] < 0)
    {
        std::ostringstream message;
        message << StatementName("VEQ") << ": the property id " << v[10] << " is negative";
        throw std::invalid_argument(message.str());
    }
    static int const pairs[6][3] = {{0, 1, 4}, {0, 2, 6}, {0, 3, 7}, {1, 2, 5}, {1, 3, 8}, {2, 3, 9}};
    // Every edge is checked before any is recorded; the six edges of a tetrahedron are distinct, so
    // what the checks found still holds when they are recorded.
    bool known[6];
    for (int e = 0; e < 6; ++e)
        known[e] = CheckCurvedEdgeNode(v[pairs[e][0]], v[pairs[e][1]], v[pairs[e][2]]);
    for (int e = 0; e < 6; ++e)
    {
        for (int f = 0; f < e; ++f)
            if (v[pairs[f][2]] == v[pairs[e][2]])
            {
                std::ostringstream message;
                message << StatementName("VEQ") << " gives the node " << v[pairs[e][2]] << " to the edges "
                        << v[pairs[f][0]] << "-" << v[pairs[f][1]] << " and " << v[pairs[e][0]] << "-"
                        << v[pairs[e][1]] << " as their middle node; each edge has a middle node of its own: "
                        << "give each edge the node the mesher placed on it";
                throw std::invalid_argument(message.str());
            }
        CheckCurvedMiddleNode(v[pairs[e][0]], v[pairs[e][1]], v[pairs[e][2]], v.data());
    }
    // The tetrahedron as its element will take it: an edge given before keeps its middle node.
    int element[10];
    std::copy(v.begin(), v.begin() + 10, element);
    for (int e = 0; e < 6; ++e)
        if (known[e])
        {
            int const a = v[pairs[e][0]], b = v[pairs[e][1]];
            unsigned corners[2] = {static_cast<unsigned>(std::min(a, b)), static_cast<unsigned>(std::max(a, b))};
            std::vector<unsigned> const* entry = FindEntry(hoEdgeNodes, KeyOf(corners[0], corners[1]), corners, 2);
            if (entry && entry->size() == 3)
                element[pairs[e][2]] = static_cast<int>((*entry)[2]);
        }
    // A corner that an earlier line gave as a middle node is refused as this line's.
    ContactProperties(v.data(), static_cast<unsigned>(v[10]), "VEQ");
    // With its nodes where they belong, the tetrahedron must not fold.
    CheckCurvedTetrahedronFold(element);
    for (int e = 0; e < 6; ++e)
    {
        int a = v[pairs[e][0]];
        int b = v[pairs[e][1]];
        unsigned corners[2] = {static_cast<unsigned>(std::min(a, b)), static_cast<unsigned>(std::max(a, b))};
        std::size_t const index = static_cast<std::size_t>(v[pairs[e][2]] - 1);
        if (index >= curvedMiddleNodes.size())
            curvedMiddleNodes.resize(std::max(index + 1, 2 * curvedMiddleNodes.size()));
        if (curvedMiddleNodes[index].edge[0] == 0)
        {
            curvedMiddleNodes[index].edge[0] = corners[0];
            curvedMiddleNodes[index].edge[1] = corners[1];
            curvedMiddleNodes[index].place = currentStatement;
            ++curvedMiddleNodeCount;
        }
        if (known[e])
            continue;
        unsigned key = KeyOf(corners[0], corners[1]);
        hoEdgeNodes[key].push_back({corners[0], corners[1], static_cast<unsigned>(v[pairs[e][2]])});
        curvedEdgePlaces[std::make_pair(corners[0], corners[1])] = currentStatement;
    }
}

// A middle node is a node of its edge alone, inside it: a node that is a corner of the mesh, or the
// middle node of another edge, would tie the edge to a place elsewhere in the mesh (the solve goes
// on and gives wrong fields with no word). A curved boundary edge's middle node lies on the arc
// between its corners; an arc that reaches farther from the edge's midpoint than half the edge's
// length bends by more than a half circle over one edge, which no mesh of a real boundary does (a
// quadratic tetrahedron bent that far folds over itself), while a node taken from elsewhere in the
// mesh lies about a cell's size or more away.
void Modeler::CheckCurvedMiddleNode(int a, int b, int middle, int const* corners)
{
    std::size_t const index = static_cast<std::size_t>(middle - 1);
    bool const ownCorner = middle == corners[0] || middle == corners[1] || middle == corners[2] || middle == corners[3];
    std::ostringstream message;
    message << StatementName("VEQ") << " gives the edge " << std::min(a, b) << "-" << std::max(a, b)
            << " the middle node " << middle;
    if (ownCorner || (index < tetrahedronCorners.size() && tetrahedronCorners[index]))
    {
        message << ", which is a corner of " << (ownCorner ? "its own tetrahedron" : "a tetrahedron read before")
                << "; a middle node lies inside its edge and is no corner: give the edge the node the mesher "
                   "placed on it";
        throw std::invalid_argument(message.str());
    }
    unsigned const lo = static_cast<unsigned>(std::min(a, b)), hi = static_cast<unsigned>(std::max(a, b));
    if (index < curvedMiddleNodes.size() && curvedMiddleNodes[index].edge[0] != 0 &&
        (curvedMiddleNodes[index].edge[0] != lo || curvedMiddleNodes[index].edge[1] != hi))
    {
        CurvedMiddleNode const& given = curvedMiddleNodes[index];
        message << ", and " << StatementText("VEQ", given.place) << " gave it to the edge " << given.edge[0] << "-"
                << given.edge[1] << "; a node is the middle node of one edge: give each edge the node the mesher "
                << "placed on it";
        throw std::invalid_argument(message.str());
    }
    Node const& m = *NodeOfId(middle, "VEQ");
    Node const& u = *NodeOfId(a, "VEQ");
    Node const& w = *NodeOfId(b, "VEQ");
    double const length = Distance(u, w);
    Position const offset = {{m[0] - 0.5 * (u[0] + w[0]), m[1] - 0.5 * (u[1] + w[1]), m[2] - 0.5 * (u[2] + w[2])}};
    double const apart = std::sqrt(Dot(offset, offset));
    if (apart > 0.5 * length)
    {
        message << ", which lies " << apart << " m from the edge's midpoint, farther than half the edge's length ("
                << 0.5 * length << " m); a curved edge's middle node lies on the edge's arc, within that distance: "
                << "give the edge the node the mesher placed on it";
        throw std::invalid_argument(message.str());
    }
}

// A curved tetrahedron folds over itself where its Jacobian changes sign: there the map from the
// reference tetrahedron runs back over a part of the element already covered, and the integrals,
// which weigh each point by |det J|, count that part twice. Middle nodes within the half-edge
// bound can fold a tetrahedron: they bend its edges too far for its size (a boundary's curve too
// tight for the cells, or a middle node moved inwards across its neighbour's). Where det J vanishes
// the element's derivatives, and so its stiffness, have no bound. Such a mesh gives wrong fields
// with no word; it is refused, naming the middle node whose displacement folds it most (or, where
// det J only vanishes to the rounding, squeezes it most).
void Modeler::CheckCurvedTetrahedronFold(int const* nodes)
{
    double X[10][3];
    for (int i = 0; i < 10; ++i)
    {
        Node const& node = *NodeOfId(nodes[i], "VEQ");
        for (int c = 0; c < 3; ++c)
            X[i][c] = node[c];
    }
    CurvedTetraFold fold;
    if (!FindCurvedTetraFold(X, fold))
        return;
    static int const edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    int const m = fold.middleNode, ea = edges[m - 4][0], eb = edges[m - 4][1];
    int const a = nodes[ea], b = nodes[eb];
    Position offset;
    for (int c = 0; c < 3; ++c)
        offset[c] = X[m][c] - 0.5 * (X[ea][c] + X[eb][c]);
    std::ostringstream message;
    message << StatementName("VEQ") << " gives a curved tetrahedron (corners ";
    WriteCorners(message, nodes, 4);
    if (fold.vanishes)
        message << ") whose Jacobian vanishes at (" << fold.place[0] << ", " << fold.place[1] << ", "
                << fold.place[2] << ") m, and must stay above zero in it; the middle node " << nodes[m]
                << " of the edge " << std::min(a, b) << "-" << std::max(a, b) << " squeezes it most";
    else
        message << ") that folds over itself: its Jacobian falls to " << fold.ratio
                << " times that of the straight tetrahedron through its corners (at (" << fold.place[0] << ", "
                << fold.place[1] << ", " << fold.place[2] << ") m), and must stay above zero in it; the middle node "
                << nodes[m] << " of the edge " << std::min(a, b) << "-" << std::max(a, b) << " folds it most";
    message << " (it lies " << std::sqrt(Dot(offset, offset))
            << " m from the edge's midpoint): move it toward the midpoint, or make the cells there smaller";
    throw std::invalid_argument(message.str());
}

// An edge has one middle node, the one given first: the tetrahedra around it all take that node.
// Another node away from it would bend the edge one way for one tetrahedron and another way for the
// next, and the mesh would not be one; another node at its place (a mesher that writes the middle
// nodes of each tetrahedron apart) is left in no element, which is warned of once.
bool Modeler::CheckCurvedEdgeNode(int a, int b, int middle)
{
    unsigned corners[2] = {static_cast<unsigned>(std::min(a, b)), static_cast<unsigned>(std::max(a, b))};
    std::vector<unsigned> const* entry = FindEntry(hoEdgeNodes, KeyOf(corners[0], corners[1]), corners, 2);
    if (!entry)
        return false;
    if (entry->size() != 3 || (*entry)[2] == static_cast<unsigned>(middle))
        return true;
    int const kept = static_cast<int>((*entry)[2]);
    std::map<std::pair<unsigned, unsigned>, StatementPlace>::const_iterator given =
        curvedEdgePlaces.find(std::make_pair(corners[0], corners[1]));
    std::string const first = given != curvedEdgePlaces.end() ? StatementText("VEQ", given->second)
                                                              : std::string("the \"CreateHONodes\" stage");
    Node const& p = *NodeOfId(kept, "VEQ");
    Node const& q = *NodeOfId(middle, "VEQ");
    Node const& u = *NodeOfId(a, "VEQ");
    Node const& w = *NodeOfId(b, "VEQ");
    double const apart = Distance(p, q), length = Distance(u, w);
    std::ostringstream text;
    text << StatementName("VEQ") << " gives the edge " << corners[0] << "-" << corners[1] << " the middle node "
         << middle << ", and " << first << " gave it the node " << kept;
    if (!(apart <= 1e-6 * length))
    {
        text << ", which lies " << apart << " m away; the tetrahedra that share an edge share its middle node, "
             << "and two of them would bend the edge two ways";
        throw std::invalid_argument(text.str());
    }
    if (curvedEdgeNodeWarned)
        return true;
    curvedEdgeNodeWarned = true;
    std::cerr << "Warning! " << text.str() << " at the same place: the tetrahedra of the edge all take the node "
              << kept << ", and the node " << middle << " is in no element (only the first such node is named)."
              << std::endl;
    return true;
}

void Modeler::ContactProperties(int* ids, unsigned propertyId, char const* keyword)
{
    for (int i = 0; i < 4; ++i)
        NodeOfId(ids[i], keyword);
    RecordTetrahedronCorners(ids, keyword);
    contactTetrahedra.insert(contactTetrahedra.end(), ids, ids + 4);
    contactTetrahedraReleased = false;
    contactTetrahedronProperties.push_back(propertyId);
}

void Modeler::PushHONodesOnVolume(int* p, std::vector<int>& list)
{
    for (int i = 0; i < 4; ++i)
        list.push_back(p[i]);
    if (elementOrder == 1)
        return;
    HONodesOnEdge(p[0], p[1], list);
    HONodesOnEdge(p[1], p[2], list);
    HONodesOnEdge(p[2], p[0], list);
    HONodesOnEdge(p[0], p[3], list);
    HONodesOnEdge(p[1], p[3], list);
    HONodesOnEdge(p[2], p[3], list);
    if (elementOrder == 2)
        return;
    HONodesOnFace(p[0], p[1], p[2], list);
    HONodesOnFace(p[0], p[1], p[3], list);
    HONodesOnFace(p[1], p[2], p[3], list);
    HONodesOnFace(p[0], p[2], p[3], list);
    if (elementOrder != 3)
        HONodesOnVolum(p, list);
}

void Modeler::PushHONodesOnSurface(int* p, std::vector<int>& list)
{
    for (int i = 0; i < 3; ++i)
        list.push_back(p[i]);
    if (elementOrder == 1)
        return;
    HONodesOnEdge(p[0], p[1], list);
    HONodesOnEdge(p[1], p[2], list);
    HONodesOnEdge(p[2], p[0], list);
    if (elementOrder == 2)
        return;
    HONodesOnFace(p[0], p[1], p[2], list);
}

void Modeler::PushHONodesOnSurface(std::vector<int>& ids, std::vector<int>& list)
{
    if (ids.size() < 3)
    {
        std::ostringstream message;
        message << "face statement: a face needs three corner node ids, got " << ids.size();
        throw std::invalid_argument(message.str());
    }
    int corners[3] = {ids[0], ids[1], ids[2]};
    PushHONodesOnSurface(corners, list);
}

void Modeler::HONodesOnEdge(int a, int b, std::vector<int>& list)
{
    unsigned corners[2] = {static_cast<unsigned>(std::min(a, b)), static_cast<unsigned>(std::max(a, b))};
    EntryMap::const_iterator found = hoEdgeNodes.find(KeyOf(corners[0], corners[1]));
    if (found == hoEdgeNodes.end())
        return;
    for (std::size_t i = 0; i < found->second.size(); ++i)
    {
        std::vector<unsigned> const& entry = found->second[i];
        // An edge whose nodes were made for another order gives none, as if it had none: its nodes
        // would not stand where this order's element reads them.
        if (!BeginsWith(entry, corners, 2) || entry.size() != 2 + EdgeNodeCount(elementOrder))
            continue;
        if (a < b)
            for (std::size_t k = 2; k < entry.size(); ++k)
                list.push_back(static_cast<int>(entry[k]));
        else
            for (std::size_t k = entry.size(); k > 2; --k)
                list.push_back(static_cast<int>(entry[k - 1]));
    }
}

void Modeler::HONodesOnFace(int a, int b, int c, std::vector<int>& list)
{
    unsigned corners[3];
    SortThree(a, b, c, corners[0], corners[1], corners[2]);
    int code;
    if (a < b && b < c)
        code = 1;
    else if (a < c && c < b)
        code = 2;
    else if (c < a && a < b)
        code = 3;
    else if (b < a && a < c)
        code = 4;
    else if (b < c && c < a)
        code = 5;
    else
        code = 6;
    EntryMap::const_iterator found = hoFaceNodes.find(KeyOf(corners[0], corners[1], corners[2]));
    if (found == hoFaceNodes.end())
        return;
    for (std::size_t i = 0; i < found->second.size(); ++i)
    {
        std::vector<unsigned> const& entry = found->second[i];
        if (!BeginsWith(entry, corners, 3))
            continue;
        // As on the edges, a face whose nodes were made for another order gives none.
        if (entry.size() != 3 + FaceNodeCount(elementOrder))
            continue;
        if (elementOrder == 3)
            list.push_back(static_cast<int>(entry[3]));
        else if (elementOrder == 4)
            ReorderHONodesOnFace_4th(code, entry, list);
    }
}

void Modeler::HONodesOnVolum(int* p, std::vector<int>& list)
{
    unsigned corners[4] = {static_cast<unsigned>(p[0]), static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2]),
                           static_cast<unsigned>(p[3])};
    EntryMap::const_iterator found = hoVolumeNodes.find(corners[0] * corners[1] * corners[2] * corners[3]);
    if (found == hoVolumeNodes.end())
        return;
    for (std::size_t i = 0; i < found->second.size(); ++i)
    {
        std::vector<unsigned> const& entry = found->second[i];
        if (BeginsWith(entry, corners, 4) && elementOrder == 4 && entry.size() == 5)
            list.push_back(static_cast<int>(entry[4]));
    }
}

void Modeler::ReorderHONodesOnFace_4th(int code, std::vector<unsigned> const& entry, std::vector<int>& list)
{
    if (entry.size() < 6)
        return;
    int x = static_cast<int>(entry[3]);
    int y = static_cast<int>(entry[4]);
    int z = static_cast<int>(entry[5]);
    int order[3];
    switch (code)
    {
    case 1: order[0] = x; order[1] = y; order[2] = z; break;
    case 2: order[0] = x; order[1] = z; order[2] = y; break;
    case 3: order[0] = y; order[1] = z; order[2] = x; break;
    case 4: order[0] = y; order[1] = x; order[2] = z; break;
    case 5: order[0] = z; order[1] = x; order[2] = y; break;
    default: order[0] = z; order[1] = y; order[2] = x; break;
    }
    list.insert(list.end(), order, order + 3);
}

std::size_t Modeler::VolumeNodeCount() const
{
    return TetrahedronNodeCount(elementOrder);
}

std::size_t Modeler::SurfaceNodeCount() const
{
    return TriangleNodeCount(elementOrder);
}

// The tetrahedra known here are those whose high-order nodes were made: every edge of each has an
// entry, and from order 3 on every face. Only what these entries make certain is named.
std::string Modeler::FaceMisfit(int a, int b, int c) const
{
    int const corners[3] = {a, b, c};
    std::ostringstream text;
    for (int i = 0; i < 3; ++i)
    {
        unsigned const id = static_cast<unsigned>(corners[i]);
        // A high-order node is made inside an edge, a face or a tetrahedron, never at a corner.
        EntryMap const* const maps[3] = {&hoEdgeNodes, &hoFaceNodes, &hoVolumeNodes};
        for (std::size_t m = 0; m < 3; ++m)
            for (EntryMap::const_iterator it = maps[m]->begin(); it != maps[m]->end(); ++it)
                for (std::size_t e = 0; e < it->second.size(); ++e)
                {
                    std::vector<unsigned> const& entry = it->second[e];
                    if (std::find(entry.begin() + static_cast<std::ptrdiff_t>(std::min(entry.size(), m + 2)),
                                  entry.end(), id) == entry.end())
                        continue;
                    text << "node " << id << " of the face " << a << ", " << b << ", " << c
                         << " is a high-order node, made inside the " << (m == 0 ? "edge" : m == 1 ? "face" : "tetrahedron")
                         << " with the corners";
                    for (std::size_t k = 0; k < m + 2 && k < entry.size(); ++k)
                        text << ' ' << entry[k];
                    text << ", and no corner of any tetrahedron";
                    return text.str();
                }
        bool corner = false;
        for (EntryMap::const_iterator it = hoEdgeNodes.begin(); !corner && it != hoEdgeNodes.end(); ++it)
            for (std::size_t e = 0; !corner && e < it->second.size(); ++e)
                corner = it->second[e].size() >= 2 && (it->second[e][0] == id || it->second[e][1] == id);
        if (!corner && !hoEdgeNodes.empty())
        {
            text << "node " << id << " of the face " << a << ", " << b << ", " << c
                 << " is no corner of any tetrahedron whose high-order nodes were made (\"CreateHONodes\")";
            return text.str();
        }
    }
    bool thisOrder = true;
    for (int i = 0; i < 3; ++i)
    {
        int const from = corners[i], to = corners[(i + 1) % 3];
        unsigned const edge[2] = {static_cast<unsigned>(std::min(from, to)), static_cast<unsigned>(std::max(from, to))};
        std::vector<unsigned> const* entry = FindEntry(hoEdgeNodes, KeyOf(edge[0], edge[1]), edge, 2);
        if (!entry && !hoEdgeNodes.empty())
        {
            text << "the corners " << a << ", " << b << ", " << c << " are no face of one tetrahedron: " << edge[0]
                 << " and " << edge[1] << " are the ends of no edge of a tetrahedron whose high-order nodes were made "
                 << "(\"CreateHONodes\")";
            return text.str();
        }
        thisOrder = thisOrder && entry && entry->size() == 2 + EdgeNodeCount(elementOrder);
    }
    // From order 3 on, the faces of the tetrahedra have entries too.
    if (thisOrder && FaceNodeCount(elementOrder) > 0)
    {
        unsigned face[3];
        SortThree(a, b, c, face[0], face[1], face[2]);
        if (!FindEntry(hoFaceNodes, KeyOf(face[0], face[1], face[2]), face, 3))
        {
            text << "the corners " << a << ", " << b << ", " << c
                 << " are no face of one tetrahedron whose high-order nodes were made (\"CreateHONodes\")";
            return text.str();
        }
    }
    return std::string();
}

// The node lists take only the edges and faces whose nodes were made for the current order, so a
// list never holds more than its element takes; it falls short when nodes are missing or were made
// for another order, and is then refused here, before any element reads it.
void Modeler::FetchNodes(std::vector<int> const& ids, std::size_t needed, char const* operation,
                         std::vector<boost::shared_ptr<Node> >& nodes)
{
    if (ids.size() != needed)
    {
        bool volume = needed == VolumeNodeCount();
        std::size_t corners = volume ? 4 : 3;
        std::ostringstream message;
        message << operation << ": the element with corners";
        for (std::size_t i = 0; i < ids.size() && i < corners; ++i)
            message << ' ' << ids[i];
        // The order the element's first edge was given its nodes for tells why the list is short.
        unsigned madeFor = 0;
        if (ids.size() >= 2)
        {
            unsigned edge[2] = {static_cast<unsigned>(std::min(ids[0], ids[1])),
                                static_cast<unsigned>(std::max(ids[0], ids[1]))};
            if (std::vector<unsigned> const* entry = FindEntry(hoEdgeNodes, KeyOf(edge[0], edge[1]), edge, 2))
                madeFor = static_cast<unsigned>(entry->size() - 1);
        }
        if (madeFor >= 2 && madeFor != elementOrder && madeFor <= 4)
            message << " has the high-order nodes of order " << madeFor << " ("
                    << (volume ? TetrahedronNodeCount(madeFor) : TriangleNodeCount(madeFor))
                    << " nodes), but order " << elementOrder << " takes exactly " << needed
                    << "; keep the order the high-order nodes were made for, or, for a new build at order "
                    << elementOrder << ", run \"CreateHONodes\" after the order option";
        else
        {
            std::string const misfit = volume || ids.size() < 3 ? std::string() : FaceMisfit(ids[0], ids[1], ids[2]);
            if (!misfit.empty())
            {
                std::ostringstream named;
                named << operation << ": " << misfit
                      << "; a face statement names the three corners of a face of one tetrahedron";
                throw std::invalid_argument(named.str());
            }
            message << " has " << ids.size() << " nodes, but order " << elementOrder << " takes exactly " << needed;
            // High-order nodes are made on the edges of the tetrahedra read: with none read, either no
            // stage has read the case's volume script yet (a "CreateHONodes" missing, misspelt or
            // later), or that script holds no volume element.
            if (tetrahedronCornerCount == 0)
                message << " (no tetrahedron has been read, so no high-order node was made: no stage has read a "
                           "volume element (\"VE\") before this statement; \"CreateHONodes\" reads them from the "
                           "case's -1.dat script, and must come before the faces that need their high-order nodes)";
            else
                message << " (were its high-order nodes created, all for this order?)";
        }
        throw std::invalid_argument(message.str());
    }
    nodes.clear();
    nodes.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        nodes.push_back(NodeOfId(ids[i], operation));
}

} // namespace Oxlume
