// Periodic boundaries: the element transforms.
//
// Every slave node of an element, vector or port face is replaced by its partners: one master node,
// the three nodes of a master edge or the six nodes of a master face with their quadratic weights,
// rotated about the z axis for a rotational pair (K' = T^T K T, f' = T^T f). The chain front-back,
// right-left, front-back resolves a slave whose partner is itself a slave of the other pair.

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace Oxlume
{

using periodic::AnyPairing;
using periodic::EdgeWeights;
using periodic::TriangleWeights;

// ---------------------------------------------------------------------------- element transforms

void Modeler::PBC_IdVectorReDef(int position, std::vector<boost::shared_ptr<Node> >& partners,
                                std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    // Equation ids are held in three blocks of m, one per component: component b of the element's
    // node i sits at b*m + i. Replacing the one slave at p by n partners gives m2 = m + n - 1
    // nodes. For example, m = 10 and n = 3 give m2 = 12 and 36 equation ids. nodeIds must hold m
    // entries; TransformElement's size check ensures that before any call.
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = equationIds.size() / 3;
    std::size_t n = partners.size();
    std::size_t m2 = m + n - 1;

    std::vector<int> ids;
    ids.reserve(m2);
    // The new node list is the nodes before p, then the partners in the order given, then the
    // nodes after p. The partners therefore take positions p .. p+n-1, in the order the weights
    // use.
    ids.insert(ids.end(), nodeIds.begin(), nodeIds.begin() + static_cast<std::ptrdiff_t>(p));
    for (std::size_t k = 0; k < n; ++k)
        ids.push_back(partners[k]->Id);
    ids.insert(ids.end(), nodeIds.begin() + static_cast<std::ptrdiff_t>(p + 1), nodeIds.end());

    Vector<int> equations;
    equations.resize(3 * m2);
    // The same splice is done inside each of the three component blocks, so the block layout
    // survives with block length m2.
    for (std::size_t b = 0; b < 3; ++b)
    {
        for (std::size_t i = 0; i < p; ++i)
            equations[b * m2 + i] = equationIds[b * m + i];
        for (std::size_t k = 0; k < n; ++k)
            equations[b * m2 + p + k] = static_cast<int>(partners[k]->GetDof(static_cast<unsigned>(b))->EquationId());
        // An old node i after the slave moves by n - 1 places: with p = 4 and n = 3, old node 5
        // lands at 7.
        for (std::size_t i = p + 1; i < m; ++i)
            equations[b * m2 + i + n - 1] = equationIds[b * m + i];
    }
    // Swapping replaces the caller's vectors in place. The old contents leave with the locals.
    nodeIds.swap(ids);
    equationIds.swap(equations);
}

void Modeler::PBC_ResVectorReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                                 Vector<std::complex<double> >& f)
{
    // This is f' = T^T f for a plain (unrotated) pair. Each component of the slave's entry is
    // spread over its partners, multiplied by their weights. Every other entry moves to its new
    // place in the m2-long blocks. weights.size() must equal the number of partners that the id
    // splice inserted, or the blocks overrun.
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = static_cast<std::size_t>(oldSize) / 3;
    std::size_t m2 = static_cast<std::size_t>(newSize) / 3;
    Vector<std::complex<double> > g;
    g.resize(static_cast<std::size_t>(newSize), complexZero);
    std::size_t q = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        if (i != p)
        {
            // A non-slave node keeps all three components, each written into the matching new
            // block at q, q + m2 and q + 2*m2.
            g[q] = f[i];
            g[q + m2] = f[i + m];
            g[q + 2 * m2] = f[i + 2 * m];
            ++q;
            continue;
        }
        for (std::size_t k = 0; k < weights.size(); ++k)
        {
            // Example: f[p] = 2 with weights {0.5, 0.5, 0} puts 1, 1 and 0 on the three partners'
            // x entries.
            g[q + k] = f[p] * weights[k];
            g[q + m2 + k] = f[p + m] * weights[k];
            g[q + 2 * m2 + k] = f[p + 2 * m] * weights[k];
        }
        q += weights.size();
    }
    f.swap(g);
}

