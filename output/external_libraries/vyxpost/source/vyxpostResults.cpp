/*
 * vyxpost: the flat Vyx_ interface, second part: the Gauss points, range tables, results and value
 * writers, on the results file opened in vyxpost.cpp, which holds the shared module state.
 */
#include "vyxpost.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "vyxpostInt.h"
#include "vyxpostState.h"

using namespace vyx_internal;

/* ---------------------------------------------------------------------------------------------- */
/* module state                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

static int flag_isgroup = 0;
// Set once the value block of the current result is open: at once by Vyx_BeginResult, or by the
// first value writer after a result header or a result group. Vyx_EndResult leaves it set, so a
// value writer called after the end does not reopen a block and its level check stops the program.
static int flag_begin_values = 0;
// Gauss point count declared by Vyx_BeginGaussPoint; Vyx_EndGaussPoint compares it with
// gauss_written when the coordinates are given.
static int GP_number_check = 0;
// Counts only the Gauss point coordinates that were written without failure.
static int gauss_written = 0;

// Indexed by GetResultLocationName: 1 for Gauss points, 0 for every other location.
static const char* strResultLocation[] = { "OnNodes", "OnGaussPoints" };

/* ---------------------------------------------------------------------------------------------- */
/* helpers                                                                                        */
/* ---------------------------------------------------------------------------------------------- */

/* The result level must be one of the two given. */
static int CheckResultState(post_state first, post_state second)
{
  // Prints the message and returns 0; the callers wrap it in VYX_REQUIRE, so a wrong level stops
  // the program.
  if (level_res != first && level_res != second) {
    printf("Invalid result state '%s'. Should be: '%s' or '%s'\n", GetLevelDesc(level_res),
           GetLevelDesc(first), GetLevelDesc(second));
    return 0;
  }
  return 1;
}

// Unit, range and component records may follow a single result's header or a description of a
// result group.
static int CheckResultHeaderState() { return CheckResultState(POST_RESULT_SINGLE, POST_RESULT_DESC); }

// Descriptions follow the group record or further descriptions.
static int CheckDescriptionState() { return CheckResultState(POST_RESULT_GROUP, POST_RESULT_DESC); }

// Keeps the first max_record_length characters: a 9000-character text keeps its first 8190.
static std::string cut_record(std::string text)
{
  if (text.size() > static_cast<size_t>(max_record_length)) text.resize(max_record_length);
  return text;
}

// Any location value other than Vyx_OnGaussPoints, out-of-range values included, is written as
// "OnNodes".
static const char* GetResultLocationName(Vyx_ResultLocation where)
{
  return where == Vyx_OnGaussPoints ? strResultLocation[1] : strResultLocation[0];
}

/* Written name of a result type, with ":dim" appended when dim is one of its component counts. The
   text stays valid until the next call. */
static const char* GetResultTypeName(Vyx_ResultType type, size_t dim)
{
  // Static buffer: the returned text is overwritten by the next call, so each caller passes it
  // straight into one record.
  static char name[255];
  snprintf(name, sizeof(name), "%s", GetResultTypeBareName(type));
  // A dim of 0 asks for the bare name without a count suffix.
  if (dim == 0) return name;
  if (IsResultTypeCount(type, dim)) {
    // The suffix is appended after the bare name within the same 255-byte buffer, so a valid dim 2
    // on a type named T gives "T:2".
    size_t used = std::string(name).size();
    snprintf(name + used, sizeof(name) - used, ":%u", static_cast<unsigned>(dim));
    return name;
  }
  // An invalid dim is reported on standard output, but the bare name is still returned and the
  // record is written without a suffix.
  printf("Invalid dimension %u for type %s\n", static_cast<unsigned>(dim), name);
  return name;
}

/* The result header record: name, analysis, step, type and location, and on Gauss points the name
   of the Gauss points. */
