// A change of element order between 2, 3 and 4: the high-order nodes of the old order are released
// and "CreateHONodes" makes those of the new one in their place.
//
// The nodes a run makes for its order are the last nodes of the model, numbered from the first id
// after the script's own nodes in the order the volume statements give them. Released with all
// that is kept of them by node id, they leave the model as the script gave it, and the stage then
// makes the nodes of the new order with the same ids, the same degrees of freedom and the same
// equation numbers as a run at the new order; the walls in force reach them at the next build start.
// Corners keep everything: their frames, the walls at them and their singular layers are the same
// at every order (the singular layers act through the corners of the tetrahedra only, so an id of
// a released node among them changes nothing).
//
// Curved elements ("QE") take the mesher's middle nodes of the "VEQ" statements, which are nodes of
// the script: at "CreateQHONodes" the nodes made by "CreateHONodes" for a straight order are released
// the same way, and the stage's statements give the edges their middle nodes as in a curved run alone.

#include "modeler/modeler.h"

#include <algorithm>
#include <sstream>

namespace Oxlume
{

namespace
{

// Nodes inside one edge and on one face at an order (none outside 2 to 4).
std::size_t EdgeNodes(unsigned order)
{
    return order >= 2 && order <= 4 ? order - 1 : 0;
}

std::size_t FaceNodes(unsigned order)
{
    return order == 3 ? 1 : order == 4 ? 3 : 0;
}

// The order the entries were made for when it is not `order`; 0 when every entry is of `order`.
unsigned OtherOrder(Modeler const& m, unsigned order)
{
    for (Modeler::EntryMap::const_iterator it = m.hoEdgeNodes.begin(); it != m.hoEdgeNodes.end(); ++it)
        for (std::size_t e = 0; e < it->second.size(); ++e)
            if (it->second[e].size() != 2 + EdgeNodes(order))
                return static_cast<unsigned>(it->second[e].size() - 1);
    std::size_t const faceSize = 3 + FaceNodes(order);
    for (Modeler::EntryMap::const_iterator it = m.hoFaceNodes.begin(); it != m.hoFaceNodes.end(); ++it)
        for (std::size_t e = 0; e < it->second.size(); ++e)
            if (FaceNodes(order) == 0 || it->second[e].size() != faceSize)
                return it->second[e].size() == 4 ? 3 : 4;
    if (order != 4 && !m.hoVolumeNodes.empty())
        return 4;
    return 0;
}

// The smallest high-order node id of the entries (skipping `corners` ids of each), 0 when none.
std::size_t SmallestNodeOf(Modeler::EntryMap const& entries, std::size_t corners)
{
    std::size_t smallest = 0;
    for (Modeler::EntryMap::const_iterator it = entries.begin(); it != entries.end(); ++it)
        for (std::size_t e = 0; e < it->second.size(); ++e)
            for (std::size_t k = corners; k < it->second[e].size(); ++k)
                if (smallest == 0 || it->second[e][k] < smallest)
                    smallest = it->second[e][k];
    return smallest;
}

template <class Map>
void DropFrom(Map& map, unsigned first)
{
    map.erase(map.lower_bound(first), map.end());
}

// The order the made nodes were made for (2 to 4); 0 when there are none.
unsigned MadeOrder(Modeler const& m)
{
    if (m.madeNodeCount == 0)
        return 0;
    if (!m.hoVolumeNodes.empty())
        return 4;
    if (!m.hoFaceNodes.empty())
        return 3;
    for (Modeler::EntryMap::const_iterator it = m.hoEdgeNodes.begin(); it != m.hoEdgeNodes.end(); ++it)
        for (std::size_t e = 0; e < it->second.size(); ++e)
            if (it->second[e].size() > 3)
                return static_cast<unsigned>(it->second[e].size() - 1);
    return 2;
}

// Why the made nodes can't be released soundly; "" where they can.
std::string Obstacle(Modeler const& m, bool forCurvedElements)
{
    std::size_t const count = m.model->GetNodesArray().size();
    std::size_t smallest = 0;
    std::size_t const firsts[3] = {SmallestNodeOf(m.hoEdgeNodes, 2), SmallestNodeOf(m.hoFaceNodes, 3),
                                   SmallestNodeOf(m.hoVolumeNodes, 4)};
    for (std::size_t first : firsts)
        if (first != 0 && (smallest == 0 || first < smallest))
            smallest = first;
    std::ostringstream why;
    if (forCurvedElements && smallest < m.firstMadeNode)
        why << "VEQ statements gave other edges the mesher's nodes beside them";
    else if (m.madeNodeCount == 0 || smallest < m.firstMadeNode)
        why << "they are the mesher's nodes given by VEQ statements (\"CreateQHONodes\"), not made by "
               "\"CreateHONodes\"";
    else if (m.firstMadeNode + m.madeNodeCount - 1 != count)
        why << "the node " << m.firstMadeNode + m.madeNodeCount << " was given after them, and would keep its id "
            << (forCurvedElements ? "while they go" : "while theirs change");
    else if (!m.contactPairs.empty() || !m.contactPartners.empty() || !m.nodePropertyIds.empty() ||
             !m.contactNormalFaces.empty())
        why << "material contact (\"CE\", \"MakeContact\") pairs them";
    else if (!m.fbNodeToNode.empty() || !m.fbNodeToEdge.empty() || !m.fbNodeToElement.empty() ||
             !m.rlNodeToNode.empty() || !m.rlNodeToEdge.empty() || !m.rlNodeToElement.empty() ||
             !m.periodicFaces11.empty() || !m.periodicFaces12.empty() || !m.periodicFaces21.empty() ||
             !m.periodicFaces22.empty())
        why << "periodic faces (\"PBC\", \"ImposePBC\") pair them";
    return why.str();
}

} // namespace

void Modeler::ReplaceHighOrderNodesOfAnotherOrder(bool forCurvedElements)
{
    if (forCurvedElements)
    {
        // Straight nodes would stand where the mesher's middle nodes belong: an edge keeps the
        // middle node it has, and "VEQ" could only warn of a node at the same place.
        unsigned const made = MadeOrder(*this);
        if (made == 0)
            return;
        std::string const obstacle = Obstacle(*this, true);
        if (!obstacle.empty())
        {
            std::ostringstream message;
            message << StatementName("\"ProblemType = CreateQHONodes\"") << ": the straight high-order nodes of order "
                    << made << " exist, and curved elements (\"QE\") take the mesher's middle nodes of the VEQ "
                    << "statements in their place, but " << obstacle
                    << "; a change to curved elements replaces the high-order nodes only in a case without material "
                       "contact or periodic faces, whose own nodes all come before \"CreateHONodes\": run the "
                       "curved case in a run of its own";
            throw std::invalid_argument(message.str());
        }
    }
    else
    {
        // The first order reads the corners only and keeps any high-order nodes for a later return.
        if (elementOrder < 2)
            return;
        unsigned const old = OtherOrder(*this, elementOrder);
        if (old == 0)
            return;
        std::string const obstacle = Obstacle(*this, false);
        if (!obstacle.empty())
        {
            std::ostringstream message;
            message << StatementName("\"ProblemType = CreateHONodes\"") << ": the high-order nodes of order " << old
                    << " exist, and order " << elementOrder << " needs its own in their place, but " << obstacle
                    << "; a change between orders 2, 3 and 4 replaces the high-order nodes only in a case without "
                       "curved elements (\"QE\"), material contact or periodic faces, whose own nodes all come "
                       "before \"CreateHONodes\": run this case at order "
                    << elementOrder << " in a run of its own";
            throw std::invalid_argument(message.str());
        }
    }

    unsigned const first = static_cast<unsigned>(firstMadeNode);
    std::size_t const index = firstMadeNode - 1;
    for (std::set<boost::shared_ptr<Dof>, ComparePDof>::iterator it = dofSet.begin(); it != dofSet.end();)
        if ((*it)->NodeIndex() >= index)
            it = dofSet.erase(it);
        else
            ++it;
    model->RemoveNodesFrom(index);
    firstMadeNode = 0;
    madeNodeCount = 0;
    hoEdgeNodes.clear();
    hoFaceNodes.clear();
    hoVolumeNodes.clear();

    // Everything kept by node id of the released nodes; their ids go to the new nodes.
    DropFrom(nodalNormals, first);
    DropFrom(pecFaceNormals, first);
    DropFrom(pmcFaceNormals, first);
    DropFrom(specFaceNormals, first);
    DropFrom(tepmcFaceNormals, first);
    for (int kind = 0; kind < 4; ++kind)
        DropFrom(wallFacesAtNodes[kind], first);
    DropFrom(wallNodesChanged, first);
    DropFrom(rotationAxisNodes, first);
    DropFrom(wallFixedSlots, first);
    // The walls in force reach the new nodes at the next build start, whatever order it has.
    wallFramesOrder = 0;
    // The equations numbered at the last build start are no longer those of the model's nodes:
    // nothing is assembled before the next build start numbers them again.
    numberedDofCount = static_cast<std::size_t>(-1);
    // The last solution is numbered for the old nodes: the next solve starts from zero, as the first
    // solve of a run does, not from values of other unknowns.
    std::fill(solution.begin(), solution.end(), complexZero);
    // Sums of a magnetic field computation over nodes that are gone.
    nodalElementCount.clear();
    std::vector<bool>().swap(usedByVolume);
    if (tetrahedronCorners.size() > index)
        tetrahedronCorners.resize(index);
    if (checkedNodeCount > index)
        checkedNodeCount = index;
    // The solution held values at the released nodes: what reads it now refuses.
    RecordNodesReleased(forCurvedElements ? "\"ProblemType = CreateQHONodes\"" : "\"ProblemType = CreateHONodes\"");
}

} // namespace Oxlume
