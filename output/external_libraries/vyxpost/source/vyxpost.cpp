/*
 * vyxpost: the flat Vyx_ interface over module-level state. This part holds the state, the files and
 * the meshes; the Gauss points, range tables, results and value writers are in vyxpostResults.cpp.
 */
#include "vyxpost.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vyxpostInt.h"
#include "vyxpostState.h"

#include <unistd.h>

using namespace vyx_internal;

/* ---------------------------------------------------------------------------------------------- */
/* module state                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

static const char* level_desc[] = {
  "UNDEFINED level",
  "TOP level",
  "MESH header",
  "inside a Coordinate block",
  "after a Coordinate block but inside a MESH",
  "inside an Element block",
  "GAUSS point block: implicit",
  "GAUSS point block: explicit",
  "RANGE table block",
  "Result block",
  "Result group block",
  "Result description block",
  "writing values"
};

// Indexed by the value of Vyx_ElementType, so the order must follow the enum: index 0 is
// Vyx_NoElement, and Vyx_Circle is index 10.
static const char* strElementType[] = {
  "", "Point", "Linear", "Triangle", "Quadrilateral", "Tetrahedra",
  "Hexahedra", "Prism", "Pyramid", "Sphere", "Circle"
};

namespace vyx_internal {

// Writer of the results file, or null while none is open. Opening and closing it also point
// buffer_values at it and take it away again.
CPostFile* ResultFile = nullptr;
// State level of the results sequence. It is POST_S0 only while a results file is open and no
// block is under way.
post_state level_res = POST_UNDEFINED;
CBufferValues buffer_values;

} // namespace vyx_internal

// Separate writer for meshes. While it is open, mesh records go to it and level_mesh belongs to it
// alone.
static CPostFile* MeshFile = nullptr;
// Writer that the mesh calls after a begin write to. ChooseMeshOutput sets it, and so does opening
// or closing either file. The coordinate and element calls use it without a null test and rely on
// their state check.
static CPostFile* outputMesh = nullptr;
// State level of the mesh sequence. It follows the results file's opening and closing when no mesh
// file is open.
static post_state level_mesh = POST_UNDEFINED;

/* ---------------------------------------------------------------------------------------------- */
/* helpers                                                                                        */
/* ---------------------------------------------------------------------------------------------- */

namespace vyx_internal {

const char* GetLevelDesc(int level)
{
  // The bounds check relies on level_desc listing one entry per post_state, in enum order, from
  // POST_UNDEFINED to POST_RESULT_VALUES.
  return (level >= POST_UNDEFINED && level <= POST_RESULT_VALUES) ? level_desc[level] : "unknown";
}

// Returns 1 when the states match, so that it can sit inside VYX_REQUIRE. On a mismatch it prints
// both level names and returns 0, and the require then stops the program.
int CheckState(post_state expected, post_state current)
{
  if (expected != current) {
    printf("invalid state '%s' should be '%s'\n", GetLevelDesc(current), GetLevelDesc(expected));
    return 0;
  }
  return 1;
}

/* A name written between double quotes: its own double quotes become single quotes. */
std::string change_quotes(const char* name)
{
  // A null name gives an empty name. For example, a"b becomes a'b, so the quoted field in the
  // record still closes where it should.
  std::string text(name ? name : "");
  for (char& c : text)
    if (c == '"') c = '\'';
  return text;
}

/* Forms a text record (at most 8190 characters) and hands it to the writer. */
int WriteRecord(CPostFile* file, const char* format, ...)
{
  // With no writer open, the record is not formed and 1 is returned.
  if (!file) return 1;
  char buffer[max_record_length + 2];
  va_list args;
  va_start(args, format);
  // vsnprintf gets at most max_record_length + 1 bytes including the terminator, so longer text is
  // cut to max_record_length characters instead of overrunning the buffer.
  vsnprintf(buffer, max_record_length + 1, format, args);
  va_end(args);
  return file->WriteString(buffer);
}

const char* GetElementTypeName(Vyx_ElementType type)
{
  // A type outside the enum gives an empty name rather than reading past the table.
  return (type >= Vyx_NoElement && type <= Vyx_Circle) ? strElementType[type] : "";
}

} // namespace vyx_internal

// An unknown mode gives null, which the open functions report as 2.
static CPostFile* NewFile(Vyx_PostMode mode)
{
  switch (mode) {
  case Vyx_PostAscii:
    return new CPostAscii;
  case Vyx_PostAsciiZipped:
    return new CPostAsciiZ;
  case Vyx_PostBinary:
    return new CPostBinary;
  default:
    return nullptr;
  }
}

