// Call-order checks of the post-file library: a call out of order prints the library's message and
// stops the program, whatever the build type. Each stop runs in a child process; the parent then
// finishes the file in order.
#include <gtest/gtest.h>

#include <string>

#include "output/external_libraries/vyxpost/source/vyxpost.h"
#include "output/external_libraries/vyxpost/source/vyxpostInt.h"
#include "post_test_util.h"

using post_test::TempDir;

namespace {

// Every test here starts with a binary results file open. It must leave the library at top level,
// because TearDown expects the close to return 0, and a close inside an open block stops the
// program instead.
class VyxPostStatesDeathTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(0, Vyx_OpenPostResultFile(path_.c_str(), Vyx_PostBinary)); }
  void TearDown() override { EXPECT_EQ(0, Vyx_ClosePostResultFile()); }

  TempDir dir_;
  // dir_ is declared before path_, so it is built first; path_'s initializer calls dir_.File and
  // needs it to exist.
  std::string path_ = dir_.File("states.kempet.res");
};

} // namespace

TEST_F(VyxPostStatesDeathTest, MeshCallsOutOfOrder)
{
  // With no mesh begun the library is at top level, and the message names the state the call
  // needs, 'MESH header'.
  EXPECT_VYX_STOP(Vyx_BeginCoordinates(), "invalid state 'TOP level' should be 'MESH header'\n");
  // The same stop also prints the failed check itself, which is matched here as a separate
  // expectation.
  EXPECT_VYX_STOP(Vyx_BeginCoordinates(), "CheckState(POST_MESH_S0, level_mesh)"); // the failed check
  EXPECT_VYX_STOP(Vyx_EndElements(), "invalid state 'TOP level' should be 'inside an Element block'\n");

  // From here each call moves the state one step forward; each stop in between shows that a call
  // needs exactly the next state, not a later one.
  ASSERT_EQ(0, Vyx_BeginMesh("m", Vyx_3D, Vyx_Tetrahedra, 4));
  EXPECT_VYX_STOP(Vyx_WriteCoordinates(1, 0, 0, 0), "invalid state 'MESH header' should be 'inside a Coordinate block'\n");
  ASSERT_EQ(0, Vyx_BeginCoordinates());
  // Opening elements needs the coordinate block closed, so it succeeds only after EndCoordinates
  // below.
  EXPECT_VYX_STOP(Vyx_BeginElements(),
                  "invalid state 'inside a Coordinate block' should be 'after a Coordinate block but inside a MESH'\n");
  ASSERT_EQ(0, Vyx_EndCoordinates());
  ASSERT_EQ(0, Vyx_BeginElements());
  // A second mesh before the element block is closed.
  EXPECT_VYX_STOP(Vyx_BeginMesh("n", Vyx_3D, Vyx_Tetrahedra, 4),
                  "invalid state 'inside an Element block' should be 'TOP level'\n");
  // The test ends without Vyx_EndMesh; closing the element block is enough for TearDown's close to
  // expect 0.
  ASSERT_EQ(0, Vyx_EndElements());
}

TEST_F(VyxPostStatesDeathTest, MeshHeaderChecks)
{
  // 5 is neither of the Tetrahedra node counts this file accepts (4 and 10), so the header stops
  // and prints the rejected count.
  EXPECT_VYX_STOP(Vyx_BeginMesh("m", Vyx_3D, Vyx_Tetrahedra, 5), "invalid number of nodes '5' for element type Tetrahedra\n");
  EXPECT_VYX_STOP(Vyx_BeginMesh("m", Vyx_3D, Vyx_Hexahedra, 10), "invalid number of nodes '10' for element type Hexahedra\n");
  EXPECT_VYX_STOP(Vyx_BeginMesh("m", Vyx_3D, Vyx_NoElement, 4), "invalid type of element code 0");
  // The cast builds a code past the element types used here, and the message prints the raw
  // number.
  EXPECT_VYX_STOP(Vyx_BeginMesh("m", Vyx_3D, static_cast<Vyx_ElementType>(11), 1), "invalid type of element code 11");
  // Every listed node count is accepted.
  const struct { Vyx_ElementType type; int nodes; } accepted[] = {
    { Vyx_Point, 1 }, { Vyx_Linear, 2 }, { Vyx_Linear, 3 }, { Vyx_Triangle, 6 }, { Vyx_Quadrilateral, 9 },
    { Vyx_Tetrahedra, 10 }, { Vyx_Hexahedra, 27 }, { Vyx_Prism, 15 }, { Vyx_Pyramid, 13 }, { Vyx_Sphere, 1 },
    { Vyx_Circle, 1 },
  };
  // Each accepted header is followed by an empty coordinate block and an empty element block,
  // which bring the state back to top level. Starting another mesh while the element block is
  // still open stops, as MeshCallsOutOfOrder shows.
  for (const auto& a : accepted) {
    ASSERT_EQ(0, Vyx_BeginMesh("ok", Vyx_3D, a.type, a.nodes));
    ASSERT_EQ(0, Vyx_BeginCoordinates());
    ASSERT_EQ(0, Vyx_EndCoordinates());
    ASSERT_EQ(0, Vyx_BeginElements());
    ASSERT_EQ(0, Vyx_EndElements());
  }
}

