/*
 * vyxpost internals: writer classes of the three file flavours and the result-group value buffer.
 */
#include "vyxpostInt.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

/* ---------------------------------------------------------------------------------------------- */
/* preconditions                                                                                  */
/* ---------------------------------------------------------------------------------------------- */

void vyx_precondition_failed(const char* check, const char* file, int line, const char* function)
{
  /* The library's own message went to standard output just before: make sure it is not lost. */
  fflush(stdout);
  // Prints the failed check in assertion style, then aborts; this function never returns.
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, check);
  fflush(stderr);
  abort();
}

/* ---------------------------------------------------------------------------------------------- */
/* result types                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

namespace {

struct ResultTypeInfo
{
  const char* name;
  int counts[4]; /* valid component counts, unused ones 0 */
};

// Indexed by Vyx_ResultType, so the order must follow the enum from Scalar to LocalAxes.
const ResultTypeInfo result_type_info[] = {
  { "Scalar", { 1, 0, 0, 0 } },
  { "Vector", { 2, 3, 4, 0 } },
  { "Matrix", { 3, 6, 0, 0 } },
  { "PlainDeformationMatrix", { 4, 0, 0, 0 } },
  { "MainMatrix", { 12, 0, 0, 0 } },
  { "LocalAxes", { 3, 0, 0, 0 } },
};

// The number of table rows, used as the upper bound when checking a result type.
const int result_type_count = sizeof(result_type_info) / sizeof(result_type_info[0]);

bool valid_result_type(Vyx_ResultType type)
{
  // Casting to int lets values below Scalar and past LocalAxes both be rejected.
  return static_cast<int>(type) >= 0 && static_cast<int>(type) < result_type_count;
}

/* Closes a writer's stream with `close` and records the status in CPostFile::fail; 1 (recorded too)
   when no stream is open. */
template <class TStream, class TClose>
int close_stream(TStream& stream, TClose close)
{
  // A destructor that closes a writer which never opened lands here, and so leaves fail set to 1.
  if (!stream) {
    CPostFile::fail = 1;
    return 1;
  }
  // The close function's result is both returned and stored in fail. The stream is nulled so that
  // a second Close takes the branch above.
  int result = close(stream);
  stream = nullptr;
  CPostFile::fail = result;
  return result;
}

/* Closes a descriptor that no writer could be opened on; 1, the failed open. */
int close_descriptor(int descriptor)
{
  // Always returns 1, so an OpenDescriptor can return it directly as its failure code.
  if (descriptor >= 0) close(descriptor);
  return 1;
}

/* Values of the variadic forms of WriteValues, gathered into an array. */
std::vector<double> gather_values(int n, va_list args)
{
  // A negative n gives an empty array. Each value is read as double because float arguments are
  // promoted in a variadic call.
  std::vector<double> values(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) values[i] = va_arg(args, double);
  return values;
}

} // namespace

const char* GetResultTypeBareName(Vyx_ResultType type)
{
  // An invalid type gives an empty name.
  return valid_result_type(type) ? result_type_info[type].name : "";
}

bool IsResultTypeCount(Vyx_ResultType type, size_t count)
{
  if (!valid_result_type(type)) return false;
  // The zero entries are skipped, so a count of 0 never matches. For example, Vector with 3
  // returns true and with 5 returns false.
  for (int valid : result_type_info[type].counts)
    if (valid != 0 && static_cast<size_t>(valid) == count) return true;
  return false;
}

void GetResultTypeMinMaxValues(Vyx_ResultType type, int& min_values, int& max_values)
{
  /* The bounds come from the type's own component counts, so that a row has room for what the value
     writers pass (up to 12 values for a main matrix). */
  min_values = 0;
  max_values = 0;
  if (!valid_result_type(type)) return;
  for (int count : result_type_info[type].counts) {
    if (count == 0) continue;
    // For example, Vector (2, 3, 4) gives min 2 and max 4; an invalid type leaves both at 0.
    if (min_values == 0 || count < min_values) min_values = count;
    if (count > max_values) max_values = count;
  }
}

/* ---------------------------------------------------------------------------------------------- */
/* CPostFile                                                                                      */
/* ---------------------------------------------------------------------------------------------- */

int CPostFile::fail = 0;

// m_LastID starts at -1 so that the first record writes its id, unless that id is -1.
CPostFile::CPostFile() : m_LastID(-1), m_connectivity(0) {}

CPostFile::~CPostFile() {}

