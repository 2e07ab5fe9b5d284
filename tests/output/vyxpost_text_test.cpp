// The plain-text and compressed-text flavours of the post-file library: the same lines, the second
// inside one gzip stream.
#include <gtest/gtest.h>

#include <string>

#include "output/external_libraries/vyxpost/source/vyxpost.h"
#include "post_test_util.h"
#include "support/vyx_reader.h"

using post_test::TempDir;
using vyx_reader::ReadGzFile;

namespace {

// Each test calls Open itself, so a mesh file can be opened first. CloseAndRead closes the file
// and checks that only the compressed flavour starts with a gzip header. It then reads the text
// back through ReadGzFile, which is used for the plain file too.
class VyxPostText : public ::testing::TestWithParam<Vyx_PostMode>
{
protected:
  void Open() { ASSERT_EQ(0, Vyx_OpenPostResultFile(path_.c_str(), GetParam())); }
  // Closes the file and returns its text (decompressed for the compressed flavour).
  std::string CloseAndRead()
  {
    EXPECT_EQ(0, Vyx_ClosePostResultFile());
    const std::string raw = post_test::ReadPlainFile(path_);
    // 0x1f 0x8b are the two bytes that every gzip stream starts with.
    const bool compressed = raw.size() >= 2 && raw[0] == '\x1f' && raw[1] == '\x8b';
    EXPECT_EQ(GetParam() == Vyx_PostAsciiZipped, compressed);
    if (compressed) {
      // Byte 8 of a gzip header is the extra-flags byte, where 4 marks the fastest compression
      // level.
      EXPECT_EQ(4, raw[8]); // fastest compression
    }
    return ReadGzFile(path_);
  }

  TempDir dir_;
  std::string path_ = dir_.File("case.res");
};

} // namespace