static int WriteResultHeader(const char* Result, const char* Analysis, double step, Vyx_ResultType Type,
                             Vyx_ResultLocation Where, const char* GaussPointsName)
{
  // Double quotes inside the names become single quotes, so the quoted fields of the record stay
  // delimited.
  std::string result = change_quotes(Result);
  std::string analysis = change_quotes(Analysis);
  // Only a Gauss-point result names its Gauss points; the public callers require that name to be
  // non-null in that case.
  if (Where == Vyx_OnGaussPoints) {
    std::string gauss = change_quotes(GaussPointsName);
    return WriteRecord(ResultFile, "Result \"%s\" \"%s\" %g %s %s \"%s\"", result.c_str(),
                       analysis.c_str(), step, GetResultTypeName(Type, 0), GetResultLocationName(Where),
                       gauss.c_str());
  }
  return WriteRecord(ResultFile, "Result \"%s\" \"%s\" %g %s %s", result.c_str(), analysis.c_str(), step,
                     GetResultTypeName(Type, 0), GetResultLocationName(Where));
}

static int WriteComponentNames(int compc, const char* const* compv)
{
  // The names are gathered into one record instead of being formatted by WriteRecord, so a '%' in
  // a name is written literally.
  std::string record = "ComponentNames";
  for (int i = 0; i < compc; ++i) {
    record += " \"";
    record += change_quotes(compv ? compv[i] : nullptr);
    record += "\"";
    // Once the record is over the limit, no more names are appended, since cut_record would drop
    // them anyway.
    if (record.size() > static_cast<size_t>(max_record_length)) break;
  }
  return ResultFile->WriteString(cut_record(record).c_str());
}

/* Opens the value block of the current result when it is not open yet, then checks that the values
   may be written. Returns 1 when the values keyword could not be written: the block counts as open
   all the same (as after Vyx_BeginResult), so that the caller can still end the result. */
static int BeginValues()
{
  // The block is opened at most once per result, guarded by flag_begin_values.
  int failed = 0;
  if (!flag_begin_values && ResultFile) {
    /* A value block starts with every record's id stored. */
    ResultFile->ResetLastID();
    // A failed keyword is only remembered: the level still moves to "writing values", so
    // Vyx_EndResult can still be called.
    failed = ResultFile->BeginValues() != 0;
    level_res = POST_RESULT_VALUES;
    // In a group, the buffer makes room for a row that covers every registered description.
    if (flag_isgroup) buffer_values.OnBeginValues();
    flag_begin_values = 1;
  }
  // Stops the program when a value writer is called outside an open result.
  VYX_REQUIRE(CheckState(POST_RESULT_VALUES, level_res));
  return failed;
}

/* Result of a value writer: a failed values keyword is a failed write. */
static int ValueResult(int keyword_failed, int result)
{
  // A failed keyword turns a successful write into 1; any other result passes through unchanged,
  // so the buffer's -1 for a wrong type stays -1.
  return keyword_failed && result == 0 ? 1 : result;
}

// Inside a group the values go to the buffer, which checks the description order and writes
// complete rows. Otherwise each call is one value record on the writer.
static int WriteValuesOf(Vyx_ResultType type, int id, int n, const double* values)
{
  if (flag_isgroup) return buffer_values.WriteValues(type, id, n, values);
  return ResultFile->WriteValues(id, n, const_cast<double*>(values));
}

int VyxPostIsWritingValues() { return level_res == POST_RESULT_VALUES ? 1 : 0; }