int CPostFile::Open(const char* name)
{
  if (!name) return 1;
  // Creates or truncates the file, with permissions 0666 as reduced by the umask, then gives the
  // descriptor to the flavour's own open.
  const int descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return descriptor >= 0 ? OpenDescriptor(descriptor) : 1;
}

int CPostFile::BeginCoordinates() { return WriteString("Coordinates"); }

int CPostFile::BeginElements() { return WriteString("Elements"); }

int CPostFile::BeginValues() { return WriteString("Values"); }

int CPostFile::EndValues() { return WriteString("End Values"); }

int CPostFile::Write2D(double x, double y)
{
  char buffer[256];
  // The text form prints the two numbers on one line; the binary writer overrides this with raw
  // floats.
  snprintf(buffer, sizeof(buffer), "%g %g", x, y);
  return WriteString(buffer);
}

int CPostFile::Write3D(double x, double y, double z)
{
  char buffer[256];
  snprintf(buffer, sizeof(buffer), "%g %g %g", x, y, z);
  return WriteString(buffer);
}

// Text flavours write this header line; the binary writer writes its own.
int CPostFile::WritePostHeader() { return WriteString("Vyx Post Results File 1.0"); }

int CPostFile::WriteValues(int id, int n, ...)
{
  va_list args;
  va_start(args, n);
  std::vector<double> values = gather_values(n, args);
  va_end(args);
  // The variadic form only gathers its arguments; the array form, which each flavour defines, does
  // the writing.
  return WriteValues(id, n, values.data());
}

int CPostFile::MatchConnectivity(int n) const
{
  // Returns 0 for exactly the stored node count and 1 for one extra id, the material; anything
  // else gives 2. For example, with connectivity 3, a count of 3 gives 0, 4 gives 1 and 5 gives 2.
  if (n == m_connectivity) return 0;
  if (n == m_connectivity + 1) return 1;
  return 2;
}

/* ---------------------------------------------------------------------------------------------- */
/* CPostText                                                                                      */
/* ---------------------------------------------------------------------------------------------- */

void CPostText::Print(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  PrintArgs(format, args);
  va_end(args);
}

int CPostText::WriteString(const char* str)
{
  if (!IsOpen()) return 1;
  // Each string becomes one line, and a null string an empty line.
  Print("%s\n", str ? str : "");
  return 0;
}

int CPostText::WriteInteger(int i, int op)
{
  if (!IsOpen()) return 1;
  // Only op 0 omits the leading space; op 2 also ends the line.
  Print(op == 0 ? "%d" : " %d", i);
  if (op == 2) Print("\n");
  return 0;
}

int CPostText::WriteDouble(double x, int op)
{
  // A double never starts a record, so op 0 is refused.
  VYX_REQUIRE(op != 0);
  if (!IsOpen()) return 1;
  Print(" %g", x);
  if (op == 2) Print("\n");
  return 0;
}

int CPostText::WriteValues(int id, int n, double* values)
{
  if (!IsOpen()) return 1;
  // The id is printed only when it differs from the previous record's. For example, two calls with
  // id 5 give "5 1 2" and then " 3 4".
  if (id != m_LastID) Print("%d", id);
  for (int i = 0; i < n; ++i) Print(" %g", values[i]);
  Print("\n");
  m_LastID = id;
  return 0;
}

int CPostText::WriteElement(int id, int n, int nodes[])
{
  if (!IsOpen()) return 1;
  // The id and every node id always go on one line, with no material logic, unlike the binary
  // form.
  Print("%d", id);
  for (int i = 0; i < n; ++i) Print(" %d", nodes[i]);
  Print("\n");
  return 0;
}

/* ---------------------------------------------------------------------------------------------- */
/* CPostAscii                                                                                     */
/* ---------------------------------------------------------------------------------------------- */

CPostAscii::CPostAscii() : m_file(nullptr) {}

// The destructor closes the stream, and that records the close status in CPostFile::fail.
CPostAscii::~CPostAscii() { Close(); }

int CPostAscii::OpenDescriptor(int descriptor)
{
  // Any stream already open on this writer is closed first.
  Close();
  m_file = fdopen(descriptor, "w");
  // When fdopen fails, the descriptor is closed here and 1 is returned.
  return m_file ? 0 : close_descriptor(descriptor);
}

int CPostAscii::Close() { return close_stream(m_file, fclose); }

// Returns 1 when no stream is open, otherwise the fflush result.
int CPostAscii::Flush() { return m_file ? fflush(m_file) : 1; }