/* Writer that receives mesh records: the mesh file's writer while one is open, else the results
   file's writer. */
static CPostFile* ChooseMeshOutput()
{
  // Stores the choice in outputMesh as well as returning it, so the coordinate and element calls
  // that follow write to the same writer as the header.
  outputMesh = MeshFile ? MeshFile : ResultFile;
  return outputMesh;
}

/* ---------------------------------------------------------------------------------------------- */
/* files                                                                                          */
/* ---------------------------------------------------------------------------------------------- */

/* Opens the results file of flavour `mode` with `open_writer(writer)`, which opens the writer on its
   file. `descriptor` is the file the writer is to take, closed when there is no writer; -1 for none. */
template <class TOpen>
static int OpenResultFile(Vyx_PostMode mode, int descriptor, TOpen open_writer)
{
  // Only one results file can be open at a time; a second open stops the program.
  VYX_REQUIRE(ResultFile == nullptr);
  level_res = POST_UNDEFINED;
  // With no mesh file open, the mesh state is reset together with the results state.
  if (!MeshFile) level_mesh = POST_UNDEFINED;
  ResultFile = NewFile(mode);
  if (!ResultFile) {
    // No writer will take the descriptor, so it is closed here. The name form passes -1 and skips
    // this.
    if (descriptor >= 0) close(descriptor);
    return 2;
  }
  // A failed open has already released the descriptor inside the writer. Deleting the writer runs
  // Close on a stream that never opened, which sets CPostFile::fail to 1, so it is cleared
  // afterwards.
  if (open_writer(ResultFile)) {
    delete ResultFile;
    ResultFile = nullptr;
    CPostFile::fail = 0;
    return 4;
  }
  // Close records the header failure in CPostFile::fail, and the delete that follows sets it
  // again. Both are cleared so that the next file starts clean.
  if (ResultFile->WritePostHeader()) {
    ResultFile->Close();
    delete ResultFile;
    ResultFile = nullptr;
    CPostFile::fail = 0;
    return 5;
  }
  // The states reach POST_S0 only after the file and its header succeed.
  level_res = POST_S0;
  if (!MeshFile) level_mesh = POST_S0;
  // Completed result rows in the value buffer are written to this file from now on.
  buffer_values.SetFile(ResultFile);
  return 0;
}

int Vyx_OpenPostResultFile(const char* name, Vyx_PostMode mode)
{
  // The helper gets -1 because there is no descriptor to close when no writer exists for the mode.
  return OpenResultFile(mode, -1, [name](CPostFile* file) { return file->Open(name); });
}

int Vyx_OpenPostResultDescriptor(int descriptor, Vyx_PostMode mode)
{
  // The descriptor is handed to the helper too, so that it is still closed when the mode yields no
  // writer.
  return OpenResultFile(mode, descriptor, [descriptor](CPostFile* file) { return file->OpenDescriptor(descriptor); });
}

int Vyx_ClosePostResultFile()
{
  VYX_REQUIRE(ResultFile != nullptr);
  // The results state must be back at top level, so no result block is left unfinished.
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  // Deleting the writer closes its stream and records the close status in CPostFile::fail, which
  // is read just after.
  delete ResultFile;
  ResultFile = nullptr;
  buffer_values.SetFile(nullptr);
  int result = CPostFile::fail;
  CPostFile::fail = 0;
  // From here on, mesh records go only to the mesh file, or to no writer at all.
  outputMesh = MeshFile;
  level_res = POST_UNDEFINED;
  if (!MeshFile) level_mesh = POST_UNDEFINED;
  return result;
}

int Vyx_OpenPostMeshFile(const char* name, Vyx_PostMode Mode)
{
  // Mesh files exist only in the two text flavours.
  VYX_REQUIRE(Mode != Vyx_PostBinary);
  VYX_REQUIRE(MeshFile == nullptr);
  level_mesh = POST_UNDEFINED;
  MeshFile = NewFile(Mode);
  if (!MeshFile) return 2;
  // Set before Open and put back to the results writer if the open fails.
  outputMesh = MeshFile;
  if (MeshFile->Open(name)) {
    delete MeshFile;
    MeshFile = nullptr;
    // Deleting the unopened writer sets CPostFile::fail to 1 through Close; it is cleared so the
    // failure is not reported again at a later close.
    CPostFile::fail = 0;
    outputMesh = ResultFile;
    return 4;
  }
  level_mesh = POST_S0;
  return 0;
}

