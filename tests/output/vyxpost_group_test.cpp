// Result groups: several results written as one value record per entity through the value buffer.
#include <gtest/gtest.h>

#include <string>

#include "output/external_libraries/vyxpost/source/vyxpost.h"
#include "output/external_libraries/vyxpost/source/vyxpostInt.h"
#include "post_test_util.h"
#include "support/vyx_reader.h"

using post_test::Bytes;
using post_test::Hex;
using post_test::TempDir;
using vyx_reader::ReadGzFile;

TEST(VyxPostGroup, DescribedResultsShareOneLinePerNode)
{
  TempDir dir;
  const std::string path = dir.File("group.res");
  // The ASCII mode is used here, so the expected content below can be compared as text.
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostAscii));
  ASSERT_EQ(0, Vyx_BeginResultGroup("TIRVO", 0.5, Vyx_OnNodes, nullptr));
  // A vector described with dimension 3 is written as "Vector:3".
  EXPECT_EQ(0, Vyx_ResultDescriptionDim("E", Vyx_Vector, 3));
  // The unit line follows the description it was given after.
  EXPECT_EQ(0, Vyx_ResultUnit("V/m"));
  EXPECT_EQ(0, Vyx_ResultDescription("T", Vyx_Scalar));

  // Out of the described order: refused, nothing stored, and the row goes on with the expected type.
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, Vyx_WriteScalar(1, 9.0));
  EXPECT_EQ("error expected 'Vector' instead of 'Scalar'\n", testing::internal::GetCapturedStdout());

  // In this ASCII row the vector keeps its three components with no modulus, and the scalar
  // follows: "1 1 2 3 4".
  EXPECT_EQ(0, Vyx_WriteVector(1, 1.0, 2.0, 3.0));
  EXPECT_EQ(0, Vyx_WriteScalar(1, 4.0));
  EXPECT_EQ(0, Vyx_WriteVector(99, 5.0, 6.0, 7.0)); // the row is written under the id of its last value
  EXPECT_EQ(0, Vyx_WriteScalar(2, 8.0));
  EXPECT_EQ(0, Vyx_EndResult());

  // A wrong dimension is reported and the bare type name is written.
  ASSERT_EQ(0, Vyx_BeginResultGroup("TIRVO", 1.0, Vyx_OnGaussPoints, "gp"));
  testing::internal::CaptureStdout();
  // The bad dimension still returns 0, and only the bare "Scalar" is written in the description.
  EXPECT_EQ(0, Vyx_ResultDescriptionDim("s", Vyx_Scalar, 2));
  EXPECT_EQ("Invalid dimension 2 for type Scalar\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, Vyx_WriteScalar(1, 0.5));
  // The second Gauss point's line starts with a space and has no id.
  EXPECT_EQ(0, Vyx_WriteScalar(1, 0.75)); // second Gauss point of element 1
  EXPECT_EQ(0, Vyx_EndResult());
  ASSERT_EQ(0, Vyx_ClosePostResultFile());

  EXPECT_EQ("Vyx Post Results File 1.0\n"
            "ResultGroup \"TIRVO\" 0.5 OnNodes\n"
            "ResultDescription \"E\" Vector:3\n"
            "UnitName \"V/m\"\n"
            "ResultDescription \"T\" Scalar\n"
            "Values\n"
            "1 1 2 3 4\n"
            "2 5 6 7 8\n"
            "End Values\n"
            "ResultGroup \"TIRVO\" 1 OnGaussPoints \"gp\"\n"
            "ResultDescription \"s\" Scalar\n"
            "Values\n"
            "1 0.5\n"
            " 0.75\n"
            "End Values\n",
            ReadGzFile(path));
}