void CPostAscii::PrintArgs(const char* format, va_list args) { vfprintf(m_file, format, args); }

/* ---------------------------------------------------------------------------------------------- */
/* CPostAsciiZ                                                                                    */
/* ---------------------------------------------------------------------------------------------- */

CPostAsciiZ::CPostAsciiZ() : m_file(nullptr) {}

CPostAsciiZ::~CPostAsciiZ() { Close(); }

int CPostAsciiZ::OpenDescriptor(int descriptor)
{
  Close();
  // Opens a gzip stream for writing at compression level 1.
  m_file = gzdopen(descriptor, "w1");
  return m_file ? 0 : close_descriptor(descriptor);
}

int CPostAsciiZ::Close() { return close_stream(m_file, gzclose); }

// Z_FULL_FLUSH makes the data written so far readable from the compressed file.
int CPostAsciiZ::Flush() { return m_file ? gzflush(m_file, Z_FULL_FLUSH) : 1; }

/* A record holds at most 8190 characters: with its line break it fits gzprintf's limit. */
void CPostAsciiZ::PrintArgs(const char* format, va_list args) { gzvprintf(m_file, format, args); }

/* ---------------------------------------------------------------------------------------------- */
/* CPostBinary                                                                                    */
/* ---------------------------------------------------------------------------------------------- */

CPostBinary::CPostBinary() : m_file(nullptr) {}

CPostBinary::~CPostBinary() { Close(); }

int CPostBinary::OpenDescriptor(int descriptor)
{
  Close();
  // Binary gzip stream, at compression level 1.
  m_file = gzdopen(descriptor, "wb1");
  if (!m_file) return close_descriptor(descriptor);
  /* byte-order word: lets a reader recognise the byte order of the writing machine */
  WriteInt32(2333);
  return 0;
}

int CPostBinary::Close() { return close_stream(m_file, gzclose); }

int CPostBinary::Flush() { return m_file ? gzflush(m_file, Z_FULL_FLUSH) : 1; }

int CPostBinary::WriteBytes(const void* data, unsigned size)
{
  if (!m_file) return 1;
  if (size == 0) return 0;
  // Fails unless gzwrite reports that every byte was written.
  return gzwrite(m_file, data, size) == static_cast<int>(size) ? 0 : 1;
}

int CPostBinary::WriteInt32(int value)
{
  // A fixed 32-bit word in the machine's own byte order, which the opening word lets a reader
  // detect.
  int32_t word = static_cast<int32_t>(value);
  return WriteBytes(&word, sizeof(word));
}

int CPostBinary::WriteFloat32(double value)
{
  // Reals are stored narrowed to single precision.
  float word = static_cast<float>(value);
  return WriteBytes(&word, sizeof(word));
}

int CPostBinary::WriteString(const char* str)
{
  if (!m_file) return 1;
  if (!str) str = "";
  // The length counts the terminator. For example, "End Values" is stored as the word 11 followed
  // by 11 bytes.
  const unsigned length = static_cast<unsigned>(strlen(str)) + 1;
  if (WriteInt32(static_cast<int>(length))) return 1;
  return WriteBytes(str, length);
}

// The binary block headers declare indexed records.
int CPostBinary::BeginCoordinates() { return WriteString("Coordinates -1 Indexed"); }

int CPostBinary::BeginElements() { return WriteString("Elements -1 Indexed"); }

int CPostBinary::BeginValues() { return WriteString("Values -1 Indexed"); }

int CPostBinary::EndValues()
{
  // The word -1 closes the indexed value records before the end string.
  if (WriteInt32(-1)) return 1;
  return WriteString("End Values");
}

// The binary form has no separators or line ends, so op is ignored.
int CPostBinary::WriteInteger(int i, int /*op*/) { return WriteInt32(i); }

int CPostBinary::WriteDouble(double x, int /*op*/) { return WriteFloat32(x); }

int CPostBinary::WriteValues(int id, int n, double* values)
{
  /* Failed writes are reported, so that a results file that could not be written completely is
     not taken for a good one. */
  int failed = 0;
  // As in the text form, a repeated id is not stored again.
  if (id != m_LastID) {
    failed |= WriteInt32(id);
    m_LastID = id;
  }
  for (int i = 0; i < n; ++i) failed |= WriteFloat32(values[i]);
  return failed;
}

int CPostBinary::Write2D(double x, double y)
{
  int failed = WriteFloat32(x);
  failed |= WriteFloat32(y);
  return failed;
}

