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
//
// The faces brought over keep the sense the whole model gives them: each face is placed in the copy
// of the model in which its node is the root, and two faces of one wall kind that share an edge
// there must run along it in opposite directions, as the orientation check of the walls asks of two
// faces of one side. A brought face that runs along such an edge the same way as a face of the
// root's is taken the other way round, and so, in turn, are the faces that meet it; a face that
// shares no edge with another keeps the sense it was given. A set of faces that no sense makes
// consistent across the seam is refused, naming two of them.

#include "modeler/modeler.h"

#include "modeler/face_normals.h"
#include "modeler/mesh_edges.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Oxlume
{

namespace
{

// A node tied node to node, and how a vector at it is turned into the orientation of its partner:
// (a x - b y, b x + a y, z), the transpose of the tie's rotation. `frontBack` tells the tie's kind.
struct Tie
{
    unsigned partner = 0;
    double a = 1.0, b = 0.0;
    bool frontBack = false;
};

typedef std::vector<double> Vector3;
typedef std::array<int, 3> Corners;

Vector3 Turned(Vector3 const& v, double a, double b)
{
    Vector3 t(3);
    t[0] = a * v[0] - b * v[1];
    t[1] = b * v[0] + a * v[1];
    t[2] = v[2];
    return t;
}

// A point of the whole model: the node that carries its field, and the copy of the cell it lies in,
// counted in front-back and right-left periods from the copy of the nodes as the mesh gives them.
// A node tied to nothing, or whose ties run in a loop, is its own point in its copy.
struct SeamPoint
{
    long long node = 0;
    int frontBack = 0, rightLeft = 0;
    bool operator<(SeamPoint const& o) const
    {
        return std::tie(node, frontBack, rightLeft) < std::tie(o.node, o.frontBack, o.rightLeft);
    }
    bool operator==(SeamPoint const& o) const
    {
        return node == o.node && frontBack == o.frontBack && rightLeft == o.rightLeft;
    }
};

// The point of the whole model a node is, found by following its ties to their root.
class SeamPoints
{
public:
    explicit SeamPoints(std::map<unsigned, Tie> const& ties) : ties_(ties) {}

    SeamPoint Of(unsigned node)
    {
        std::map<unsigned, SeamPoint>::const_iterator known = points_.find(node);
        if (known != points_.end())
            return known->second;
        SeamPoint p;
        p.node = node;
        std::set<unsigned> seen;
        seen.insert(node);
        unsigned at = node;
        for (std::map<unsigned, Tie>::const_iterator step = ties_.find(at); step != ties_.end();
             step = ties_.find(at))
        {
            (step->second.frontBack ? p.frontBack : p.rightLeft) += 1;
            at = step->second.partner;
            if (!seen.insert(at).second)
            {
                p.node = node;
                p.frontBack = p.rightLeft = 0;
                break;
            }
            p.node = at;
        }
        points_[node] = p;
        return p;
    }

private:
    std::map<unsigned, Tie> const& ties_;
    std::map<unsigned, SeamPoint> points_;
};

// One wall face at one node of a root's group: the node, the face's place in the node's lists, its
// corners as given and as points of the whole model, in the copy in which the node is the root.
struct GroupFace
{
    unsigned node;
    std::size_t index;
    Corners given;
    SeamPoint corners[3];
};

[[noreturn]] void RefuseAcrossTheSeam(char const* kind, Corners const& a, Corners const& b)
{
    std::ostringstream message;
    message << kind << " faces (" << a[0] << ", " << a[1] << ", " << a[2] << ") and (" << b[0] << ", " << b[1]
            << ", " << b[2]
            << ") meet across the periodic seam in senses that no turning of the faces of one side makes "
               "consistent; the faces of a wall must be oriented consistently (every face's corners in the same "
               "turning sense, seen from one side of the wall), on both sides of the seam";
    throw std::invalid_argument(message.str());
}

// The sense, +1 or -1, in which each face of a group is taken. Faces that share an edge of the whole
// model with exactly one other face of the group must run along it in opposite directions; the
// faces are visited in their order, and each face not yet reached keeps its given sense and passes
// it on to the faces it meets.
std::vector<double> SensesOf(std::vector<GroupFace> const& faces, char const* kind)
{
    struct EdgeUse
    {
        unsigned count = 0;
        std::size_t face[2] = {0, 0};
        bool upward[2] = {false, false};
    };
    std::map<std::pair<SeamPoint, SeamPoint>, EdgeUse> edges;
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int e = 0; e < 3; ++e)
        {
            SeamPoint const& from = faces[f].corners[e];
            SeamPoint const& to = faces[f].corners[(e + 1) % 3];
            if (from == to)
                continue;
            bool const upward = from < to;
            EdgeUse& use = edges[upward ? std::make_pair(from, to) : std::make_pair(to, from)];
            if (use.count < 2)
            {
                use.face[use.count] = f;
                use.upward[use.count] = upward;
            }
            ++use.count;
        }
    // Each face's neighbours across its edges of two faces, and whether the two run the same way.
    std::vector<std::vector<std::pair<std::size_t, bool> > > meets(faces.size());
    for (std::map<std::pair<SeamPoint, SeamPoint>, EdgeUse>::const_iterator it = edges.begin(); it != edges.end(); ++it)
    {
        EdgeUse const& use = it->second;
        if (use.count != 2 || use.face[0] == use.face[1])
            continue;
        bool const same = use.upward[0] == use.upward[1];
        meets[use.face[0]].push_back(std::make_pair(use.face[1], same));
        meets[use.face[1]].push_back(std::make_pair(use.face[0], same));
    }
    std::vector<double> sense(faces.size(), 0.0);
    std::vector<std::size_t> queue;
    for (std::size_t first = 0; first < faces.size(); ++first)
    {
        if (sense[first] != 0.0)
            continue;
        sense[first] = 1.0;
        queue.assign(1, first);
        while (!queue.empty())
        {
            std::size_t const f = queue.back();
            queue.pop_back();
            for (std::size_t m = 0; m < meets[f].size(); ++m)
            {
                std::size_t const g = meets[f][m].first;
                double const wanted = meets[f][m].second ? -sense[f] : sense[f];
                if (sense[g] == 0.0)
                {
                    sense[g] = wanted;
                    queue.push_back(g);
                }
                else if (sense[g] != wanted)
                    RefuseAcrossTheSeam(kind, faces[f].given, faces[g].given);
            }
        }
    }
    return sense;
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
        tie.frontBack = true;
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

    // Each root's walled dependent nodes, in the order of the nodes, with the turn that brings a
    // vector at the node to the root.
    struct Member
    {
        unsigned node;
        std::vector<std::pair<double, double> > turns;
    };
    std::map<unsigned, std::vector<Member> > groups;
    for (std::map<unsigned, Tie>::const_iterator it = ties.begin(); it != ties.end(); ++it)
    {
        bool walled = false;
        for (int kind = 0; kind < 4 && !walled; ++kind)
            walled = lists[kind]->count(it->first) > 0;
        if (!walled)
            continue;
        // Follow the ties to the root, composing their turns; a loop of ties ends the walk.
        Member member;
        member.node = it->first;
        unsigned node = it->first;
        std::set<unsigned> seen;
        seen.insert(node);
        std::map<unsigned, Tie>::const_iterator step = it;
        while (step != ties.end())
        {
            member.turns.push_back(std::make_pair(step->second.a, step->second.b));
            node = step->second.partner;
            if (!seen.insert(node).second)
                break;
            step = ties.find(node);
        }
        if (step != ties.end() || inContact.count(node) || inContact.count(it->first))
            continue;
        groups[node].push_back(member);
    }
    if (groups.empty())
        return;

    // The faces' corners as given, by the faces' corners in ascending order.
    std::unordered_map<Corners, Corners, TriangleHash> given[4];
    for (int kind = 0; kind < 4; ++kind)
        for (std::size_t f = 0; f < wallFaceCorners[kind].size(); ++f)
        {
            Corners sorted = wallFaceCorners[kind][f];
            std::sort(sorted.begin(), sorted.end());
            given[kind].emplace(sorted, wallFaceCorners[kind][f]);
        }
    auto givenCorners = [&](int kind, Corners const& sorted) {
        std::unordered_map<Corners, Corners, TriangleHash>::const_iterator found = given[kind].find(sorted);
        return found != given[kind].end() ? found->second : sorted;
    };

    // A root's list: its own faces, then those of each node tied to it, each in the sense the whole
    // model gives it across the seam.
    SeamPoints points(ties);
    std::set<unsigned> roots;
    FaceNormalMap rebuilt[4];
    for (std::map<unsigned, std::vector<Member> >::const_iterator group = groups.begin(); group != groups.end();
         ++group)
    {
        unsigned const root = group->first;
        roots.insert(root);
        for (int kind = 0; kind < 4; ++kind)
        {
            std::vector<unsigned> nodes(1, root);
            for (std::size_t m = 0; m < group->second.size(); ++m)
                nodes.push_back(group->second[m].node);
            std::vector<GroupFace> faces;
            std::vector<Vector3> normals;
            for (std::size_t n = 0; n < nodes.size(); ++n)
            {
                FaceNormalMap::const_iterator own = lists[kind]->find(nodes[n]);
                if (own == lists[kind]->end())
                    continue;
                std::map<unsigned, std::vector<Corners> >::const_iterator keys = wallFacesAtNodes[kind].find(nodes[n]);
                SeamPoint const at = points.Of(nodes[n]);
                for (std::size_t f = 0; f < own->second.size(); ++f)
                {
                    Vector3 v = own->second[f];
                    if (n > 0)
                        for (std::size_t t = 0; t < group->second[n - 1].turns.size(); ++t)
                            v = Turned(v, group->second[n - 1].turns[t].first, group->second[n - 1].turns[t].second);
                    normals.push_back(v);
                    GroupFace face;
                    face.node = nodes[n];
                    face.index = f;
                    bool const known = keys != wallFacesAtNodes[kind].end() && f < keys->second.size();
                    face.given = known ? givenCorners(kind, keys->second[f]) : Corners{{0, 0, 0}};
                    for (int c = 0; c < 3; ++c)
                    {
                        if (!known)
                        {
                            // a face whose corners are not known meets no other
                            face.corners[c].node = -1 - static_cast<long long>(faces.size() * 3 + c);
                            continue;
                        }
                        SeamPoint p = points.Of(static_cast<unsigned>(face.given[c]));
                        p.frontBack -= at.frontBack;
                        p.rightLeft -= at.rightLeft;
                        face.corners[c] = p;
                    }
                    faces.push_back(face);
                }
            }
            if (faces.empty())
                continue;
            std::vector<double> const sense = SensesOf(faces, WallKeywords[kind]);
            std::vector<Vector3>& all = rebuilt[kind][root];
            for (std::size_t f = 0; f < faces.size(); ++f)
            {
                for (int d = 0; d < 3; ++d)
                    normals[f][static_cast<std::size_t>(d)] *= sense[f];
                all.push_back(normals[f]);
            }
        }
    }

    // The frames of the roots are made from these lists alone, as the normals set-up makes them.
    SetFramesFrom(roots, rebuilt, false);
}

} // namespace Oxlume