/* ---------------------------------------------------------------------------------------------- */
/* Gauss points                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

int Vyx_BeginGaussPoint(const char* name, Vyx_ElementType EType, const char* mesh_name, int GP_number,
                        int nodes_included, int internal_coord)
{
  // Gauss points are defined only at the top level, outside any mesh, range table or result.
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  std::string gauss_name = change_quotes(name);
  int result;
  // A null or empty mesh name leaves the mesh field out of the record.
  if (mesh_name && *mesh_name) {
    std::string mesh = change_quotes(mesh_name);
    result = WriteRecord(ResultFile, "GaussPoints \"%s\" ElemType %s \"%s\"", gauss_name.c_str(),
                         GetElementTypeName(EType), mesh.c_str());
  } else {
    result = WriteRecord(ResultFile, "GaussPoints \"%s\" ElemType %s", gauss_name.c_str(),
                         GetElementTypeName(EType));
  }
  // On a failed record the level stays POST_S0, so no Gauss point coordinates are accepted.
  if (result) return 1;
  if (WriteRecord(ResultFile, "Number Of Gauss Points: %d", GP_number)) return 1;
  // Stored only after the count record is written, for the check in Vyx_EndGaussPoint.
  GP_number_check = GP_number;
  // The nodes line is written only for the Vyx_Linear element type.
  if (EType == Vyx_Linear) {
    if (ResultFile->WriteString(nodes_included ? "  Nodes included" : "  Nodes not included")) return 1;
  }
  if (ResultFile->WriteString(internal_coord ? "Natural Coordinates: Internal" : "Natural Coordinates: Given"))
    return 1;
  // With internal coordinates no coordinates may follow. With given coordinates,
  // Vyx_WriteGaussPoint2D/3D must write exactly GP_number of them.
  level_res = internal_coord ? POST_GAUSS_IMPLICIT : POST_GAUSS_GIVEN;
  return 0;
}

int Vyx_EndGaussPoint()
{
  // Any other level is reported on standard output and then stops the program.
  if (level_res != POST_GAUSS_IMPLICIT && level_res != POST_GAUSS_GIVEN) {
    printf("Invalid call of Vyx_EndGaussPoint. Current state is '%s' and should be '%s' or '%s'\n",
           GetLevelDesc(level_res), GetLevelDesc(POST_GAUSS_IMPLICIT), GetLevelDesc(POST_GAUSS_GIVEN));
    VYX_REQUIRE(level_res == POST_GAUSS_IMPLICIT || level_res == POST_GAUSS_GIVEN);
  }
  // The count check applies only to given coordinates: declaring 4 points and writing 3 stops the
  // program.
  if (level_res == POST_GAUSS_GIVEN && gauss_written != GP_number_check) {
    printf("missmatch in gauss point given, written %d and %d were requiered", gauss_written,
           GP_number_check);
    VYX_REQUIRE(gauss_written == GP_number_check);
  }
  // The counters and the level are reset before the end record, so a failed end still returns the
  // module to the top level.
  GP_number_check = 0;
  gauss_written = 0;
  level_res = POST_S0;
  return ResultFile->WriteString("End GaussPoints");
}

int Vyx_WriteGaussPoint2D(double x, double y)
{
  // Coordinates are accepted only between a "Given" Gauss points header and its end.
  VYX_REQUIRE(CheckState(POST_GAUSS_GIVEN, level_res));
  if (ResultFile->Write2D(x, y)) return 1;
  ++gauss_written;
  return 0;
}

int Vyx_WriteGaussPoint3D(double x, double y, double z)
{
  VYX_REQUIRE(CheckState(POST_GAUSS_GIVEN, level_res));
  if (ResultFile->Write3D(x, y, z)) return 1;
  ++gauss_written;
  return 0;
}

/* ---------------------------------------------------------------------------------------------- */
/* range tables                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

int Vyx_BeginRangeTable(const char* name)
{
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  std::string table = change_quotes(name);
  int result = WriteRecord(ResultFile, "ResultRangesTable \"%s\"", table.c_str());
  // The level moves to the range table only when its header was written; after a failure, range
  // records are refused.
  if (result == 0) level_res = POST_RANGE_S0;
  return result;
}

int Vyx_WriteMinRange(double max, const char* name)
{
  VYX_REQUIRE(CheckState(POST_RANGE_S0, level_res));
  std::string range = change_quotes(name);
  // A range open below: everything up to max.
  return WriteRecord(ResultFile, " - %g : \"%s\"", max, range.c_str());
}

int Vyx_WriteRange(double min, double max, const char* name)
{
  VYX_REQUIRE(CheckState(POST_RANGE_S0, level_res));
  std::string range = change_quotes(name);
  // A closed range from min to max.
  return WriteRecord(ResultFile, " %g - %g : \"%s\"", min, max, range.c_str());
}

int Vyx_WriteMaxRange(double min, const char* name)
{
  VYX_REQUIRE(CheckState(POST_RANGE_S0, level_res));
  std::string range = change_quotes(name);
  // A range open above: everything from min on.
  return WriteRecord(ResultFile, "%g - : \"%s\"", min, range.c_str());
}

int Vyx_EndRangeTable()
{
  VYX_REQUIRE(CheckState(POST_RANGE_S0, level_res));
  int result = ResultFile->WriteString("End ResultRangesTable");
  // The level stays in the table when the end record fails.
  if (result == 0) level_res = POST_S0;
  return result;
}

/* ---------------------------------------------------------------------------------------------- */
/* results                                                                                        */
/* ---------------------------------------------------------------------------------------------- */

