// Scattering parameters from port sums, the immediate report, and the nodal result values.

#include "modeler_test_support.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using Oxlume::Vector;
typedef std::complex<double> cd;

typedef ModelerFixture ScatteringParameters;

TEST_F(ScatteringParameters, QuotientOfSumsWithTheIncidentWaveRemovedAtPortZero)
{
    struct Face
    {
        double port;
        cd projection, normalization;
    } const faces[] = {
        {0.0, cd(1, 1), cd(2, 0)},   {-0.0, cd(1, -1), cd(0, 0)}, // port 0: sums (2, 0) / (2, 0)
        {2.0, cd(3, 0), cd(3, 0)},                                 // port 2: quotient 1, no offset
        {1.0, cd(0, 2), cd(1, 0)},   {1.0, cd(0, 2), cd(3, 0)},   // sums, not a sum of quotients
        {1.5, cd(1, 0), cd(4, 0)},                                 // a port of its own
        {-1.0, cd(2, 0), cd(1, 0)},
    };
    for (auto const& f : faces)
    {
        // The keys -0.0 and 0.0 compare equal, so both of the first rows add into one port-0
        // entry. operator[] starts each new port at zero before its first addition.
        modeler->portProjections[f.port] += f.projection;
        modeler->portNormalizations[f.port] += f.normalization;
    }
    modeler->scatteringParameters[7.0] = cd(0.5, 0); // from an earlier report: not this solve's
    // Each port's S is its projection sum divided by its normalisation sum, and port 0 then has 1
    // subtracted. So port 0 gives (2,0)/(2,0) - 1 = 0. Port 1 gives (0,4)/(4,0) = (0,1), not the
    // (0,2)+(0,2/3) that a sum of quotients would give.
    modeler->CalculateSijParameters();

    auto& s = modeler->scatteringParameters;
    // Five ports remain: -1, 0, 1, 1.5 and 2. The stale entry for port 7 is gone because the map
    // holds only what this call computed from the current sums.
    ASSERT_EQ(5u, s.size());
    EXPECT_EQ(cd(0, 0), s[0.0]);
    EXPECT_EQ(cd(1, 0), s[2.0]);
    EXPECT_EQ(cd(0, 1), s[1.0]);
    EXPECT_EQ(cd(0.25, 0), s[1.5]);
    EXPECT_EQ(cd(2, 0), s[-1.0]);
    EXPECT_EQ(0u, s.count(7.0));
    EXPECT_EQ(-1.0, s.begin()->first); // ascending keys, negative ports first
    // Both sum maps are emptied by the call, which is why the next call has nothing to divide.
    EXPECT_TRUE(modeler->portProjections.empty());
    EXPECT_TRUE(modeler->portNormalizations.empty());

    modeler->CalculateSijParameters(); // nothing projected since: no S
    EXPECT_TRUE(s.empty());
}

// A port whose normalisation sums to zero, or to a value that is not finite, has no scattering
// parameter; the refusal names the port.
TEST_F(ScatteringParameters, ANormalisationSumOfZeroOrNotFiniteIsRefusedNamingThePort)
{
    // Infinity and NaN give sums that are not finite, and these are refused just as a zero sum is.
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double port;
        cd normalization;
        char const* named;
    } const cases[] = {
        {0.0, cd(0, 0), "port 0 sums to (0,0)"},
        {2.5, cd(0, 0), "port 2.5 sums to (0,0)"},
        {1.0, cd(inf, 0), "port 1 sums to (inf,0)"},
        {3.0, cd(1, nan), "port 3 sums to (1,nan)"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.named);
        modeler->portProjections.clear();
        modeler->portNormalizations.clear();
        // Port -1 sorts before every tested port and is sound, so the refusal must come from the
        // tested port, not from the first port visited.
        modeler->portProjections[-1.0] = cd(1, 0); // a sound port before it
        modeler->portNormalizations[-1.0] = cd(2, 0);
        modeler->portProjections[c.port] = cd(1, 1);
        modeler->portNormalizations[c.port] = c.normalization;
        try
        {
            modeler->CalculateSijParameters();
            ADD_FAILURE() << "no error";
        }
        catch (std::runtime_error const& e)
        {
            // The message prints the sum as std::complex streams it, "(re,im)", and the port key
            // as a double, hence "2.5" and "1".
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
    }
}

