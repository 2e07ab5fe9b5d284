// What the solve was solved on, and the properties given since: the property values the elements of
// the build look up between its start and its solve are what the solve took; a property statement
// giving one of them another value is refused while the build is open, and after the solve is kept
// with its place until the solve's value is given back. A reader refuses a change only among the
// properties it takes of its own property id.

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

    // The elements of the open build look `variable` of `id` up, as the assembly does.
    template <class T>
    void Take(unsigned id, Oxlume::Variable<T> const& variable, int line)
    {
        modeler->currentStatement.line = line;
        (*model->GetProperties(static_cast<int>(id)))(variable);
    }

    // The refusal of a property statement, or "" when it is given.
    template <class T>
    std::string Refusal(unsigned id, Oxlume::Variable<T> const& variable, T const& value, int line)
    {
        try
        {
            Give(id, variable, value, line);
        }
        catch (std::invalid_argument const& e)
        {
            return e.what();
        }
        return "";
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
    Give(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 2.0, 4); // before any build: nothing took it
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, line, 5);
    Give(2, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 0.5, 6);
    modeler->OpenBuildTakings();
    Take(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 7);
    Take(1, Oxlume::COMPLEX_NEUMANN_FLOW, 7);
    Take(1, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 7);
    Take(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 8); // not stored: the zero value
    Take(2, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 8);
    Take(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 9); // the first take is kept

    // While the build is open, the values its elements took can only be given again.
    EXPECT_EQ("\"PROPERTIES[1]\" at line 10: the elements of property id 1 took another value of its mu_real when "
              "the build assembled them (the first at line 7), and the system is solved with the values its "
              "elements took; give the property before the build start, or after the solve for the next build",
              Refusal(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 3.0, 10));
    EXPECT_NE("", Refusal(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0, 10)) << "the zero value was taken";
    EXPECT_EQ("", Refusal(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 2.0, 11));
    EXPECT_EQ("", Refusal(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 4.0, 11)) << "a value no element took";
    modeler->currentStatement.line = 12;
    modeler->RecordSolve();
    EXPECT_EQ("", Read(1));

    // The same values again, an unset property given its zero value, a property no reader takes.
    Give(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 2.0, 13);
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, line, 14);
    Give(1, Oxlume::IMAG_MAGNETIC_PERMEABILITY, 0.0, 15);
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 0.0, 16);
    Give(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 5.0, 17);
    EXPECT_EQ("", Read(1));
    EXPECT_EQ("", Read(2));
    // An id no element of the solve took, looked up after the solve too: no value of the solve.
    Give(3, Oxlume::REAL_MAGNETIC_PERMEABILITY, 5.0, 18);
    Take(3, Oxlume::REAL_MAGNETIC_PERMEABILITY, 18);
    Give(3, Oxlume::REAL_MAGNETIC_PERMEABILITY, 6.0, 19);
    EXPECT_EQ("", Read(3));

    // Another value is a change, named by the last statement that left the property another value
    // than the solve's; the solve's value given back is none.
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 3.0, 20);
    EXPECT_EQ("", Read(1)) << "a change of another property id";
    EXPECT_EQ("CalculateH: the element with corners 1 2 3 4 would read the solution with the "
              "REAL_MAGNETIC_PERMEABILITY of property id 2, which \"PROPERTIES[2].REAL_MAGNETIC_PERMEABILITY\" at "
              "line 20 changed after the solve; build and solve again (\"ElementsGroup\", then the build with its "
              "\"Solve\") before reading the solution, or give the property after everything that reads it",
              Read(2));
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 0.0, 21);
    EXPECT_EQ("", Read(2)) << "the solve's value given back";
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 3.0, 22);
    Give(2, Oxlume::REAL_MAGNETIC_PERMEABILITY, 4.0, 23);
    EXPECT_NE(std::string::npos, Read(2).find("at line 23 changed")) << Read(2);
    Oxlume::Vector<double> wider = line;
    wider[3] = 0.03;
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, wider, 24);
    EXPECT_NE(std::string::npos, Read(1).find("the COMPLEX_NEUMANN_FLOW of property id 1, which "
                                              "\"PROPERTIES[1].COMPLEX_NEUMANN_FLOW\" at line 24 changed"))
        << Read(1);

    // The next solve is solved with the values its own build took.
    modeler->OpenBuildTakings();
    Take(1, Oxlume::COMPLEX_NEUMANN_FLOW, 30);
    modeler->RecordSolve();
    EXPECT_EQ("", Read(1));
    EXPECT_EQ("", Read(2));
    Give(1, Oxlume::COMPLEX_NEUMANN_FLOW, line, 31);
    EXPECT_NE("", Read(1));
}