int Vyx_BeginResult(const char* Result, const char* Analysis, double step, Vyx_ResultType Type,
                    Vyx_ResultLocation Where, const char* GaussPointsName, const char* RangeTable,
                    int compc, const char* const* compv)
{
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  // A result on Gauss points must name them.
  if (Where == Vyx_OnGaussPoints) VYX_REQUIRE(GaussPointsName != nullptr);
  if (WriteResultHeader(Result, Analysis, step, Type, Where, GaussPointsName)) return 1;
  // The optional range table and component names come between the header and the value block.
  if (RangeTable) {
    std::string table = change_quotes(RangeTable);
    if (WriteRecord(ResultFile, "ResultRangesTable \"%s\"", table.c_str())) return 1;
  }
  if (compc > 0) {
    if (WriteComponentNames(compc, compv)) return 1;
  }
  // A single result writes its values directly, and its block is opened here, so the value writers
  // do not reopen it.
  flag_isgroup = 0;
  flag_begin_values = 1;
  // The level is set before the keyword is written, so that the caller can end the result even
  // when BeginValues fails. A failed header or option record returns earlier, with the level still
  // POST_S0.
  level_res = POST_RESULT_VALUES;
  /* A value block starts with every record's id stored. */
  ResultFile->ResetLastID();
  return ResultFile->BeginValues();
}

int Vyx_BeginResultHeader(const char* Result, const char* Analysis, double step, Vyx_ResultType Type,
                          Vyx_ResultLocation Where, const char* GaussPointsName)
{
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  VYX_REQUIRE(Result != nullptr);
  VYX_REQUIRE(Analysis != nullptr);
  if (Where == Vyx_OnGaussPoints) VYX_REQUIRE(GaussPointsName != nullptr);
  int result = WriteResultHeader(Result, Analysis, step, Type, Where, GaussPointsName);
  // Only a written header moves to the single-result level; the value block opens with the first
  // value writer, after any range, component or unit records.
  if (result == 0) {
    level_res = POST_RESULT_SINGLE;
    flag_isgroup = 0;
    flag_begin_values = 0;
  }
  return result;
}

int Vyx_ResultRange(const char* RangeTable)
{
  VYX_REQUIRE(CheckResultHeaderState());
  VYX_REQUIRE(RangeTable != nullptr);
  std::string table = change_quotes(RangeTable);
  return WriteRecord(ResultFile, "ResultRangesTable \"%s\"", table.c_str());
}

int Vyx_ResultComponents(int compc, const char* const* compv)
{
  VYX_REQUIRE(CheckResultHeaderState());
  // At least one component name is required.
  VYX_REQUIRE(compc > 0);
  return WriteComponentNames(compc, compv);
}