void Modeler::PBC_ResVectorReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights, int nodeId,
                                     Vector<std::complex<double> >& f)
{
    // Without rotational periodicity s1 = 1 and s2 = 0, so the rotation below leaves fx and fy as
    // they are.
    double s1 = 1.0, s2 = 0.0;
    if (rotationalPeriodicity)
        PBC_InvRot(static_cast<unsigned>(nodeId), s1, s2);
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = static_cast<std::size_t>(oldSize) / 3;
    std::size_t n = weights.size();
    Vector<std::complex<double> > g;
    g.resize(static_cast<std::size_t>(newSize), complexZero);
    std::complex<double> fx = f[p], fy = f[p + m], fz = f[p + 2 * m];
    // The slave's x and y components are rotated by (s1, s2) before they are spread. Example: s1 =
    // 0 and s2 = 1 turn (fx, fy) = (1, 0) into (0, 1). The z component is never rotated.
    std::complex<double> rx = s1 * fx - s2 * fy;
    std::complex<double> ry = s2 * fx + s1 * fy;
    std::size_t d = 0;
    // The old entries are walked in order across all three blocks while d counts new places. Each
    // block grows by n - 1 at its slave entry, so block x ends at m2, block y at 2*m2, and the
    // result matches the spliced equation ids. With n = 1 and equal sizes this only rotates in
    // place.
    for (std::size_t j = 0; j < 3 * m; ++j)
    {
        std::complex<double> const* value = 0;
        if (j == p)
            value = &rx;
        else if (j == p + m)
            value = &ry;
        else if (j == p + 2 * m)
            value = &fz;
        if (!value)
        {
            g[d++] = f[j];
            continue;
        }
        for (std::size_t k = 0; k < n; ++k)
            g[d + k] = *value * weights[k];
        d += n;
    }
    f.swap(g);
}

namespace
{

// K' = T^T K T for one slave at position p replaced by weighted partners, with the rotation R of rows
// (a, b, 0), (-b, a, 0), (0, 0, 1) applied to the slave's x and y components when `rotate` is set.
void ReformMatrix(std::size_t p, std::size_t oldSize, std::size_t newSize, std::vector<double> const& w, bool rotate,
                  double a, double b, Matrix<std::complex<double> >& k)
{
    // The layout is the same as for the equation ids: three blocks, of m old nodes and of m2 new
    // ones.
    std::size_t m = oldSize / 3;
    std::size_t m2 = newSize / 3;
    std::size_t n = w.size();
    // Position of an old non-slave node in the new list.
    std::vector<std::size_t> to(m);
    // to[p] is never read. The slave's columns and rows are handled separately below.
    for (std::size_t i = 0; i < m; ++i)
        to[i] = i < p ? i : i + n - 1;

    // Columns: K1 = K T, old rows by new columns.
    std::vector<std::vector<std::complex<double> > > k1(oldSize, std::vector<std::complex<double> >(newSize));
    // k1 is a dense oldSize x newSize array. Each of its columns is written once: 3(m-1) copied
    // columns plus 3n partner columns make 3*m2 columns.
    for (std::size_t r = 0; r < oldSize; ++r)
    {
        Vector<std::complex<double> > const& row = k[static_cast<unsigned>(r)];
        std::vector<std::complex<double> >& out = k1[r];
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t j = 0; j < m; ++j)
                if (j != p)
                    out[c * m2 + to[j]] = row[c * m + j];
        // Entries in the slave's three columns are rotated like f in PBC_ResVectorReDef_Rot, then
        // weighted onto each partner's column in each block.
        std::complex<double> gx = row[p], gy = row[m + p], gz = row[2 * m + p];
        std::complex<double> rx = gx, ry = gy;
        if (rotate)
        {
            rx = a * gx - b * gy;
            ry = b * gx + a * gy;
        }
        for (std::size_t q = 0; q < n; ++q)
        {
            out[p + q] = w[q] * rx;
            out[m2 + p + q] = w[q] * ry;
            out[2 * m2 + p + q] = w[q] * gz;
        }
    }

