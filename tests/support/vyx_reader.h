// Reader of the compressed binary flavour of post-processing results files, for tests.
//
// ReadResultsFile turns a results file (such as CASE.kempet.res) back into its meshes and its nodal
// results, in the order in which they were written. It reads what the results output writes: meshes
// of any element type with a fixed node count (coordinates with their ids, elements with their
// material) and results on nodes of every result type, optionally with a range table, component
// names and a unit. Anything else (Gauss points, range table blocks, result groups, spheres and
// circles) is refused with std::runtime_error, as is a damaged or truncated file.
//
// Every coordinate and value record is expected to carry its id, which holds whenever the ids within
// a block differ from one record to the next (nodes and elements do).
#ifndef TIRVO_TESTS_SUPPORT_VYX_READER_H
#define TIRVO_TESTS_SUPPORT_VYX_READER_H

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyx_reader {

// Whole uncompressed content of a gzip file (a file that is not compressed is returned as it is).
inline std::string ReadGzFile(const std::string& path)
{
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  std::string content;
  char buffer[65536];
  int count = 0;
  while ((count = gzread(file, buffer, sizeof(buffer))) > 0) content.append(buffer, count);
  int errnum = Z_OK;
  const char* message = gzerror(file, &errnum);
  const std::string error = message ? message : "";
  gzclose(file);
  // A damaged or truncated stream ends with an error (for instance "unexpected end of file").
  if (count < 0 || errnum != Z_OK) throw std::runtime_error("cannot decompress " + path + ": " + error);
  return content;
}

// Splits a text record into its words; a word between double quotes is one word, quotes removed.
inline std::vector<std::string> SplitRecord(const std::string& record)
{
  std::vector<std::string> words;
  size_t i = 0;
  while (i < record.size()) {
    if (record[i] == ' ') {
      ++i;
      continue;
    }
    if (record[i] == '"') {
      size_t end = record.find('"', i + 1);
      if (end == std::string::npos) throw std::runtime_error("unbalanced quotes in record: " + record);
      words.push_back(record.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = record.find(' ', i);
      if (end == std::string::npos) end = record.size();
      words.push_back(record.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

struct Element
{
  int id = 0;
  std::vector<int> nodes;
  int material = 0;
};

struct Mesh
{
  std::string name;
  int dimension = 0;
  std::string element_type;
  int nodes_per_element = 0;
  std::vector<int> node_ids; // in file order
  std::map<int, std::array<float, 3> > coordinates;
  std::vector<Element> elements; // in file order
};

struct Result
{
  std::string name;
  std::string analysis;
  double step = 0.0;
  std::string type;     // "Scalar", "Vector", "Matrix", ...
  std::string location; // "OnNodes"
  std::vector<std::string> component_names;
  std::string unit;
  std::string range_table;
  int components = 0;   // values per record: 1 scalar, 4 vector (with modulus), 6 matrix, ...
  std::vector<int> ids; // in file order
  std::map<int, std::vector<float> > values;

  const std::vector<float>& At(int id) const
  {
    auto found = values.find(id);
    if (found == values.end())
      throw std::out_of_range("result " + name + " has no value for id " + std::to_string(id));
    return found->second;
  }
};

struct ResultsFile
{
  std::vector<Mesh> meshes;
  std::vector<Result> results; // in file order

  // The results of that name, in file order.
  std::vector<const Result*> Find(const std::string& name) const
  {
    std::vector<const Result*> found;
    for (const Result& result : results)
      if (result.name == name) found.push_back(&result);
    return found;
  }
};

// Number of 32-bit floats per value record of a result type in the binary flavour (vectors carry
// their modulus, 2D and plane-deformation matrices are widened to six components).
inline int BinaryComponents(const std::string& type)
{
  if (type == "Scalar") return 1;
  if (type == "Vector") return 4;
  if (type == "Matrix" || type == "PlainDeformationMatrix") return 6;
  if (type == "MainMatrix") return 12;
  if (type == "LocalAxes") return 3;
  throw std::runtime_error("unknown result type " + type);
}

class BinaryCursor
{
public:
  explicit BinaryCursor(const std::string& bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ >= bytes_.size(); }
  size_t Position() const { return position_; }

  int32_t Int()
  {
    int32_t value;
    Take(&value, 4);
    return value;
  }

  float Float()
  {
    float value;
    Take(&value, 4);
    return value;
  }

  std::string String()
  {
    const int32_t length = Int();
    if (length < 1 || static_cast<size_t>(length) > bytes_.size() - position_)
      throw std::runtime_error("bad string length " + std::to_string(length) + " at byte " +
                               std::to_string(position_ - 4));
    std::string text = bytes_.substr(position_, length);
    position_ += length;
    if (text.back() != '\0') throw std::runtime_error("string without terminating NUL: " + text);
    text.pop_back();
    return text;
  }

  // Whether the next item is the given string record; consumes it when it is.
  bool NextIsString(const std::string& text)
  {
    const size_t length = text.size() + 1;
    if (bytes_.size() - position_ < 4 + length) return false;
    int32_t stored;
    std::memcpy(&stored, bytes_.data() + position_, 4);
    if (stored != static_cast<int32_t>(length)) return false;
    if (bytes_.compare(position_ + 4, length, text.c_str(), length) != 0) return false;
    position_ += 4 + length;
    return true;
  }

  // Whether the next item is the integer -1 (end of a value block); consumes it when it is.
  bool NextIsEndMark()
  {
    if (bytes_.size() - position_ < 4) return false;
    int32_t stored;
    std::memcpy(&stored, bytes_.data() + position_, 4);
    if (stored != -1) return false;
    position_ += 4;
    return true;
  }

private:
  void Take(void* target, size_t size)
  {
    if (bytes_.size() - position_ < size)
      throw std::runtime_error("unexpected end of results file at byte " + std::to_string(position_));
    std::memcpy(target, bytes_.data() + position_, size);
    position_ += size;
  }

  const std::string& bytes_;
  size_t position_ = 0;
};

inline int ToInt(const std::string& word)
{
  char* end = nullptr;
  long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0') throw std::runtime_error("not an integer: " + word);
  return static_cast<int>(value);
}

inline Mesh ReadMesh(BinaryCursor& in, const std::vector<std::string>& header)
{
  // MESH "name" dimension D ElemType TYPE Nnode N
  if (header.size() != 8 || header[2] != "dimension" || header[4] != "ElemType" || header[6] != "Nnode")
    throw std::runtime_error("bad mesh header");
  Mesh mesh;
  mesh.name = header[1];
  mesh.dimension = ToInt(header[3]);
  mesh.element_type = header[5];
  mesh.nodes_per_element = ToInt(header[7]);
  if (mesh.element_type == "Sphere" || mesh.element_type == "Circle")
    throw std::runtime_error("meshes of spheres or circles are not supported");
  std::string keyword = in.String();
  if (keyword.compare(0, 8, "# color ") == 0) keyword = in.String();
  if (keyword != "Coordinates -1 Indexed") throw std::runtime_error("expected coordinates, found: " + keyword);
  while (!in.NextIsString("End Coordinates")) {
    const int id = in.Int();
    std::array<float, 3> xyz;
    for (float& c : xyz) c = in.Float();
    mesh.node_ids.push_back(id);
    mesh.coordinates[id] = xyz;
  }
  keyword = in.String();
  if (keyword != "Elements -1 Indexed") throw std::runtime_error("expected elements, found: " + keyword);
  while (!in.NextIsString("End Elements")) {
    Element element;
    element.id = in.Int();
    for (int i = 0; i < mesh.nodes_per_element; ++i) element.nodes.push_back(in.Int());
    element.material = in.Int();
    mesh.elements.push_back(element);
  }
  return mesh;
}

inline Result ReadResult(BinaryCursor& in, const std::vector<std::string>& header)
{
  // Result "name" "analysis" step Type Location
  if (header.size() != 6) throw std::runtime_error("unsupported result header");
  Result result;
  result.name = header[1];
  result.analysis = header[2];
  result.step = std::strtod(header[3].c_str(), nullptr);
  result.type = header[4];
  result.location = header[5];
  if (result.location != "OnNodes") throw std::runtime_error("results on Gauss points are not supported");
  result.components = BinaryComponents(result.type);
  for (;;) {
    const std::string record = in.String();
    if (record == "Values -1 Indexed") break;
    const std::vector<std::string> words = SplitRecord(record);
    if (words.empty()) throw std::runtime_error("empty record in result header");
    if (words[0] == "ComponentNames")
      result.component_names.assign(words.begin() + 1, words.end());
    else if (words[0] == "UnitName" && words.size() == 2)
      result.unit = words[1];
    else if (words[0] == "ResultRangesTable" && words.size() == 2)
      result.range_table = words[1];
    else
      throw std::runtime_error("unexpected record in result header: " + record);
  }
  while (!in.NextIsEndMark()) {
    const int id = in.Int();
    std::vector<float> values(result.components);
    for (float& v : values) v = in.Float();
    result.ids.push_back(id);
    result.values[id] = values;
  }
  const std::string end = in.String();
  if (end != "End Values") throw std::runtime_error("expected End Values, found: " + end);
  return result;
}

// Parses the uncompressed content of a binary results file.
inline ResultsFile ParseResults(const std::string& bytes)
{
  BinaryCursor in(bytes);
  const int32_t byte_order = in.Int();
  if (byte_order != 2333) throw std::runtime_error("not a binary results file of this machine's byte order");
  const std::string header = in.String();
  if (header != "VyxPostEx1.1") throw std::runtime_error("unknown results file header: " + header);
  ResultsFile file;
  while (!in.AtEnd()) {
    const std::string record = in.String();
    const std::vector<std::string> words = SplitRecord(record);
    if (!words.empty() && words[0] == "MESH")
      file.meshes.push_back(ReadMesh(in, words));
    else if (!words.empty() && words[0] == "Result")
      file.results.push_back(ReadResult(in, words));
    else
      throw std::runtime_error("unsupported record: " + record);
  }
  return file;
}

// Reads a binary results file (gzip-compressed) into its meshes and results.
inline ResultsFile ReadResultsFile(const std::string& path) { return ParseResults(ReadGzFile(path)); }

} // namespace vyx_reader

#endif // TIRVO_TESTS_SUPPORT_VYX_READER_H
