// Element generation.
//
// Every generator builds one transient element on the canonical node list of the statement, takes
// its equation ids and its matrix or right-hand side, passes them through the transforms of the
// element kind and adds the result straight into the global system. No element is stored.

#include "modeler/modeler.h"

#include <algorithm>
#include <sstream>

#include "elements/element.h"
#include "elements/CoaxialPortTEM_1st.h"
#include "elements/CoaxialPortTEM_2nd.h"
#include "elements/CoaxialPortTEM_2ndQ.h"
#include "elements/CoaxialPortTEM_3th.h"
#include "elements/CoaxialPortTEM_4th.h"
#include "elements/FarField_1st.h"
#include "elements/FarField_2nd.h"
#include "elements/FarField_2ndQ.h"
#include "elements/FarField_3th.h"
#include "elements/FarField_4th.h"
#include "elements/GenericRobin_1st.h"
#include "elements/GenericRobin_2nd.h"
#include "elements/GenericRobin_2ndQ.h"
#include "elements/GenericRobin_3th.h"
#include "elements/GenericRobin_4th.h"
#include "elements/JSource_1st.h"
#include "elements/JSource_2nd.h"
#include "elements/JSource_2ndQ.h"
#include "elements/JSource_3th.h"
#include "elements/JSource_4th.h"
#include "elements/RWPortTE10_1st.h"
#include "elements/RWPortTE10_2nd.h"
#include "elements/RWPortTE10_3th.h"
#include "elements/RWPortTE10_4th.h"
#include "elements/VolumeElement_1st.h"
#include "elements/VolumeElement_2nd.h"
#include "elements/VolumeElement_2ndQ.h"
#include "elements/VolumeElement_3th.h"
#include "elements/VolumeElement_4th.h"
#include "modeler/modeler_elements.h"

namespace Oxlume
{

namespace
{

void CheckCurvedOrder(Modeler const& modeler, char const* operation)
{
    // The creators below choose the quadratic curved class whenever curvedElements is set,
    // whatever the order. This check, run from CollectElementNodes before any element is made,
    // keeps that choice from silently replacing another order: curved with order 3, for example,
    // throws invalid_argument naming order 3.
    if (modeler.curvedElements && modeler.elementOrder != 2)
    {
        std::ostringstream message;
        message << operation << ": curved elements (\"QE\") are quadratic, but the element order is "
                << modeler.elementOrder << "; give \"LE\" or order \"2nd\"";
        throw std::invalid_argument(message.str());
    }
}

} // namespace

// Curved takes precedence over the order. Orders 1, 2 and 3 get their own classes, and any other
// value, 0 or 5 as much as 4, falls to the fourth-order class.
boost::shared_ptr<Element> CreateVolumeElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                               Element::NodesArrayType* nodes)
{
    if (modeler.curvedElements)
        return MakeElement<VolumeElement_2ndQ>(p, nodes);
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<VolumeElement_1st>(p, nodes);
    case 2: return MakeElement<VolumeElement_2nd>(p, nodes);
    case 3: return MakeElement<VolumeElement_3th>(p, nodes);
    default: return MakeElement<VolumeElement_4th>(p, nodes);
    }
}

// Unlike the other creators, this one has no curved branch. With curvedElements set at order 2, it
// builds RWPortTE10_2nd from the nodes gathered for the curved element.
boost::shared_ptr<Element> CreateRWPortElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                               Element::NodesArrayType* nodes)
{
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<RWPortTE10_1st>(p, nodes);
    case 2: return MakeElement<RWPortTE10_2nd>(p, nodes);
    case 3: return MakeElement<RWPortTE10_3th>(p, nodes);
    default: return MakeElement<RWPortTE10_4th>(p, nodes);
    }
}

// Same dispatch as volume elements: the curved quadratic class first, then order 1 to 3, then
// fourth order for every other value.
boost::shared_ptr<Element> CreateCoaxPortElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                                 Element::NodesArrayType* nodes)
{
    if (modeler.curvedElements)
        return MakeElement<CoaxialPortTEM_2ndQ>(p, nodes);
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<CoaxialPortTEM_1st>(p, nodes);
    case 2: return MakeElement<CoaxialPortTEM_2nd>(p, nodes);
    case 3: return MakeElement<CoaxialPortTEM_3th>(p, nodes);
    default: return MakeElement<CoaxialPortTEM_4th>(p, nodes);
    }
}