    // Rows: K' = T^T K1.
    Matrix<std::complex<double> > result(static_cast<unsigned>(newSize), static_cast<unsigned>(newSize));
    // Non-slave rows are copied whole to their new row. Together with the 3n partner rows below,
    // every row of result is written, so the result does not depend on how the Matrix constructor
    // fills it.
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < m; ++i)
            if (i != p)
            {
                Vector<std::complex<double> >& out = result[static_cast<unsigned>(c * m2 + to[i])];
                std::vector<std::complex<double> > const& in = k1[c * m + i];
                for (std::size_t col = 0; col < newSize; ++col)
                    out[col] = in[col];
            }
    std::vector<std::complex<double> > const& sx = k1[p];
    std::vector<std::complex<double> > const& sy = k1[m + p];
    std::vector<std::complex<double> > const& sz = k1[2 * m + p];
    // The slave's three rows of k1 are rotated with the same (a, b) as the columns, so the
    // rotation acts on both sides of K. Each partner row gets w[q] times the rotated row.
    for (std::size_t col = 0; col < newSize; ++col)
    {
        std::complex<double> rx = sx[col], ry = sy[col];
        if (rotate)
        {
            rx = a * sx[col] - b * sy[col];
            ry = b * sx[col] + a * sy[col];
        }
        for (std::size_t q = 0; q < n; ++q)
        {
            result[static_cast<unsigned>(p + q)][col] = w[q] * rx;
            result[static_cast<unsigned>(m2 + p + q)][col] = w[q] * ry;
            result[static_cast<unsigned>(2 * m2 + p + q)][col] = w[q] * sz[col];
        }
    }
    // k takes the new newSize x newSize matrix, replacing the old one.
    k = result;
}

} // namespace

void Modeler::PBC_StiffMatrixReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                                   Matrix<std::complex<double> >& k)
{
    // With rotate false, a and b are not used.
    ReformMatrix(static_cast<std::size_t>(position), static_cast<std::size_t>(oldSize),
                 static_cast<std::size_t>(newSize), weights, false, 1.0, 0.0, k);
}

void Modeler::PBC_StiffMatrixReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights,
                                       int nodeId, Matrix<std::complex<double> >& k)
{
    // When rotational periodicity is off, (1, 0) is passed, so the rotation is the identity and
    // the result equals PBC_StiffMatrixReDef's.
    double a = 1.0, b = 0.0;
    if (rotationalPeriodicity)
        PBC_InvRot(static_cast<unsigned>(nodeId), a, b);
    ReformMatrix(static_cast<std::size_t>(position), static_cast<std::size_t>(oldSize),
                 static_cast<std::size_t>(newSize), weights, true, a, b, k);
}

namespace
{

// Gives the position the single partner's node id and equation ids.
void Relabel(Modeler& modeler, unsigned partnerId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    // A single partner takes over the slave's place, so the element keeps its size. Only the node
    // id and its three equation ids change.
    boost::shared_ptr<Node> partner = modeler.NodeOfId(static_cast<int>(partnerId), "periodic transform");
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = equationIds.size() / 3;
    nodeIds[p] = partner->Id;
    for (unsigned c = 0; c < 3; ++c)
        equationIds[c * m + p] = static_cast<int>(partner->GetDof(c)->EquationId());
}

void Partners(Modeler& modeler, std::vector<unsigned> const& ids, std::vector<boost::shared_ptr<Node> >& nodes)
{
    // The order of ids sets the order of partners in the element, which must match the order of
    // the weights.
    nodes.clear();
    for (std::size_t i = 0; i < ids.size(); ++i)
        nodes.push_back(modeler.NodeOfId(static_cast<int>(ids[i]), "periodic transform"));
}

std::vector<unsigned> const& Stored(std::map<unsigned, std::vector<unsigned> > const& map, int nodeId,
                                    std::size_t expected)
{
    std::map<unsigned, std::vector<unsigned> >::const_iterator found = map.find(static_cast<unsigned>(nodeId));
    // An edge partner record must hold 3 ids and a face record 6. Anything else throws before the
    // element is touched.
    if (found == map.end() || found->second.size() != expected)
    {
        std::ostringstream message;
        message << "periodic transform: node " << nodeId << " has no complete periodic partner record";
        throw std::logic_error(message.str());
    }
    return found->second;
}

std::vector<double> EdgePartnerWeights(std::map<unsigned, double>& parameter, int nodeId)
{
    std::vector<double> weights;
    // std::map::operator[] inserts a 0.0 parameter for a node that has none.
    EdgeWeights(parameter[static_cast<unsigned>(nodeId)], weights);
    return weights;
}

std::vector<double> FacePartnerWeights(std::map<unsigned, std::vector<double> >& coordinates, int nodeId)
{
    std::vector<double> const& local = coordinates[static_cast<unsigned>(nodeId)];
    std::vector<double> weights;
    // Only the first two local coordinates of the slave within the master face are used.
    TriangleWeights(local[0], local[1], weights);
    return weights;
}

// Replaces the slave at `position` by the partners `ids`: relabels the element's ids, lets
// `reform(oldSize, newSize)` carry the matrix or vector over and moves `position` to the last partner.
template <class TReform>
void ReplaceByPartners(Modeler& modeler, std::vector<unsigned> const& ids, int& position, std::vector<int>& nodeIds,
                       Vector<int>& equationIds, TReform reform)
{
    std::vector<boost::shared_ptr<Node> > partners;
    Partners(modeler, ids, partners);
    // oldSize is read before the id splice grows equationIds. The reform step needs both sizes.
    int oldSize = static_cast<int>(equationIds.size());
    modeler.PBC_IdVectorReDef(position, partners, nodeIds, equationIds);
    // reform runs after the ids are relabelled. It still sees the slave's position, because
    // position is only moved below.
    reform(oldSize, static_cast<int>(equationIds.size()));
    // Example: a slave at position 4 with 3 partners leaves position at 6. The loop's ++position
    // then reaches 7, which is old node 5.
    position += static_cast<int>(partners.size()) - 1;
}

} // namespace

