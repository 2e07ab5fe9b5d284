#ifndef OXLUME_VARIABLES_H
#define OXLUME_VARIABLES_H

#include <complex>

#include "core/matrix.h"
#include "core/oxlume_string.h"
#include "core/vector.h"

namespace Oxlume {

// A named key for values of one type. Two variables denote the same quantity exactly when their
// keys are equal; the name is what consoles and result files show.
template <class TDataType>
class Variable {
public:
    typedef TDataType DataType;

    Variable(String const& name, unsigned short key) : mName(name), mKey(key) {}
    Variable(Variable const& other) = default;
    virtual ~Variable() {}

    String const& Name() const { return mName; }
    unsigned short Key() const { return mKey; }

private:
    String mName;
    unsigned short mKey;
};

// The variable registry. Every source file that includes this header holds its own copy of these
// objects (internal linkage); copies are interchangeable because variables are told apart by key.
// Keys of the field families: complex component base, real component base + 1, its real and
// imaginary parts base + 3 and base + 5 (electric bases 4480 z, 4508 x, 4514 y; magnetic + 1000).
// The keys of cEz < cEx < cEy fix the equation order within a node.
static Variable<double> Sg("Sg", 1);
static Variable<double> TIME("T", 2);
static Variable<double> NEUMANN_FLOW("NF", 2163);
static Variable<double> CONVECTION_COEFFICIENT("Coef", 1156);
static Variable<Vector<double> > SINUSOIDAL_VOLUME_CURRENT("J", 4410);
static Variable<Vector<double> > SINUSOIDAL_SURFACE_CURRENT("S", 4411);
static Variable<Vector<double> > SINUSOIDAL_POINT_CURRENT("I", 4413);
static Variable<Vector<double> > COMPLEX_NEUMANN_FLOW("cNF", 4453);
static Variable<double> REAL_NEUMANN_FLOW("rNF", 4455);
static Variable<double> IMAG_NEUMANN_FLOW("iNF", 4457);
static Variable<double> FREQUENCY("w", 4407);
// The size of the model (its largest extent), which the modeler gives a source element as it builds it:
// the rounding of coordinates that a distance from an axis is judged against.
static Variable<double> MODEL_SIZE("model_size", 4408);
static Variable<double> PHASE("phase", 4409);
static Variable<Vector<double> > COMPLEX_IBC("cIBC", 4448);
static Variable<double> REAL_IMPEDANCE_BOUNDARY_CONDITION("rIBC", 4449);
static Variable<double> IMAG_IMPEDANCE_BOUNDARY_CONDITION("iIBC", 4451);
static Variable<Vector<double> > COMPLEX_IBC_2o("cIBC2o", 4452);
static Variable<double> IHL_ELECTRICAL_PERMITTIVITY("ihl-epsilon", 4467);
static Variable<double> REAL_ELECTRIC_PERMITTIVITY("epsilon_real", 6468);
static Variable<double> IMAG_ELECTRIC_PERMITTIVITY("epsilon_imag", 6469);
static Variable<double> IHL_MAGNETIC_PERMEABILITY("ihl-mu", 4469);
static Variable<double> REAL_MAGNETIC_PERMEABILITY("mu_real", 6470);
static Variable<double> IMAG_MAGNETIC_PERMEABILITY("mu_imag", 6471);
static Variable<double> IHL_ELECTRIC_CONDUCTIVITY("ihl-sigma", 4471);
static Variable<Vector<double> > E("E", 4491);
static Variable<Vector<double> > REAL_E("rE", 4493);
static Variable<Vector<double> > IMAG_E("iE", 4495);
static Variable<double> MOD_E("mod(E)", 4497);
static Variable<double> LOG_MOD_E("log(mod(E))", 4499);
static Variable<std::complex<double>> cEz("cEz", 4480);
static Variable<double> Ez("Ez", 4481);
static Variable<double> REAL_Ez("rEz", 4483);
static Variable<double> IMAG_Ez("iEz", 4485);
static Variable<std::complex<double>> cEx("cEx", 4508);
static Variable<double> Ex("Ex", 4509);
static Variable<double> REAL_Ex("rEx", 4511);
static Variable<double> IMAG_Ex("iEx", 4513);
static Variable<std::complex<double>> cEy("cEy", 4514);
static Variable<double> Ey("Ey", 4515);
static Variable<double> REAL_Ey("rEy", 4517);
static Variable<double> IMAG_Ey("iEy", 4519);
static Variable<Vector<double> > H("H", 5491);
static Variable<Vector<double> > REAL_H("rH", 5493);
static Variable<Vector<double> > IMAG_H("iH", 5495);
static Variable<double> MOD_H("mod(H)", 5497);
static Variable<double> LOG_MOD_H("log(mod(H))", 5499);
static Variable<Vector<double> > J("J", 7500);
static Variable<Vector<double> > REAL_J("rJ", 7501);
static Variable<Vector<double> > IMAG_J("iJ", 7502);
static Variable<double> MOD_J("mod(J)", 7503);
static Variable<std::complex<double>> cHz("cHz", 5480);
static Variable<double> Hz("Hz", 5481);
static Variable<double> REAL_Hz("rHz", 5483);
static Variable<double> IMAG_Hz("iHz", 5485);
static Variable<std::complex<double>> cHx("cHx", 5508);
static Variable<double> Hx("Hx", 5509);
static Variable<double> REAL_Hx("rHx", 5511);
static Variable<double> IMAG_Hx("iHx", 5513);
static Variable<std::complex<double>> cHy("cHy", 5514);
static Variable<double> Hy("Hy", 5515);
static Variable<double> REAL_Hy("rHy", 5517);
static Variable<double> IMAG_Hy("iHy", 5519);
static Variable<double> JOULE_HEATING("Joule_heating", 6000);
static Variable<double> LOG_JOULE_HEATING("log(Joule_heating)", 6002);
static Variable<Vector<double> > BOUNDARY_NORMALS("boundary_normals", 6100);
static Variable<Vector<double> > CONTACT_NORMALS("contact_normals", 6101);

} // namespace Oxlume

#endif