int Vyx_ClosePostMeshFile()
{
  VYX_REQUIRE(MeshFile != nullptr);
  VYX_REQUIRE(CheckState(POST_S0, level_mesh));
  delete MeshFile;
  MeshFile = nullptr;
  // The close status recorded by the destructor becomes the return value, and fail is cleared for
  // the next file.
  int result = CPostFile::fail;
  CPostFile::fail = 0;
  level_mesh = POST_UNDEFINED;
  // Mesh records fall back to the results file, if one is open.
  outputMesh = ResultFile;
  return result;
}

int Vyx_FlushPostFile()
{
  // Only the results writer is flushed; 1 is returned when no results file is open.
  if (!ResultFile) return 1;
  return ResultFile->Flush();
}

/* ---------------------------------------------------------------------------------------------- */
/* meshes                                                                                         */
/* ---------------------------------------------------------------------------------------------- */

static void CheckMeshHeader(Vyx_ElementType EType, int NNode)
{
  // An element code outside Point..Circle is printed, and the require stops the program.
  if (EType <= Vyx_NoElement || EType > Vyx_Circle) {
    printf("invalid type of element code %d", static_cast<int>(EType));
    VYX_REQUIRE(EType > Vyx_NoElement && EType <= Vyx_Circle);
  }
  bool valid = false;
  switch (EType) {
  case Vyx_Point:
  case Vyx_Sphere:
  case Vyx_Circle:
    valid = NNode == 1;
    break;
  case Vyx_Linear:
    valid = NNode == 2 || NNode == 3;
    break;
  case Vyx_Triangle:
    valid = NNode == 3 || NNode == 6;
    break;
  case Vyx_Quadrilateral:
    valid = NNode == 4 || NNode == 8 || NNode == 9;
    break;
  case Vyx_Tetrahedra:
    valid = NNode == 4 || NNode == 10;
    break;
  case Vyx_Hexahedra:
    valid = NNode == 8 || NNode == 20 || NNode == 27;
    break;
  case Vyx_Prism:
    valid = NNode == 6 || NNode == 15;
    break;
  case Vyx_Pyramid:
    valid = NNode == 5 || NNode == 13;
    break;
  default:
    break;
  }
  // For example, a Triangle with 4 nodes matches neither 3 nor 6 and stops the program.
  if (!valid) {
    printf("invalid number of nodes '%d' for element type %s\n", NNode, GetElementTypeName(EType));
    VYX_REQUIRE(valid);
  }
}

int Vyx_BeginMesh(const char* name, Vyx_Dimension dim, Vyx_ElementType EType, int NNode)
{
  // A mesh can only begin at top level, that is, after the previous EndElements.
  VYX_REQUIRE(CheckState(POST_S0, level_mesh));
  CheckMeshHeader(EType, NNode);
  CPostFile* file = ChooseMeshOutput();
  // With no writer open, 1 is returned and the state stays at POST_S0.
  if (!file) return 1;
  std::string mesh_name = change_quotes(name);
  int result = WriteRecord(file, "MESH \"%s\" dimension %d ElemType %s Nnode %d", mesh_name.c_str(),
                           static_cast<int>(dim), GetElementTypeName(EType), NNode);
  // The node count is stored only when the header was written. WriteElement later takes its
  // per-element node count from it.
  if (result == 0) file->SetConnectivity(NNode);
  // The level advances even when the header write failed.
  level_mesh = POST_MESH_S0;
  return result;
}

int Vyx_BeginMeshColor(const char* name, Vyx_Dimension dim, Vyx_ElementType EType, int NNode,
                       double red, double green, double blue)
{
  int result = Vyx_BeginMesh(name, dim, EType, NNode);
  if (result) return result;
  // The colour record follows the header in the same writer. If it fails, the state is made
  // undefined, so any further mesh call stops the program.
  result = WriteRecord(outputMesh, "# color %g %g %g", red, green, blue);
  if (result) level_mesh = POST_UNDEFINED;
  return result;
}

// The state is not touched here; EndElements has already returned it to top level.
int Vyx_EndMesh() { return 0; }

int Vyx_BeginMeshGroup(const char* name)
{
  // Groups begin at top level. Vyx_EndMeshGroup writes its closing record without a state check.
  VYX_REQUIRE(CheckState(POST_S0, level_mesh));
  CPostFile* file = ChooseMeshOutput();
  if (!file) return 1;
  std::string group_name = change_quotes(name);
  return WriteRecord(file, "Group \"%s\"", group_name.c_str());
}

