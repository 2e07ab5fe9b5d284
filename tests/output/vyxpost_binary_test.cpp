// The compressed binary flavour of the post-file library, checked byte for byte after decompression.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/external_libraries/vyxpost/source/vyxpost.h"
#include "output/external_libraries/vyxpost/source/vyxpostInt.h"
#include "post_test_util.h"
#include "support/vyx_reader.h"

using post_test::Bytes;
using post_test::Hex;
using post_test::TempDir;
using vyx_reader::ReadGzFile;

namespace {

// The whole content of the binary file written by `body` between open and close.
std::string WriteBinary(const TempDir& dir, const std::function<void()>& body)
{
  // ASSERT macros can only be used in functions returning void, so this helper checks with EXPECT
  // and still returns whatever content was written.
  const std::string path = dir.File("case.kempet.res");
  EXPECT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostBinary));
  body();
  EXPECT_EQ(0, Vyx_ClosePostResultFile());
  return ReadGzFile(path);
}

// Comparing hex dumps makes a failure show the differing bytes, and the sizes are appended because
// two long dumps are hard to compare by eye.
#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ(Hex(expected), Hex(actual)) << "sizes " << (expected).size() << " and " << (actual).size()

} // namespace

TEST(VyxPostBinary, OpenedAndClosedFileHoldsByteOrderWordAndHeader)
{
  TempDir dir;
  const std::string path = dir.File("empty.kempet.res");
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostBinary));
  ASSERT_EQ(0, Vyx_ClosePostResultFile());

  const std::string content = ReadGzFile(path);
  // Opening and closing with nothing in between still writes 21 bytes, and later tests use the
  // same size as proof that a file was opened and closed.
  ASSERT_EQ(21u, content.size());
  EXPECT_EQ(std::string("\x1d\x09\x00\x00\x0d\x00\x00\x00VyxPostEx1.1\0", 21), content);

  // One gzip stream of deflate data, compressed at the fastest level.
  const std::string raw = post_test::ReadPlainFile(path);
  // A gzip member header is 10 bytes long, so indexes 0 to 8 exist once this holds.
  ASSERT_GE(raw.size(), 10u);
  EXPECT_EQ('\x1f', raw[0]);
  EXPECT_EQ('\x8b', raw[1]);
  EXPECT_EQ(8, raw[2]); // deflate
  EXPECT_EQ(4, raw[8]); // extra flags: fastest compression
}

