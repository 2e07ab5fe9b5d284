#ifndef TIRVO_MODELER_MODELER_CONTACT_H
#define TIRVO_MODELER_MODELER_CONTACT_H

// The material contact (modeler_contact.cpp, modeler_contact_transforms.cpp): the record of a
// constrained interface node and the pairs, normals and tetrahedra the contact statements collect.

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// Contact record of one constrained interface node.
struct ContactPairData
{
    unsigned int ownPropertyId = 0;
    unsigned int partnerPropertyId = 0;
    unsigned int partnerId = 0;
    Vector<double> normal;
};

// The Modeler keeps these as its own members (it derives from this record).
struct ContactState
{
    // Material (property id) of each paired contact node: the material of its side's faces.
    std::map<unsigned, unsigned> nodePropertyIds;
    FaceNormalMap contactFaceNormals;
    FaceNormalMap correctedContactFaceNormals;
    // The place of the statement of each of those normals, in the same order.
    std::map<unsigned, std::vector<StatementPlace> > contactFaceNormalPlaces;
    std::map<unsigned, std::vector<StatementPlace> > correctedContactFaceNormalPlaces;
    std::map<unsigned, std::vector<double> > contactNormals;
    std::map<unsigned, unsigned> contactPartners;
    // The contact statement that collected the first of contactPartners.
    StatementPlace contactPartnersPlace;
    std::map<unsigned, ContactPairData> contactPairs;
    // Nodes that contact statements tagged as partners (they keep their degrees of freedom); emptied
    // with the other temporary contact data at the build start.
    std::set<unsigned> contactPartnerNodes;
    // The tetrahedra read for the high-order nodes ("CreateHONodes", "VEQ"): four corners each and,
    // by tetrahedron, its property id; the contact statements take the material of each side's face
    // from the tetrahedron that has it. The tetrahedra around each corner (a range of
    // contactTetrahedraOfNode by node id) are indexed when a contact statement finds tetrahedra
    // added since the last index. Emptied with the other temporary contact data.
    std::vector<int> contactTetrahedra;
    std::vector<unsigned> contactTetrahedronProperties;
    std::vector<std::size_t> contactNodeStart;
    std::vector<unsigned> contactTetrahedraOfNode;
    // Whether a build start released the tetrahedra read before it, and none were read since.
    bool contactTetrahedraReleased = false;
    // The faces (sorted corners) whose contact normals ("CE", each side) and corrected normals
    // ("CCN") were collected since the last build start: a face given again adds nothing.
    std::set<std::array<int, 3> > contactNormalFaces;
    std::set<std::array<int, 3> > correctedNormalFaces;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