TEST_F(VyxPostStatesDeathTest, ResultCallsOutOfOrder)
{
  ASSERT_EQ(0, Vyx_BeginResultHeader("r", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr));
  // A result header leaves the library in 'Result block', where EndResult is refused until a value
  // has been written.
  EXPECT_VYX_STOP(Vyx_EndResult(), "invalid state 'Result block' should be 'writing values'\n");
  EXPECT_VYX_STOP(Vyx_ResultDescription("d", Vyx_Scalar),
                  "Invalid result state 'Result block'. Should be: 'Result group block' or 'Result description block'\n");
  ASSERT_EQ(0, Vyx_WriteScalar(1, 1.0)); // opens the value block
  EXPECT_VYX_STOP(Vyx_ClosePostResultFile(), "invalid state 'writing values' should be 'TOP level'\n");
  EXPECT_VYX_STOP(Vyx_ResultUnit("m"),
                  "Invalid result state 'writing values'. Should be: 'Result block' or 'Result description block'\n");
  // A new result inside the value block stops on a state check rather than on the usual state
  // message.
  EXPECT_VYX_STOP(Vyx_BeginResult("s", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0, nullptr),
                  "CheckState(POST_S0, level_res)");
  // Ending the value block returns to top level, so every call below stops because the block it
  // needs was never opened.
  ASSERT_EQ(0, Vyx_EndResult());

  EXPECT_VYX_STOP(Vyx_WriteVector(1, 1, 2, 3), "invalid state 'TOP level' should be 'writing values'\n");
  EXPECT_VYX_STOP(Vyx_Write2DMatrix(1, 1, 2, 3), "invalid state 'TOP level' should be 'writing values'\n");
  EXPECT_VYX_STOP(Vyx_ResultRange("t"),
                  "Invalid result state 'TOP level'. Should be: 'Result block' or 'Result description block'\n");
  EXPECT_VYX_STOP(Vyx_EndRangeTable(), "invalid state 'TOP level' should be 'RANGE table block'\n");
  EXPECT_VYX_STOP(Vyx_WriteGaussPoint3D(0, 0, 0), "invalid state 'TOP level' should be 'GAUSS point block: explicit'\n");
  EXPECT_VYX_STOP(Vyx_EndGaussPoint(), "Invalid call of Vyx_EndGaussPoint. Current state is 'TOP level' and should be "
                                       "'GAUSS point block: implicit' or 'GAUSS point block: explicit'\n");
}

TEST_F(VyxPostStatesDeathTest, GaussPointCountMustMatch)
{
  ASSERT_EQ(0, Vyx_BeginGaussPoint("g", Vyx_Tetrahedra, nullptr, 3, 0, 0));
  ASSERT_EQ(0, Vyx_WriteGaussPoint3D(0.1, 0.1, 0.1));
  ASSERT_EQ(0, Vyx_WriteGaussPoint3D(0.2, 0.1, 0.1));
  // After 2 of the 3 requested points, ending stops and prints both counts. The stop ran in a
  // child, so the parent can still write the third point and end with 0.
  EXPECT_VYX_STOP(Vyx_EndGaussPoint(), "missmatch in gauss point given, written 2 and 3 were requiered");
  ASSERT_EQ(0, Vyx_WriteGaussPoint3D(0.1, 0.2, 0.1));
  ASSERT_EQ(0, Vyx_EndGaussPoint());
}

TEST_F(VyxPostStatesDeathTest, MissingNamesAndFilesStop)
{
  // The fixture already opened a results file, so a second open stops.
  EXPECT_VYX_STOP(Vyx_OpenPostResultFile(path_.c_str(), Vyx_PostBinary), "ResultFile == nullptr");
  // A separate mesh file is refused in binary mode; the text tests open one in both text modes.
  EXPECT_VYX_STOP(Vyx_OpenPostMeshFile("mesh", Vyx_PostBinary), "Mode != Vyx_PostBinary");
  EXPECT_VYX_STOP(Vyx_ClosePostMeshFile(), "MeshFile != nullptr");
  EXPECT_VYX_STOP(Vyx_BeginResultHeader(nullptr, "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr), "Result != nullptr");
  EXPECT_VYX_STOP(Vyx_BeginResultGroup(nullptr, 0.0, Vyx_OnNodes, nullptr), "Analysis != nullptr");
  // Values on Gauss points need a Gauss point name, so a null one stops.
  EXPECT_VYX_STOP(Vyx_BeginResult("r", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnGaussPoints, nullptr, nullptr, 0, nullptr),
                  "GaussPointsName != nullptr");
  ASSERT_EQ(0, Vyx_BeginResultHeader("r", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr));
  // Zero component names stop, and so does a null range table name.
  EXPECT_VYX_STOP(Vyx_ResultComponents(0, nullptr), "compc > 0");
  EXPECT_VYX_STOP(Vyx_ResultRange(nullptr), "RangeTable != nullptr");
  // A value and the end of the block bring the state back to top level for TearDown.
  ASSERT_EQ(0, Vyx_WriteScalar(1, 1.0));
  ASSERT_EQ(0, Vyx_EndResult());
}

TEST(VyxPostStopsDeathTest, ClosingWithoutFileAndRealAtFirstTextFieldStop)
{
  EXPECT_VYX_STOP(Vyx_ClosePostResultFile(), "ResultFile != nullptr");
  TempDir dir;
  const std::string path = dir.File("fields.txt");
  CPostAscii writer;
  ASSERT_EQ(0, writer.Open(path.c_str()));
  // A real written with op 0 stops on the check op != 0. The writer opened in the parent is
  // untouched and closes with 0.
  EXPECT_VYX_STOP(writer.WriteDouble(1.0, 0), "op != 0");
  EXPECT_EQ(0, writer.Close());
}
