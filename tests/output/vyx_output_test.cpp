// The results output: what a run's Print and result-mesh calls put into CASE.kempet.res, read back
// with the test reader, and what they print on the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <boost/shared_ptr.hpp>

#include "core/model.h"
#include "core/stop_request.h"
#include "core/variables.h"
#include "output/vyx_output.h"
#include "post_test_util.h"
#include "support/vyx_reader.h"

using namespace Oxlume;
using post_test::Bytes;
using post_test::Hex;
using post_test::TempDir;

namespace {

class VyxOutputTest : public ::testing::Test
{
protected:
    VyxOutputTest() : model_(new Model) {}

    boost::shared_ptr<Node> AddNode(int id, double x, double y, double z)
    {
        boost::shared_ptr<Node> node(new Node(id, x, y, z));
        model_->AddNode(node);
        return node;
    }

    std::string CaseName() const { return dir_.File("case"); }
    std::string ResultsPath() const { return dir_.File("case.kempet.res"); }

    TempDir dir_;
    boost::shared_ptr<Model> model_;
};

// A matrix variable for the tests; the registry holds none.
const Variable<Matrix<double> > STRESS("S3", 9001);

Matrix<double> FirstRow(std::vector<double> const& row)
{
    Matrix<double> m(2, static_cast<unsigned int>(row.size()));
    for (std::size_t j = 0; j < row.size(); ++j) {
        m(0, j) = row[j];
        m(1, j) = 100.0 + j; // rows beyond the first are not written
    }
    return m;
}

} // namespace

TEST_F(VyxOutputTest, RunWritesMeshAndNodalResults)
{
    boost::shared_ptr<Node> n1 = AddNode(1, 0.0, 0.0, 0.0);
    boost::shared_ptr<Node> n2 = AddNode(2, 0.5, 0.0, 0.0);
    boost::shared_ptr<Node> n3 = AddNode(3, 0.0, 0.25, 0.0);
    boost::shared_ptr<Node> n4 = AddNode(4, 0.0, 0.0, 2.0);
    (*model_)(REAL_E, *n1) = Vector<double>{ 3.0, 4.0, 0.0 };
    (*model_)(REAL_E, *n2) = Vector<double>{ 1.0, 2.0 };               // z written as 0.0
    (*model_)(REAL_E, *n3) = Vector<double>{ 1.0, 2.0, 2.0, 7.0, 8.0 }; // beyond the third ignored
    (*model_)(JOULE_HEATING, *n1) = 1.5;
    (*model_)(JOULE_HEATING, *n3) = 2.5;

    testing::internal::CaptureStdout();
    {
        VyxOutput output(model_, CaseName());
        EXPECT_EQ(ResultsPath(), output.FileName());
        output.PrintMeshNodes(1);
        int first[] = { 1, 2, 3, 4, 7 };
        int second[] = { 4, 3, 2, 1, 8 };
        output.PrintHOElement(1, first);
        output.PrintHOElement(2, second);
        output.CloseHOMeshFile();
        output.Print(REAL_E);
        output.Print(JOULE_HEATING);
        output.Close();
    }
    EXPECT_EQ("Printing result mesh...\n"
              "Result mesh printed.\n"
              "\n"
              "print vector rE\n"
              "print double Joule_heating\n",
              testing::internal::GetCapturedStdout());

    // Nodes without a value now hold the default.
    EXPECT_TRUE((*model_)(REAL_E, *n4).empty());
    EXPECT_EQ(0.0, (*model_)(JOULE_HEATING, *n2));

    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(ResultsPath());
    ASSERT_EQ(1u, file.meshes.size());
    const vyx_reader::Mesh& mesh = file.meshes[0];
    EXPECT_EQ("HOMesh", mesh.name);
    EXPECT_EQ(3, mesh.dimension);
    EXPECT_EQ("Tetrahedra", mesh.element_type);
    EXPECT_EQ(4, mesh.nodes_per_element);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), mesh.node_ids);
    EXPECT_EQ((std::array<float, 3>{ 0.5f, 0.0f, 0.0f }), mesh.coordinates.at(2));
    EXPECT_EQ((std::array<float, 3>{ 0.0f, 0.0f, 2.0f }), mesh.coordinates.at(4));
    ASSERT_EQ(2u, mesh.elements.size());
    EXPECT_EQ(2, mesh.elements[1].id);
    EXPECT_EQ((std::vector<int>{ 4, 3, 2, 1 }), mesh.elements[1].nodes);
    EXPECT_EQ(8, mesh.elements[1].material);

    ASSERT_EQ(2u, file.results.size());
    const vyx_reader::Result& e = file.results[0];
    EXPECT_EQ("rE", e.name);
    EXPECT_EQ("TIRVO", e.analysis);
    EXPECT_EQ(0.0, e.step);
    EXPECT_EQ("Vector", e.type);
    EXPECT_EQ("OnNodes", e.location);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), e.ids);
    EXPECT_EQ((std::vector<float>{ 3, 4, 0, 5 }), e.At(1));
    EXPECT_EQ((std::vector<float>{ 1, 2, 0, std::sqrt(5.0f) }), e.At(2));
    EXPECT_EQ((std::vector<float>{ 1, 2, 2, 3 }), e.At(3));
    EXPECT_EQ((std::vector<float>{ 0, 0, 0, 0 }), e.At(4));

    const vyx_reader::Result& q = file.results[1];
    EXPECT_EQ("Joule_heating", q.name);
    EXPECT_EQ("Scalar", q.type);
    EXPECT_EQ((std::vector<float>{ 1.5f }), q.At(1));
    EXPECT_EQ((std::vector<float>{ 0.0f }), q.At(2));
    EXPECT_EQ((std::vector<float>{ 2.5f }), q.At(3));
}

