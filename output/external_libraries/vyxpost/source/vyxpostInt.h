/*
 * vyxpost internals: the writer classes that store the records of the library in a file, and the
 * value buffer of result groups.
 *
 * CPostFile is the abstract writer. CPostAscii writes plain text through the standard I/O functions,
 * CPostAsciiZ writes the same text into a gzip stream, and CPostBinary writes the compact binary form
 * into a gzip stream (integers as 32-bit two's complement, reals as 32-bit IEEE floats, both in the
 * byte order of the writing machine, which the leading byte-order word 2333 lets a reader recognise).
 */
#ifndef VYXPOSTINT_H
#define VYXPOSTINT_H

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "vyxpost.h"

/* Stops the program when a precondition of the library does not hold, in every build type. The
   report on standard error names the failed check, like the standard assertion report. */
void vyx_precondition_failed(const char* check, const char* file, int line, const char* function);

#define VYX_REQUIRE(check)                                                                \
  do {                                                                                    \
    if (!(check)) vyx_precondition_failed(#check, __FILE__, __LINE__, __func__);         \
  } while (0)

/* Valid value counts of a result type: the smallest and the largest number of values that a value
   writer of the library passes for it. */
void GetResultTypeMinMaxValues(Vyx_ResultType type, int& min_values, int& max_values);

/* Whether count is one of the result type's valid component counts. */
bool IsResultTypeCount(Vyx_ResultType type, size_t count);

/* Written name of a result type ("Scalar", "Vector", ...); an empty text for a value outside the
   table. */
const char* GetResultTypeBareName(Vyx_ResultType type);

/* 1 while the results file's value block is open (result level "writing values"), else 0. Lets a
   user that stops writing after a failed record end the result before closing the file. */
int VyxPostIsWritingValues();

class CPostFile
{
public:
  CPostFile();
  virtual ~CPostFile();

  /* Creates or truncates the file `name` and opens the writer on it. */
  int Open(const char* name);
  /* Opens the writer on a file open for writing, whose descriptor it takes: the descriptor is closed
     with the writer, or at once when the writer cannot be opened on it. */
  virtual int OpenDescriptor(int descriptor) = 0;
  virtual int Close() = 0;
  virtual int Flush() = 0;
  virtual int IsBinary() = 0;
  virtual int WriteString(const char* str) = 0;
  virtual int BeginCoordinates();
  virtual int BeginElements();
  virtual int BeginValues();
  virtual int EndValues();
  /* One field of a line written field by field; op: 0 first field, 1 further field, 2 last field. */
  virtual int WriteInteger(int i, int op) = 0;
  virtual int WriteDouble(double x, int op) = 0;
  /* One value record: the id (stored only when it differs from the last stored id), then n values. */
  int WriteValues(int id, int n, ...);
  virtual int WriteValues(int id, int n, double* values) = 0;
  virtual int Write2D(double x, double y);
  virtual int Write3D(double x, double y, double z);
  virtual int WriteElement(int id, int n, int nodes[]) = 0;
  virtual int WritePostHeader();

  /* 0 when n is the node count per element, 1 when it is one more (the last id is the material),
     2 otherwise. */
  int MatchConnectivity(int n) const;

  void SetConnectivity(int nnode) { m_connectivity = nnode; }
  int GetConnectivity() const { return m_connectivity; }
  void ResetLastID() { m_LastID = -1; }
  int GetLastID() const { return m_LastID; }

  /* Close status recorded by the last Close of any writer. */
  static int fail;

protected:
  int m_LastID;
  int m_connectivity;
};

/* The text form: each record is formatted here and printed into the subclass's stream. */
class CPostText : public CPostFile
{
public:
  int IsBinary() override { return 0; }
  int WriteString(const char* str) override;
  int WriteInteger(int i, int op) override;
  int WriteDouble(double x, int op) override;
  using CPostFile::WriteValues;
  int WriteValues(int id, int n, double* values) override;
  int WriteElement(int id, int n, int nodes[]) override;

protected:
  virtual bool IsOpen() const = 0;
  /* Prints like vprintf into the open stream. */
  virtual void PrintArgs(const char* format, va_list args) = 0;

private:
  void Print(const char* format, ...);
};

/* Plain text through the standard I/O functions. */
class CPostAscii : public CPostText
{
public:
  CPostAscii();
  ~CPostAscii() override;

  int OpenDescriptor(int descriptor) override;
  int Close() override;
  int Flush() override;

protected:
  bool IsOpen() const override { return m_file != nullptr; }
  void PrintArgs(const char* format, va_list args) override;

private:
  FILE* m_file;
};

/* The text of CPostAscii, compressed into one gzip stream. */
class CPostAsciiZ : public CPostText
{
public:
  CPostAsciiZ();
  ~CPostAsciiZ() override;

  int OpenDescriptor(int descriptor) override;
  int Close() override;
  int Flush() override;

protected:
  bool IsOpen() const override { return m_file != nullptr; }
  void PrintArgs(const char* format, va_list args) override;

private:
  gzFile m_file;
};

/* Compact binary records, compressed into one gzip stream. */
class CPostBinary : public CPostFile
{
public:
  CPostBinary();
  ~CPostBinary() override;

  int OpenDescriptor(int descriptor) override;
  int Close() override;
  int Flush() override;
  int IsBinary() override { return 1; }
  int WriteString(const char* str) override;
  int BeginCoordinates() override;
  int BeginElements() override;
  int BeginValues() override;
  int EndValues() override;
  int WriteInteger(int i, int op) override;
  int WriteDouble(double x, int op) override;
  using CPostFile::WriteValues;
  int WriteValues(int id, int n, double* values) override;
  int Write2D(double x, double y) override;
  int Write3D(double x, double y, double z) override;
  int WriteElement(int id, int n, int nodes[]) override;
  int WritePostHeader() override;

private:
  int WriteBytes(const void* data, unsigned size);
  int WriteInt32(int value);
  int WriteFloat32(double value);

  gzFile m_file;
};

/* Collects the values of one entity of a result group, checks that they come in the order of the
   group's descriptions, and hands the complete row to the writer as one value record. */
class CBufferValues
{
public:
  CBufferValues();
  ~CBufferValues();

  void SetFile(CPostFile* file) { m_file = file; }
  CPostFile* GetFile() const { return m_file; }

  /* Forgets the described types and the size bounds of the previous group. */
  void Reset();
  /* Registers the type of the next description. */
  void OnNewType(Vyx_ResultType type);
  /* Makes room for a complete row and empties it. */
  void OnBeginValues();
  /* Stores n values of the given type. Returns 0 when stored, the flush result when they completed
     the row, -1 when the type is not the one expected. */
  int WriteValues(Vyx_ResultType type, int id, int n, ...);
  int WriteValues(Vyx_ResultType type, int id, int n, const double* values);
  /* Writes the row under id and empties it; 1 when the writer reported a failure, else 0. */
  int FlushValues(int id);
  bool IsEmpty() const { return m_values.empty() || m_last_value == -1; }

  int GetTypeCount() const { return m_num_types; }
  int GetTypeCapacity() const { return m_types_capacity; }
  int GetMinSize() const { return m_values_size_min; }
  int GetMaxSize() const { return m_values_size_max; }

private:
  CBufferValues(const CBufferValues&);
  CBufferValues& operator=(const CBufferValues&);

  std::vector<double> m_values;
  int m_last_value;
  int m_values_size_min;
  int m_values_size_max;
  CPostFile* m_file;
  std::vector<Vyx_ResultType> m_types;
  int m_types_capacity;
  int m_num_types;
  int m_current_type;
};

#endif /* VYXPOSTINT_H */