TEST_F(ScatteringParameters, ProjectOptionPrintsOnceAndKeepsTheParameters)
{
    modeler->SetFrequency(2.0 * 3.141592653589793 * 1e9);
    modeler->portProjections[0.0] = cd(1, 0);
    modeler->portNormalizations[0.0] = cd(2, 0);
    modeler->portProjections[1.0] = cd(0, 1);
    modeler->portNormalizations[1.0] = cd(2, 0);
    std::string first, second;
    {
        CoutCapture out;
        Option("Project");
        first = out.str();
    }
    EXPECT_NE(std::string::npos, first.find("Frequency : "));
    EXPECT_NE(std::string::npos, first.find("Reflection  ("));
    EXPECT_NE(std::string::npos, first.find("Transmision ("));
    // Port 0 gives (1,0)/(2,0) = 0.5, less the incident 1, so -0.5. Port 1 keeps (0,1)/(2,0) =
    // (0,0.5).
    EXPECT_EQ(cd(-0.5, 0), modeler->scatteringParameters[0.0]);
    {
        CoutCapture out;
        Option("Project");
        second = out.str();
    }
    EXPECT_EQ("", second); // the sums were consumed; no integrals are pending
    // The two parameters from the first report survive the empty second one.
    EXPECT_EQ(2u, modeler->scatteringParameters.size());
}

namespace
{

struct NodalResults : public ModelerFixture
{
    Vector<double> V(double x, double y, double z)
    {
        Vector<double> v(3);
        v[0] = x;
        v[1] = y;
        v[2] = z;
        return v;
    }

    // Returns a reference into the model's storage for node id, so tests both seed inputs and read
    // results through it.
    Vector<double>& VectorValue(Oxlume::Variable<Vector<double> > const& v, int id)
    {
        return (*model)(v, NodeAt(id));
    }
};

} // namespace

TEST_F(NodalResults, RealImaginaryInstantaneousAndModulusOfE)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    Value(Oxlume::cEx, 1) = cd(1, 2);
    Value(Oxlume::cEy, 1) = cd(-3, 4);
    Value(Oxlume::cEz, 1) = cd(0, -1);
    modeler->CalculateNodalE3D(Oxlume::REAL_E.Key());
    modeler->CalculateNodalE3D(Oxlume::IMAG_E.Key());
    // The field is (1+2i, -3+4i, -i), so its real parts are (1,-3,0) and its imaginary parts
    // (2,4,-1).
    EXPECT_EQ(V(1, -3, 0), VectorValue(Oxlume::REAL_E, 1));
    EXPECT_EQ(V(2, 4, -1), VectorValue(Oxlume::IMAG_E, 1));

    modeler->SetFrequency(2.0);
    modeler->CalculateNodalE3D(Oxlume::E.Key()); // t = 0: the real part
    EXPECT_EQ(V(1, -3, 0), VectorValue(Oxlume::E, 1));
    // With w = 2, t = pi/4 gives w t = pi/2. cos(pi/2) is not exactly zero in doubles, hence the
    // near comparison below.
    model->Time() = 3.141592653589793 / 4.0; // w t = pi / 2: the imaginary part
    modeler->CalculateNodalE3D(Oxlume::E.Key());
    for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(VectorValue(Oxlume::IMAG_E, 1)[d], VectorValue(Oxlume::E, 1)[d], 1e-15);

    modeler->CalculateNodalE3D(Oxlume::MOD_E.Key());
    modeler->CalculateNodalE3D(Oxlume::LOG_MOD_E.Key());
    // |E|^2 = 1 + 4 + 9 + 16 + 0 + 1 = 31.
    EXPECT_DOUBLE_EQ(std::sqrt(31.0), (*model)(Oxlume::MOD_E, NodeAt(1)));
    EXPECT_DOUBLE_EQ(std::log10(std::sqrt(31.0)), (*model)(Oxlume::LOG_MOD_E, NodeAt(1)));
    EXPECT_EQ(0.0, (*model)(Oxlume::MOD_E, NodeAt(2)));
    // Node 2 has a zero field, so its modulus is 0, and log10 of 0 gives minus infinity rather
    // than an error.
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), (*model)(Oxlume::LOG_MOD_E, NodeAt(2)));
}