TEST_F(VyxOutputTest, MatricesWriteTheirFirstRowByColumnCount)
{
    struct Case
    {
        std::vector<double> row;
        std::vector<float> stored; // empty: nothing written for the node
    };
    const std::vector<Case> cases = {
        { { 1, 2, 3 }, { 1, 2, 0, 3, 0, 0 } },
        { { 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6 } },
        { { 1, 2, 3, 4 }, { 1, 2, 4, 3, 0, 0 } },
        { { 1, 2, 3, 4, 5 }, {} },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        (*model_)(STRESS, *AddNode(static_cast<int>(i) + 1, 0, 0, 0)) = FirstRow(cases[i].row);
    AddNode(static_cast<int>(cases.size()) + 1, 0, 0, 0); // no value: a 0 x 0 matrix, nothing written

    testing::internal::CaptureStdout();
    {
        VyxOutput output(model_, CaseName());
        output.Print(STRESS);
    }
    EXPECT_EQ("print matrix S3\n", testing::internal::GetCapturedStdout());

    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(ResultsPath());
    ASSERT_EQ(1u, file.results.size());
    const vyx_reader::Result& s = file.results[0];
    EXPECT_EQ("Matrix", s.type);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), s.ids);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].stored.empty())
            continue;
        EXPECT_EQ(cases[i].stored, s.At(static_cast<int>(i) + 1)) << "case " << i;
    }
}

TEST_F(VyxOutputTest, StepValueAndConsoleLineFollowTheModelTime)
{
    AddNode(1, 0, 0, 0);
    struct Case
    {
        double time, increment;
        std::string console;
        double step;
    };
    const std::vector<Case> cases = {
        { 0.0, 0.0, "print double w\n", 0.0 },
        { 0.0, 0.5, "print double w\n", 0.0 },
        { 2.0, 2.0, "printing double w(t)...\n", 2.0 },
        { 3.5, 1.5, "", 3.5 },
    };
    {
        VyxOutput output(model_, CaseName());
        for (const Case& c : cases) {
            model_->Time() = c.time;
            model_->TimeIncrement() = c.increment;
            testing::internal::CaptureStdout();
            output.Print(FREQUENCY);
            EXPECT_EQ(c.console, testing::internal::GetCapturedStdout()) << "time " << c.time;
        }
        output.Close();
        output.Close(); // already closed: nothing happens
    }
    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(ResultsPath());
    ASSERT_EQ(cases.size(), file.results.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].step, file.results[i].step) << "time " << cases[i].time;
}