namespace
{

// Source elements follow the volume dispatch: curved first, then orders 1 to 3, with the default
// case giving fourth order.
boost::shared_ptr<Element> CreateSourceElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                               Element::NodesArrayType* nodes)
{
    if (modeler.curvedElements)
        return MakeElement<JSource_2ndQ>(p, nodes);
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<JSource_1st>(p, nodes);
    case 2: return MakeElement<JSource_2nd>(p, nodes);
    case 3: return MakeElement<JSource_3th>(p, nodes);
    default: return MakeElement<JSource_4th>(p, nodes);
    }
}

// Impedance faces use the surface node list but the same curved-then-order dispatch as the volume
// elements.
boost::shared_ptr<Element> CreateRobinElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                              Element::NodesArrayType* nodes)
{
    if (modeler.curvedElements)
        return MakeElement<GenericRobin_2ndQ>(p, nodes);
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<GenericRobin_1st>(p, nodes);
    case 2: return MakeElement<GenericRobin_2nd>(p, nodes);
    case 3: return MakeElement<GenericRobin_3th>(p, nodes);
    default: return MakeElement<GenericRobin_4th>(p, nodes);
    }
}

boost::shared_ptr<Element> CreateFarFieldElement(Modeler const& modeler, Element::NodesArrayType* nodes)
{
    // Far-field elements take no material record. They get an empty properties pointer, and
    // GenerateFarFieldElement gives them the frequency directly through SetFrequency.
    boost::shared_ptr<Properties> none;
    if (modeler.curvedElements)
        return MakeElement<FarField_2ndQ>(none, nodes);
    switch (modeler.elementOrder)
    {
    case 1: return MakeElement<FarField_1st>(none, nodes);
    case 2: return MakeElement<FarField_2nd>(none, nodes);
    case 3: return MakeElement<FarField_3th>(none, nodes);
    default: return MakeElement<FarField_4th>(none, nodes);
    }
}

// Clears a kept element container to zeros without giving its storage back, so that the element
// finds it as it would find a new one: every entry it does not write stays zero.
void ClearMatrix(Matrix<std::complex<double> >& k)
{
    std::vector<Matrix<std::complex<double> >::RowType>& rows = k.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::fill(rows[i].begin(), rows[i].end(), std::complex<double>(0.0, 0.0));
}

void ClearVector(Vector<std::complex<double> >& f)
{
    std::fill(f.begin(), f.end(), std::complex<double>(0.0, 0.0));
}

// Only the four corner ids, ids[0] to ids[3], are looked up, each in all six singularity layers.
// The first hit returns true, so a tetrahedron with one corner in any layer counts as singular.
bool CornerIsSingular(Modeler const& modeler, int const* ids)
{
    for (int c = 0; c < 4; ++c)
        for (int layer = 0; layer < 6; ++layer)
            if (modeler.singularityLayers[layer].count(static_cast<unsigned>(ids[c])))
                return true;
    return false;
}


// Checks that the system takes contributions and that the curved option fits the order, then
// completes the statement's corner list with the high-order nodes in canonical order and fetches
// the nodes.
void CollectElementNodes(Modeler& modeler, int* ids, bool volume, char const* operation,
                         std::vector<int>& nodeIds, std::vector<boost::shared_ptr<Node> >& nodes)
{
    // Both checks run before the corner list is extended or any node is fetched, so a closed
    // system or a curved option at the wrong order throws before the node lists are built.
    modeler.CheckSystemOpen(operation);
    CheckCurvedOrder(modeler, operation);
    if (volume)
        modeler.PushHONodesOnVolume(ids, nodeIds);
    else
        modeler.PushHONodesOnSurface(ids, nodeIds);
    // The expected node count follows the element kind: the volume count for tetrahedra, the
    // surface count for faces.
    modeler.FetchNodes(nodeIds, volume ? modeler.VolumeNodeCount() : modeler.SurfaceNodeCount(), operation,
                       nodes);
}

// The element's equation ids, matrix and right-hand side, written into the containers the modeler
// keeps between elements.
Vector<int>& ElementEquationIds(Modeler& modeler, Element& element)
{
    // The ids container is kept between elements. Zeroing it first means an entry the element does
    // not write reads 0, not the previous element's equation id.
    std::fill(modeler.elementEquationIds.begin(), modeler.elementEquationIds.end(), 0);
    element.GetEquationIdVector(modeler.elementEquationIds);
    return modeler.elementEquationIds;
}

Matrix<std::complex<double> >& ElementMatrix(Modeler& modeler, Element& element)
{
    // The returned reference is the modeler's own container. The next call overwrites it, so each
    // generator must assemble it before building another element.
    ClearMatrix(modeler.elementMatrix);
    element.GetStiffMatrix(modeler.elementMatrix);
    return modeler.elementMatrix;
}