int Vyx_EndMeshGroup()
{
  if (!outputMesh) return 1;
  return outputMesh->WriteString("End Group");
}

int Vyx_BeginCoordinates()
{
  VYX_REQUIRE(CheckState(POST_MESH_S0, level_mesh));
  level_mesh = POST_MESH_COORD0;
  /* A coordinates block starts with every record's id stored. */
  outputMesh->ResetLastID();
  // Text writers emit a plain "Coordinates" line, while the binary writer marks the block as
  // indexed.
  return outputMesh->BeginCoordinates();
}

int Vyx_WriteCoordinates(int id, double x, double y, double z)
{
  VYX_REQUIRE(CheckState(POST_MESH_COORD0, level_mesh));
  return outputMesh->WriteValues(id, 3, x, y, z);
}

int Vyx_WriteCoordinates2D(int id, double x, double y)
{
  VYX_REQUIRE(CheckState(POST_MESH_COORD0, level_mesh));
  // The binary form always stores three coordinates, so a 2D point gets z = 0.0. The text form
  // writes only two.
  if (outputMesh->IsBinary()) return outputMesh->WriteValues(id, 3, x, y, 0.0);
  return outputMesh->WriteValues(id, 2, x, y);
}

int Vyx_EndCoordinates()
{
  VYX_REQUIRE(CheckState(POST_MESH_COORD0, level_mesh));
  level_mesh = POST_MESH_COORD1;
  return outputMesh->WriteString("End Coordinates");
}

int Vyx_BeginElements()
{
  VYX_REQUIRE(CheckState(POST_MESH_COORD1, level_mesh));
  level_mesh = POST_MESH_ELEM;
  // As with coordinates, the first element record starts with no remembered id.
  outputMesh->ResetLastID();
  return outputMesh->BeginElements();
}

int Vyx_WriteElement(int id, int nodes[])
{
  VYX_REQUIRE(CheckState(POST_MESH_ELEM, level_mesh));
  // The node count is the NNode given to the mesh header.
  return outputMesh->WriteElement(id, outputMesh->GetConnectivity(), nodes);
}

int Vyx_WriteElementMat(int id, int nodes[])
{
  VYX_REQUIRE(CheckState(POST_MESH_ELEM, level_mesh));
  // One id more than the node count is passed; that last id is the material. The binary writer
  // recognises this case through MatchConnectivity and then writes no default material.
  return outputMesh->WriteElement(id, outputMesh->GetConnectivity() + 1, nodes);
}

/* A sphere or circle element: id, node and the n reals, then the material when one is given. The
   binary form always stores a material, 1 when none is given. */
static int WriteRoundElement(int id, int node, int n, const double* reals, const int* material)
{
  VYX_REQUIRE(CheckState(POST_MESH_ELEM, level_mesh));
  const int default_material = 1;
  if (!material && outputMesh->IsBinary()) material = &default_material;
  outputMesh->WriteInteger(id, 0);
  outputMesh->WriteInteger(node, 1);
  // The op codes are: 0 starts a record, 1 continues it, and 2 ends the line. For example, a text
  // sphere without a material gives "id node radius", with the radius written as op 2. With a
  // material, the radius is op 1 and the material is op 2.
  for (int i = 0; i < n; ++i) outputMesh->WriteDouble(reals[i], i + 1 < n || material ? 1 : 2);
  if (material) outputMesh->WriteInteger(*material, 2);
  // Returns 0 whatever the individual writes returned.
  return 0;
}

int Vyx_WriteSphere(int id, int node, double radius)
{
  return WriteRoundElement(id, node, 1, &radius, nullptr);
}

int Vyx_WriteSphereMat(int id, int node, double radius, int material)
{
  return WriteRoundElement(id, node, 1, &radius, &material);
}

int Vyx_WriteCircle(int id, int node, double radius, double normal_x, double normal_y, double normal_z)
{
  const double reals[] = { radius, normal_x, normal_y, normal_z };
  return WriteRoundElement(id, node, 4, reals, nullptr);
}

int Vyx_WriteCircleMat(int id, int node, double radius, double normal_x, double normal_y, double normal_z,
                       int material)
{
  const double reals[] = { radius, normal_x, normal_y, normal_z };
  return WriteRoundElement(id, node, 4, reals, &material);
}

int Vyx_EndElements()
{
  VYX_REQUIRE(CheckState(POST_MESH_ELEM, level_mesh));
  // Back at top level, so that another mesh or group can begin or the file can be closed.
  level_mesh = POST_S0;
  return outputMesh->WriteString("End Elements");
}