void Modeler::PBC_FB_NodeToNode_cID(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    // This runs only for ids in fbNodeToNode, because TransformElement checks count first. The
    // front-back node-to-node pair has no weight or rotation, so K and f are left unchanged.
    Relabel(*this, fbNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
}

void Modeler::PBC_RL_NodeToNode_TR(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    Relabel(*this, rlNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
    // A right-left node-to-node pair keeps the size (weight 1, equal sizes), so only the rotation
    // acts on f.
    std::vector<double> weights(1, 1.0);
    int size = static_cast<int>(equationIds.size());
    PBC_ResVectorReDef_Rot(position, size, size, weights, nodeId, f);
}

void Modeler::PBC_RL_NodeToNode_TKT(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    Relabel(*this, rlNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
    std::vector<double> weights(1, 1.0);
    int size = static_cast<int>(equationIds.size());
    PBC_StiffMatrixReDef_Rot(position, size, size, weights, nodeId, k);
}

void Modeler::PBC_FB_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    // The edge's three master nodes carry the weights that EdgeWeights gives for the slave's
    // stored edge parameter.
    std::vector<unsigned> const& ids = Stored(fbNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(fbEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef(position, oldSize, newSize, weights, f);
    });
}

void Modeler::PBC_FB_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(fbEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef(position, oldSize, newSize, weights, k);
    });
}

void Modeler::PBC_FB_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                      Vector<std::complex<double> >& f)
{
    // The face's six master nodes carry the weights that TriangleWeights gives for the slave's
    // local coordinates.
    std::vector<unsigned> const& ids = Stored(fbNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(fbElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef(position, oldSize, newSize, weights, f);
    });
}

void Modeler::PBC_FB_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                       Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(fbElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef(position, oldSize, newSize, weights, k);
    });
}

void Modeler::PBC_RL_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    // This is the same as the front-back edge case, except that the slave's x and y entries are
    // rotated for the rotational pair.
    std::vector<unsigned> const& ids = Stored(rlNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(rlEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef_Rot(position, oldSize, newSize, weights, nodeId, f);
    });
}

void Modeler::PBC_RL_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(rlEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef_Rot(position, oldSize, newSize, weights, nodeId, k);
    });
}

void Modeler::PBC_RL_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                      Vector<std::complex<double> >& f)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(rlElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef_Rot(position, oldSize, newSize, weights, nodeId, f);
    });
}

void Modeler::PBC_RL_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                       Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(rlElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef_Rot(position, oldSize, newSize, weights, nodeId, k);
    });
}

