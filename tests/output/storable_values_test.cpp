// The results file stores nodal values as 32-bit floats. A Print of a result holding a value that
// is not a finite number, or one beyond the largest float (a vector's modulus included, which the
// file stores too), is refused naming the result, the node and the value; nothing of that result
// is written, and the file stays complete with the results printed before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <boost/shared_ptr.hpp>

#include "core/model.h"
#include "core/variables.h"
#include "output/vyx_output.h"
#include "post_test_util.h"
#include "support/vyx_reader.h"

using namespace Oxlume;
using post_test::TempDir;

namespace {

// A matrix variable for the tests; the registry holds none.
const Variable<Matrix<double> > STRESS6("S6", 9002);

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* name;
    std::function<void(Model&, Node&)> set; // the value of node 2
    std::function<void(VyxOutput&)> print;
    std::string cause; // empty: accepted
};

Matrix<double> Row(std::vector<double> const& row)
{
    Matrix<double> m(1, static_cast<unsigned int>(row.size()));
    for (std::size_t j = 0; j < row.size(); ++j)
        m(0, j) = row[j];
    return m;
}

} // namespace

TEST(StorableValues, ValuesBeyondTheFilesFloatsAreRefusedBeforeTheResultIsWritten)
{
    const double largest = FLT_MAX;
    const double beyond = std::nextafter(largest, kInf);
    auto scalar = [](double v) { return [v](Model& m, Node& n) { m(JOULE_HEATING, n) = v; }; };
    auto vector = [](double x, double y, double z) {
        return [x, y, z](Model& m, Node& n) { m(REAL_E, n) = Vector<double>{x, y, z}; };
    };
    auto printScalar = [](VyxOutput& o) { o.Print(JOULE_HEATING); };
    auto printVector = [](VyxOutput& o) { o.Print(REAL_E); };
    auto printMatrix = [](VyxOutput& o) { o.Print(STRESS6); };
    const Case cases[] = {
        {"largest float", scalar(-largest), printScalar, ""},
        {"beyond the largest float", scalar(beyond), printScalar,
         "Print(Joule_heating): at node 2 the value is 3.40282e+38, which does not fit the results file's 32-bit floats"},
        {"not a number", scalar(kNaN), printScalar, "Print(Joule_heating): at node 2 the value is nan, not a finite number"},
        {"infinite component", vector(0.0, -kInf, 1.0), printVector,
         "Print(rE): at node 2 the y component is -inf, not a finite number"},
        {"huge component", vector(0.0, 0.0, 1e300), printVector, "Print(rE): at node 2 the z component is 1e+300"},
        // Each component fits; the modulus, which the file stores with them, does not.
        {"modulus beyond the largest float", vector(3e38, 3e38, 0.0), printVector,
         "Print(rE): at node 2 the modulus is 4.24264e+38, which does not fit"},
        {"matrix entry", [](Model& m, Node& n) { m(STRESS6, n) = Row({1, 2, 3, 4, 5, -1e39}); }, printMatrix,
         "Print(S6): at node 2 the entry 6 is -1e+39, which does not fit"},
        // The logarithm of a field that is zero at a node is minus infinity, stored as such; only there.
        {"logarithm of a zero field", [](Model& m, Node& n) { m(LOG_MOD_E, n) = -kInf; },
         [](VyxOutput& o) { o.Print(LOG_MOD_E); }, ""},
        {"logarithm that is not a number", [](Model& m, Node& n) { m(LOG_MOD_E, n) = kNaN; },
         [](VyxOutput& o) { o.Print(LOG_MOD_E); }, "Print(log(mod(E))): at node 2 the value is nan, not a finite number"},
        {"minus infinity elsewhere", scalar(-kInf), printScalar,
         "Print(Joule_heating): at node 2 the value is -inf, not a finite number"},
        // A row of another length writes nothing, so nothing of it is checked.
        {"matrix row not written", [](Model& m, Node& n) { m(STRESS6, n) = Row({1, 2, 3, 4, 5, kNaN, 7}); },
         printMatrix, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        boost::shared_ptr<Model> model(new Model);
        for (int id = 1; id <= 3; ++id)
            model->AddNode(boost::shared_ptr<Node>(new Node(id, 0.1 * id, 0.0, 0.0)));
        (*model)(MOD_E, *model->GetNode(0)) = 2.0;
        c.set(*model, *model->GetNode(1));
        testing::internal::CaptureStdout();
        {
            VyxOutput output(model, dir.File("case"));
            output.Print(MOD_E); // a sound result before the refused one
            if (c.cause.empty()) {
                c.print(output);
            } else {
                try {
                    c.print(output);
                    ADD_FAILURE() << "the result was written";
                } catch (std::runtime_error const& e) {
                    EXPECT_EQ(0u, std::string(e.what()).find(c.cause)) << e.what();
                }
            }
        }
        const std::string console = testing::internal::GetCapturedStdout();
        // The refused result is not announced either.
        EXPECT_EQ(c.cause.empty() ? 2u : 1u, static_cast<std::size_t>(std::count(console.begin(), console.end(), '\n')))
            << console;
        const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(dir.File("case.kempet.res"));
        ASSERT_EQ(c.cause.empty() ? 2u : 1u, file.results.size());
        EXPECT_EQ(2.0f, file.results[0].At(1).at(0));
        if (std::string(c.name) == "largest float") {
            EXPECT_EQ(static_cast<float>(-largest), file.results[1].At(2).at(0));
        }
    }
}

// The result mesh stores the node coordinates as 32-bit floats too: a mesh with a coordinate that
// is not a finite number, or beyond the largest float, is refused naming the node before any of it
// is written, and the results printed before it stay in the file.
TEST(StorableValues, CoordinatesBeyondTheFilesFloatsAreRefusedBeforeTheMeshIsWritten)
{
    const double largest = FLT_MAX;
    const double beyond = std::nextafter(largest, kInf);
    struct CoordinateCase {
        const char* name;
        double x, y, z; // node 2
        std::string cause;
    };
    const CoordinateCase cases[] = {
        {"largest float", largest, -largest, 0.0, ""},
        {"beyond the largest float", 0.0, -beyond, 0.0,
         "PrintHOMesh: at node 2 the y coordinate is -3.40282e+38, which does not fit the results file's 32-bit "
         "floats (largest 3.40282e+38)"},
        {"huge", 1e41, 0.0, 0.0, "PrintHOMesh: at node 2 the x coordinate is 1e+41, which does not fit"},
        {"not a number", 0.0, 0.0, kNaN, "PrintHOMesh: at node 2 the z coordinate is nan, not a finite number"},
    };
    for (const CoordinateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        boost::shared_ptr<Model> model(new Model);
        model->AddNode(boost::shared_ptr<Node>(new Node(1, 0.0, 0.0, 0.0)));
        model->AddNode(boost::shared_ptr<Node>(new Node(2, c.x, c.y, c.z)));
        model->AddNode(boost::shared_ptr<Node>(new Node(3, 0.0, 1.0, 0.0)));
        model->AddNode(boost::shared_ptr<Node>(new Node(4, 0.0, 0.0, 1.0)));
        (*model)(MOD_E, *model->GetNode(0)) = 2.0;
        testing::internal::CaptureStdout();
        {
            VyxOutput output(model, dir.File("case"));
            output.Print(MOD_E);
            if (c.cause.empty()) {
                output.PrintMeshNodes(1);
                int element[5] = {1, 2, 3, 4, 1};
                output.PrintHOElement(1, element);
                output.CloseHOMeshFile();
            } else {
                try {
                    output.PrintMeshNodes(1);
                    ADD_FAILURE() << "the mesh was written";
                } catch (std::runtime_error const& e) {
                    EXPECT_EQ(0u, std::string(e.what()).find(c.cause)) << e.what();
                }
                EXPECT_FALSE(output.ResultMeshOpen());
            }
        }
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.cause.empty(), console.find("Printing result mesh...") != std::string::npos) << console;
        const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(dir.File("case.kempet.res"));
        ASSERT_EQ(1u, file.results.size());
        ASSERT_EQ(c.cause.empty() ? 1u : 0u, file.meshes.size());
        if (c.cause.empty()) {
            const std::array<float, 3> stored = file.meshes[0].coordinates.at(2);
            EXPECT_EQ(static_cast<float>(largest), stored[0]);
            EXPECT_EQ(static_cast<float>(-largest), stored[1]);
        }
    }
}
