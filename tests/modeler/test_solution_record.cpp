// What the solve was solved on, and the properties given since: a property statement that gives a
// property of an id the solve had another value is kept with its place, the first one per property,
// and a reader refuses it only among the properties it takes of its own property id.

#include "modeler_test_support.h"

#include <stdexcept>

namespace
{

struct SolutionRecord : public ModelerFixture
{
    std::vector<int> const ids = {1, 2, 3, 4};

    void Give(unsigned id, Oxlume::Variable<double> const& variable, double value, int line)
    {
        modeler->currentStatement.line = line;
        modeler->RecordPropertyGiven(id, variable, value);
        modeler->SetProperties(id, variable, value);
    }

    void Give(unsigned id, Oxlume::Variable<Oxlume::Vector<double> > const& variable,
              Oxlume::Vector<double> const& value, int line)
    {
        modeler->currentStatement.line = line;
        modeler->RecordPropertyGiven(id, variable, value);
        modeler->SetProperties(id, variable, value);
    }

    // The refusal of a reader of property id `id` that takes the permeability and the port's line
    // data, or "" when it reads.
    std::string Read(unsigned id)
    {
        try
        {
            modeler->CheckSolutionRead(ids, 4, "CalculateH", id,
                                       {{Oxlume::REAL_MAGNETIC_PERMEABILITY.Key(), "REAL_MAGNETIC_PERMEABILITY"},
                                        {Oxlume::COMPLEX_NEUMANN_FLOW.Key(), "COMPLEX_NEUMANN_FLOW"}});
        }
        catch (std::invalid_argument const& e)
        {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(SolutionRecord, APropertyGivenAnotherValueAfterTheSolveIsRefusedByTheReadersThatTakeIt)
{
    Oxlume::Vector<double> const line = {0.0, 0.01016, 0.03, 0.02286, 0.0, 0.03};
    Give(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0, 3);
    Give(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 2.0, 4); // before any solve: no change of a solution
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, line, 5);
    Give(2, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 0.5, 6);
    modeler->RecordSolve();
    EXPECT_EQ("", Read(1));

    // The same values again, an unset property given its zero value, a property no reader takes.
    Give(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 2.0, 10);
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, line, 11);
    Give(1, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 0.0, 12);
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 0.0, 13);
    Give(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 4.0, 14);
    EXPECT_EQ("", Read(1));
    EXPECT_EQ("", Read(2));
    // An id without a property set at the solve: no element of the solve took it.
    Give(3, Oxlume::REAL_MAGNETIC_PERMEABILITY, 5.0, 15);
    Give(3, Oxlume::REAL_MAGNETIC_PERMEABILITY, 6.0, 16);
    EXPECT_EQ("", Read(3));

    // Another value, then back to the solve's: the first change is named.
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 3.0, 20);
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 0.0, 21);
    EXPECT_EQ("", Read(1)) << "a change of another property id";
    EXPECT_EQ("CalculateH: the element with corners 1 2 3 4 would read the solution with the "
              "REAL_MAGNETIC_PERMEABILITY of property id 2, which \"PROPERTIES[2].REAL_MAGNETIC_PERMEABILITY\" at "
              "line 20 changed after the solve; build and solve again (\"ElementsGroup\", then the build with its "
              "\"Solve\") before reading the solution, or give the property after everything that reads it",
              Read(2));
    Oxlume::Vector<double> wider = line;
    wider[3] = 0.03;
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, wider, 22);
    EXPECT_NE(std::string::npos, Read(1).find("the COMPLEX_NEUMANN_FLOW of property id 1, which "
                                              "\"PROPERTIES[1].COMPLEX_NEUMANN_FLOW\" at line 22 changed"))
        << Read(1);

    // The next solve is solved with them.
    modeler->RecordSolve();
    EXPECT_EQ("", Read(1));
    EXPECT_EQ("", Read(2));
}