Vector<std::complex<double> >& ElementVector(Modeler& modeler, Element& element)
{
    // Cleared for the same reason as the matrix. A generator that asks for both matrix and vector
    // gets two separate kept containers, so one does not clear the other.
    ClearVector(modeler.elementVector);
    element.GetResidualVector(modeler.elementVector);
    return modeler.elementVector;
}

// Volume, impedance and far-field matrices: the periodic pairs (front-back once more after
// right-left, for the nodes both pairs share), contact, boundary frames and the axisymmetric mode,
// then the upper triangle into the system.
void TransformAndAssembleMatrix(Modeler& modeler, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                Matrix<std::complex<double> >& k)
{
    modeler.PBC_FrontBack_TKT(nodeIds, equationIds, k);
    modeler.PBC_RightLeft_TKT(nodeIds, equationIds, k);
    modeler.PBC_FrontBack_TKT(nodeIds, equationIds, k);
    // Contact acts on the equation ids and matrix after all the periodic pairs have been applied.
    modeler.ContactHO_TKT(nodeIds, equationIds, k);
    // The boundary-frame rotation comes before the axisymmetric one. Axisym_TKT skips every node
    // with a normal, so each node is turned into at most one frame.
    modeler.HO_TKT(nodeIds, k);
    modeler.Axisym_TKT(nodeIds, k);
    // The ids passed here are the ones the periodic and contact transforms received, so any
    // remapping they made reaches the assembly.
    modeler.AssembleMatrix(equationIds, k);
}

// Port faces: periodic and contact transforms of matrix and right-hand side together, boundary
// frames, then both into the system.
void TransformAndAssemblePort(Modeler& modeler, std::vector<int>& nodeIds, Vector<int>& equationIds,
                              Matrix<std::complex<double> >& k, Vector<std::complex<double> >& f)
{
    // Port faces get no axisymmetric rotation. Matrix and right-hand side go through the same
    // periodic, contact and boundary-frame steps, so they stay in one frame.
    modeler.PortPeriodicContactTransforms(nodeIds, equationIds, k, f);
    modeler.HO_TKT(nodeIds, k);
    modeler.HO_TR(nodeIds, f);
    modeler.AssembleMatrix(equationIds, k);
    modeler.AssembleRightHandSide(equationIds, f);
}

} // namespace

// The element divides by the permeability; a material whose permeability was never set has none.
void Modeler::CheckPermeability(Properties const& properties, unsigned propertyId, char const* operation) const
{
    // Either part being nonzero is enough. A permeability of (0, 0.5) passes, and only (0, 0) is
    // refused.
    if (properties(REAL_MAGNETIC_PERMEABILITY) != 0.0 || properties(IMAG_MAGNETIC_PERMEABILITY) != 0.0)
        return;
    std::ostringstream message;
    message << StatementName(operation) << ": the magnetic permeability (mu_real, mu_imag) of property id "
            << propertyId << " is zero; set its REAL_MAGNETIC_PERMEABILITY (1.0 for a material that is not magnetic)";
    throw std::invalid_argument(message.str());
}

void Modeler::GenerateVolumeElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "VE";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, true, operation, nodeIds, nodes);
    // The tetrahedron shape is checked on the fetched nodes before the properties are looked up.
    CheckTetrahedronShape(ids, nodes, operation);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    CheckPermeability(*properties, propertyId, operation);
    // Every check that can throw in this method comes before the two recording calls. A rejected
    // tetrahedron therefore reaches neither RecordBuildElement nor RecordTetrahedronCorners, the
    // second of which records tetrahedra for the axis check made after the build start.
    RecordBuildElement(VolumeKind, ids, 4, 0.0, operation);
    RecordTetrahedronCorners(ids, operation);
    // The current frequency is written under the property id before the element is made from those
    // properties.
    SetProperties<double>(propertyId, FREQUENCY, frequency);

    boost::shared_ptr<Element> element = CreateVolumeElement(*this, properties, &nodes);
    // The weight is 0 when any corner lies in a singularity layer and 1 otherwise.
    element->SetPeso(CornerIsSingular(*this, ids) ? 0.0 : 1.0);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Matrix<std::complex<double> >& k = ElementMatrix(*this, *element);
    TransformAndAssembleMatrix(*this, nodeIds, equationIds, k);
}