TEST_P(VyxPostText, MeshAndResultLines)
{
  Open();
  EXPECT_EQ(0, Vyx_BeginMesh("HOMesh", Vyx_3D, Vyx_Tetrahedra, 4));
  EXPECT_EQ(0, Vyx_BeginCoordinates());
  EXPECT_EQ(0, Vyx_WriteCoordinates(1, 0.0, 0.0, 0.0));
  // Numbers take the short form seen in the expected text: 1.5, -2 and 1e-07 here, and 6.02e+23
  // below.
  EXPECT_EQ(0, Vyx_WriteCoordinates(2, 1.5, -2.0, 1e-7));
  EXPECT_EQ(0, Vyx_WriteCoordinates2D(3, 0.5, 0.25)); // text: two values
  EXPECT_EQ(0, Vyx_EndCoordinates());
  EXPECT_EQ(0, Vyx_BeginElements());
  // The mesh takes 4 nodes per element, so the fifth id is read only by WriteElementMat, giving "1
  // 1 2 3 4" and "2 1 2 3 4 9".
  int nodes[] = { 1, 2, 3, 4, 9 };
  EXPECT_EQ(0, Vyx_WriteElement(1, nodes));    // no material added
  EXPECT_EQ(0, Vyx_WriteElementMat(2, nodes)); // the material is the last id
  EXPECT_EQ(0, Vyx_EndElements());
  EXPECT_EQ(0, Vyx_EndMesh());
  EXPECT_EQ(0, Vyx_BeginResult("rE", "TIRVO", 0.0, Vyx_Vector, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(0, Vyx_WriteVector(7, 3.0, 4.0, 0.0));        // no modulus in text
  EXPECT_EQ(0, Vyx_Write2DMatrix(7, 1.0, 2.0, 3.0));      // same id: the line starts with a blank
  // Each of these writes its id and then exactly the values given: four for the matrix, and four
  // for the vector with its modulus.
  EXPECT_EQ(0, Vyx_WritePlainDefMatrix(8, 1.0, 2.0, 3.0, 4.0));
  EXPECT_EQ(0, Vyx_WriteVectorModule(9, 1.0, 0.0, 0.0, 1.0));
  EXPECT_EQ(0, Vyx_Write2DVector(10, 0.5, 0.125));
  EXPECT_EQ(0, Vyx_WriteScalar(11, 6.02e23));
  EXPECT_EQ(0, Vyx_EndResult());

  // The file starts with its header line, and Vyx_EndMesh adds no line of its own.
  EXPECT_EQ("Vyx Post Results File 1.0\n"
            "MESH \"HOMesh\" dimension 3 ElemType Tetrahedra Nnode 4\n"
            "Coordinates\n"
            "1 0 0 0\n"
            "2 1.5 -2 1e-07\n"
            "3 0.5 0.25\n"
            "End Coordinates\n"
            "Elements\n"
            "1 1 2 3 4\n"
            "2 1 2 3 4 9\n"
            "End Elements\n"
            "Result \"rE\" \"TIRVO\" 0 Vector OnNodes\n"
            "Values\n"
            "7 3 4 0\n"
            " 1 2 3\n"
            "8 1 2 3 4\n"
            "9 1 0 0 1\n"
            "10 0.5 0.125\n"
            "11 6.02e+23\n"
            "End Values\n",
            CloseAndRead());
}

TEST_P(VyxPostText, SpheresCirclesGaussPointsAndRangeTables)
{
  Open();
  EXPECT_EQ(0, Vyx_BeginMesh("balls", Vyx_3D, Vyx_Sphere, 1));
  EXPECT_EQ(0, Vyx_BeginCoordinates());
  EXPECT_EQ(0, Vyx_EndCoordinates());
  EXPECT_EQ(0, Vyx_BeginElements());
  // A sphere record is id, node and radius, and a circle adds three more values; the Mat variants
  // append the material as the last field.
  EXPECT_EQ(0, Vyx_WriteSphere(1, 7, 0.5));
  EXPECT_EQ(0, Vyx_WriteSphereMat(3, 7, 0.5, 2));
  EXPECT_EQ(0, Vyx_WriteCircle(4, 8, 1.0, 0.0, 0.0, 1.0));
  EXPECT_EQ(0, Vyx_WriteCircleMat(5, 8, 1.0, 0.0, 1.0, 0.0, 3));
  EXPECT_EQ(0, Vyx_EndElements());

  // As the output shows, the mesh name "balls" follows the element type and the count goes on its
  // own line. Flag 1 in fifth place gives "Nodes included", and a last argument of 0 means the
  // points are given and must be written.
  EXPECT_EQ(0, Vyx_BeginGaussPoint("gl", Vyx_Linear, "balls", 2, 1, 0));
  EXPECT_EQ(0, Vyx_WriteGaussPoint2D(0.25, 0.5));
  // A 2D point writes two values and a 3D point writes three.
  EXPECT_EQ(0, Vyx_WriteGaussPoint3D(1.0, 2.0, 3.0));
  EXPECT_EQ(0, Vyx_EndGaussPoint());
  EXPECT_EQ(0, Vyx_BeginGaussPoint("gi", Vyx_Triangle, "", 3, 0, 1)); // internal: no count check
  EXPECT_EQ(0, Vyx_EndGaussPoint());
  // An empty mesh name and a null one both leave the name out. The nodes line appears only for
  // Linear, so Triangle "gi" has none, while "gn" with flag 0 prints "Nodes not included".
  EXPECT_EQ(0, Vyx_BeginGaussPoint("gn", Vyx_Linear, nullptr, 1, 0, 1));
  EXPECT_EQ(0, Vyx_EndGaussPoint());

  // The double quote inside the table name comes out as a single quote, "r't", and so does the
  // name given to ResultRange.
  EXPECT_EQ(0, Vyx_BeginRangeTable("r\"t"));
  // The open-ended rows leave one side empty: the minimum row starts " - 1" and the maximum row "2
  // - ", each with its label quoted.
  EXPECT_EQ(0, Vyx_WriteMinRange(1.0, "low"));
  EXPECT_EQ(0, Vyx_WriteRange(1.0, 2.0, "mid"));
  EXPECT_EQ(0, Vyx_WriteMaxRange(2.0, "high"));
  EXPECT_EQ(0, Vyx_EndRangeTable());

  const char* components[] = { "xx", "yy" };
  // A result on Gauss points names the set, "gl", at the end of its header. The calls that follow
  // each add one line before ResultValues opens the value block.
  EXPECT_EQ(0, Vyx_BeginResultHeader("h", "TIRVO", 1.5, Vyx_Matrix, Vyx_OnGaussPoints, "gl"));
  EXPECT_EQ(0, Vyx_ResultRange("r't"));
  EXPECT_EQ(0, Vyx_ResultComponents(2, components));
  EXPECT_EQ(0, Vyx_ResultUnit("A/m"));
  EXPECT_EQ(0, Vyx_ResultValues());
  EXPECT_EQ(0, Vyx_Write3DMatrix(1, 1, 2, 3, 4, 5, 6));
  // The repeated id 1 starts the second row with a blank, as for the vectors in
  // MeshAndResultLines.
  EXPECT_EQ(0, Vyx_Write3DMatrix(1, 6, 5, 4, 3, 2, 1));
  EXPECT_EQ(0, Vyx_EndResult());
  // The group name is written as given, with its quote kept: OnGroup "g"1".
  EXPECT_EQ(0, Vyx_BeginOnMeshGroup("g\"1"));
  EXPECT_EQ(0, Vyx_EndOnMeshGroup());

  EXPECT_EQ("Vyx Post Results File 1.0\n"
            "MESH \"balls\" dimension 3 ElemType Sphere Nnode 1\n"
            "Coordinates\n"
            "End Coordinates\n"
            "Elements\n"
            "1 7 0.5\n"
            "3 7 0.5 2\n"
            "4 8 1 0 0 1\n"
            "5 8 1 0 1 0 3\n"
            "End Elements\n"
            "GaussPoints \"gl\" ElemType Linear \"balls\"\n"
            "Number Of Gauss Points: 2\n"
            "  Nodes included\n"
            "Natural Coordinates: Given\n"
            "0.25 0.5\n"
            "1 2 3\n"
            "End GaussPoints\n"
            "GaussPoints \"gi\" ElemType Triangle\n"
            "Number Of Gauss Points: 3\n"
            "Natural Coordinates: Internal\n"
            "End GaussPoints\n"
            "GaussPoints \"gn\" ElemType Linear\n"
            "Number Of Gauss Points: 1\n"
            "  Nodes not included\n"
            "Natural Coordinates: Internal\n"
            "End GaussPoints\n"
            "ResultRangesTable \"r't\"\n"
            " - 1 : \"low\"\n"
            " 1 - 2 : \"mid\"\n"
            "2 - : \"high\"\n"
            "End ResultRangesTable\n"
            "Result \"h\" \"TIRVO\" 1.5 Matrix OnGaussPoints \"gl\"\n"
            "ResultRangesTable \"r't\"\n"
            "ComponentNames \"xx\" \"yy\"\n"
            "UnitName \"A/m\"\n"
            "Values\n"
            "1 1 2 3 4 5 6\n"
            " 6 5 4 3 2 1\n"
            "End Values\n"
            "OnGroup \"g\"1\"\n"
            "End OnGroup\n",
            CloseAndRead());
}

TEST_P(VyxPostText, FlushInTheMiddleKeepsWriting)
{
  Open();
  EXPECT_EQ(0, Vyx_BeginResult("s", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(0, Vyx_WriteScalar(1, 1.0));
  // Flushing inside a value block adds nothing to the text, and the compressed file still reads
  // back as one text.
  EXPECT_EQ(0, Vyx_FlushPostFile());
  EXPECT_EQ(0, Vyx_WriteScalar(2, 2.0));
  EXPECT_EQ(0, Vyx_EndResult());
  EXPECT_EQ("Vyx Post Results File 1.0\n"
            "Result \"s\" \"TIRVO\" 0 Scalar OnNodes\n"
            "Values\n"
            "1 1\n"
            "2 2\n"
            "End Values\n",
            CloseAndRead());
}

TEST_P(VyxPostText, SeparateMeshFileHoldsMeshRecordsWithoutHeader)
{
  const std::string mesh_path = dir_.File("case.msh");
  // The mesh file is opened before the results file. Mesh records then go only to the mesh file,
  // and it gets no header line.
  ASSERT_EQ(0, Vyx_OpenPostMeshFile(mesh_path.c_str(), GetParam()));
  Open();
  EXPECT_EQ(0, Vyx_BeginMesh("m", Vyx_2D, Vyx_Triangle, 3));
  EXPECT_EQ(0, Vyx_BeginCoordinates());
  EXPECT_EQ(0, Vyx_WriteCoordinates2D(1, 1.0, 2.0));
  EXPECT_EQ(0, Vyx_EndCoordinates());
  EXPECT_EQ(0, Vyx_BeginElements());
  int nodes[] = { 1, 1, 1 };
  EXPECT_EQ(0, Vyx_WriteElement(1, nodes));
  EXPECT_EQ(0, Vyx_EndElements());
  EXPECT_EQ(0, Vyx_BeginResult("s", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(0, Vyx_WriteScalar(1, 0.5));
  EXPECT_EQ(0, Vyx_EndResult());
  EXPECT_EQ("Vyx Post Results File 1.0\n"
            "Result \"s\" \"TIRVO\" 0 Scalar OnNodes\n"
            "Values\n"
            "1 0.5\n"
            "End Values\n",
            CloseAndRead());
  // The mesh file stays usable after the results file is closed.
  EXPECT_EQ(0, Vyx_BeginMeshGroup("grp"));
  EXPECT_EQ(0, Vyx_EndMeshGroup());
  // The mesh file is closed before reading so all its records are on disk; it is read through
  // ReadGzFile like the results file.
  EXPECT_EQ(0, Vyx_ClosePostMeshFile());
  EXPECT_EQ("MESH \"m\" dimension 2 ElemType Triangle Nnode 3\n"
            "Coordinates\n"
            "1 1 2\n"
            "End Coordinates\n"
            "Elements\n"
            "1 1 1 1\n"
            "End Elements\n"
            "Group \"grp\"\n"
            "End Group\n",
            ReadGzFile(mesh_path));
}

TEST_P(VyxPostText, RecordsAreCutAfter8190Characters)
{
  const std::string name(9000, 'n');
  Open();
  // The 9000-character name makes the header record longer than 8190 characters. The record keeps
  // its first 8190, "Result \"" plus 8182 n's, then ends with a newline; the records after it are
  // whole.
  EXPECT_EQ(0, Vyx_BeginResultHeader(name.c_str(), "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr));
  EXPECT_EQ(0, Vyx_WriteScalar(1, 1.0));
  EXPECT_EQ(0, Vyx_EndResult());
  const std::string header = ("Result \"" + name + "\" \"TIRVO\" 0 Scalar OnNodes").substr(0, 8190);
  EXPECT_EQ("Vyx Post Results File 1.0\n" + header + "\nValues\n1 1\nEnd Values\n", CloseAndRead());
}

// Each test runs once per text flavour, named Plain and Compressed.
INSTANTIATE_TEST_SUITE_P(Flavours, VyxPostText, ::testing::Values(Vyx_PostAscii, Vyx_PostAsciiZipped),
                         [](const ::testing::TestParamInfo<Vyx_PostMode>& info) {
                           return info.param == Vyx_PostAscii ? std::string("Plain") : std::string("Compressed");
                         });

TEST(VyxPostFiles, MeshFileOpenFailuresAndFlushWithoutFile)
{
  // These failures return codes instead of stopping. An unknown mode value, a path in a directory
  // that does not exist, and a flush or group end with no file open each give the nonzero code
  // checked.
  EXPECT_EQ(2, Vyx_OpenPostMeshFile("unused", static_cast<Vyx_PostMode>(7)));
  EXPECT_EQ(4, Vyx_OpenPostMeshFile("/nonexistent-directory/case.msh", Vyx_PostAscii));
  EXPECT_EQ(1, Vyx_FlushPostFile());
  EXPECT_EQ(1, Vyx_EndOnMeshGroup());
}
