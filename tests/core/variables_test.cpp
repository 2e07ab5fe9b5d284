/*
 * Pins the table of predefined variables. Each row sets the expected object identifier, name, key
 * and value type next to the name and key the variable itself reports. The tests check that these
 * match and that keys are unique, pin some value types at compile time, and check the key order of
 * the complex field components and a name shared by two variables. Copying a Variable keeps its
 * name and key.
 */
#include <gtest/gtest.h>

#include <complex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/variables.h"

namespace {

// object, name, key and type are the expected values; registeredName and registeredKey are read
// from the variable. type points at a type_info, which lives for the whole program, so keeping its
// address is valid.
struct RegistryRow {
    std::string object;
    std::string name;
    unsigned short key;
    std::type_info const* type;
    Oxlume::String registeredName;
    unsigned short registeredKey;
};

template <class T>
RegistryRow Row(char const* object, char const* name, unsigned short key, Oxlume::Variable<T> const& v)
{
    return RegistryRow{object, name, key, &typeid(T), v.Name(), v.Key()};
}

// Row<type> binds only to a variable of that value type, so a wrong type fails to compile.
#define REG(object, name, type, key) Row<type>(#object, name, key, Oxlume::object)

// The macro stringizes the object identifier so a failed check names the variable, and takes the
// variable from the Oxlume object of the same identifier.
std::vector<RegistryRow> Registry()
{
    // Short names for the vector and complex value types used in the rows.
    typedef Oxlume::Vector<double> VD;
    typedef std::complex<double> CD;
    return {
        REG(Sg, "Sg", double, 1),
        REG(TIME, "T", double, 2),
        REG(NEUMANN_FLOW, "NF", double, 2163),
        REG(CONVECTION_COEFFICIENT, "Coef", double, 1156),
        REG(SINUSOIDAL_VOLUME_CURRENT, "J", VD, 4410),
        REG(SINUSOIDAL_SURFACE_CURRENT, "S", VD, 4411),
        REG(SINUSOIDAL_POINT_CURRENT, "I", VD, 4413),
        REG(COMPLEX_NEUMANN_FLOW, "cNF", VD, 4453),
        REG(REAL_NEUMANN_FLOW, "rNF", double, 4455),
        REG(IMAG_NEUMANN_FLOW, "iNF", double, 4457),
        REG(FREQUENCY, "w", double, 4407),
        REG(PHASE, "phase", double, 4409),
        REG(COMPLEX_IBC, "cIBC", VD, 4448),
        REG(REAL_IMPEDANCE_BOUNDARY_CONDITION, "rIBC", double, 4449),
        REG(IMAG_IMPEDANCE_BOUNDARY_CONDITION, "iIBC", double, 4451),
        REG(COMPLEX_IBC_2o, "cIBC2o", VD, 4452),
        REG(IHL_ELECTRICAL_PERMITTIVITY, "ihl-epsilon", double, 4467),
        REG(REAL_ELECTRIC_PERMITTIVITY, "epsilon_real", double, 6468),
        REG(IMAG_ELECTRIC_PERMITTIVITY, "epsilon_imag", double, 6469),
        REG(IHL_MAGNETIC_PERMEABILITY, "ihl-mu", double, 4469),
        REG(REAL_MAGNETIC_PERMEABILITY, "mu_real", double, 6470),
        REG(IMAG_MAGNETIC_PERMEABILITY, "mu_imag", double, 6471),
        REG(IHL_ELECTRIC_CONDUCTIVITY, "ihl-sigma", double, 4471),
        REG(E, "E", VD, 4491),
        REG(REAL_E, "rE", VD, 4493),
        REG(IMAG_E, "iE", VD, 4495),
        REG(MOD_E, "mod(E)", double, 4497),
        REG(LOG_MOD_E, "log(mod(E))", double, 4499),
        REG(cEz, "cEz", CD, 4480),
        REG(Ez, "Ez", double, 4481),
        REG(REAL_Ez, "rEz", double, 4483),
        REG(IMAG_Ez, "iEz", double, 4485),
        REG(cEx, "cEx", CD, 4508),
        REG(Ex, "Ex", double, 4509),
        REG(REAL_Ex, "rEx", double, 4511),
        REG(IMAG_Ex, "iEx", double, 4513),
        REG(cEy, "cEy", CD, 4514),
        REG(Ey, "Ey", double, 4515),
        REG(REAL_Ey, "rEy", double, 4517),
        REG(IMAG_Ey, "iEy", double, 4519),
        REG(H, "H", VD, 5491),
        REG(REAL_H, "rH", VD, 5493),
        REG(IMAG_H, "iH", VD, 5495),
        REG(MOD_H, "mod(H)", double, 5497),
        REG(LOG_MOD_H, "log(mod(H))", double, 5499),
        REG(J, "J", VD, 7500),
        REG(REAL_J, "rJ", VD, 7501),
        REG(IMAG_J, "iJ", VD, 7502),
        REG(MOD_J, "mod(J)", double, 7503),
        REG(cHz, "cHz", CD, 5480),
        REG(Hz, "Hz", double, 5481),
        REG(REAL_Hz, "rHz", double, 5483),
        REG(IMAG_Hz, "iHz", double, 5485),
        REG(cHx, "cHx", CD, 5508),
        REG(Hx, "Hx", double, 5509),
        REG(REAL_Hx, "rHx", double, 5511),
        REG(IMAG_Hx, "iHx", double, 5513),
        REG(cHy, "cHy", CD, 5514),
        REG(Hy, "Hy", double, 5515),
        REG(REAL_Hy, "rHy", double, 5517),
        REG(IMAG_Hy, "iHy", double, 5519),
        REG(JOULE_HEATING, "Joule_heating", double, 6000),
        REG(LOG_JOULE_HEATING, "log(Joule_heating)", double, 6002),
        REG(BOUNDARY_NORMALS, "boundary_normals", VD, 6100),
        REG(CONTACT_NORMALS, "contact_normals", VD, 6101),
    };
}

} // namespace