int CPostBinary::Write3D(double x, double y, double z)
{
  int failed = WriteFloat32(x);
  failed |= WriteFloat32(y);
  failed |= WriteFloat32(z);
  return failed;
}

int CPostBinary::WriteElement(int id, int n, int nodes[])
{
  int failed = WriteInt32(id);
  for (int i = 0; i < n; ++i) failed |= WriteInt32(nodes[i]);
  // The node ids are written first. Then, with exactly the mesh's node count, material 1 is added;
  // with one more id, the last id was the material; any other count returns 1.
  switch (MatchConnectivity(n)) {
  case 0: /* no material given: the default material 1 */
    failed |= WriteInt32(1);
    return failed;
  case 1: /* the last id given is the material */
    return failed;
  default:
    return 1;
  }
}

// The binary header string differs from the text header line.
int CPostBinary::WritePostHeader() { return WriteString("VyxPostEx1.1"); }

/* ---------------------------------------------------------------------------------------------- */
/* CBufferValues                                                                                  */
/* ---------------------------------------------------------------------------------------------- */

CBufferValues::CBufferValues()
  : m_last_value(-1), m_values_size_min(0), m_values_size_max(0), m_file(nullptr),
    m_types_capacity(10), m_num_types(0), m_current_type(0)
{
  // Room is reserved for ten result types before any is added.
  m_types.reserve(m_types_capacity);
}

CBufferValues::~CBufferValues() {}

void CBufferValues::Reset()
{
  m_num_types = 0;
  // The value array is kept, so its size from an earlier group is reused.
  m_types.clear();
  m_current_type = 0;
  m_values_size_min = 0;
  m_values_size_max = 0;
}

void CBufferValues::OnNewType(Vyx_ResultType type)
{
  // The capacity grows in steps of 10.
  if (m_num_types == m_types_capacity) {
    m_types_capacity += 10;
    m_types.reserve(m_types_capacity);
  }
  m_types.push_back(type);
  ++m_num_types;
  int min_values = 0, max_values = 0;
  GetResultTypeMinMaxValues(type, min_values, max_values);
  // The row bounds add up over the group's types. For example, Scalar plus Vector gives a minimum
  // of 3 and a maximum of 5.
  m_values_size_min += min_values;
  m_values_size_max += max_values;
}

void CBufferValues::OnBeginValues()
{
  // The array only grows, up to the largest row any group has needed.
  if (static_cast<int>(m_values.size()) < m_values_size_max) m_values.resize(m_values_size_max);
  // m_last_value is the index of the last stored value, so -1 means the row is empty.
  m_last_value = -1;
}

int CBufferValues::WriteValues(Vyx_ResultType type, int id, int n, ...)
{
  va_list args;
  va_start(args, n);
  std::vector<double> values = gather_values(n, args);
  va_end(args);
  return WriteValues(type, id, n, values.data());
}

int CBufferValues::WriteValues(Vyx_ResultType type, int id, int n, const double* values)
{
  // The n new values must fit below m_values_size_max. For example, with a maximum of 5, an empty
  // row and n = 3, the check is 2 < 5, which passes.
  VYX_REQUIRE(m_last_value + n < m_values_size_max);
  VYX_REQUIRE(m_num_types > 0);
  // Calls must give the group's types in the order they were registered, and the order starts
  // again for each row.
  const Vyx_ResultType expected = m_types[m_current_type];
  if (type != expected) {
    /* The value is refused and the position stays, so that the caller can give the expected
       result's values next. */
    printf("error expected '%s' instead of '%s'\n", GetResultTypeBareName(expected),
           GetResultTypeBareName(type));
    return -1;
  }
  ++m_current_type;
  // The row is complete once each type has been given. For example, with types Scalar and Vector,
  // the scalar call stores its value and the vector call completes the row and writes it.
  const bool row_complete = m_current_type == m_num_types;
  if (row_complete) m_current_type = 0;
  for (int i = 0; i < n; ++i) m_values[m_last_value + 1 + i] = values[i];
  m_last_value += n;
  // The id of the call that completes the row is the id written for the whole row.
  return row_complete ? FlushValues(id) : 0;
}

int CBufferValues::FlushValues(int id)
{
  VYX_REQUIRE(m_file != nullptr);
  // Writes the m_last_value + 1 stored values under one id, then empties the row.
  int result = m_file->WriteValues(id, m_last_value + 1, m_values.data());
  m_last_value = -1;
  // Any writer failure becomes 1.
  return result ? 1 : 0;
}