TEST_F(VyxOutputTest, ModelWithoutNodesWritesEmptyBlocks)
{
    testing::internal::CaptureStdout();
    {
        VyxOutput output(model_, CaseName());
        output.PrintMeshNodes(2);
        output.CloseHOMeshFile();
        output.Print(MOD_E);
        // Operations the binary results file doesn't support do nothing.
        output.PrintOnGaussPoints(MOD_E, "gp");
        output.PrintMesh();
    }
    testing::internal::GetCapturedStdout();
    Bytes expected;
    expected.Header()
        .Str("MESH \"HOMesh\" dimension 3 ElemType Tetrahedra Nnode 10")
        .Str("Coordinates -1 Indexed")
        .Str("End Coordinates")
        .Str("Elements -1 Indexed")
        .Str("End Elements")
        .Str("Result \"mod(E)\" \"TIRVO\" 0 Scalar OnNodes")
        .Str("Values -1 Indexed")
        .Int(-1)
        .Str("End Values");
    EXPECT_EQ(Hex(expected.str()), Hex(vyx_reader::ReadGzFile(ResultsPath())));
}

TEST_F(VyxOutputTest, OpenFailuresAreErrorsNamingTheFile)
{
    try {
        VyxOutput output(model_, "nonexistent-directory/case");
        FAIL() << "no error";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ("error opening results file:/nonexistent-directory/case.kempet.res/", error.what());
    }

    // One results file at a time: a second one is refused with an error, the first goes on.
    VyxOutput first(model_, CaseName());
    EXPECT_THROW(VyxOutput(model_, dir_.File("other")), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("other.kempet.res")));
    first.Print(MOD_E);
    first.Close();
    EXPECT_EQ(1u, vyx_reader::ReadResultsFile(ResultsPath()).results.size());

    // Without a results file, writing is an error rather than a stop.
    VyxOutput no_file(model_);
    EXPECT_THROW(no_file.Print(MOD_E), std::runtime_error);
    EXPECT_THROW(no_file.PrintMeshNodes(1), std::runtime_error);
}

// Once a stop is requested the results file is not opened: the stop names it, and an earlier
// results file is left as it was.
TEST_F(VyxOutputTest, AStopRequestedBeforeTheOpenLeavesAnEarlierFileAsItWas)
{
    { std::ofstream(ResultsPath()) << "earlier\n"; }
    SetStopSignal(SIGTERM);
    try {
        VyxOutput output(model_, CaseName());
        ADD_FAILURE() << "the results file was opened";
    } catch (StopRequest const& e) {
        EXPECT_EQ("stopped by SIGTERM while opening the results file \"" + ResultsPath() + "\"", e.what());
    }
    SetStopSignal(0);
    EXPECT_EQ("earlier\n", post_test::ReadPlainFile(ResultsPath()));
}

