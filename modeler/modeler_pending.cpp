// Operations whose models are not available in this build yet: material contact and periodic
// boundaries.
//
// The statements that would feed them raise an error instead of being ignored. The steps that the
// build start, the element transforms and the solve run in every analysis do nothing while the maps
// they read are empty, which they stay as long as the statements that fill them are refused.

#include "modeler/modeler.h"

#include <string>

namespace Oxlume
{

namespace
{

[[noreturn]] void NotAvailable(char const* what)
{
    throw std::runtime_error(std::string(what) + " is not available yet in this version of TIRVO");
}

} // namespace

void Modeler::GenerateContactPairs(std::vector<int>&)
{
    NotAvailable("Material contact (\"CE\")");
}

void Modeler::GenerateCorrectCTCNormals(std::vector<int>&)
{
    NotAvailable("Material contact normal correction (\"CCN\")");
}

void Modeler::SetContactDiscontinuity()
{
    if (!contactPartners.empty() || !contactFaceNormals.empty() || !correctedContactFaceNormals.empty())
        NotAvailable("Material contact");
    // Without contact the set-up only drops its temporary data.
    nodePropertyIds.clear();
    contactNormals.clear();
}

void Modeler::AddContactPECNormals()
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::ForcePECNormalsInContact()
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::OrtogonalizeContactNormals()
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::UpdateContactCoord()
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::ContactHO_TKT(std::vector<int>&, Vector<int>&, Matrix<std::complex<double> >&)
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::ContactHO_TR(std::vector<int>&, Vector<int>&, Vector<std::complex<double> >&)
{
    if (!contactPairs.empty())
        NotAvailable("Material contact");
}

void Modeler::GeneratePBCElement(int*, unsigned)
{
    NotAvailable("Periodic boundaries (\"PBC\")");
}

void Modeler::SetPBC()
{
    if (!periodicFaces11.empty() || !periodicFaces12.empty() || !periodicFaces21.empty() ||
        !periodicFaces22.empty())
        NotAvailable("Periodic boundaries");
}

static bool FrontBackPaired(Modeler const& m)
{
    return !m.fbNodeToNode.empty() || !m.fbNodeToEdge.empty() || !m.fbNodeToElement.empty();
}

static bool RightLeftPaired(Modeler const& m)
{
    return !m.rlNodeToNode.empty() || !m.rlNodeToEdge.empty() || !m.rlNodeToElement.empty();
}

void Modeler::PBC_FrontBack_TKT(std::vector<int>&, Vector<int>&, Matrix<std::complex<double> >&)
{
    if (FrontBackPaired(*this))
        NotAvailable("Periodic boundaries");
}

void Modeler::PBC_RightLeft_TKT(std::vector<int>&, Vector<int>&, Matrix<std::complex<double> >&)
{
    if (RightLeftPaired(*this))
        NotAvailable("Periodic boundaries");
}

void Modeler::PBC_FrontBack_TR(std::vector<int>&, Vector<int>&, Vector<std::complex<double> >&)
{
    if (FrontBackPaired(*this))
        NotAvailable("Periodic boundaries");
}

void Modeler::PBC_RightLeft_TR(std::vector<int>&, Vector<int>&, Vector<std::complex<double> >&)
{
    if (RightLeftPaired(*this))
        NotAvailable("Periodic boundaries");
}

void Modeler::UpdateCoordEPBC()
{
    if (FrontBackPaired(*this) || RightLeftPaired(*this))
        NotAvailable("Periodic boundaries");
}

} // namespace Oxlume
