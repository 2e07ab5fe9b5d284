// What reads a solution takes it at the frequency of its solve: a frequency within a relative 1e-9
// of the solve's is the same frequency, one farther off is refused with the digits that tell the
// two apart.

#include "modeler_test_support.h"

#include <cmath>
#include <stdexcept>

TEST_F(ModelerFixture, SolutionIsReadWithinOnePartInABillionOfTheSolvesFrequency)
{
    double const solved = 2.0 * M_PI * 12e9;
    modeler->elementOrder = 2;
    modeler->solved.order = 2;
    modeler->solved.frequency = solved;
    struct Case
    {
        double frequency;
        char const* refusal; // "" where the solution is read
    } const cases[] = {
        {std::nextafter(std::nextafter(solved, 0.0), 0.0), ""},
        {solved * (1.0 + 0.9e-9), ""},
        {solved * (1.0 - 0.9e-9), ""},
        {solved * (1.0 + 1.1e-9), " would read at 1.200000001e+10 Hz the solution solved at 1.2e+10 Hz; keep"},
        {2.0 * M_PI * 1e9, " would read at 1e+09 Hz the solution solved at 1.2e+10 Hz; keep"},
        {0.0, " would read at 0 Hz the solution solved at 1.2e+10 Hz; keep"},
    };
    std::vector<int> const ids = {1, 2, 3, 4};
    for (Case const& c : cases)
    {
        modeler->frequency = c.frequency;
        std::string refusal;
        try
        {
            modeler->CheckSolutionRead(ids, 4, "PVIE");
        }
        catch (std::invalid_argument const& e)
        {
            refusal = e.what();
        }
        EXPECT_EQ(*c.refusal == 0, refusal.empty()) << c.frequency << ": " << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.refusal)) << c.frequency << ": " << refusal;
    }
}