// A results file on a device that refuses every write: the failure is an error naming the file.
TEST_F(VyxOutputTest, FailedWritesAndCloseAreErrorsNamingTheFile)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    std::filesystem::create_symlink("/dev/full", ResultsPath());
    const std::string written = "error writing results file:/" + ResultsPath() + "/";
    const std::string closed = "error closing results file:/" + ResultsPath() + "/";

    {
        VyxOutput output(model_, CaseName());
        try {
            output.Close();
            FAIL() << "no error";
        } catch (std::runtime_error const& error) {
            EXPECT_EQ(closed, error.what());
        }
    }

    for (int id = 1; id <= 3; ++id)
        AddNode(id, 0, 0, 0);
    testing::internal::CaptureStdout();
    {
        VyxOutput output(model_, CaseName());
        try {
            output.Print(REAL_E);
            FAIL() << "no error";
        } catch (std::runtime_error const& error) {
            EXPECT_EQ(written, error.what());
        }
        // The result was ended: the file can still be closed, and its failure is reported too.
        EXPECT_THROW(output.Close(), std::runtime_error);
    }
    {
        // The destructor closes a failed file without stopping the program.
        VyxOutput output(model_, CaseName());
        output.PrintMeshNodes(1);
        EXPECT_THROW(output.CloseHOMeshFile(), std::runtime_error);
    }
    testing::internal::GetCapturedStdout();
    // Left to the destructor, a failed close is still reported, on standard error.
    testing::internal::CaptureStderr();
    {
        VyxOutput output(model_, CaseName());
    }
    EXPECT_EQ(closed + "\n", testing::internal::GetCapturedStderr());
}

// The library allows one mesh at a time, elements only inside it, and no result inside it; a call
// out of that order would stop the program and leave a file that can't be decompressed. The output
// refuses such calls with an error, writes nothing for them, and the file stays readable.
TEST_F(VyxOutputTest, MeshCallsOutOfOrderAreRefusedAndTheFileStaysReadable)
{
    for (int id = 1; id <= 4; ++id)
        AddNode(id, id, 0, 0);
    int first[] = { 1, 2, 3, 4, 7 };
    int second[] = { 4, 3, 2, 1, 8 };
    testing::internal::CaptureStdout();
    {
        VyxOutput output(model_, CaseName());
        EXPECT_THROW(output.PrintHOElement(1, first), std::runtime_error);
        EXPECT_THROW(output.CloseHOMeshFile(), std::runtime_error);
        output.PrintMeshNodes(1);
        output.PrintHOElement(1, first);
        EXPECT_THROW(output.PrintMeshNodes(1), std::runtime_error);
        EXPECT_THROW(output.Print(REAL_E), std::runtime_error);
        EXPECT_THROW(output.Print(JOULE_HEATING), std::runtime_error);
        output.PrintHOElement(2, second);
        output.CloseHOMeshFile();
        EXPECT_THROW(output.PrintHOElement(3, first), std::runtime_error);
        output.Print(JOULE_HEATING);
        output.Close();
    }
    // Refused calls print nothing either.
    EXPECT_EQ("Printing result mesh...\nResult mesh printed.\n\nprint double Joule_heating\n",
              testing::internal::GetCapturedStdout());
    vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(ResultsPath());
    ASSERT_EQ(1u, file.meshes.size());
    ASSERT_EQ(2u, file.meshes[0].elements.size());
    EXPECT_EQ(2, file.meshes[0].elements[1].id);
    ASSERT_EQ(1u, file.results.size());
    EXPECT_EQ("Joule_heating", file.results[0].name);

    // A mesh left open by a failed stage is ended when the file is closed, by Close or by the
    // destructor, without claiming that the mesh was printed.
    for (int by_destructor = 0; by_destructor < 2; ++by_destructor) {
        SCOPED_TRACE(by_destructor ? "destructor" : "Close");
        testing::internal::CaptureStdout();
        {
            VyxOutput output(model_, CaseName());
            output.PrintMeshNodes(1);
            output.PrintHOElement(1, first);
            if (!by_destructor)
                output.Close();
        }
        EXPECT_EQ("Printing result mesh...\n", testing::internal::GetCapturedStdout());
        file = vyx_reader::ReadResultsFile(ResultsPath());
        ASSERT_EQ(1u, file.meshes.size());
        ASSERT_EQ(1u, file.meshes[0].elements.size());
        EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), file.meshes[0].elements[0].nodes);
    }
}