TEST(VariableRegistry, AllSixtyFiveNamesKeysAndTypes)
{
    std::vector<RegistryRow> rows = Registry();
    // The count is fixed at 65, so adding or removing a row without changing it fails here.
    ASSERT_EQ(65u, rows.size());
    std::set<unsigned short> keys;
    for (RegistryRow const& r : rows) {
        // The object name is streamed after each failure so the mismatching row can be found.
        EXPECT_EQ(r.name, r.registeredName) << r.object;
        EXPECT_EQ(r.key, r.registeredKey) << r.object;
        keys.insert(r.registeredKey);
    }
    // The set drops repeated keys, so its size equals the row count only when no two rows share a
    // key; names are not checked for uniqueness, since "J" appears twice in the table.
    EXPECT_EQ(65u, keys.size()) << "keys must be distinct";
}

TEST(VariableRegistry, ValueTypesOfKeyVariables)
{
    // The declared value types are compile-time facts; these pin the ones other parts rely on.
    static_assert(std::is_same<decltype(Oxlume::FREQUENCY)::DataType, double>::value, "");
    static_assert(std::is_same<decltype(Oxlume::cEx)::DataType, std::complex<double> >::value, "");
    static_assert(std::is_same<decltype(Oxlume::cEy)::DataType, std::complex<double> >::value, "");
    static_assert(std::is_same<decltype(Oxlume::cEz)::DataType, std::complex<double> >::value, "");
    static_assert(std::is_same<decltype(Oxlume::COMPLEX_IBC)::DataType, Oxlume::Vector<double> >::value, "");
    static_assert(std::is_same<decltype(Oxlume::JOULE_HEATING)::DataType, double>::value, "");
    static_assert(std::is_same<decltype(Oxlume::CONTACT_NORMALS)::DataType, Oxlume::Vector<double> >::value, "");
    SUCCEED();
}

TEST(VariableRegistry, DegreeOfFreedomKeysOrderZXY)
{
    // By the table these keys are 4480, 4508 and 4514, in z, x, y order.
    EXPECT_LT(Oxlume::cEz.Key(), Oxlume::cEx.Key());
    EXPECT_LT(Oxlume::cEx.Key(), Oxlume::cEy.Key());
}

TEST(VariableRegistry, SharedNameJHasTwoKeys)
{
    // SINUSOIDAL_VOLUME_CURRENT and J both report the name "J", so a name alone does not identify
    // a variable; only the key does.
    EXPECT_EQ(Oxlume::SINUSOIDAL_VOLUME_CURRENT.Name(), Oxlume::J.Name());
    EXPECT_NE(Oxlume::SINUSOIDAL_VOLUME_CURRENT.Key(), Oxlume::J.Key());
}

TEST(Variable, CopyKeepsNameAndKey)
{
    Oxlume::Variable<double> copy(Oxlume::TIME);
    EXPECT_EQ("T", copy.Name());
    // The key is compared with an int literal; the unsigned short promotes to int.
    EXPECT_EQ(2, copy.Key());
    // 65535 is the largest value of unsigned short, so the top of the key range is taken as given.
    Oxlume::Variable<double> made(Oxlume::String("x"), 65535);
    EXPECT_EQ(65535, made.Key());
}