namespace
{

void CheckSizes(std::vector<int> const& nodeIds, Vector<int> const& equationIds)
{
    // Every block-layout routine takes m from equationIds.size() / 3. A mismatch with the node
    // count would misplace every component, so it throws here.
    if (equationIds.size() != 3 * nodeIds.size())
    {
        std::ostringstream message;
        message << "periodic transform: an element with " << nodeIds.size() << " nodes has " << equationIds.size()
                << " equation ids";
        throw std::logic_error(message.str());
    }
}

// One pass over the element's nodes as they were on entry; `position` follows each node's place in the
// growing list. Partners inserted by a pass are left to the next pass of the chain. A node paired to a
// node, an edge or a face of one direction is replaced by `byNode`, `byEdge` or `byFace`.
template <class TByNode, class TByEdge, class TByFace>
void TransformElement(std::map<unsigned, unsigned> const& toNode,
                      std::map<unsigned, std::vector<unsigned> > const& toEdge,
                      std::map<unsigned, std::vector<unsigned> > const& toElement, std::vector<int>& nodeIds,
                      Vector<int>& equationIds, TByNode byNode, TByEdge byEdge, TByFace byFace)
{
    // Elements are not size-checked when neither map of this direction holds any pair.
    if (!AnyPairing(toNode, toEdge, toElement))
        return;
    CheckSizes(nodeIds, equationIds);
    // The loop walks a copy of the ids as they were on entry. Partners inserted during the pass
    // are not visited until the next pass of the chain.
    std::vector<int> entry = nodeIds;
    int position = 0;
    for (std::size_t i = 0; i < entry.size(); ++i, ++position)
    {
        unsigned id = static_cast<unsigned>(entry[i]);
        // A node found in more than one map is handled by the first of node, edge, face.
        if (toNode.count(id))
            byNode(entry[i], position);
        else if (toEdge.count(id))
            byEdge(entry[i], position);
        else if (toElement.count(id))
            byFace(entry[i], position);
    }
}

} // namespace

void Modeler::PBC_FrontBack_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k)
{
    TransformElement(fbNodeToNode, fbNodeToEdge, fbNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_FB_NodeToNode_cID(id, position, nodeIds, equationIds); },
        [&](int id, int& position) { PBC_FB_NodeToEdge_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_FB_NodeToElement_TKT(id, position, nodeIds, equationIds, k); });
}

void Modeler::PBC_RightLeft_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k)
{
    TransformElement(rlNodeToNode, rlNodeToEdge, rlNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_RL_NodeToNode_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_RL_NodeToEdge_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_RL_NodeToElement_TKT(id, position, nodeIds, equationIds, k); });
}

void Modeler::PBC_FrontBack_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f)
{
    TransformElement(fbNodeToNode, fbNodeToEdge, fbNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_FB_NodeToNode_cID(id, position, nodeIds, equationIds); },
        [&](int id, int& position) { PBC_FB_NodeToEdge_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_FB_NodeToElement_TR(id, position, nodeIds, equationIds, f); });
}

void Modeler::PBC_RightLeft_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f)
{
    TransformElement(rlNodeToNode, rlNodeToEdge, rlNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_RL_NodeToNode_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_RL_NodeToEdge_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_RL_NodeToElement_TR(id, position, nodeIds, equationIds, f); });
}

void Modeler::PortPeriodicContactTransforms(std::vector<int>& nodeIds, Vector<int>& equationIds,
                                            Matrix<std::complex<double> >& k, Vector<std::complex<double> >& f)
{
    // The right-hand side is transformed on its own copies of the ids. The stiffness chain below
    // rewrites nodeIds and equationIds, while f must start from the element's original labels.
    // Both chains apply the same maps in the same order, so f ends up laid out like the ids the
    // stiffness chain leaves.
    std::vector<int> rhsNodeIds = nodeIds;
    Vector<int> rhsEquationIds = equationIds;
    PBC_FrontBack_TKT(nodeIds, equationIds, k);
    // The second front-back pass resolves partners inserted by the right-left pass that are
    // themselves front-back slaves.
    PBC_RightLeft_TKT(nodeIds, equationIds, k);
    PBC_FrontBack_TKT(nodeIds, equationIds, k);
    ContactHO_TKT(nodeIds, equationIds, k);
    // The relabelled copies are dropped at return. Only nodeIds and equationIds from the stiffness
    // chain reach the caller.
    PBC_FrontBack_TR(rhsNodeIds, rhsEquationIds, f);
    PBC_RightLeft_TR(rhsNodeIds, rhsEquationIds, f);
    PBC_FrontBack_TR(rhsNodeIds, rhsEquationIds, f);
    ContactHO_TR(rhsNodeIds, rhsEquationIds, f);
}

} // namespace Oxlume