TEST(VyxPostGroup, BinaryRowsOfMainMatricesAndWidenedMatrices)
{
  TempDir dir;
  const std::string path = dir.File("group.kempet.res");
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostBinary));
  ASSERT_EQ(0, Vyx_BeginResultGroup("TIRVO", 0.0, Vyx_OnNodes, nullptr));
  EXPECT_EQ(0, Vyx_ResultDescription("M", Vyx_MainMatrix));
  EXPECT_EQ(0, Vyx_ResultDescription("S", Vyx_Matrix));
  // The row starts with id 5, then the twelve main matrix floats, then the six of the second
  // description.
  EXPECT_EQ(0, Vyx_WriteMainMatrix(5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  EXPECT_EQ(0, Vyx_Write2DMatrix(5, 1.0, 2.0, 3.0)); // widened to six before it reaches the row
  EXPECT_EQ(0, Vyx_WriteMainMatrix(5, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1));
  // These six ones complete the second row, which stores no id.
  EXPECT_EQ(0, Vyx_Write3DMatrix(5, 1, 1, 1, 1, 1, 1));
  EXPECT_EQ(0, Vyx_EndResult());
  ASSERT_EQ(0, Vyx_ClosePostResultFile());

  Bytes expected;
  expected.Header()
    .Str("ResultGroup \"TIRVO\" 0 OnNodes")
    .Str("ResultDescription \"M\" MainMatrix")
    .Str("ResultDescription \"S\" Matrix")
    .Str("Values -1 Indexed")
    .Int(5);
  for (int v = 1; v <= 12; ++v) expected.Float(v);
  expected.Float(1).Float(2).Float(0).Float(3).Float(0).Float(0);
  for (int v = 12; v >= 1; --v) expected.Float(v); // same id: the second row stores no id
  for (int i = 0; i < 6; ++i) expected.Float(1);
  expected.Int(-1).Str("End Values");
  EXPECT_EQ(Hex(expected.str()), Hex(ReadGzFile(path)));
}

TEST(VyxPostGroup, ElevenDescriptionsAreAllChecked)
{
  CBufferValues buffer;
  // The type buffer starts with room for ten descriptions and doubles to 20 when the eleventh is
  // added.
  EXPECT_EQ(10, buffer.GetTypeCapacity());
  for (int i = 0; i < 10; ++i) buffer.OnNewType(Vyx_Scalar);
  buffer.OnNewType(Vyx_Vector);
  EXPECT_EQ(11, buffer.GetTypeCount());
  EXPECT_EQ(20, buffer.GetTypeCapacity());
  // Ten scalars take one slot each, and the vector adds 2 to the minimum and 4 to the maximum row
  // size.
  EXPECT_EQ(10 + 2, buffer.GetMinSize());
  EXPECT_EQ(10 + 4, buffer.GetMaxSize());

  TempDir dir;
  const std::string path = dir.File("eleven.res");
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostAscii));
  ASSERT_EQ(0, Vyx_BeginResultGroup("TIRVO", 0.0, Vyx_OnNodes, nullptr));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, Vyx_ResultDescription(("s" + std::to_string(i)).c_str(), Vyx_Scalar));
  EXPECT_EQ(0, Vyx_ResultDescription("v", Vyx_Vector));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, Vyx_WriteScalar(3, i));
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, Vyx_WriteScalar(3, 10.0)); // the eleventh result is the vector
  EXPECT_EQ("error expected 'Vector' instead of 'Scalar'\n", testing::internal::GetCapturedStdout());
  // Given with its modulus, the vector shows four values in the row, ending it at "1 0 0 1".
  EXPECT_EQ(0, Vyx_WriteVectorModule(3, 1.0, 0.0, 0.0, 1.0));
  EXPECT_EQ(0, Vyx_EndResult());
  ASSERT_EQ(0, Vyx_ClosePostResultFile());
  const std::string text = ReadGzFile(path);
  // All eleven results of id 3 share one line, and the refused scalar 10 is not in it.
  EXPECT_NE(std::string::npos, text.find("Values\n3 0 1 2 3 4 5 6 7 8 9 1 0 0 1\nEnd Values\n")) << text;
}

// Death-test statements run in a child process, so the writer state in this process is unchanged
// after each stop, and the row can still be completed afterwards.
TEST(VyxPostGroupDeathTest, IncompleteRowsAndEmptyGroupsStop)
{
  TempDir dir;
  const std::string path = dir.File("stop.res");
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostAscii));

  ASSERT_EQ(0, Vyx_BeginResultGroup("TIRVO", 0.0, Vyx_OnNodes, nullptr));
  // With no descriptions in the group, writing a value stops.
  EXPECT_VYX_STOP(Vyx_WriteScalar(1, 1.0), "m_last_value + n < m_values_size_max"); // no descriptions
  EXPECT_EQ(0, Vyx_ResultDescription("a", Vyx_Scalar));
  EXPECT_EQ(0, Vyx_ResultDescription("b", Vyx_Scalar));
  EXPECT_EQ(0, Vyx_WriteScalar(1, 1.0));
  // Ending while the row holds one of its two scalars stops.
  EXPECT_VYX_STOP(Vyx_EndResult(), "buffer_values.IsEmpty()");
  EXPECT_EQ(0, Vyx_WriteScalar(1, 2.0));
  // Once the second scalar completes the row, the group ends normally.
  EXPECT_EQ(0, Vyx_EndResult());
  ASSERT_EQ(0, Vyx_ClosePostResultFile());
}
