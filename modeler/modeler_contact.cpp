// Material contact.
//
// At an interface between two materials the mesh carries two coincident nodes, one per side. The
// node on the side of the larger complex permittivity (the dependent node) is eliminated: its field
// is E_dependent = T E_partner with T = I + (kappa - 1) n n^T, n the contact normal at the node and
// kappa = e_partner / e_dependent. This keeps the tangential field continuous and makes e E.n
// continuous across the interface.
//
// The contact statements ("CE") pair the nodes of two facing triangles and record the contact face
// normals; the correction statements ("CCN") record faces whose normals replace them. The build start
// turns this into one record per dependent node (contactPairs), which the element transforms, the
// back-transform after the solve and the nodal results read.

#include "modeler/modeler.h"

#include "elements/element.h"
#include "modeler/face_normals.h"
#include "modeler/mesh_edges.h"
#include "modeler/positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

namespace Oxlume
{

namespace
{

// Normal T2 x T1 of a curved quadratic face at each of its six nodes, unit unless "AWg".
void CurvedFaceNormals(Modeler& modeler, std::vector<boost::shared_ptr<Node> > const& nodes, char const* operation,
                       std::vector<std::vector<double> >& normals)
{
    Matrix<double> dxi, deta;
    modeler.SurfDerivativesInNodes_2ndQ(dxi, deta);
    normals.assign(6, std::vector<double>(3, 0.0));
    for (unsigned j = 0; j < 6; ++j)
    {
        std::vector<double>& r = normals[j];
        r = CurvedFaceNormalAt(dxi, deta, nodes, j);
        double length = Length(r);
        if (!(length > 0.0))
        {
            std::ostringstream message;
            message << operation << ": the curved face " << nodes[0]->Id << ", " << nodes[1]->Id << ", "
                    << nodes[2]->Id << " is degenerate at node " << nodes[j]->Id;
            throw std::invalid_argument(message.str());
        }
        if (!modeler.areaWeightedNormals)
            for (int d = 0; d < 3; ++d)
                r[d] /= length;
    }
}

// The six nodes of the curved face whose corners are the first three ids.
void CurvedFaceNodes(Modeler& modeler, std::vector<int> const& ids, char const* operation, std::vector<int>& nodeIds,
                     std::vector<boost::shared_ptr<Node> >& nodes)
{
    if (modeler.elementOrder != 2)
    {
        std::ostringstream message;
        message << operation << ": curved faces (\"QE\") are quadratic, but the element order is "
                << modeler.elementOrder;
        throw std::invalid_argument(message.str());
    }
    if (ids.size() < 3)
    {
        std::ostringstream message;
        message << operation << ": a face needs three corner node ids, got " << ids.size();
        throw std::invalid_argument(message.str());
    }
    int corners[3] = {ids[0], ids[1], ids[2]};
    nodeIds.clear();
    modeler.PushHONodesOnSurface(corners, nodeIds);
    modeler.FetchNodes(nodeIds, 6, operation, nodes);
}

// Material (property id) of a paired contact node.
unsigned MaterialOf(Modeler const& modeler, unsigned nodeId, char const* operation)
{
    std::map<unsigned, unsigned>::const_iterator found = modeler.nodePropertyIds.find(nodeId);
    if (found == modeler.nodePropertyIds.end())
    {
        std::ostringstream message;
        message << operation << ": contact node " << nodeId << " has no material; it is on no contact face";
        throw std::logic_error(message.str());
    }
    return found->second;
}

void TagDependent(Modeler& modeler, unsigned nodeId)
{
    modeler.model->GetNode(static_cast<int>(nodeId) - 1)->GetDof(0)->FixDof();
}

void TagPartner(Modeler& modeler, unsigned nodeId)
{
    modeler.contactPartnerNodes.insert(nodeId);
    modeler.model->GetNode(static_cast<int>(nodeId) - 1)->GetDof(1)->FixDof();
}

void ClearPartnerTag(Modeler& modeler, unsigned nodeId)
{
    modeler.contactPartnerNodes.erase(nodeId);
    modeler.model->GetNode(static_cast<int>(nodeId) - 1)->GetDof(1)->FreeDof();
}

// Every dependent node whose partner is `from` gets the partner `to`. A node that would become its
// own partner keeps its degrees of freedom instead: it is no longer dependent.
void MovePartner(Modeler& modeler, unsigned from, unsigned to)
{
    std::map<unsigned, unsigned>::iterator it = modeler.contactPartners.begin();
    while (it != modeler.contactPartners.end())
    {
        if (it->second == from)
            it->second = to;
        if (it->first == it->second)
        {
            modeler.model->GetNode(static_cast<int>(it->first) - 1)->GetDof(0)->FreeDof();
            it = modeler.contactPartners.erase(it);
        }
        else
            ++it;
    }
}

// The node that keeps the degrees of freedom at the end of a chain of dependences.
unsigned FinalPartner(Modeler const& modeler, unsigned dependent)
{
    std::set<unsigned> visited;
    visited.insert(dependent);
    unsigned current = modeler.contactPartners.find(dependent)->second;
    for (;;)
    {
        std::map<unsigned, unsigned>::const_iterator next = modeler.contactPartners.find(current);
        if (next == modeler.contactPartners.end())
            return current;
        if (!visited.insert(current).second)
        {
            std::ostringstream message;
            message << "material contact: the contact pairs of node " << dependent
                    << " form a closed chain of dependent nodes (through node " << current
                    << "), so no node keeps the degrees of freedom";
            throw std::invalid_argument(message.str());
        }
        current = next->second;
    }
}

// The contact normal of a node, or an empty vector.
std::vector<double> const* ContactNormalOf(Modeler const& modeler, unsigned nodeId)
{
    std::map<unsigned, std::vector<double> >::const_iterator found = modeler.contactNormals.find(nodeId);
    return found == modeler.contactNormals.end() ? 0 : &found->second;
}

// Unit sum of a node's face normals; normals that cancel out are refused. The faces of the contact
// statements around a node turn one way: those facing away from the first face are named, with the
// statements (`places`, one per normal) that gave them.
std::vector<double> AveragedContactNormal(Modeler const& modeler, unsigned nodeId,
                                          std::vector<std::vector<double> > const& normals,
                                          std::vector<Modeler::StatementPlace> const& places, char const* keyword)
{
    std::vector<double> s;
    double length = 0.0;
    if (!SumOfNormals(normals, s, length))
    {
        std::ostringstream message;
        message << "material contact: the contact face normals at node " << nodeId
                << " cancel out, so the node has no contact normal";
        std::vector<std::string> same, other;
        for (std::size_t i = 0; i < normals.size() && i < places.size(); ++i)
        {
            if (places[i].line <= 0)
                continue;
            double const along = normals[i][0] * normals[0][0] + normals[i][1] * normals[0][1] +
                                 normals[i][2] * normals[0][2];
            std::vector<std::string>& side = along < 0.0 ? other : same;
            std::string const text = modeler.StatementText(keyword, places[i]);
            if (std::find(side.begin(), side.end(), text) == side.end())
                side.push_back(text);
        }
        if (!other.empty() && !same.empty())
        {
            // "a, b and c"
            auto list = [&message](std::vector<std::string> const& texts) {
                for (std::size_t i = 0; i < texts.size(); ++i)
                    message << (i == 0 ? "" : i + 1 == texts.size() ? " and " : ", ") << texts[i];
            };
            message << ": the faces of ";
            list(other);
            message << " face the other way from those of ";
            list(same);
            message << "; the faces of the " << keyword
                    << " statements must all turn the same way, their corners listed in one turning sense seen "
                       "from one side of the interface";
        }
        throw std::invalid_argument(message.str());
    }
    double scale = 1.0 / length;
    for (int d = 0; d < 3; ++d)
        s[d] *= scale;
    return s;
}

// Size of a material's complex permittivity, for deciding which side of an interface depends on the
// other: (0, |e|) at a non-zero frequency. Before any frequency is given (the contact statements may
// run before the first frequency of a sweep) the sizes are compared as the frequency tends to zero:
// a conductor, whose sigma / w grows without bound, is larger than any dielectric, the larger
// conductivity the larger, and equal conductivities compare by |e0 (e' + j e'')|.
std::pair<double, double> PermittivitySize(Modeler& modeler, unsigned propertyId, char const* operation)
{
    if (modeler.frequency != 0.0)
        return std::make_pair(0.0, std::abs(modeler.ContactPermittivity(propertyId, operation)));
    boost::shared_ptr<Properties> properties = modeler.PropertiesOfId(propertyId, operation);
    double sigma = std::fabs((*properties)(IHL_ELECTRIC_CONDUCTIVITY));
    double real = (*properties)(REAL_ELECTRIC_PERMITTIVITY);
    double imag = (*properties)(IMAG_ELECTRIC_PERMITTIVITY);
    return std::make_pair(sigma, std::abs(std::complex<double>(VACUUM_PERMITTIVITY * real, VACUUM_PERMITTIVITY * imag)));
}

// The material of one side of a contact statement: the property id of the tetrahedra read for the
// high-order nodes that have the side's face (all three corners). In a mesh split at the interface
// that is the one tetrahedron of the side that touches the face, whichever corner the statement
// lists first and whatever the order of the volume statements. A face of no such tetrahedron, or
// of two of different materials, is refused: the side has no one material.
unsigned FaceMaterial(Modeler& modeler, std::vector<int> const& ids, std::size_t first, char const* operation)
{
    if (modeler.contactTetrahedraOfNode.size() != modeler.contactTetrahedra.size())
        Modeler::IndexTetrahedraByNode(modeler.contactTetrahedra, modeler.contactNodeStart,
                                       modeler.contactTetrahedraOfNode);
    int const* face = &ids[first];
    std::vector<int> const& corners = modeler.contactTetrahedra;
    std::size_t const node = static_cast<std::size_t>(face[0]);
    std::size_t from = 0, to = 0;
    if (node + 1 < modeler.contactNodeStart.size())
    {
        from = modeler.contactNodeStart[node];
        to = modeler.contactNodeStart[node + 1];
    }
    std::size_t const none = modeler.contactTetrahedronProperties.size();
    std::size_t found = none;
    for (std::size_t t = from; t < to; ++t)
    {
        std::size_t tet = modeler.contactTetrahedraOfNode[t];
        int const* c = &corners[4 * tet];
        if (!std::count(c, c + 4, face[1]) || !std::count(c, c + 4, face[2]))
            continue;
        if (found == none)
        {
            found = tet;
            continue;
        }
        unsigned a = modeler.contactTetrahedronProperties[found], b = modeler.contactTetrahedronProperties[tet];
        if (a == b)
            continue;
        int const* d = &corners[4 * found];
        std::ostringstream message;
        message << modeler.StatementName(operation) << ": the face " << face[0] << ", " << face[1] << ", " << face[2]
                << " is a face of the tetrahedra " << d[0] << ", " << d[1] << ", " << d[2] << ", " << d[3]
                << " (property " << a << ") and " << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]
                << " (property " << b
                << "), so its side has no one material; each side of a contact statement names a face of the "
                   "tetrahedra of its own material, which hold their own copies of the interface nodes";
        throw std::invalid_argument(message.str());
    }
    if (found == none && corners.empty() && modeler.contactTetrahedraReleased)
    {
        std::string const start = modeler.PlaceText(modeler.buildStartPlace);
        std::ostringstream message;
        message << modeler.StatementName(operation) << ": the corners " << face[0] << ", " << face[1] << ", "
                << face[2] << " are no face of a tetrahedron read so far: the build start"
                << (start.empty() ? "" : " at ") << start << " set the contact pairs and released the tetrahedra that \"CreateHONodes\" read for them; "
                   "\"MakeContact\" must come before the build start (\"ElementsGroup\"), after \"CreateHONodes\"";
        throw std::invalid_argument(message.str());
    }
    if (found == none)
    {
        std::ostringstream message;
        message << modeler.StatementName(operation) << ": the corners " << face[0] << ", " << face[1] << ", "
                << face[2] << " are no face of a tetrahedron read so far; each side of a contact statement names "
                << "a face of the tetrahedra of its material, which the \"CreateHONodes\" stage (or \"VEQ\" of a "
                   "curved mesh) must read before the contact statements";
        throw std::invalid_argument(message.str());
    }
    return modeler.contactTetrahedronProperties[found];
}

// Gives a contact node the material of a face of its side. A node on faces of two materials of its
// side (the rim of a dielectric block that ends part-way along the interface) keeps the one of the
// larger |e| (the larger property id between equal sizes), whatever the order of the faces.
void MergeNodeMaterial(Modeler& modeler, unsigned nodeId, unsigned propertyId, char const* operation)
{
    std::pair<std::map<unsigned, unsigned>::iterator, bool> entry =
        modeler.nodePropertyIds.insert(std::make_pair(nodeId, propertyId));
    unsigned& kept = entry.first->second;
    if (entry.second || kept == propertyId)
        return;
    std::pair<double, double> a = PermittivitySize(modeler, kept, operation);
    std::pair<double, double> b = PermittivitySize(modeler, propertyId, operation);
    if (b > a || (b == a && propertyId > kept))
        kept = propertyId;
}

// A contact pair ties two nodes at one position, one of each side. Nodes farther apart than a small
// fraction of the size of the faces (their longest edge) are not one position: the faces or the
// order of their corners do not match.
void CheckPairsCoincide(Modeler const& modeler, std::vector<int> const& ids, std::vector<int> const& listA,
                        std::vector<boost::shared_ptr<Node> > const& nodesA, std::vector<int> const& listB,
                        std::vector<boost::shared_ptr<Node> > const& nodesB, char const* operation)
{
    double size = 0.0;
    for (std::vector<boost::shared_ptr<Node> > const* nodes : {&nodesA, &nodesB})
        for (int i = 0; i < 3; ++i)
            size = std::max(size, Distance(*(*nodes)[static_cast<std::size_t>(i)],
                                           *(*nodes)[static_cast<std::size_t>((i + 1) % 3)]));
    for (std::size_t i = 0; i < listA.size(); ++i)
    {
        double apart = Distance(*nodesA[i], *nodesB[i]);
        if (!(apart <= 1e-6 * size))
        {
            std::ostringstream message;
            message << modeler.StatementName(operation) << ": the faces " << ids[0] << ", " << ids[1] << ", "
                    << ids[2] << " and " << ids[3] << ", " << ids[4] << ", " << ids[5] << " pair the node "
                    << listA[i] << " with the node " << listB[i] << ", which lies " << apart
                    << " m away, more than 1e-6 times the size of the faces (" << size
                    << " m); a contact statement ties coincident nodes, corner i of one face to corner i of the "
                       "other";
            throw std::invalid_argument(message.str());
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------- statements

void Modeler::GenerateCorrectCTCNormals(std::vector<int>& ids)
{
    static char const* const operation = "CCN";
    if (curvedElements)
    {
        GenerateCorrectCTCQNormals(ids);
        return;
    }
    std::vector<int> nodeIds;
    PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(nodeIds, SurfaceNodeCount(), operation, nodes);
    std::array<int, 3> key = FaceKey(nodeIds);
    if (correctedNormalFaces.count(key))
        return;
    std::vector<double> n = FlatFaceNormal(areaWeightedNormals, nodes, operation);
    for (std::size_t i = 0; i < nodeIds.size(); ++i)
    {
        correctedContactFaceNormals[static_cast<unsigned>(nodeIds[i])].push_back(n);
        correctedContactFaceNormalPlaces[static_cast<unsigned>(nodeIds[i])].push_back(currentStatement);
    }
    correctedNormalFaces.insert(key);
}

void Modeler::GenerateCorrectCTCQNormals(std::vector<int>& ids)
{
    static char const* const operation = "CCN";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CurvedFaceNodes(*this, ids, operation, nodeIds, nodes);
    std::array<int, 3> key = FaceKey(nodeIds);
    if (correctedNormalFaces.count(key))
        return;
    std::vector<std::vector<double> > normals;
    CurvedFaceNormals(*this, nodes, operation, normals);
    for (std::size_t j = 0; j < 6; ++j)
    {
        correctedContactFaceNormals[static_cast<unsigned>(nodeIds[j])].push_back(normals[j]);
        correctedContactFaceNormalPlaces[static_cast<unsigned>(nodeIds[j])].push_back(currentStatement);
    }
    correctedNormalFaces.insert(key);
}

void Modeler::CalculateContactNormals(std::vector<int>& faceNodes)
{
    static char const* const operation = "CE";
    if (curvedElements)
    {
        CalculateContactQNormals(faceNodes);
        return;
    }
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(faceNodes, SurfaceNodeCount(), operation, nodes);
    std::array<int, 3> key = FaceKey(faceNodes);
    if (contactNormalFaces.count(key))
        return;
    std::vector<double> n = FlatFaceNormal(areaWeightedNormals, nodes, operation);
    for (std::size_t i = 0; i < faceNodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(faceNodes[i]);
        if (!correctedContactFaceNormals.count(id))
        {
            contactFaceNormals[id].push_back(n);
            contactFaceNormalPlaces[id].push_back(currentStatement);
        }
    }
    contactNormalFaces.insert(key);
}

void Modeler::CalculateContactQNormals(std::vector<int>& faceNodes)
{
    static char const* const operation = "CE";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CurvedFaceNodes(*this, faceNodes, operation, nodeIds, nodes);
    std::array<int, 3> key = FaceKey(nodeIds);
    if (contactNormalFaces.count(key))
        return;
    std::vector<std::vector<double> > normals;
    CurvedFaceNormals(*this, nodes, operation, normals);
    for (std::size_t j = 0; j < 6; ++j)
    {
        unsigned id = static_cast<unsigned>(nodeIds[j]);
        if (!correctedContactFaceNormals.count(id))
        {
            contactFaceNormals[id].push_back(normals[j]);
            contactFaceNormalPlaces[id].push_back(currentStatement);
        }
    }
    contactNormalFaces.insert(key);
}

// Pairs the coincident nodes of two facing triangles, ids[0..2] on side A and ids[3..5] on side B.
// Of every pair the node of the side with the larger |e| becomes dependent; a node already in a pair
// is resolved so that every dependent node ends up tied to a node of the smallest |e| around it.
// While the statements run, a dependent node is tagged by its fixed cEx and a partner by its fixed
// cEy; the build start gives both their final state.
void Modeler::GenerateContactPairs(std::vector<int>& ids)
{
    static char const* const operation = "CE";
    if (ids.size() < 6)
    {
        std::ostringstream message;
        message << operation << ": a contact statement needs the three corners of each of two faces (6 node ids), got "
                << ids.size();
        throw std::invalid_argument(message.str());
    }
    for (int i = 0; i < 6; ++i)
        NodeOfId(ids[i], operation);

    unsigned propA = FaceMaterial(*this, ids, 0, operation);
    unsigned propB = FaceMaterial(*this, ids, 3, operation);
    std::pair<double, double> eA = PermittivitySize(*this, propA, operation);
    std::pair<double, double> eB = PermittivitySize(*this, propB, operation);

    std::vector<int> cornersA(ids.begin(), ids.begin() + 3);
    std::vector<int> cornersB(ids.begin() + 3, ids.begin() + 6);
    std::vector<int> listA, listB;
    PushHONodesOnSurface(cornersA, listA);
    PushHONodesOnSurface(cornersB, listB);
    std::vector<boost::shared_ptr<Node> > nodesA, nodesB;
    FetchNodes(listA, SurfaceNodeCount(), operation, nodesA);
    FetchNodes(listB, SurfaceNodeCount(), operation, nodesB);
    if (listA.size() != listB.size())
    {
        std::ostringstream message;
        message << operation << ": the faces " << ids[0] << ", " << ids[1] << ", " << ids[2] << " and " << ids[3]
                << ", " << ids[4] << ", " << ids[5] << " have different node counts (" << listA.size() << " and "
                << listB.size() << ")";
        throw std::invalid_argument(message.str());
    }
    for (std::size_t i = 0; i < listA.size(); ++i)
        if (listA[i] == listB[i])
        {
            std::ostringstream message;
            message << operation << ": node " << listA[i]
                    << " lies on both faces; a contact interface needs a separate node on each side";
            throw std::invalid_argument(message.str());
        }
    CheckPairsCoincide(*this, ids, listA, nodesA, listB, nodesB, operation);
    if (contactPartners.empty())
        contactPartnersPlace = currentStatement;

    CalculateContactNormals(listA);
    CalculateContactNormals(listB);

    bool aHigh = eA > eB;
    std::vector<int> const& listH = aHigh ? listA : listB;
    std::vector<int> const& listL = aHigh ? listB : listA;
    unsigned propH = aHigh ? propA : propB;
    unsigned propL = aHigh ? propB : propA;
    std::pair<double, double> eL = aHigh ? eB : eA;

    for (std::size_t i = 0; i < listH.size(); ++i)
    {
        unsigned h = static_cast<unsigned>(listH[i]);
        unsigned l = static_cast<unsigned>(listL[i]);
        std::map<unsigned, unsigned>::iterator hPair = contactPartners.find(h);
        bool hDependent = hPair != contactPartners.end();
        bool lDependent = contactPartners.count(l) != 0;
        bool hPartner = contactPartnerNodes.count(h) != 0;
        if (hDependent)
        {
            unsigned p = hPair->second;
            if (p != l)
            {
                std::pair<double, double> eP = PermittivitySize(*this, MaterialOf(*this, p, operation), operation);
                if (eP > eL)
                {
                    // The former partner lies on a side of larger |e| than l: it depends on l too.
                    TagDependent(*this, p);
                    ClearPartnerTag(*this, p);
                    TagPartner(*this, l);
                    contactPartners[h] = l;
                    contactPartners[p] = l;
                    MovePartner(*this, p, l);
                }
                else
                {
                    // l depends on p as well; nodes that depended on l are handed on to p, so that
                    // no dependent node is tied to another dependent node.
                    TagDependent(*this, l);
                    contactPartners[l] = p;
                    MovePartner(*this, l, p);
                }
            }
        }
        else if (lDependent)
        {
            if (!hPartner)
            {
                TagDependent(*this, h);
                contactPartners[h] = contactPartners[l];
            }
        }
        else if (hPartner)
        {
            TagDependent(*this, h);
            ClearPartnerTag(*this, h);
            TagPartner(*this, l);
            contactPartners[h] = l;
            MovePartner(*this, h, l);
        }
        else
        {
            TagDependent(*this, h);
            TagPartner(*this, l);
            contactPartners[h] = l;
        }
        MergeNodeMaterial(*this, h, propH, operation);
        MergeNodeMaterial(*this, l, propL, operation);
    }
}

// ---------------------------------------------------------------------------- build start

void Modeler::SetAvgNormalsInContact()
{
    for (FaceNormalMap::iterator it = contactFaceNormals.begin(); it != contactFaceNormals.end(); ++it)
        contactNormals[it->first] =
            AveragedContactNormal(*this, it->first, it->second, contactFaceNormalPlaces[it->first], "CE");
    contactFaceNormals.clear();
    contactFaceNormalPlaces.clear();
    for (FaceNormalMap::iterator it = correctedContactFaceNormals.begin(); it != correctedContactFaceNormals.end();
         ++it)
        contactNormals[it->first] = AveragedContactNormal(*this, it->first, it->second,
                                                          correctedContactFaceNormalPlaces[it->first], "CCN");
    correctedContactFaceNormals.clear();
    correctedContactFaceNormalPlaces.clear();
    contactNormalFaces.clear();
    correctedNormalFaces.clear();
}

void Modeler::SetContactDiscontinuity()
{
    static char const* const operation = "material contact";
    SetAvgNormalsInContact();

    // Records are written only once every pair has been checked, so a refused set-up leaves the
    // degrees of freedom and the records as they were.
    std::map<unsigned, ContactPairData> records;
    for (std::map<unsigned, unsigned>::const_iterator it = contactPartners.begin(); it != contactPartners.end();
         ++it)
    {
        unsigned k = it->first;
        unsigned p = FinalPartner(*this, k);
        NodeOfId(static_cast<int>(k), operation);
        NodeOfId(static_cast<int>(p), operation);
        ContactPairData record;
        record.ownPropertyId = MaterialOf(*this, k, operation);
        record.partnerPropertyId = MaterialOf(*this, p, operation);
        PropertiesOfId(record.ownPropertyId, operation);
        PropertiesOfId(record.partnerPropertyId, operation);
        record.partnerId = p;
        std::vector<double> const* n = ContactNormalOf(*this, k);
        if (!n)
            n = ContactNormalOf(*this, p);
        if (!n)
        {
            std::ostringstream message;
            message << operation << ": contact node " << k << " and its partner " << p << " have no contact normal";
            throw std::invalid_argument(message.str());
        }
        record.normal.resize(3);
        for (int d = 0; d < 3; ++d)
            record.normal[d] = -(*n)[d];
        records[k] = record;
    }

    for (std::map<unsigned, ContactPairData>::iterator it = records.begin(); it != records.end(); ++it)
    {
        boost::shared_ptr<Node> dependent = model->GetNode(static_cast<int>(it->first) - 1);
        for (int slot = 0; slot < 3; ++slot)
            ZeroAndFix(*dependent, slot);
        boost::shared_ptr<Node> partner = model->GetNode(static_cast<int>(it->second.partnerId) - 1);
        for (unsigned slot = 0; slot < 3; ++slot)
            partner->GetDof(slot)->FreeDof();
        contactPairs[it->first] = it->second;
        // Freeing the partner undoes what the walls at it hold (a record written again for a later
        // build, with the walls already in force): the wall frames of both nodes are set again.
        wallNodesChanged.insert(it->first);
        wallNodesChanged.insert(it->second.partnerId);
    }
    DelTempContactVectors();
}

void Modeler::CheckNoContactPairsWaiting() const
{
    if (contactPartners.empty())
        return;
    std::ostringstream message;
    message << StatementName("Solve") << ": the contact pairs of " << StatementText("CE", contactPartnersPlace)
            << " on came after the build start";
    if (buildStarted)
        message << " (" << StatementText("ElementsGroup", buildStartPlace) << ")";
    message << " and are not part of the system being solved; contact pairs take effect at the build start "
               "(\"ElementsGroup\") after them: give \"MakeContact\" before the build start, or a new build start "
               "after it";
    throw std::runtime_error(message.str());
}

void Modeler::DelTempContactVectors()
{
    contactTetrahedraReleased = contactTetrahedraReleased || !contactTetrahedra.empty();
    std::map<unsigned, unsigned>().swap(nodePropertyIds);
    std::vector<int>().swap(contactTetrahedra);
    std::vector<unsigned>().swap(contactTetrahedronProperties);
    std::vector<std::size_t>().swap(contactNodeStart);
    std::vector<unsigned>().swap(contactTetrahedraOfNode);
    std::map<unsigned, std::vector<double> >().swap(contactNormals);
    std::map<unsigned, unsigned>().swap(contactPartners);
    std::set<unsigned>().swap(contactPartnerNodes);
}

void Modeler::AddContactPECNormals()
{
    for (std::map<unsigned, ContactPairData>::const_iterator it = contactPairs.begin(); it != contactPairs.end(); ++it)
    {
        FaceNormalMap* lists[2] = {&pecFaceNormals, &specFaceNormals};
        for (int l = 0; l < 2; ++l)
        {
            FaceNormalMap::const_iterator own = lists[l]->find(it->first);
            if (own == lists[l]->end())
                continue;
            std::vector<std::vector<double> > copy = own->second;
            std::vector<std::vector<double> >& target = (*lists[l])[it->second.partnerId];
            target.insert(target.end(), copy.begin(), copy.end());
        }
    }
}

void Modeler::ForcePECNormalsInContact()
{
    std::vector<double> t1, t2;
    for (std::map<unsigned, ContactPairData>::iterator it = contactPairs.begin(); it != contactPairs.end(); ++it)
    {
        std::map<unsigned, std::vector<double> >::const_iterator partner = nodalNormals.find(it->second.partnerId);
        if (partner == nodalNormals.end())
            continue;
        std::vector<double> n = partner->second;
        nodalNormals[it->first] = n;
        TangencialCoordinates(n, t1, t2);
        it->second.normal.assign(t1.begin(), t1.end());
    }
}

void Modeler::OrtogonalizeContactNormals()
{
    for (std::map<unsigned, ContactPairData>::iterator it = contactPairs.begin(); it != contactPairs.end(); ++it)
    {
        std::map<unsigned, std::vector<double> >::const_iterator frame = nodalNormals.find(it->first);
        if (frame == nodalNormals.end())
            continue;
        Vector<double> a = it->second.normal;
        Vector<double> b;
        b.assign(frame->second.begin(), frame->second.end());
        // A contact normal parallel to the boundary normal has no orthogonal part: it stays as it is.
        double cross[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
        double crossLength = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        double aLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        double bLength = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        if (!(crossLength > 1e-10 * aLength * bLength))
            continue;
        Vector<double> c;
        Ortogonalization(a, b, c);
        it->second.normal = c;
    }
}

} // namespace Oxlume