int Vyx_ResultUnit(const char* UnitName)
{
  VYX_REQUIRE(CheckResultHeaderState());
  VYX_REQUIRE(UnitName != nullptr);
  std::string unit = change_quotes(UnitName);
  return WriteRecord(ResultFile, "UnitName \"%s\"", unit.c_str());
}

int Vyx_BeginResultGroup(const char* Analysis, double step, Vyx_ResultLocation Where,
                         const char* GaussPointsName)
{
  VYX_REQUIRE(CheckState(POST_S0, level_res));
  VYX_REQUIRE(Analysis != nullptr);
  if (Where == Vyx_OnGaussPoints) VYX_REQUIRE(GaussPointsName != nullptr);
  std::string analysis = change_quotes(Analysis);
  int result;
  if (Where == Vyx_OnGaussPoints) {
    std::string gauss = change_quotes(GaussPointsName);
    result = WriteRecord(ResultFile, "ResultGroup \"%s\" %g %s \"%s\"", analysis.c_str(), step,
                         GetResultLocationName(Where), gauss.c_str());
  } else {
    result = WriteRecord(ResultFile, "ResultGroup \"%s\" %g %s", analysis.c_str(), step,
                         GetResultLocationName(Where));
  }
  // A written group record clears the previous group's types and bounds. Descriptions must follow
  // before the first value.
  if (result == 0) {
    level_res = POST_RESULT_GROUP;
    flag_isgroup = 1;
    flag_begin_values = 0;
    buffer_values.Reset();
  }
  return result;
}

int Vyx_ResultDescriptionDim(const char* Result, Vyx_ResultType Type, size_t dim)
{
  VYX_REQUIRE(CheckDescriptionState());
  VYX_REQUIRE(Result != nullptr);
  std::string name = change_quotes(Result);
  int result = WriteRecord(ResultFile, "ResultDescription \"%s\" %s", name.c_str(), GetResultTypeName(Type, dim));
  if (result == 0) {
    level_res = POST_RESULT_DESC;
    // Registering the type in description order is what lets the buffer check the order of the
    // values written later.
    buffer_values.OnNewType(Type);
  }
  return result;
}

int Vyx_ResultDescription(const char* Result, Vyx_ResultType Type)
{
  // A dim of 0 writes the type without a count suffix.
  return Vyx_ResultDescriptionDim(Result, Type, 0);
}

// Writes nothing: the value block is opened by the first value writer.
int Vyx_ResultValues() { return 0; }

int Vyx_EndResult()
{
  VYX_REQUIRE(CheckState(POST_RESULT_VALUES, level_res));
  // Every description of the last entity must have been written, or the program stops.
  if (flag_isgroup) VYX_REQUIRE(buffer_values.IsEmpty());
  // The level is reset before the end keyword is written, so a failed end still returns the module
  // to the top level.
  level_res = POST_S0;
  int result = ResultFile->EndValues();
  // The next value block starts again with every id stored.
  ResultFile->ResetLastID();
  return result;
}

int Vyx_BeginOnMeshGroup(const char* name)
{
  // Has no level check; a null name is written as an empty quoted name.
  return WriteRecord(ResultFile, "OnGroup \"%s\"", name ? name : "");
}

int Vyx_EndOnMeshGroup()
{
  // The only function here that tolerates a missing writer, returning 1.
  if (!ResultFile) return 1;
  return ResultFile->WriteString("End OnGroup");
}

/* ---------------------------------------------------------------------------------------------- */
/* value writers                                                                                  */
/* ---------------------------------------------------------------------------------------------- */

int Vyx_WriteScalar(int id, double v)
{
  const int opened = BeginValues();
  const double values[] = { v };
  // The keyword's failure is folded into the value result by ValueResult.
  return ValueResult(opened, WriteValuesOf(Vyx_Scalar, id, 1, values));
}

/* A vector of n = 2 or 3 components (x, y, z with z = 0 for two). The binary form stores the three
   components and the module. */
