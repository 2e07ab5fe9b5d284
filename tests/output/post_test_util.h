// Helpers shared by the tests of the results output: scratch directories, expected byte sequences of
// the binary flavour, and checks of the library's call-order stops.
#ifndef TIRVO_TESTS_OUTPUT_POST_TEST_UTIL_H
#define TIRVO_TESTS_OUTPUT_POST_TEST_UTIL_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace post_test {

// A scratch directory, removed with its content at the end of the test.
class TempDir
{
public:
  TempDir()
  {
    static int counter = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tirvo_output_") + (info ? info->name() : "test") + "_" +
                       std::to_string(getpid()) + "_" + std::to_string(counter++);
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string ReadPlainFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Expected content of a binary-flavour file, built item by item in the writing machine's byte order.
class Bytes
{
public:
  Bytes& Int(int32_t value) { return Raw(&value, 4); }
  Bytes& Float(float value) { return Raw(&value, 4); }
  // A string: its length with the terminating NUL as a 32-bit integer, then the text and the NUL.
  Bytes& Str(const std::string& text)
  {
    Int(static_cast<int32_t>(text.size() + 1));
    data_.append(text);
    data_.push_back('\0');
    return *this;
  }
  // Byte-order word and header of every binary results file.
  Bytes& Header() { return Int(2333).Str("VyxPostEx1.1"); }
  const std::string& str() const { return data_; }

private:
  Bytes& Raw(const void* p, size_t n)
  {
    data_.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string data_;
};

// Hex dump for readable failure messages on byte comparisons.
inline std::string Hex(const std::string& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (i) out.push_back(i % 16 ? ' ' : '\n');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Matches a text that contains the given text (no regular expression).
class ContainsTextMatcher : public ::testing::MatcherInterface<const std::string&>
{
public:
  explicit ContainsTextMatcher(std::string text) : text_(std::move(text)) {}
  bool MatchAndExplain(const std::string& s, ::testing::MatchResultListener*) const override
  {
    return s.find(text_) != std::string::npos;
  }
  void DescribeTo(std::ostream* os) const override { *os << "contains \"" << text_ << "\""; }

private:
  std::string text_;
};

inline ::testing::Matcher<const std::string&> ContainsText(const std::string& text)
{
  return ::testing::MakeMatcher(new ContainsTextMatcher(text));
}

} // namespace post_test

// The statement must stop the program; `text` must appear in what it printed. The library's own
// messages go to standard output, which is sent to standard error for the check.
#define EXPECT_VYX_STOP(statement, text)                                                  \
  EXPECT_DEATH(                                                                           \
    {                                                                                     \
      fflush(stdout);                                                                     \
      dup2(2, 1);                                                                         \
      statement;                                                                          \
    },                                                                                    \
    ::post_test::ContainsText(text))

#endif // TIRVO_TESTS_OUTPUT_POST_TEST_UTIL_H