void Modeler::GenerateSourceElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "JE";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, true, operation, nodeIds, nodes);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    // Sources of other property ids over one tetrahedron add up: only the same source twice is refused.
    RecordBuildElement(SourceKind, ids, 4, propertyId, operation);
    SetProperties<double>(propertyId, FREQUENCY, frequency);
    // Source elements also get the model's size under their property id, besides the frequency.
    SetProperties<double>(propertyId, MODEL_SIZE, ModelSize());

    boost::shared_ptr<Element> element = CreateSourceElement(*this, properties, &nodes);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Vector<std::complex<double> >& f = ElementVector(*this, *element);

    // The right-hand side takes the same steps as a matrix, in the same order: front-back,
    // right-left, front-back again, contact, boundary frames, then the axisymmetric frames.
    PBC_FrontBack_TR(nodeIds, equationIds, f);
    PBC_RightLeft_TR(nodeIds, equationIds, f);
    PBC_FrontBack_TR(nodeIds, equationIds, f);
    ContactHO_TR(nodeIds, equationIds, f);
    HO_TR(nodeIds, f);
    Axisym_TR(nodeIds, f);
    AssembleRightHandSide(equationIds, f);
    // The flag is set only after assembly. If any earlier step throws, it keeps its former value.
    currentSourceAssembled = true;
}

void Modeler::GenerateGenericRobinElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "GRC";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, false, operation, nodeIds, nodes);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    // Impedances of other property ids on one face add up: only the same impedance twice is refused.
    RecordBuildElement(RobinKind, ids, 3, propertyId, operation);

    boost::shared_ptr<Element> element = CreateRobinElement(*this, properties, &nodes);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Matrix<std::complex<double> >& k = ElementMatrix(*this, *element);
    TransformAndAssembleMatrix(*this, nodeIds, equationIds, k);
}

void Modeler::GenerateFarFieldElement(int* ids)
{
    static char const* const operation = "FF";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, false, operation, nodeIds, nodes);
    // A far-field face is recorded with 0.0 in the value slot, like volume elements and ports;
    // only sources and impedances pass their property id there.
    RecordBuildElement(FarFieldKind, ids, 3, 0.0, operation);

    boost::shared_ptr<Element> element = CreateFarFieldElement(*this, &nodes);
    // The frequency goes straight to the element, because it has no property record to carry it.
    element->SetFrequency(frequency);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Matrix<std::complex<double> >& k = ElementMatrix(*this, *element);
    TransformAndAssembleMatrix(*this, nodeIds, equationIds, k);
}

void Modeler::GenerateRWPortTE10Element(int* ids, unsigned propertyId)
{
    static char const* const operation = "RWP";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, false, operation, nodeIds, nodes);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    RecordBuildElement(RWPortKind, ids, 3, 0.0, operation);
    SetProperties<double>(propertyId, FREQUENCY, frequency);

    boost::shared_ptr<Element> element = CreateRWPortElement(*this, properties, &nodes);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Matrix<std::complex<double> >& k = ElementMatrix(*this, *element);
    // The port builds both a matrix and a right-hand side. The vector is handed to RecordPortFace
    // before any transform, in the element's own Cartesian components.
    Vector<std::complex<double> >& f = ElementVector(*this, *element);
    // The element has read and checked the port data; the face is checked against them.
    RecordPortFace(propertyId, *properties, ids, nodes, false, false, operation, &f);
    TransformAndAssemblePort(*this, nodeIds, equationIds, k, f);
}

void Modeler::GenerateCoaxPortTEMElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "COP";
    std::vector<int> nodeIds;
    std::vector<boost::shared_ptr<Node> > nodes;
    CollectElementNodes(*this, ids, false, operation, nodeIds, nodes);
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    RecordBuildElement(CoaxPortKind, ids, 3, 0.0, operation);
    SetProperties<double>(propertyId, FREQUENCY, frequency);

    boost::shared_ptr<Element> element = CreateCoaxPortElement(*this, properties, &nodes);
    Vector<int>& equationIds = ElementEquationIds(*this, *element);
    Matrix<std::complex<double> >& k = ElementMatrix(*this, *element);
    Vector<std::complex<double> >& f = ElementVector(*this, *element);
    // The element has read and checked the port data; the face is checked against them.
    RecordPortFace(propertyId, *properties, ids, nodes, true, false, operation, &f);
    // Assembly happens only after RecordPortFace has accepted the face, so a refused face adds
    // nothing to the system.
    TransformAndAssemblePort(*this, nodeIds, equationIds, k, f);
}

} // namespace Oxlume