TEST(VyxPostBinary, MeshAndResultsFileLayout)
{
  TempDir dir;
  const std::string content = WriteBinary(dir, [] {
    EXPECT_EQ(0, Vyx_BeginMesh("HOMesh", Vyx_3D, Vyx_Tetrahedra, 4));
    EXPECT_EQ(0, Vyx_BeginCoordinates());
    EXPECT_EQ(0, Vyx_WriteCoordinates(1, 0.0, 0.0, 0.0));
    EXPECT_EQ(0, Vyx_WriteCoordinates(2, 1.0, 0.0, 0.0));
    EXPECT_EQ(0, Vyx_WriteCoordinates(3, 0.0, 1.0, 0.0));
    EXPECT_EQ(0, Vyx_WriteCoordinates(4, 0.0, 0.0, 0.1));
    EXPECT_EQ(0, Vyx_EndCoordinates());
    EXPECT_EQ(0, Vyx_BeginElements());
    // For a four-node tetrahedron the fifth integer is taken as the material, and the expected
    // record ends with it.
    int connectivity[] = { 1, 2, 3, 4, 7 };
    EXPECT_EQ(0, Vyx_WriteElementMat(1, connectivity));
    EXPECT_EQ(0, Vyx_EndElements());
    EXPECT_EQ(0, Vyx_EndMesh());

    // A step of 0.0 is written as "0" in the result header, as the expected text below shows.
    EXPECT_EQ(0, Vyx_BeginResult("rE", "TIRVO", 0.0, Vyx_Vector, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(0, Vyx_WriteVector(1, 3.0, 4.0, 0.0));
    // The stored modulus is sqrt(2.25 + 0 + 4) = 2.5, and it follows the three components.
    EXPECT_EQ(0, Vyx_WriteVector(2, -1.5, 0.0, 2.0));
    EXPECT_EQ(0, Vyx_EndResult());

    EXPECT_EQ(0, Vyx_BeginResult("Joule_heating", "TIRVO", 2.5, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0,
                                 nullptr));
    EXPECT_EQ(0, Vyx_WriteScalar(4, 0.25));
    EXPECT_EQ(0, Vyx_EndResult());
  });

  const std::string mesh_header = "MESH \"HOMesh\" dimension 3 ElemType Tetrahedra Nnode 4";
  // This size is the basis of the record-size check at the end of the test.
  ASSERT_EQ(53u, mesh_header.size());
  Bytes expected;
  expected.Header()
    .Str(mesh_header)
    .Str("Coordinates -1 Indexed")
    .Int(1).Float(0).Float(0).Float(0)
    .Int(2).Float(1).Float(0).Float(0)
    .Int(3).Float(0).Float(1).Float(0)
    .Int(4).Float(0).Float(0).Float(0.1f)
    .Str("End Coordinates")
    .Str("Elements -1 Indexed")
    .Int(1).Int(1).Int(2).Int(3).Int(4).Int(7)
    .Str("End Elements")
    .Str("Result \"rE\" \"TIRVO\" 0 Vector OnNodes")
    .Str("Values -1 Indexed")
    .Int(1).Float(3).Float(4).Float(0).Float(5)
    .Int(2).Float(-1.5f).Float(0).Float(2).Float(2.5f)
    .Int(-1).Str("End Values")
    .Str("Result \"Joule_heating\" \"TIRVO\" 2.5 Scalar OnNodes")
    .Str("Values -1 Indexed")
    .Int(4).Float(0.25f)
    .Int(-1).Str("End Values");
  EXPECT_BYTES(expected.str(), content);

  // Record sizes as a reader sees them: keywords and ends with their length words.
  EXPECT_EQ(4u + 54u, Bytes().Str(mesh_header).str().size());
  EXPECT_EQ(4u + 23u, Bytes().Str("Coordinates -1 Indexed").str().size());
  EXPECT_EQ(4u + 16u, Bytes().Str("End Coordinates").str().size());
  EXPECT_EQ(4u + 20u, Bytes().Str("Elements -1 Indexed").str().size());
  EXPECT_EQ(4u + 13u, Bytes().Str("End Elements").str().size());
  EXPECT_EQ(4u + 18u, Bytes().Str("Values -1 Indexed").str().size());
}

// Each value writer, alone in a result: what the binary flavour stores after the id.
TEST(VyxPostBinary, ValueWritersWidenVectorsAndMatrices)
{
  // One row per writer: the result type used in the header, the call under test, and the floats
  // expected between the id 7 and the -1.
  struct Case
  {
    const char* what;
    Vyx_ResultType type;
    std::function<int()> write;
    std::vector<float> stored;
  };
  const std::vector<Case> cases = {
    { "scalar", Vyx_Scalar, [] { return Vyx_WriteScalar(7, -2.0); }, { -2 } },
    { "vector gets its modulus", Vyx_Vector, [] { return Vyx_WriteVector(7, 3.0, 4.0, 0.0); }, { 3, 4, 0, 5 } },
    { "2D vector gets z 0 and modulus", Vyx_Vector, [] { return Vyx_Write2DVector(7, 3.0, 4.0); }, { 3, 4, 0, 5 } },
    { "vector with given modulus", Vyx_Vector, [] { return Vyx_WriteVectorModule(7, 1.0, 0.0, 0.0, 1.0); },
      { 1, 0, 0, 1 } },
    { "2D matrix widened", Vyx_Matrix, [] { return Vyx_Write2DMatrix(7, 1.0, 2.0, 3.0); }, { 1, 2, 0, 3, 0, 0 } },
    { "3D matrix", Vyx_Matrix, [] { return Vyx_Write3DMatrix(7, 1, 2, 3, 4, 5, 6); }, { 1, 2, 3, 4, 5, 6 } },
    { "plane deformation matrix widened", Vyx_PlainDeformationMatrix,
      [] { return Vyx_WritePlainDefMatrix(7, 1.0, 2.0, 3.0, 4.0); }, { 1, 2, 4, 3, 0, 0 } },
    { "main matrix", Vyx_MainMatrix, [] { return Vyx_WriteMainMatrix(7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
    { "local axes", Vyx_LocalAxes, [] { return Vyx_WriteLocalAxes(7, 0.5, 1.5, 2.5); }, { 0.5f, 1.5f, 2.5f } },
  };
  // Each case gets its own directory and file, so one case's bytes never reach the next, and
  // SCOPED_TRACE names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string content = WriteBinary(dir, [&] {
      EXPECT_EQ(0, Vyx_BeginResult("r", "TIRVO", 0.0, c.type, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(0, c.write());
      EXPECT_EQ(0, Vyx_EndResult());
    });
    Bytes expected;
    expected.Header()
      .Str(std::string("Result \"r\" \"TIRVO\" 0 ") + GetResultTypeBareName(c.type) + " OnNodes")
      .Str("Values -1 Indexed")
      .Int(7);
    for (float v : c.stored) expected.Float(v);
    expected.Int(-1).Str("End Values");
    EXPECT_BYTES(expected.str(), content);
  }
}

TEST(VyxPostBinary, RepeatedIdIsStoredOnceAndEveryBlockStartsWithItsId)
{
  TempDir dir;
  const std::string content = WriteBinary(dir, [] {
    EXPECT_EQ(0, Vyx_BeginMesh("m", Vyx_3D, Vyx_Tetrahedra, 4));
    EXPECT_EQ(0, Vyx_BeginCoordinates());
    EXPECT_EQ(0, Vyx_WriteCoordinates(3, 1.0, 2.0, 3.0));
    EXPECT_EQ(0, Vyx_EndCoordinates());
    EXPECT_EQ(0, Vyx_BeginElements());
    EXPECT_EQ(0, Vyx_EndElements());
    // The first value record has the id of the last coordinate record: it keeps its id.
    EXPECT_EQ(0, Vyx_BeginResult("s", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(0, Vyx_WriteScalar(3, 1.0));
    EXPECT_EQ(0, Vyx_WriteScalar(3, 2.0)); // same id: floats only
    EXPECT_EQ(0, Vyx_WriteScalar(4, 3.0));
    EXPECT_EQ(0, Vyx_EndResult());
    // A value block opened by its first value (after a separate header) also starts with the id.
    EXPECT_EQ(0, Vyx_BeginResultHeader("t", "TIRVO", 1.0, Vyx_Scalar, Vyx_OnNodes, nullptr));
    EXPECT_EQ(0, Vyx_WriteScalar(4, 5.0));
    EXPECT_EQ(0, Vyx_EndResult());
  });
  Bytes expected;
  expected.Header()
    .Str("MESH \"m\" dimension 3 ElemType Tetrahedra Nnode 4")
    .Str("Coordinates -1 Indexed").Int(3).Float(1).Float(2).Float(3).Str("End Coordinates")
    .Str("Elements -1 Indexed").Str("End Elements")
    .Str("Result \"s\" \"TIRVO\" 0 Scalar OnNodes").Str("Values -1 Indexed")
    .Int(3).Float(1).Float(2).Int(4).Float(3)
    .Int(-1).Str("End Values")
    .Str("Result \"t\" \"TIRVO\" 1 Scalar OnNodes").Str("Values -1 Indexed")
    .Int(4).Float(5)
    .Int(-1).Str("End Values");
  EXPECT_BYTES(expected.str(), content);
}

TEST(VyxPostBinary, ElementRecordsFollowTheNodeCount)
{
  TempDir dir;
  const std::string content = WriteBinary(dir, [] {
    EXPECT_EQ(0, Vyx_BeginMesh("m", Vyx_3D, Vyx_Tetrahedra, 4));
    EXPECT_EQ(0, Vyx_BeginCoordinates());
    EXPECT_EQ(0, Vyx_WriteCoordinates2D(1, 0.5, 1.5)); // binary: z 0
    EXPECT_EQ(0, Vyx_EndCoordinates());
    EXPECT_EQ(0, Vyx_BeginElements());
    int nodes[] = { 1, 2, 3, 4 };
    EXPECT_EQ(0, Vyx_WriteElement(5, nodes)); // default material 1 added
    int with_material[] = { 4, 3, 2, 1, 9 };
    EXPECT_EQ(0, Vyx_WriteElementMat(6, with_material));
    EXPECT_EQ(0, Vyx_EndElements());
  });
  Bytes expected;
  expected.Header()
    .Str("MESH \"m\" dimension 3 ElemType Tetrahedra Nnode 4")
    .Str("Coordinates -1 Indexed").Int(1).Float(0.5f).Float(1.5f).Float(0).Str("End Coordinates")
    .Str("Elements -1 Indexed")
    .Int(5).Int(1).Int(2).Int(3).Int(4).Int(1)
    .Int(6).Int(4).Int(3).Int(2).Int(1).Int(9)
    .Str("End Elements");
  EXPECT_BYTES(expected.str(), content);

  // Any other count than the node count (plus one) is refused after its ids are written.
  TempDir dir2;
  const std::string path = dir2.File("elements.bin");
  std::string written;
  {
    // The writer class is used directly, without the Vyx_ calls, so the file holds only the
    // leading word and the records written below.
    CPostBinary writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.SetConnectivity(4);
    int nodes[] = { 1, 2, 3, 4, 5, 6 };
    // Four ids are the node count, so material 1 is appended, as in the expected bytes below.
    EXPECT_EQ(0, writer.WriteElement(1, 4, nodes));
    // Five ids are the node count plus one, and the fifth is kept as the material.
    EXPECT_EQ(0, writer.WriteElement(2, 5, nodes));
    // Three ids are refused with 1, yet the id and the three node ids are already in the file,
    // which the expected bytes below show.
    EXPECT_EQ(1, writer.WriteElement(3, 3, nodes));
    // The refused element does not make Close fail.
    EXPECT_EQ(0, writer.Close());
  }
  Bytes elements;
  elements.Int(2333)
    .Int(1).Int(1).Int(2).Int(3).Int(4).Int(1)
    .Int(2).Int(1).Int(2).Int(3).Int(4).Int(5)
    .Int(3).Int(1).Int(2).Int(3);
  EXPECT_BYTES(elements.str(), ReadGzFile(path));
}

TEST(VyxPostBinary, SpheresAndCirclesAreFieldSequences)
{
  TempDir dir;
  const std::string content = WriteBinary(dir, [] {
    // A sphere mesh has one node per element.
    EXPECT_EQ(0, Vyx_BeginMesh("balls", Vyx_3D, Vyx_Sphere, 1));
    EXPECT_EQ(0, Vyx_BeginCoordinates());
    EXPECT_EQ(0, Vyx_EndCoordinates());
    EXPECT_EQ(0, Vyx_BeginElements());
    // A sphere record is its id, the node, the radius as a float, and the material, which is 1
    // when none is given.
    EXPECT_EQ(0, Vyx_WriteSphere(1, 7, 0.5));
    EXPECT_EQ(0, Vyx_WriteSphereMat(3, 7, 0.5, 2));
    // A circle record adds three floats after the radius, in the order passed, before the
    // material.
    EXPECT_EQ(0, Vyx_WriteCircle(4, 8, 1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(0, Vyx_WriteCircleMat(5, 8, 1.0, 0.0, 1.0, 0.0, 3));
    EXPECT_EQ(0, Vyx_EndElements());
  });
  Bytes expected;
  expected.Header()
    .Str("MESH \"balls\" dimension 3 ElemType Sphere Nnode 1")
    .Str("Coordinates -1 Indexed").Str("End Coordinates")
    .Str("Elements -1 Indexed")
    .Int(1).Int(7).Float(0.5f).Int(1)
    .Int(3).Int(7).Float(0.5f).Int(2)
    .Int(4).Int(8).Float(1).Float(0).Float(0).Float(1).Int(1)
    .Int(5).Int(8).Float(1).Float(0).Float(1).Float(0).Int(3)
    .Str("End Elements");
  EXPECT_BYTES(expected.str(), content);
}

TEST(VyxPostBinary, NamesAreQuotedSafelyAndRecordsCutAt8190Characters)
{
  TempDir dir;
  // 9000 characters are enough to push the result header past the 8190-character cut.
  const std::string long_name(9000, 'x');
  const char* components[] = { "a\"b", "c" };
  const std::string content = WriteBinary(dir, [&] {
    EXPECT_EQ(0, Vyx_BeginMesh("a\"b", Vyx_3D, Vyx_Tetrahedra, 10));
    EXPECT_EQ(0, Vyx_BeginResult(long_name.c_str(), "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, "t\"1", 2,
                                 components));
    EXPECT_EQ(0, Vyx_EndResult());
  });
  // The cut falls inside the name, so the closing quote and the rest of the header are lost.
  const std::string header = ("Result \"" + long_name + "\" \"TIRVO\" 0 Scalar OnNodes").substr(0, 8190);
  Bytes expected;
  expected.Header()
    .Str("MESH \"a'b\" dimension 3 ElemType Tetrahedra Nnode 10")
    .Str(header)
    .Str("ResultRangesTable \"t'1\"")
    .Str("ComponentNames \"a'b\" \"c\"")
    .Str("Values -1 Indexed")
    .Int(-1).Str("End Values");
  EXPECT_BYTES(expected.str(), content);
}

TEST(VyxPostBinary, OpenFailuresLeaveNoFileOpen)
{
  // An unknown mode value is refused with 2, and a file that cannot be created is refused with 4.
  EXPECT_EQ(2, Vyx_OpenPostResultFile("unused", static_cast<Vyx_PostMode>(3)));
  EXPECT_EQ(4, Vyx_OpenPostResultFile("/nonexistent-directory/case.kempet.res", Vyx_PostBinary));
  // A later open is accepted.
  TempDir dir;
  const std::string path = dir.File("later.kempet.res");
  ASSERT_EQ(0, Vyx_OpenPostResultFile(path.c_str(), Vyx_PostBinary));
  EXPECT_EQ(0, Vyx_ClosePostResultFile());
  // The 21 bytes are those of an empty file, so the earlier failures left nothing behind in it.
  EXPECT_EQ(21u, ReadGzFile(path).size());
}

TEST(VyxPostBinary, WriterCloseStatusAndFlush)
{
  TempDir dir;
  const std::string path = dir.File("flushed.bin");
  CPostBinary writer;
  // Flush returns 1 while no file is open.
  EXPECT_EQ(1, writer.Flush()); // nothing open
  ASSERT_EQ(0, writer.Open(path.c_str()));
  EXPECT_EQ(0, writer.WriteString("first"));
  EXPECT_EQ(0, writer.Flush());
  EXPECT_EQ(0, writer.WriteString("second"));
  EXPECT_EQ(0, writer.Close());
  EXPECT_EQ(0, CPostFile::fail);
  // A second Close returns 1 and sets the shared fail flag, which is reset below so it does not
  // leak into later tests.
  EXPECT_EQ(1, writer.Close()); // no file any more
  EXPECT_EQ(1, CPostFile::fail);
  EXPECT_EQ(1, writer.WriteString("late"));
  CPostFile::fail = 0;
  // Both strings are in the file, so a flush between writes keeps a single readable stream.
  EXPECT_BYTES(Bytes().Int(2333).Str("first").Str("second").str(), ReadGzFile(path));
}

// A device that refuses every write: the failure shows in the write results and in the close status
// instead of passing silently.
TEST(VyxPostBinary, FailedWritesAndCloseAreReported)
{
  // The test is skipped where the device cannot be opened for writing.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  // Opening succeeds because nothing reaches the device yet.
  ASSERT_EQ(0, Vyx_OpenPostResultFile("/dev/full", Vyx_PostBinary));
  ASSERT_EQ(0, Vyx_BeginResult("s", "TIRVO", 0.0, Vyx_Scalar, Vyx_OnNodes, nullptr, nullptr, 0, nullptr));
  int failures = 0;
  // Many writes are made so that the output cannot all be held before it goes to the device, and
  // each nonzero result is counted.
  for (int id = 1; id <= 200000; ++id) failures += Vyx_WriteScalar(id, 0.001 * id) != 0;
  EXPECT_GT(failures, 0);
  // The result of ending the block is not checked, because the device is full.
  Vyx_EndResult();
  EXPECT_NE(0, Vyx_ClosePostResultFile());
  EXPECT_EQ(0, CPostFile::fail); // read and reset by the close
}
