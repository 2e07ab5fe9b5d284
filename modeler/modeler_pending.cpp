// Operations whose models are not available in this build yet: singularity layers beyond the first,
// curved-mesh node elimination, field integrals and the derived fields H, J and Joule heating.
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

void Modeler::FindSing2L(int*)
{
    NotAvailable("The singularity search (\"FindSing2L\")");
}

void Modeler::FindSing3L(int*)
{
    NotAvailable("The singularity search (\"FindSing3L\")");
}

void Modeler::FindSing4L(int*)
{
    NotAvailable("The singularity search (\"FindSing4L\")");
}

void Modeler::FindSing5L(int*)
{
    NotAvailable("The singularity search (\"FindSing5L\")");
}

void Modeler::FindSing6L(int*)
{
    NotAvailable("The singularity search (\"FindSing6L\")");
}

void Modeler::IniEraseExtraNodes()
{
    NotAvailable("The removal of nodes unused by curved volumes");
}

void Modeler::EndEraseExtraNodes()
{
    NotAvailable("The removal of nodes unused by curved volumes");
}

void Modeler::GenerateVolIntElement(int*, unsigned)
{
    NotAvailable("Volume field integrals (\"PVIE\")");
}

void Modeler::GenerateSurfIntElement(int*, unsigned)
{
    NotAvailable("Surface field integrals (\"PSIE\")");
}

void Modeler::IniHDerivation()
{
    NotAvailable("The magnetic field (\"CalculateH\")");
}

void Modeler::CalculateHElement(int*, unsigned)
{
    NotAvailable("The magnetic field (\"CalculateH\")");
}

void Modeler::IniJCalculation()
{
    NotAvailable("The current density (\"CalculateJ\")");
}

void Modeler::CalculateJVEElement(int*, unsigned)
{
    NotAvailable("The current density (\"CalculateJ\")");
}

void Modeler::CalculateJJEElement(int*, unsigned)
{
    NotAvailable("The current density (\"CalculateJ\")");
}

void Modeler::EndJCalculation()
{
    NotAvailable("The current density (\"CalculateJ\")");
}

void Modeler::CalculateJouleHElement(int*, unsigned)
{
    NotAvailable("Joule heating (\"CalculateJouleHeating\")");
}

} // namespace Oxlume