TEST_F(NodalResults, MagneticFieldSumsAreAveragedOncePerComputation)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    // Counts are indexed from 0, so entry 0 is node 1, which lies in three tetrahedra. Node 2
    // keeps a count of 0.
    modeler->nodalElementCount.assign(2, 0);
    modeler->nodalElementCount[0] = 3;
    VectorValue(Oxlume::REAL_H, 1) = V(3, 6, 9);
    VectorValue(Oxlume::IMAG_H, 1) = V(0, 0, 3);
    VectorValue(Oxlume::REAL_H, 2) = V(0, 0, 0); // in no tetrahedron
    VectorValue(Oxlume::IMAG_H, 2) = V(0, 0, 0);

    modeler->hSums = Oxlume::Modeler::HSumsComplete; // as the stage leaves them
    EXPECT_THROW(modeler->CalculateNodalE3D(Oxlume::MOD_H.Key()), std::runtime_error); // the sums are no H

    modeler->CalculateNodalE3D(Oxlume::REAL_H.Key());
    modeler->CalculateNodalE3D(Oxlume::REAL_H.Key()); // repeated: no second division
    modeler->CalculateNodalE3D(Oxlume::IMAG_H.Key());
    // Each sum is divided by node 1's count of 3: (3,6,9) becomes (1,2,3) and (0,0,3) becomes
    // (0,0,1). The division happens once, despite the repeated REAL_H.
    EXPECT_EQ(V(1, 2, 3), VectorValue(Oxlume::REAL_H, 1));
    EXPECT_EQ(V(0, 0, 1), VectorValue(Oxlume::IMAG_H, 1));
    EXPECT_EQ(V(0, 0, 0), VectorValue(Oxlume::REAL_H, 2)); // no division by a zero count
    modeler->CalculateNodalE3D(Oxlume::H.Key());
    // With the time left unset, as in the E test, the instantaneous H equals the averaged real
    // part.
    EXPECT_EQ(V(1, 2, 3), VectorValue(Oxlume::H, 1));
}

TEST_F(NodalResults, MagneticFieldAveragingNeedsAComputedField)
{
    AddNode(0, 0, 0);
    // With hSums left as a fresh modeler has it, averaging H is refused.
    EXPECT_THROW(modeler->CalculateNodalE3D(Oxlume::REAL_H.Key()), std::runtime_error);
    EXPECT_THROW(modeler->CalculateNodalE3D(Oxlume::E.Key()), std::runtime_error); // no REAL_E yet
}

TEST_F(NodalResults, NormalsAreCopiedOrZeroAndOtherKeysDoNothing)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    modeler->nodalNormals[2] = std::vector<double>({0, 0.6, 0.8});
    VectorValue(Oxlume::BOUNDARY_NORMALS, 1) = V(5, 5, 5);
    modeler->CalculateNodalE3D(Oxlume::BOUNDARY_NORMALS.Key());
    modeler->CalculateNodalE3D(Oxlume::CONTACT_NORMALS.Key());
    // Node 1 has no entry in nodalNormals, so its earlier (5,5,5) is overwritten with zeros. Node
    // 2's entry is copied. Contact normals are not taken from nodalNormals.
    EXPECT_EQ(V(0, 0, 0), VectorValue(Oxlume::BOUNDARY_NORMALS, 1));
    EXPECT_EQ(V(0, 0.6, 0.8), VectorValue(Oxlume::BOUNDARY_NORMALS, 2));
    EXPECT_EQ(V(0, 0, 0), VectorValue(Oxlume::CONTACT_NORMALS, 2));

    (*model)(Oxlume::MOD_J, NodeAt(1)) = 4.0;
    modeler->CalculateNodalE3D(Oxlume::MOD_J.Key());
    modeler->CalculateNodalE3D(Oxlume::JOULE_HEATING.Key());
    // MOD_J and JOULE_HEATING are keys the call ignores, so the seeded 4.0 stays.
    EXPECT_EQ(4.0, (*model)(Oxlume::MOD_J, NodeAt(1)));
}
