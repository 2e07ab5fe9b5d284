// The wall frames set at the build start: every node that got a wall face since the last build
// start, or whose face normals a change of element order or of the curved option changed, gets the
// frame of all the wall faces in force at it, kind after kind.

#include "modeler/modeler.h"

#include "modeler/face_normals.h"

#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Oxlume
{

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

} // namespace

void Modeler::SetNormals()
{
    CheckWallOrientation();
    ReachWallNodesOfTheOrder();

    // The frames are set from lists that hold only the nodes to rebuild, each with the normals of all
    // its faces in force; the kept lists are put back afterwards. A frame is a function of all the
    // faces at its node, so a face read again, or given again for a later build, changes nothing,
    // and a new face rebuilds the frames of its nodes as if every face had come before the first
    // build start.
    std::set<unsigned> const nodes = NodesToRebuild(*this);
    FaceNormalMap* const lists[4] = {&pecFaceNormals, &specFaceNormals, &pmcFaceNormals, &tepmcFaceNormals};
    FaceNormalMap rebuilt[4];
    for (int kind = 0; kind < 4; ++kind)
        for (std::set<unsigned>::const_iterator node = nodes.begin(); node != nodes.end(); ++node)
        {
            FaceNormalMap::const_iterator found = lists[kind]->find(*node);
            if (found != lists[kind]->end())
                rebuilt[kind].emplace_hint(rebuilt[kind].end(), *node, found->second);
        }
    SetFramesFrom(nodes, rebuilt, true);
    wallNodesChanged.clear();
    MarkWallFacesApplied();
}

void Modeler::SetFramesFrom(std::set<unsigned> const& nodes, FaceNormalMap (&lists)[4], bool contact)
{
    // The lists in force are put aside while the given ones are consumed, and put back afterwards.
    FaceNormalMap* const inForce[4] = {&pecFaceNormals, &specFaceNormals, &pmcFaceNormals, &tepmcFaceNormals};
    for (int kind = 0; kind < 4; ++kind)
        inForce[kind]->swap(lists[kind]);
    // A frame made again is the frame of the faces in force alone: what the frame before it fixed
    // is freed first.
    for (std::set<unsigned>::const_iterator node = nodes.begin(); node != nodes.end(); ++node)
        ReleaseWallFrame(*node);
    try
    {
        if (contact)
            AddContactPECNormals();
        SettingPECNormals();
        SettingSPECNormals();
        if (contact)
            ForcePECNormalsInContact();
        SettingPMCNormals();
        SettingTEPMCNormals();
        if (contact)
            OrtogonalizeContactNormals();
    }
    catch (...)
    {
        for (int kind = 0; kind < 4; ++kind)
            inForce[kind]->swap(lists[kind]);
        throw;
    }
    for (int kind = 0; kind < 4; ++kind)
        inForce[kind]->swap(lists[kind]);
}

namespace
{

// How far a unit vector may lean off the z axis, or a normal toward it, and still count as along the
// axis or across it: the rounding a mesher leaves in the coordinates of a face.
double const kAxisLean = 1e-6;

bool AlongZAxis(std::vector<double> const& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1]) <= kAxisLean;
}

} // namespace

// A node on the axis of a periodic rotation is one point of every copy of the sector: the whole model
// has there the wall faces of all the copies, and its field is its own image under the turn, so the
// components across the axis vanish. The frame's normal is the sum of the faces of every copy, which
// keeps only the part along the axis of this sector's normal; a wall that holds the axis (a normal
// across it) keeps its frame. Every slot of the frame that does not lie along the axis is then fixed:
// x and y without a frame; the two tangents of a normal along the axis, whatever the wall's kind, so
// that a magnetic wall there leaves nothing free and an electric one the axial field. The slots are
// recorded as the frame's, so that a frame made again at a later build start (a wall given for it)
// frees them first and this rule fixes them anew in the new frame.
void Modeler::FixOnRotationAxis()
{
    std::vector<double> t1, t2;
    for (std::set<unsigned>::const_iterator id = rotationAxisNodes.begin(); id != rotationAxisNodes.end(); ++id)
    {
        boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(*id), "PBC");
        std::map<unsigned, std::vector<double> >::iterator frame = nodalNormals.find(*id);
        if (frame == nodalNormals.end())
        {
            FixForWallFrame(*node, 0);
            FixForWallFrame(*node, 1);
            continue;
        }
        std::vector<double>& n = frame->second;
        if (std::fabs(n[2]) > kAxisLean)
            n.assign({0.0, 0.0, n[2] > 0.0 ? 1.0 : -1.0});
        TangencialCoordinates(n, t1, t2);
        std::vector<double> const* const slots[3] = {&n, &t1, &t2};
        for (int slot = 0; slot < 3; ++slot)
            if (!AlongZAxis(*slots[slot]))
                FixForWallFrame(*node, slot);
    }
}

namespace
{

// The unit sum of a node's face normals; a sum without direction is refused.
std::vector<double> AveragedNormal(unsigned nodeId, std::vector<std::vector<double> > const& normals,
                                   char const* kind)
{
    std::vector<double> s;
    double length = 0.0;
    if (!SumOfNormals(normals, s, length))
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
                modeler.FixForWallFrame(*node, slots[s]);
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

} // namespace Oxlume