static int WriteVectorOf(int id, int n, double x, double y, double z)
{
  // The text form stores the n components. In binary, four values are always stored, the last one
  // being the modulus computed here.
  const int opened = BeginValues();
  double values[] = { x, y, z, 0.0 };
  // In a group, the 2 or 3 components go to the buffer without a modulus.
  if (flag_isgroup) return ValueResult(opened, buffer_values.WriteValues(Vyx_Vector, id, n, values));
  if (!ResultFile->IsBinary()) return ValueResult(opened, ResultFile->WriteValues(id, n, values));
  // For example, x = 3, y = 4, z = 0 gives a modulus of 5.
  values[3] = std::sqrt(x * x + y * y + z * z);
  return ValueResult(opened, ResultFile->WriteValues(id, 4, values));
}

int Vyx_Write2DVector(int id, double x, double y) { return WriteVectorOf(id, 2, x, y, 0.0); }

int Vyx_WriteVector(int id, double x, double y, double z) { return WriteVectorOf(id, 3, x, y, z); }

int Vyx_WriteVectorModule(int id, double x, double y, double z, double mod)
{
  // The modulus comes from the caller, and four values are passed in every form.
  const int opened = BeginValues();
  const double values[] = { x, y, z, mod };
  return ValueResult(opened, WriteValuesOf(Vyx_Vector, id, 4, values));
}

int Vyx_Write2DMatrix(int id, double Sxx, double Syy, double Sxy)
{
  /* The binary flavour stores every matrix with six components. */
  if (ResultFile && ResultFile->IsBinary()) return Vyx_Write3DMatrix(id, Sxx, Syy, 0.0, Sxy, 0.0, 0.0);
  // In text form a 2D matrix is written as its three components Sxx, Syy, Sxy.
  const int opened = BeginValues();
  const double values[] = { Sxx, Syy, Sxy };
  return ValueResult(opened, WriteValuesOf(Vyx_Matrix, id, 3, values));
}

int Vyx_Write3DMatrix(int id, double Sxx, double Syy, double Szz, double Sxy, double Syz, double Sxz)
{
  const int opened = BeginValues();
  const double values[] = { Sxx, Syy, Szz, Sxy, Syz, Sxz };
  return ValueResult(opened, WriteValuesOf(Vyx_Matrix, id, 6, values));
}

int Vyx_WritePlainDefMatrix(int id, double Sxx, double Syy, double Sxy, double Szz)
{
  // In binary, the text order Sxx, Syy, Sxy, Szz becomes the six-component order Sxx, Syy, Szz,
  // Sxy, with Syz and Sxz set to 0.
  if (ResultFile && ResultFile->IsBinary()) return Vyx_Write3DMatrix(id, Sxx, Syy, Szz, Sxy, 0.0, 0.0);
  const int opened = BeginValues();
  const double values[] = { Sxx, Syy, Sxy, Szz };
  return ValueResult(opened, WriteValuesOf(Vyx_PlainDeformationMatrix, id, 4, values));
}

int Vyx_WriteMainMatrix(int id,
                        double Si, double Sii, double Siii,
                        double Vix, double Viy, double Viz,
                        double Viix, double Viiy, double Viiz,
                        double Viiix, double Viiiy, double Viiiz)
{
  // Twelve values: the three principal values, then the three direction vectors, each as x, y, z.
  const int opened = BeginValues();
  const double values[] = { Si, Sii, Siii, Vix, Viy, Viz, Viix, Viiy, Viiz, Viiix, Viiiy, Viiiz };
  return ValueResult(opened, WriteValuesOf(Vyx_MainMatrix, id, 12, values));
}

int Vyx_WriteLocalAxes(int id, double euler_1, double euler_2, double euler_3)
{
  const int opened = BeginValues();
  const double values[] = { euler_1, euler_2, euler_3 };
  // The three Euler angles form one record of three values.
  return ValueResult(opened, WriteValuesOf(Vyx_LocalAxes, id, 3, values));
}
