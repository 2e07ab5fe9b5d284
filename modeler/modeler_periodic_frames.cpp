// Periodic boundaries: the wall frames at the seam.
//
// A dependent node tied to a node of the other side is one point of the whole model with it. Where
// that point lies on a wall, its frame in the whole model is made of the wall faces around it on both
// sides of the seam, while the normals set-up saw only the faces of each side at each of the two
// nodes. After the pairing, the node that carries the field of such a point (the one that no node
// tie points on from, its "root") gets the frame of the wall faces of every node tied to it, those
// faces' normals brought over by the ties' translations or rotations, as the normals set-up makes a
// frame from the faces at one node. The frames are made again at every build start from the face
// normals in force, never from the frames of an earlier one, so a build repeated gives the same
// system.

#include "modeler/modeler.h"

#include "modeler/face_normals.h"

#include <map>
#include <set>
#include <vector>

namespace Oxlume
{

namespace
{

// A node tied node to node, and how a vector at it is turned into the orientation of its partner:
// (a x - b y, b x + a y, z), the transpose of the tie's rotation.
struct Tie
{
    unsigned partner = 0;
    double a = 1.0, b = 0.0;
};

typedef std::vector<double> Vector3;

Vector3 Turned(Vector3 const& v, double a, double b)
{
    Vector3 t(3);
    t[0] = a * v[0] - b * v[1];
    t[1] = b * v[0] + a * v[1];
    t[2] = v[2];
    return t;
}

} // namespace

void Modeler::MergeSeamFrames()
{
    if (fbNodeToNode.empty() && rlNodeToNode.empty())
        return;
    // The node tie of every dependent node: front-back first, as the element transforms replace a
    // node by its front-back partner before its right-left one.
    std::map<unsigned, Tie> ties;
    for (std::map<unsigned, unsigned>::const_iterator it = rlNodeToNode.begin(); it != rlNodeToNode.end(); ++it)
    {
        Tie tie;
        tie.partner = it->second;
        if (rotationalPeriodicity)
            PBC_InvRot(it->first, tie.a, tie.b);
        ties[it->first] = tie;
    }
    for (std::map<unsigned, unsigned>::const_iterator it = fbNodeToNode.begin(); it != fbNodeToNode.end(); ++it)
    {
        Tie tie;
        tie.partner = it->second;
        ties[it->first] = tie;
    }

    FaceNormalMap* const lists[4] = {&pecFaceNormals, &specFaceNormals, &pmcFaceNormals, &tepmcFaceNormals};
    // Nodes of a contact record keep the frames the contact set-up gave them.
    std::set<unsigned> inContact;
    for (std::map<unsigned, ContactPairData>::const_iterator it = contactPairs.begin(); it != contactPairs.end(); ++it)
    {
        inContact.insert(it->first);
        inContact.insert(it->second.partnerId);
    }

    // Each dependent node's wall face normals, brought to its root, in the order of the nodes.
    std::map<unsigned, std::vector<std::vector<Vector3> > > brought[4];
    std::set<unsigned> roots;
    for (std::map<unsigned, Tie>::const_iterator it = ties.begin(); it != ties.end(); ++it)
    {
        bool walled = false;
        for (int kind = 0; kind < 4 && !walled; ++kind)
            walled = lists[kind]->count(it->first) > 0;
        if (!walled)
            continue;
        // Follow the ties to the root, composing their turns; a loop of ties ends the walk.
        unsigned node = it->first;
        std::vector<std::pair<double, double> > turns;
        std::set<unsigned> seen;
        seen.insert(node);
        std::map<unsigned, Tie>::const_iterator step = it;
        while (step != ties.end())
        {
            turns.push_back(std::make_pair(step->second.a, step->second.b));
            node = step->second.partner;
            if (!seen.insert(node).second)
                break;
            step = ties.find(node);
        }
        if (step != ties.end() || inContact.count(node) || inContact.count(it->first))
            continue;
        roots.insert(node);
        for (int kind = 0; kind < 4; ++kind)
        {
            FaceNormalMap::const_iterator own = lists[kind]->find(it->first);
            if (own == lists[kind]->end())
                continue;
            std::vector<Vector3> normals;
            for (std::size_t f = 0; f < own->second.size(); ++f)
            {
                Vector3 v = own->second[f];
                for (std::size_t t = 0; t < turns.size(); ++t)
                    v = Turned(v, turns[t].first, turns[t].second);
                normals.push_back(v);
            }
            brought[kind][node].push_back(normals);
        }
    }
    if (roots.empty())
        return;

    // A root's list: its own faces, then those of each node tied to it. The two sides of a seam share
    // no edge, so the orientation check of the walls cannot see that both turn one way: a node's faces
    // that point against the root's (or the first node's) are taken the other way round.
    FaceNormalMap rebuilt[4];
    for (int kind = 0; kind < 4; ++kind)
        for (std::set<unsigned>::const_iterator root = roots.begin(); root != roots.end(); ++root)
        {
            std::vector<Vector3> all;
            FaceNormalMap::const_iterator own = lists[kind]->find(*root);
            if (own != lists[kind]->end())
                all = own->second;
            std::map<unsigned, std::vector<std::vector<Vector3> > >::const_iterator from = brought[kind].find(*root);
            if (from != brought[kind].end())
                for (std::size_t m = 0; m < from->second.size(); ++m)
                {
                    std::vector<Vector3> const& normals = from->second[m];
                    Vector3 reference, sum;
                    double length = 0.0;
                    SumOfNormals(all, reference, length);
                    SumOfNormals(normals, sum, length);
                    double const sign =
                        reference[0] * sum[0] + reference[1] * sum[1] + reference[2] * sum[2] < 0.0 ? -1.0 : 1.0;
                    for (std::size_t f = 0; f < normals.size(); ++f)
                    {
                        Vector3 v = normals[f];
                        for (int d = 0; d < 3; ++d)
                            v[static_cast<std::size_t>(d)] *= sign;
                        all.push_back(v);
                    }
                }
            if (!all.empty())
                rebuilt[kind][*root].swap(all);
        }

    // The frames of the roots are made from these lists alone, as the normals set-up makes them.
    SetFramesFrom(roots, rebuilt, false);
}

} // namespace Oxlume
